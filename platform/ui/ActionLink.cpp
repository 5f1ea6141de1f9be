/*
 * Makes a button or Qt action show what a TAction says, and makes choosing it execute that
 * TAction. LinkAction gives the control an ActionLink child, which owns a ButtonClient or
 * QtActionClient and pushes the action's properties through it on linking and on each
 * TAction::Changed. A choice goes the other way: the control's signal runs ExecuteLinked, which
 * looks up the current link at that moment. Relinking therefore replaces the link object, while
 * the signal connection stays for the life of the control.
 */
#include "ActionLink.h"

#include "ActionLink_p.h"
#include "Hints.h"
#include "ShortCut.h"
#include "TAction.h"
#include "TApplication.h"
#include "TImageList.h"

#include <QAbstractButton>
#include <QAction>
#include <QToolBar>

namespace {

void ExecuteLinked(QObject* control);

// The constructor gives this object name to each link, and Of searches for it.
const char* const linkName = "vq_action_link";
const char* const choiceConnected = "vq_action_link_connected";

// Connects the control's click to its linked action once, however often it is relinked.
template <typename Control, typename Signal>
void ConnectChoiceOnce(Control* control, Signal signal)
{
    // The mark sits on the control, not on the link, because the connection survives Replace.
    // Without it, a control linked twice would execute its action twice per click.
    if (control->property(choiceConnected).toBool())
        return;
    control->setProperty(choiceConnected, true);
    // Captures the control rather than an action, so a click after relinking runs the new action
    // and a click after unlinking does nothing.
    QObject::connect(control, signal, control, [control] { ExecuteLinked(control); });
}

// The visibility of a button is its own flag (a child of a hidden form is still "shown"),
// or, on a tool bar, that of the tool bar's action for it.
QAction* ToolBarActionOf(QAbstractButton* button)
{
    auto* bar = qobject_cast<QToolBar*>(button->parentWidget());
    if (bar == nullptr)
        return nullptr;
    for (QAction* action : bar->actions())
        if (bar->widgetForAction(action) == button)
            return action;
    return nullptr;
}

class ButtonClient : public ActionClient {
public:
    ButtonClient(QAbstractButton* button, const TImageList* images)
        : FButton(button)
        , FImages(const_cast<TImageList*>(images))
    {
    }

    void ApplyCaption(const QString& caption) override { FButton->setText(caption); }
    void ApplyHint(const QString& hint) override
    {
        // Kept because the tool tip also holds the shortcut and is rebuilt when either of them
        // changes.
        FHint = GetShortHint(hint);
        ApplyToolTip();
        FButton->setStatusTip(GetLongHint(hint));
    }
    void ApplyImageIndex(int index) override
    {
        // Without an image list the button's present icon is left alone, not cleared.
        if (FImages)
            FButton->setIcon(FImages->Icon(index));
    }
    // A button shows no shortcut of its own: its tool tip names the action's.
    void ApplyShortCut(int shortCut) override
    {
        FShortCut = shortCut;
        ApplyToolTip();
    }
    void ApplyChecked(bool) override {}
    bool Enabled() const override { return FButton->isEnabled(); }
    void ApplyEnabled(bool enabled) override { FButton->setEnabled(enabled); }
    bool Visible() const override
    {
        if (QAction* barAction = ToolBarActionOf(FButton))
            return barAction->isVisible();
        // isVisible() would be false while the form is not shown; Follow would take that for a
        // change made on the control and stop passing visibility on.
        return !FButton->isHidden();
    }
    void ApplyVisible(bool visible) override
    {
        // Has to set the same flag that Visible() reads, or Follow would compare unrelated states.
        if (QAction* barAction = ToolBarActionOf(FButton))
            barAction->setVisible(visible);
        else
            FButton->setVisible(visible);
    }

private:
    void ApplyToolTip()
    {
        const QString keys = ShortCutToText(FShortCut);
        // Hint "Save" with keys "Ctrl+S" gives "Save (Ctrl+S)". An empty hint gives no tool tip,
        // even when there is a shortcut.
        FButton->setToolTip(PlainToolTip(keys.isEmpty() || FHint.isEmpty() ? FHint : FHint + QStringLiteral(" (%1)").arg(keys)));
    }

    QString FHint;
    int FShortCut = 0;
    // A plain pointer will do: the client belongs to the link, and the link is a child of this
    // button. The image list has its own lifetime, hence the QPointer.
    QAbstractButton* FButton;
    QPointer<TImageList> FImages;
};

class QtActionClient : public ActionClient {
public:
    QtActionClient(QAction* item, const TImageList* images)
        : FItem(item)
        , FImages(const_cast<TImageList*>(images))
    {
    }

