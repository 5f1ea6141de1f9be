#include "TActionList.h"

#include "TBusyScope.h"

#include "TAction.h"
#include "TApplication.h"
#include "TForm.h"
#include "TFrame.h"
#include "TImageList.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>

namespace {

// Runs the update handlers of every action list whenever the event loop of the main
// thread is about to wait. Not re-entered: a handler that opens a modal loop (an error
// report, a dialog) does not start another round of updates from inside it.
class IdleActionUpdates : public QObject {
public:
    static IdleActionUpdates& Instance()
    {
        static QPointer<IdleActionUpdates> instance;
        if (!instance)
            instance = new IdleActionUpdates(QCoreApplication::instance());
        return *instance;
    }

    void Register(TActionList* list)
    {
        Connect();
        FLists.append(list);
    }

    void Unregister(TActionList* list) { FLists.removeAll(list); }

private:
    explicit IdleActionUpdates(QObject* parent)
        : QObject(parent)
    {
    }

    void Connect()
    {
        if (FConnected)
            return;
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread());
        if (dispatcher == nullptr)
            return;
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &IdleActionUpdates::Run);
        FConnected = true;
    }

    void Run()
    {
        // A busy application is waiting for a call the update handlers may also need.
        if (FRunning || Application()->Reporting() || TBusyScope::Active())
            return;
        FRunning = true;
        const QList<QPointer<TActionList>> lists(FLists.cbegin(), FLists.cend());
        for (const QPointer<TActionList>& list : lists)
            if (list)
                list->UpdateActions();
        FRunning = false;
    }

    QList<TActionList*> FLists;
    bool FConnected = false;
    bool FRunning = false;
};

TForm* FormOfOwner(QObject* owner)
{
    if (auto* form = qobject_cast<TForm*>(owner))
        return form;
    if (auto* frame = qobject_cast<TFrame*>(owner))
        return TForm::FormOf(frame);
    return nullptr;
}

} // namespace

TActionList::TActionList(QObject* owner)
    : QObject(owner)
{
    IdleActionUpdates::Instance().Register(this);
    if (TForm* form = FormOfOwner(owner))
        form->AddActionList(this);
}

TActionList::~TActionList()
{
    IdleActionUpdates::Instance().Unregister(this);
    AttachToForm(nullptr);
    for (TAction* action : std::as_const(FActions))
        action->FActionList = nullptr;
}

void TActionList::SetImages(TImageList* images)
{
    FImages = images;
}

int TActionList::IndexOf(const TAction* action) const
{
    return static_cast<int>(FActions.indexOf(action));
}

TAction* TActionList::Add(TAction* action)
{
    if (action == nullptr || action->FActionList == this)
        return action;
    if (action->FActionList != nullptr)
        action->FActionList->Remove(action);
    action->setParent(this);
    action->FActionList = this;
    FActions.append(action);
    return action;
}

TAction* TActionList::AddAction(const QString& name, const QString& caption, int imageIndex, int shortCut)
{
    auto* action = new TAction(this);
    action->SetName(name);
    action->SetCaption(caption);
    action->SetImageIndex(imageIndex);
    action->SetShortCut(shortCut);
    return action;
}

void TActionList::Remove(TAction* action)
{
    if (action == nullptr || action->FActionList != this)
        return;
    FActions.removeOne(action);
    action->FActionList = nullptr;
}

TAction* TActionList::FindByName(const QString& name) const
{
    for (TAction* action : FActions)
        if (action->Name() == name)
            return action;
    return nullptr;
}

bool TActionList::IsShortCut(int shortCut)
{
    if (shortCut == 0)
        return false;
    for (TAction* action : std::as_const(FActions)) {
        if (action->ShortCut() == shortCut) {
            // A disabled action still owns its key: passing it on would let a list further
            // back (a frame hidden behind the front one) act on a key meant for this one.
            action->Execute();
            return true;
        }
    }
    return false;
}

void TActionList::UpdateActions()
{
    const QList<QPointer<TAction>> actions(FActions.cbegin(), FActions.cend());
    for (const QPointer<TAction>& action : actions)
        if (action)
            Application()->SafeCall([&action] { action->Update(); }, action);
}

void TActionList::AttachToForm(TForm* form)
{
    if (form == FForm)
        return;
    if (FForm != nullptr)
        FForm->FActionLists.removeOne(this);
    FForm = form;
    if (form != nullptr)
        form->FActionLists.append(this);
}
