/*
 * Checks menu items that are Qt actions themselves and may be linked to a shared action. A linked
 * item takes caption, picture, shortcut and enabled state from its action, and choosing it runs
 * the action unless the item has a click handler of its own. Items sit in a tree under the popup
 * menu's root, and the tests compare that tree with the QMenu a user would see. The later tests
 * cover check marks, radio groups and pictures that arrive after the items.
 */
#include "StandardImages.h"
#include "TAction.h"
#include "TActionList.h"
#include "TImageList.h"
#include "TMenuItem.h"
#include "TPopupMenu.h"
#include "UiTestSupport.h"

#include <QMenu>
#include <gtest/gtest.h>

namespace {

// The list frame's popup menu: NacEdit, Nac_Sep2, NacRefresh linked to their actions.
class PopupMenuTest : public ::testing::Test {
protected:
    // Members are built in declaration order, and that order carries the setup: Menu must exist
    // before Images and the items, and List and its actions before the items linked to them.
    PopupMenuTest()
        : Images(StandardImages::ListFrame(&Menu))
        , Edit(List.AddAction("acEdit", "编辑", 3))
        , Refresh(List.AddAction("acRefresh", "刷新", 11, 116))
        , NacEdit(Item("NacEdit", Edit))
        , Sep(Item("Nac_Sep2", nullptr, "-"))
        , NacRefresh(Item("NacRefresh", Refresh))
    {
        Menu.SetImages(Images);
        Edit->SetOnExecute({&List, [this](QObject*) { Log << "acEdit"; }});
        Refresh->SetOnExecute({&List, [this](QObject*) { Log << "acRefresh"; }});
    }

    // Adds the item to the menu first and links the action afterwards. Linked items start with an
    // empty caption, so the text seen later comes from the action; the separator gets "-" and no
    // action.
    TMenuItem* Item(const QString& name, TAction* action, const QString& caption = {})
    {
        auto* item = new TMenuItem(caption, &Menu);
        item->setObjectName(name);
        Menu.Items()->Add(item);
        item->SetAction(action);
        return item;
    }

    // The shown items of the Qt menu, separators as "-".
    QString ShownItems() const
    {
        QStringList shown;
        // Reads the real QMenu and skips hidden actions, so the result is what opening the menu
        // would show.
        for (QAction* action : Menu.Menu()->actions())
            if (action->isVisible())
                shown << (action->isSeparator() ? QString("-") : action->text());
        return shown.join(',');
    }