    void ApplyCaption(const QString& caption) override
    {
        // Kept apart because the item's text also contains the shortcut and cannot serve as the
        // caption again.
        FCaption = caption;
        ApplyText();
    }
    void ApplyHint(const QString& hint) override
    {
        FItem->setToolTip(PlainToolTip(GetShortHint(hint)));
        FItem->setStatusTip(GetLongHint(hint));
    }
    void ApplyImageIndex(int index) override
    {
        if (FImages)
            FItem->setIcon(FImages->Icon(index));
    }
    void ApplyShortCut(int shortCut) override
    {
        FShortCut = shortCut;
        ApplyText();
    }
    void ApplyChecked(bool) override {}
    bool Enabled() const override { return FItem->isEnabled(); }
    void ApplyEnabled(bool enabled) override { FItem->setEnabled(enabled); }
    bool Visible() const override { return FItem->isVisible(); }
    void ApplyVisible(bool visible) override { FItem->setVisible(visible); }

private:
    // The shortcut is shown beside the caption, not given to Qt: keys reach actions only
    // through the action lists of the form, in their order.
    void ApplyText()
    {
        const QString keys = ShortCutToText(FShortCut);
        // Qt menus show what follows a tab in the shortcut column.
        FItem->setText(keys.isEmpty() ? FCaption : FCaption + QLatin1Char('\t') + keys);
    }

    QAction* FItem;
    QPointer<TImageList> FImages;
    QString FCaption;
    int FShortCut = 0;
};

void ExecuteLinked(QObject* control)
{
    ActionLink* link = ActionLink::Of(control);
    if (link == nullptr || link->Action() == nullptr)
        return;
    // A guarded copy of the action, not the link, goes into the call: the link may be replaced
    // while the action executes.
    QPointer<TAction> action = link->Action();
    Application()->SafeCall([action] { if (action) action->Execute(); }, action);
}

} // namespace

ActionLink::ActionLink(QObject* control, TAction* action, std::unique_ptr<ActionClient> client)
    : QObject(control)
    , FAction(action)
    , FClient(std::move(client))
{
    setObjectName(QLatin1String(linkName));
    // The link is the receiver, so deleting it in Replace also ends the connection to the old
    // action.
    connect(action, &TAction::Changed, this, &ActionLink::Follow);
    ApplyAll();
}

void ActionLink::ApplyAll()
{
    if (!FAction)
        return;
    ApplyTexts();
    FClient->ApplyEnabled(FAction->Enabled());
    FClient->ApplyVisible(FAction->Visible());
    // Remembers what was handed out; Follow compares the control with these values.
    FAppliedEnabled = FAction->Enabled();
    FAppliedVisible = FAction->Visible();
}

// Example: the link gave enabled, then the form disables the button. Enabled() is now false
// against FAppliedEnabled true, so changes of the action leave it disabled. Enabled and visible
// are judged separately, so a control hidden on its own still follows the enabled state.
void ActionLink::Follow()
{
    if (!FAction)
        return;
    ApplyTexts();
    if (FClient->Enabled() == FAppliedEnabled) {
        FClient->ApplyEnabled(FAction->Enabled());
        FAppliedEnabled = FAction->Enabled();
    }
    if (FClient->Visible() == FAppliedVisible) {
        FClient->ApplyVisible(FAction->Visible());
        FAppliedVisible = FAction->Visible();
    }
}

// Callers check FAction first; it is not tested here.
void ActionLink::ApplyTexts()
{
    FClient->ApplyCaption(FAction->Caption());
    FClient->ApplyHint(FAction->Hint());
    FClient->ApplyImageIndex(FAction->ImageIndex());
    FClient->ApplyShortCut(FAction->ShortCut());
    FClient->ApplyChecked(FAction->Checked());
}

// Searches direct children only, so the link of a button inside a panel is not taken for the
// panel's.
ActionLink* ActionLink::Of(const QObject* control)
{
    return control ? control->findChild<ActionLink*>(QLatin1String(linkName), Qt::FindDirectChildrenOnly)
                   : nullptr;
}

ActionLink* ActionLink::Replace(QObject* control, TAction* action, std::unique_ptr<ActionClient> client)
{
    // The old link goes first, since two children with the same name would leave Of free to find
    // the old one. It also goes when action is null, which is how unlinking works.
    delete Of(control);
    if (action == nullptr)
        return nullptr;
    return new ActionLink(control, action, std::move(client));
}

void LinkAction(QAbstractButton* button, TAction* action, const TImageList* images)
{
    if (button == nullptr)
        return;
    // With a null action Replace only removes the old link, and the new client is destroyed
    // unused.
    ActionLink::Replace(button, action, std::make_unique<ButtonClient>(button, images));
    ConnectChoiceOnce(button, &QAbstractButton::clicked);
}

void LinkAction(QAction* item, TAction* action, const TImageList* images)
{
    if (item == nullptr)
        return;
    ActionLink::Replace(item, action, std::make_unique<QtActionClient>(item, images));
    ConnectChoiceOnce(item, &QAction::triggered);
}

TAction* LinkedAction(const QObject* control)
{
    const ActionLink* link = ActionLink::Of(control);
    return link ? link->Action() : nullptr;
}
