/*
 * Joins a root TMenuItem, whose children are the visible items, to a Qt menu. Every opening passes
 * through the menu's aboutToShow signal to DoPopup, whether Popup or Qt itself started it.
 */
#include "TPopupMenu.h"

#include "TAction.h"
#include "TApplication.h"
#include "TMenuItem.h"

#include <QMenu>

namespace {

void UpdateActionsOf(const TMenuItem* item)
{
    for (TMenuItem* child : item->ItemList()) {
        if (TAction* action = child->Action())
            Application()->SafeCall([action] { action->Update(); }, action);
        UpdateActionsOf(child);
    }
}

} // namespace

TPopupMenu::TPopupMenu(QObject* owner)
    : QObject(owner)
    , FItems(new TMenuItem(this))
{
    FItems->FRootOf = this;
    FItems->FSubMenu = new QMenu();
    connect(FItems->FSubMenu, &QMenu::aboutToShow, this, [this] { Application()->SafeCall([this] { DoPopup(); }, this); });
}

TPopupMenu::~TPopupMenu()
{
    QMenu* menu = FItems->FSubMenu;
    // Cleared first, because the root item is destroyed after this body, as a QObject child.
    FItems->FSubMenu = nullptr;
    delete menu;
}

QMenu* TPopupMenu::Menu() const
{
    return FItems->FSubMenu;
}

void TPopupMenu::SetImages(TImageList* images)
{
    FImages = images;
    FItems->ApplyIconsOfTree();
}

void TPopupMenu::Popup(const QPoint& globalPos, QWidget* component)
{
    // Stored before opening, so the OnPopup handler can already ask for the control.
    FPopupComponent = component;
    Menu()->popup(globalPos);
}

void TPopupMenu::DoPopup()
{
    // The handler goes first, so actions of items it adds are updated too.
    FOnPopup(this);
    UpdateActionsOf(FItems);
}

TMenuItem* TPopupMenu::DefaultItem() const
{
    for (TMenuItem* item : FItems->ItemList())
        if (item->Default())
            return item;
    return nullptr;
}