    ScriptedBoxesFixtureHelper Scripted;
    TPopupMenu Menu;
    TImageList* Images;
    TActionList List;
    TAction* Edit;
    TAction* Refresh;
    TMenuItem* NacEdit;
    TMenuItem* Sep;
    TMenuItem* NacRefresh;
    QStringList Log;
};

TEST_F(PopupMenuTest, shouldShowTheLinkedActionsCaptionPictureAndShortcut)
{
    // The action's shortcut 116 appears as F5 behind a tab, which is how Qt sets a shortcut apart
    // from the item's text.
    EXPECT_EQ(ShownItems(), "编辑,-,刷新\tF5");
    EXPECT_EQ(NacRefresh->Caption(), "刷新");
    EXPECT_EQ(NacRefresh->ImageIndex(), 11);
    EXPECT_EQ(NacRefresh->icon().pixmap(16, 16).toImage(), Images->Pixmap(11).toImage());
    EXPECT_TRUE(Sep->IsLine());
}

// Qt draws a separator that has a text as a section heading; a line must draw as a plain line,
// and becomes an item again when its caption changes.
TEST_F(PopupMenuTest, shouldDrawALineAsAPlainSeparatorWithoutText)
{
    EXPECT_TRUE(Sep->isSeparator());
    // The text handed to Qt is empty while Caption still answers "-", so the two must not be taken
    // for the same value.
    EXPECT_EQ(Sep->text(), "");
    EXPECT_EQ(Sep->Caption(), "-");
    Sep->SetCaption("排序");
    EXPECT_FALSE(Sep->isSeparator());
    EXPECT_EQ(Sep->text(), "排序");
    Sep->SetCaption("-");
    EXPECT_TRUE(Sep->isSeparator());
    EXPECT_EQ(Sep->text(), "");
}

TEST_F(PopupMenuTest, shouldFollowTheActionsVisibleAndEnabledState)
{
    // Hiding and disabling act differently: the refresh item leaves the shown list, while the edit
    // item stays in it, greyed.
    Refresh->SetVisible(false);
    Edit->SetEnabled(false);
    EXPECT_EQ(ShownItems(), "编辑,-");
    EXPECT_FALSE(NacEdit->Enabled());
}

TEST_F(PopupMenuTest, shouldKeepAMenuItemHiddenOnItsOwnWhileItsActionIsVisible)
{
    NacEdit->SetVisible(false);
    // Any change to the action makes the item refresh from it. This one must not bring back an
    // item that was hidden on its own.
    Edit->SetCaption("修改");
    EXPECT_FALSE(NacEdit->Visible());
    EXPECT_TRUE(Edit->Visible());
    EXPECT_EQ(ShownItems(), "-,刷新\tF5");
}

TEST_F(PopupMenuTest, shouldExecuteTheActionWhenAnItemWithoutClickHandlerIsChosen)
{
    // Goes through Qt's trigger, the path a real choice takes; other tests call Click directly.
    NacEdit->trigger();
    EXPECT_EQ(Log.join(' '), "acEdit");
}

TEST_F(PopupMenuTest, shouldPreferTheItemsOwnClickHandlerToItsAction)
{
    // The log ends as "click" alone, so the handler replaces the action and does not run in
    // addition to it.
    NacEdit->SetOnClick({&Menu, [this](QObject* sender) {
                             EXPECT_EQ(sender, NacEdit);
                             Log << "click";
                         }});
    NacEdit->Click();
    EXPECT_EQ(Log.join(' '), "click");
}

TEST_F(PopupMenuTest, shouldDoNothingWhenADisabledItemIsClicked)
{
    // The item itself is never disabled here; it refuses the click because its action is.
    Edit->SetEnabled(false);
    NacEdit->Click();
    EXPECT_TRUE(Log.isEmpty());
}

TEST_F(PopupMenuTest, shouldRunOnPopupAndUpdateTheItemsActionsWhenOpening)
{
    // Disables the action during its update, so the check on NacEdit below proves that updates run
    // on opening and reach the item at once.
    Edit->SetOnUpdate({&List, [this](QObject*) {
                           Log << "acEdit.update";
                           Edit->SetEnabled(false);
                       }});
    Menu.SetOnPopup({&Menu, [this](QObject* sender) {
                         EXPECT_EQ(sender, &Menu);
                         Log << "popup";
                     }});
    QWidget grid;
    // The expected order is popup before update, so an OnPopup handler can still prepare state
    // that the updates read. The checks run while the menu is open, which is why it is closed at
    // the end.
    Menu.Popup(QPoint(10, 10), &grid);
    EXPECT_EQ(Log.join(' '), "popup acEdit.update");
    EXPECT_EQ(Menu.PopupComponent(), &grid);
    EXPECT_FALSE(NacEdit->Enabled());
    Menu.Menu()->close();
}

TEST_F(PopupMenuTest, shouldMoveTheDefaultMarkToTheItemSetLast)
{
    NacEdit->SetDefault(true);
    EXPECT_EQ(Menu.DefaultItem(), NacEdit);
    EXPECT_EQ(Menu.Menu()->defaultAction(), NacEdit);
    // A menu has one default item: marking this one clears the mark on NacEdit and moves Qt's
    // default action too.
    NacRefresh->SetDefault(true);
    EXPECT_FALSE(NacEdit->Default());
    EXPECT_EQ(Menu.Menu()->defaultAction(), NacRefresh);
}

TEST_F(PopupMenuTest, shouldInsertFindAndRemoveItemsInMenuOrder)
{
    auto* show = new TMenuItem("显示", &Menu);
    // Position 1 falls between the edit item and the separator. The tree and the QMenu must agree
    // on it.
    Menu.Items()->Insert(1, show);
    auto* column = new TMenuItem("账套", &Menu);
    show->Add(column);
    EXPECT_EQ(Menu.Items()->IndexOf(show), 1);
    EXPECT_EQ(show->MenuIndex(), 1);
    EXPECT_EQ(Menu.Items()->Find("显示"), show);
    EXPECT_EQ(column->Parent(), show);
    EXPECT_EQ(column->PopupMenu(), &Menu);
    ASSERT_NE(show->SubMenu(), nullptr);
    EXPECT_EQ(Menu.Menu()->actions().indexOf(show), 1);
    EXPECT_EQ(show->SubMenu()->actions(), QList<QAction*>{column});
    // Remove detaches the item without freeing it, as the delete below relies on.
    Menu.Items()->Remove(show);
    EXPECT_EQ(Menu.Items()->Find("显示"), nullptr);
    EXPECT_FALSE(Menu.Menu()->actions().contains(show));
    delete show;
}

TEST(TMenuItemTest, shouldInvertItsOwnCheckMarkBeforeTheHandlerRuns)
{
    TPopupMenu menu;
    auto* single = new TMenuItem("单选", &menu);
    auto* multi = new TMenuItem("多选", &menu);
    menu.Items()->Add(single);
    menu.Items()->Add(multi);
    for (TMenuItem* item : {single, multi}) {
        item->SetAutoCheck(true);
        item->SetGroupIndex(1);
    }
    single->SetChecked(true);
    bool checkedInHandler = false;
    // Reads the mark from inside the handler. It is already true there, so the inversion comes
    // before the call and handlers see the new state.
    multi->SetOnClick({&menu, [&](QObject*) { checkedInHandler = multi->Checked(); }});
    multi->trigger();
    EXPECT_TRUE(checkedInHandler);
    EXPECT_TRUE(multi->Checked());
    EXPECT_TRUE(multi->isChecked());
    EXPECT_TRUE(single->Checked());   // not radio items: the group index alone unchecks nothing
    multi->trigger();
    EXPECT_FALSE(multi->Checked());
    EXPECT_FALSE(multi->isChecked());
}

TEST(TMenuItemTest, shouldUncheckTheOtherRadioItemsOfItsGroup)
{
    TPopupMenu menu;
    QList<TMenuItem*> items;
    for (int group : {1, 1, 2}) {
        auto* item = new TMenuItem(QString::number(group), &menu);
        item->SetRadioItem(true);
        item->SetGroupIndex(group);
        // All three are checked before they join the menu. Checking the first again afterwards
        // must clear the second, which shares group 1, and leave the third in group 2 alone.
        item->SetChecked(true);
        menu.Items()->Add(item);
        items << item;
    }
    items[0]->SetChecked(true);
    EXPECT_TRUE(items[0]->Checked());
    EXPECT_FALSE(items[1]->Checked());
    EXPECT_TRUE(items[2]->Checked());
}

TEST(TMenuItemTest, shouldTakeItsPictureFromTheMenusImagesAddedLater)
{
    TPopupMenu menu;
    auto* item = new TMenuItem("查找", &menu);
    // Index 21 has no picture to refer to until the menu gets its images, so the icon is null at
    // first and is filled in by SetImages.
    item->SetImageIndex(21);
    menu.Items()->Add(item);
    EXPECT_TRUE(item->icon().isNull());
    TImageList* images = StandardImages::ListFrame(&menu);
    menu.SetImages(images);
    EXPECT_EQ(item->icon().pixmap(16, 16).toImage(), images->Pixmap(21).toImage());
}

} // namespace
