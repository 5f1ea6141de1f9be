// TForm: the base of forms. Keeps the ordered list of the action lists on the form and
// offers every key pressed in it to them, position 0 first, before the control that has
// the focus sees the key.
#pragma once

#include "TEvent.h"
#include "UiExport.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QKeyEvent;
class TActionList;
class TApplication;

class VQ_UI_EXPORT TForm : public QWidget {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr);
    // A form owned by the application object (freed with it unless freed before).
    explicit TForm(TApplication* owner);
    ~TForm() override;

    // The nearest form that holds widget (widget itself when it is a form), or nullptr.
    static TForm* FormOf(const QWidget* widget);

    // The action lists on the form, in the order in which keys are offered to them. Lists
    // owned by the form or by a frame on it join at the end when made or placed.
    const QList<TActionList*>& ActionLists() const { return FActionLists; }
    int ActionListCount() const { return static_cast<int>(FActionLists.size()); }
    TActionList* ActionList(int index) const { return FActionLists.value(index); }
    int IndexOfActionList(const TActionList* list) const;
    // Appends a list (it leaves the form it was on); no-op when it is already here.
    void AddActionList(TActionList* list);
    void RemoveActionList(TActionList* list);
    // Moves the list at position from to position to.
    void MoveActionList(int from, int to);

    // Offers a shortcut to the action lists from position 0 on; the first list that has an
    // action with that shortcut handles it, enabled or not, and ends the search. Answers
    // whether a list handled it.
    bool IsShortCut(int shortCut);

    // Called with the form as sender each time it is shown, under the default error report.
    const TNotifyEvent& OnShow() const { return FOnShow; }
    void SetOnShow(TNotifyEvent handler) { FOnShow = std::move(handler); }
    // Asked before the form closes (sender, var CanClose).
    using TCloseQueryEvent = TEvent<void(QObject* Sender, bool& CanClose)>;
    const TCloseQueryEvent& OnCloseQuery() const { return FOnCloseQuery; }
    void SetOnCloseQuery(TCloseQueryEvent handler) { FOnCloseQuery = std::move(handler); }

    // Whether the form's destruction has begun.
    bool Destroying() const { return FDestroying; }

protected:
    // Subclass destructors call it first, so that handlers reached while the form is taken
    // apart can see Destroying().
    void BeginDestroy() { FDestroying = true; }
    // Whether the form may close: OnCloseQuery, when assigned; true otherwise.
    virtual bool CloseQuery();

    bool eventFilter(QObject* watched, QEvent* event) override;
    // Holds a close from the program and a deferred delete while work waits (see TBusyScope).
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class TActionList;

    void Init();
    bool OfferKey(QWidget* receiver, QKeyEvent* event);

    QList<TActionList*> FActionLists;
    TNotifyEvent FOnShow;
    TCloseQueryEvent FOnCloseQuery;
    bool FDestroying = false;
    // The key press being offered, and the widget it last reached: Qt hands an unused key
    // on to the parents, and each of them must not offer it again.
    const QEvent* FKeyEvent = nullptr;
    QPointer<QWidget> FKeyReceiver;
};
