// TActionList: an ordered list of actions with the image list their pictures come from;
// updates its actions whenever the application goes idle and answers shortcuts.
#pragma once

#include "TImageList.h"
#include "UiExport.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class TAction;
class TForm;

class VQ_UI_EXPORT TActionList : public QObject {
    Q_OBJECT
public:
    // The list is owned by owner. When the owner is a form, or a frame placed on a form, the
    // list joins the end of that form's action lists (TForm::ActionLists).
    explicit TActionList(QObject* owner = nullptr);
    ~TActionList() override;

    // The image list of the actions' pictures (not owned).
    TImageList* Images() const { return FImages; }
    void SetImages(TImageList* images);

    const QList<TAction*>& Actions() const { return FActions; }
    int ActionCount() const { return static_cast<int>(FActions.size()); }
    TAction* Action(int index) const { return FActions.value(index); }
    int IndexOf(const TAction* action) const;
    // Appends an action and takes ownership of it (no-op when it is already in the list).
    TAction* Add(TAction* action);
    // Creates an action owned by the list, appended at the end.
    TAction* AddAction(const QString& name, const QString& caption, int imageIndex = -1,
        int shortCut = 0);
    // Takes an action out of the list without freeing it.
    void Remove(TAction* action);
    // The action with this name, or nullptr.
    TAction* FindByName(const QString& name) const;

    // Offers a shortcut: the first action of the list with that shortcut is executed (its
    // update handler first) when it is enabled. Answers whether the list has such an action:
    // a disabled match takes the key and does nothing, and the actions after it are not
    // looked at.
    bool IsShortCut(int shortCut);

    // Runs the update handler of every action, each under the default error report.
    void UpdateActions();

    // The form whose action lists hold this list, or nullptr.
    TForm* Form() const { return FForm; }

private:
    friend class TForm;
    friend class TFrame;

    // Moves the list to the action lists of form (nullptr: of no form).
    void AttachToForm(TForm* form);

    QList<TAction*> FActions;
    QPointer<TImageList> FImages;
    TForm* FForm = nullptr;
};
