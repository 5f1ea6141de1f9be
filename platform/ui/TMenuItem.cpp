/*
 * Keeps a tree of menu items in step with the Qt menus that show it. Setters for caption,
 * shortcut, picture and check mark store the item's own value first and derive the QAction's state
 * from it, so the stored fields decide. Insert and Remove change the item list, the QObject parent
 * and the Qt menu together. A choice in Qt arrives at OnTriggered, which runs Click and so the
 * handler or the linked action. Pictures depend on the popup menu at the root of the tree, reached
 * through the chain of parents.
 */
#include "TMenuItem.h"

#include "ActionLink_p.h"
#include "Hints.h"
#include "ShortCut.h"
#include "TAction.h"
#include "TApplication.h"
#include "TImageList.h"
#include "TPopupMenu.h"

#include <QMenu>

namespace {

// A menu item shows its action through its own properties.
class MenuItemClient : public ActionClient {
public:
    explicit MenuItemClient(TMenuItem* item)
        : FItem(item)
    {
    }

    void ApplyCaption(const QString& caption) override { FItem->SetCaption(caption); }
    void ApplyHint(const QString& hint) override { FItem->SetHint(hint); }
    void ApplyImageIndex(int index) override { FItem->SetImageIndex(index); }
    void ApplyShortCut(int shortCut) override { FItem->SetShortCut(shortCut); }
    void ApplyChecked(bool checked) override { FItem->SetChecked(checked); }
    bool Enabled() const override { return FItem->Enabled(); }
    void ApplyEnabled(bool enabled) override { FItem->SetEnabled(enabled); }
    bool Visible() const override { return FItem->Visible(); }
    void ApplyVisible(bool visible) override { FItem->SetVisible(visible); }

private:
    TMenuItem* FItem;
};

} // namespace

TMenuItem::TMenuItem(QObject* owner)
    : QAction(owner)
{
    connect(this, &QAction::triggered, this, &TMenuItem::OnTriggered);
}

TMenuItem::TMenuItem(const QString& caption, QObject* owner)
    : TMenuItem(owner)
{
    SetCaption(caption);
}

TMenuItem::~TMenuItem()
{
    // The parent's list must not keep a pointer to a destroyed item.
    if (FParent != nullptr) {
        FParent->FItems.removeOne(this);
        FParent = nullptr;
    }
    // The children are QObject children, deleted only after this body and the members are gone.
    // With FParent cleared, their destructors do not reach back into FItems.
    for (TMenuItem* item : std::as_const(FItems))
        item->FParent = nullptr;
    FItems.clear();
    // The menu of a root item belongs to its TPopupMenu, which deletes it.
    if (FRootOf == nullptr)
        delete FSubMenu;
}

void TMenuItem::SetCaption(const QString& caption)
{
    FCaption = caption;
    ApplyText();
}

void TMenuItem::SetHint(const QString& hint)
{
    FHint = hint;
    setToolTip(PlainToolTip(GetShortHint(hint)));
    setStatusTip(GetLongHint(hint));
}

void TMenuItem::SetImageIndex(int index)
{
    FImageIndex = index;
    ApplyIcon();
}

void TMenuItem::SetShortCut(int shortCut)
{
    FShortCut = shortCut;
    ApplyText();
}

void TMenuItem::SetChecked(bool checked)
{
    FChecked = checked;
    // An item is checkable for Qt only while it is checked. Checkable is set first because a
    // QAction that is not checkable does not report itself as checked.
    setCheckable(checked);
    setChecked(checked);
    // Siblings are switched off through SetChecked(false), which does not get past this condition,
    // so the calls end there.
    if (checked && FRadioItem)
        TurnSiblingsOff();
}

void TMenuItem::SetDefault(bool isDefault)
{
    FDefault = isDefault;
    // Clearing the siblings' flags is enough: a QMenu has a single default action, and
    // ApplyDefault moves it to this item.
    if (isDefault && FParent != nullptr)
        for (TMenuItem* sibling : std::as_const(FParent->FItems))
            if (sibling != this)
                sibling->FDefault = false;
    ApplyDefault();
}

TAction* TMenuItem::Action() const
{
    const ActionLink* link = ActionLink::Of(this);
    return link ? link->Action() : nullptr;
}

void TMenuItem::SetAction(TAction* action)
{
    ActionLink::Replace(this, action, std::make_unique<MenuItemClient>(this));
}

void TMenuItem::Click()
{
    if (!isEnabled())
        return;
    // The mark changes before the handler runs, so the handler reads the new state from Checked.
    if (FAutoCheck)
        SetChecked(!FChecked);
    TAction* action = Action();
    // A handler equal to the linked action's OnExecute goes through Execute instead of being
    // called directly; only a different handler takes the action's place.
    if (FOnClick.Assigned() && (action == nullptr || !(FOnClick == action->OnExecute())))
        FOnClick(this);
    else if (action != nullptr)
        action->Execute();
}

