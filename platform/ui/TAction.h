// TAction: a command with its caption, hint, picture, shortcut, visible and enabled state,
// and its execute and update handlers; menu items and buttons linked to it follow it.
#pragma once

#include "TEvent.h"
#include "UiExport.h"

#include <QObject>
#include <QString>

class TActionList;

class VQ_UI_EXPORT TAction : public QObject {
    Q_OBJECT
public:
    // An action whose owner is an action list is added to that list.
    explicit TAction(QObject* owner = nullptr);
    ~TAction() override;

    QString Name() const { return objectName(); }
    void SetName(const QString& name) { setObjectName(name); }

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& caption);
    // "short|long" (see Hints.h).
    QString Hint() const { return FHint; }
    void SetHint(const QString& hint);
    // Index into the image list of whatever shows the action; -1 for no picture.
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int index);
    // Virtual-key code plus scCtrl / scShift / scAlt (ShortCut.h); 0 for none.
    int ShortCut() const { return FShortCut; }
    void SetShortCut(int shortCut);
    bool Visible() const { return FVisible; }
    void SetVisible(bool visible);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool enabled);
    bool Checked() const { return FChecked; }
    void SetChecked(bool checked);
    int Tag() const { return FTag; }
    void SetTag(int tag) { FTag = tag; }

    // Called with the action as sender when it executes.
    const TNotifyEvent& OnExecute() const { return FOnExecute; }
    void SetOnExecute(TNotifyEvent handler);
    // Called with the action as sender when the platform updates actions (when the
    // application goes idle, and before the action executes).
    const TNotifyEvent& OnUpdate() const { return FOnUpdate; }
    void SetOnUpdate(TNotifyEvent handler) { FOnUpdate = std::move(handler); }

    TActionList* ActionList() const { return FActionList; }

    // Runs the update handler, then, if the action is enabled, executes it. Answers whether
    // it was executed (false when disabled or when there is nothing to execute).
    // Exceptions of the handlers pass to the caller.
    bool Execute();
    // Runs the update handler; answers whether there was one.
    virtual bool Update();

signals:
    // A shown property (caption, hint, picture, shortcut, visible, enabled, checked) changed.
    void Changed();

protected:
    // What executing does once the action is enabled: the execute handler, when assigned.
    // Subclasses with built-in behaviour override it. Answers whether something ran.
    virtual bool DoExecute();

private:
    friend class TActionList;

    QString FCaption;
    QString FHint;
    int FImageIndex = -1;
    int FShortCut = 0;
    bool FVisible = true;
    bool FEnabled = true;
    bool FChecked = false;
    int FTag = 0;
    TNotifyEvent FOnExecute;
    TNotifyEvent FOnUpdate;
    TActionList* FActionList = nullptr;
};
