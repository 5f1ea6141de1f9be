/*
 * Holds a command's state and runs its handlers. The setters from caption to checked return early
 * on an unchanged value and otherwise emit Changed, so listeners hear only of real changes.
 * Execute refreshes the state through Update, then tests it, then calls DoExecute.
 */
#include "TAction.h"

#include "TActionList.h"

TAction::TAction(QObject* owner)
    : QObject(nullptr)
{
    // An action list takes the action through Add; another owner, or null, becomes the QObject
    // parent.
    if (auto* list = qobject_cast<TActionList*>(owner))
        list->Add(this);
    else
        setParent(owner);
}

TAction::~TAction()
{
    // Takes the action off its list, so that the list is not left with a destroyed action.
    if (FActionList != nullptr)
        FActionList->Remove(this);
}

void TAction::SetCaption(const QString& caption)
{
    if (caption == FCaption)
        return;
    FCaption = caption;
    emit Changed();
}

void TAction::SetHint(const QString& hint)
{
    if (hint == FHint)
        return;
    FHint = hint;
    emit Changed();
}

void TAction::SetImageIndex(int index)
{
    if (index == FImageIndex)
        return;
    FImageIndex = index;
    emit Changed();
}

void TAction::SetShortCut(int shortCut)
{
    if (shortCut == FShortCut)
        return;
    FShortCut = shortCut;
    emit Changed();
}

void TAction::SetVisible(bool visible)
{
    if (visible == FVisible)
        return;
    FVisible = visible;
    emit Changed();
}

void TAction::SetEnabled(bool enabled)
{
    if (enabled == FEnabled)
        return;
    FEnabled = enabled;
    emit Changed();
}

void TAction::SetChecked(bool checked)
{
    if (checked == FChecked)
        return;
    FChecked = checked;
    emit Changed();
}

void TAction::SetOnExecute(TNotifyEvent handler)
{
    FOnExecute = std::move(handler);
}

bool TAction::Execute()
{
    // The update handler may change FEnabled, so it must run before the test.
    Update();
    if (!FEnabled)
        return false;
    return DoExecute();
}

bool TAction::Update()
{
    if (!FOnUpdate.Assigned())
        return false;
    FOnUpdate(this);
    return true;
}

bool TAction::DoExecute()
{
    // Execute therefore also answers false for an enabled action without a handler.
    if (!FOnExecute.Assigned())
        return false;
    FOnExecute(this);
    return true;
}