int TMenuItem::IndexOf(const TMenuItem* item) const
{
    return static_cast<int>(FItems.indexOf(item));
}

void TMenuItem::Add(TMenuItem* item)
{
    Insert(Count(), item);
}

void TMenuItem::Insert(int index, TMenuItem* item)
{
    if (item == nullptr || item == this)
        return;
    // Taken out before the index is clamped, because removal from this same item shortens the
    // list. Adding A again to A, B, C asks for index 3; two items are left, so it becomes 2 and
    // the order is B, C, A.
    if (item->FParent != nullptr)
        item->FParent->Remove(item);
    index = qBound(0, index, Count());
    item->setParent(this);
    item->FParent = this;
    FItems.insert(index, item);
    // The item that now follows in the list is the action Qt inserts before; nullptr appends at
    // the end.
    QAction* before = index + 1 < Count() ? FItems.at(index + 1) : nullptr;
    EnsureSubMenu()->insertAction(before, item);
    // Only now does the subtree have a path to the root and its image list, so icons are looked up
    // again.
    item->ApplyIconsOfTree();
    // A default mark set before the item had this parent could not reach its menu or siblings;
    // setting it again does both.
    if (item->FDefault)
        item->SetDefault(true);
}

void TMenuItem::Remove(TMenuItem* item)
{
    if (item == nullptr || item->FParent != this)
        return;
    FItems.removeOne(item);
    if (FSubMenu != nullptr) {
        // Only the Qt menu loses its default here. FDefault stays with the item, and Insert
        // applies it again under the next parent.
        if (FSubMenu->defaultAction() == item)
            FSubMenu->setDefaultAction(nullptr);
        FSubMenu->removeAction(item);
    }
    item->FParent = nullptr;
    item->setParent(nullptr);
}

TMenuItem* TMenuItem::Find(const QString& caption) const
{
    for (TMenuItem* item : FItems)
        if (item->FCaption == caption)
            return item;
    return nullptr;
}

int TMenuItem::MenuIndex() const
{
    return FParent ? FParent->IndexOf(this) : -1;
}

TPopupMenu* TMenuItem::PopupMenu() const
{
    const TMenuItem* root = this;
    while (root->FParent != nullptr)
        root = root->FParent;
    return root->FRootOf;
}

TImageList* TMenuItem::Images() const
{
    const TPopupMenu* menu = PopupMenu();
    return menu ? menu->Images() : nullptr;
}

// The shortcut is shown beside the caption, not given to Qt: keys reach actions only
// through the action lists of the form, in their order.
void TMenuItem::ApplyText()
{
    // Runs for each caption change, so an item can turn into a line and back.
    setSeparator(IsLine());
    // A separator with text is drawn as a section heading: a line carries no text.
    if (IsLine()) {
        setText(QString());
        return;
    }
    const QString keys = ShortCutToText(FShortCut);
    // Qt menus show the text after a tab in the shortcut column.
    setText(keys.isEmpty() ? FCaption : FCaption + QLatin1Char('\t') + keys);
}

void TMenuItem::ApplyIcon()
{
    const TImageList* images = Images();
    setIcon(images ? images->Icon(FImageIndex) : QIcon());
}

void TMenuItem::ApplyIconsOfTree()
{
    ApplyIcon();
    for (TMenuItem* item : std::as_const(FItems))
        item->ApplyIconsOfTree();
}

void TMenuItem::ApplyDefault()
{
    // Without a parent menu there is nothing to mark yet; the flag waits for Insert.
    if (FParent == nullptr || FParent->FSubMenu == nullptr)
        return;
    QMenu* menu = FParent->FSubMenu;
    if (FDefault)
        menu->setDefaultAction(this);
    else if (menu->defaultAction() == this)
        menu->setDefaultAction(nullptr);
}

QMenu* TMenuItem::EnsureSubMenu()
{
    // A root item already has its menu from TPopupMenu, so this creates one just for nested items.
    if (FSubMenu == nullptr) {
        FSubMenu = new QMenu();
        setMenu(FSubMenu);
    }
    return FSubMenu;
}

void TMenuItem::TurnSiblingsOff()
{
    if (FParent == nullptr)
        return;
    // Only radio items with the same group index are affected, so several groups can share one
    // parent.
    for (TMenuItem* sibling : std::as_const(FParent->FItems))
        if (sibling != this && sibling->FRadioItem && sibling->FGroupIndex == FGroupIndex && sibling->FChecked)
            sibling->SetChecked(false);
}

// Qt has already flipped the check mark of a checkable action when it reports the choice;
// the item's own state decides, so the mark is put back to it afterwards.
void TMenuItem::OnTriggered()
{
    // The click handler may delete the item; the guarded pointer tells whether it still exists
    // afterwards.
    QPointer<TMenuItem> self(this);
    Application()->SafeCall([this] { Click(); }, this);
    if (self) {
        setCheckable(FChecked);
        setChecked(FChecked);
    }
}
