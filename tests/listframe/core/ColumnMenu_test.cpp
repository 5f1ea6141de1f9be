// The column menu "显示" of the grid's popup menu, and menu items found by path.
#include "ListFrameCoreTestSupport.h"

#include "TMenuItem.h"
#include "TPopupMenu.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QStringList>
#include <QTest>

namespace {

const QString kShow = QStringLiteral("显示");

// "name" for each item (its caption when it has no name), "~" after a hidden one.
QString Describe(const QList<TMenuItem*>& items)
{
    QStringList parts;
    for (const TMenuItem* item : items) {
        // Separators without an object name show up as their caption "-", which is why the
        // expected lists below contain a bare dash.
        const QString name = item->objectName().isEmpty() ? item->Caption() : item->objectName();
        parts << name + (item->Visible() ? "" : "~");
    }
    return parts.join(',');
}

// "caption+tag" for a checked entry, "caption-tag" for an unchecked one.
QString DescribeEntries(const TMenuItem* show)
{
    QStringList parts;
    // The tag is the index of the column the entry acts on, so "l_ztbh-1" reads as column 1 with
    // its entry unchecked.
    for (const TMenuItem* item : show->ItemList())
        parts << item->Caption() + (item->Checked() ? '+' : '-') + QString::number(item->Tag());
    return parts.join(',');
}

// The frame is shown during set-up because the menu is opened by a real event on the grid's
// viewport. AddColumns supplies the four columns l_id, l_ztbh, d_qhrq and VC_MAKER, at indexes 0
// to 3.
class ColumnMenuFixture : public ListFrameFixture {
protected:
    void SetUp() override
    {
        ListFrameFixture::SetUp();
        AddColumns();
        Load(5);
        Show();
    }

    // Opens the grid's popup menu as a right click does, and closes it again.
    void OpenMenu()
    {
        const QPoint at = CellCenter(0, 1);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, Grid()->viewport()->mapToGlobal(at));
        // sendEvent delivers synchronously, so the menu's open handler has run by the time it
        // returns and the tests can read the items at once. The menu is then closed so that a
        // later call can open it afresh.
        QCoreApplication::sendEvent(Grid()->viewport(), &event);
        Frame->PopupMenu1->Menu()->close();
    }

    TMenuItem* ShowItem() const { return Frame->MenuItemByPath(Frame->PopupMenu1, kShow, false, {}); }
    // The click handler has to be passed even for a mere lookup: MenuItemByPath stores the handler
    // it is given on the item it finds, so an empty one would disconnect the entry and trigger()
    // would do nothing.
    TMenuItem* Entry(const QString& caption) const
    {
        return Frame->MenuItemByPath(Frame->PopupMenu1, kShow + '|' + caption, false,
                                     TNotifyEvent(Frame, &TBaseListFrame::ColumnMenuItemClick));
    }
    TColumnEh* Column(int index) const { return Grid()->Columns()->Items(index); }
};

// Eleven items, the hidden ones included. The separator and "显示" bring the total to the 13 that a
// later test counts.
const char* const kInitialItems =
    "NacOpen~,NacVerify~,NacUnVerify~,Nac_Sep1~,NacAdd,NacEdit,NacDel,NacUndo~,Nac_Sep2,NacRefresh,NacFind";

TEST_F(ColumnMenuFixture, shouldAddNothingWhileColumnVisibilityIsOff)
{
    OpenMenu();
    EXPECT_EQ(Describe(Frame->PopupMenu1->Items()->ItemList()), QString::fromLatin1(kInitialItems));
}

TEST_F(ColumnMenuFixture, shouldAppendSeparatorAndColumnEntriesOnFirstOpening)
{
    Frame->SetColVisibility(true);

    OpenMenu();

    EXPECT_EQ(Describe(Frame->PopupMenu1->Items()->ItemList()), QString::fromLatin1(kInitialItems) + ",-,显示");
    EXPECT_EQ(DescribeEntries(ShowItem()), QStringLiteral("l_id+0,l_ztbh+1,d_qhrq+2,VC_MAKER+3"));
}

TEST_F(ColumnMenuFixture, shouldAddNothingNewOnLaterOpeningsUnlessColumnsWereAdded)
{
    Frame->SetColVisibility(true);
    OpenMenu();
    OpenMenu();
    // The second opening finds the existing items by caption and reuses them: 11 initial items
    // plus separator and "显示" stay at 13, with four column entries below.
    EXPECT_EQ(Frame->PopupMenu1->Items()->Count(), 13);
    EXPECT_EQ(ShowItem()->Count(), 4);

    // The new column gets index 4, so the next opening appends one entry with tag 4 and leaves the
    // top level of the menu as it was.
    Frame->ApplyColumnSpec(Frame->ColumnByFieldName(QStringLiteral("L_XGBZ"), true), QStringLiteral("title=状态"));
    OpenMenu();

    EXPECT_EQ(Frame->PopupMenu1->Items()->Count(), 13);
    EXPECT_EQ(DescribeEntries(ShowItem()), QStringLiteral("l_id+0,l_ztbh+1,d_qhrq+2,VC_MAKER+3,状态+4"));
}

TEST_F(ColumnMenuFixture, shouldHideAndShowAColumnFromItsEntry)
{
    Frame->SetColVisibility(true);
    OpenMenu();

    Entry(QStringLiteral("l_ztbh"))->trigger();
    EXPECT_FALSE(Column(1)->Visible());
    // The menu is opened again before the entries are read, so the check mark is compared after
    // the open handler has had its chance to bring it in line with the column.
    OpenMenu();
    EXPECT_EQ(DescribeEntries(ShowItem()), QStringLiteral("l_id+0,l_ztbh-1,d_qhrq+2,VC_MAKER+3"));

    Entry(QStringLiteral("l_ztbh"))->trigger();
    EXPECT_TRUE(Column(1)->Visible());
}

TEST_F(ColumnMenuFixture, shouldNotHideTheLastVisibleColumn)
{
    Column(1)->SetVisible(false);
    Column(2)->SetVisible(false);
    Column(3)->SetVisible(false);
    Frame->SetColVisibility(true);
    OpenMenu();

    // l_id is the one column still visible, so its click is refused; a grid without visible
    // columns would leave no cell to right-click for the menu. Showing a hidden column still
    // works, as the d_qhrq click proves.
    Entry(QStringLiteral("l_id"))->trigger();
    EXPECT_TRUE(Column(0)->Visible());

    Entry(QStringLiteral("d_qhrq"))->trigger();
    EXPECT_TRUE(Column(2)->Visible());
}

TEST_F(ColumnMenuFixture, shouldHideTheEntryAndItsSeparatorWhenSwitchedOffAndShowThemAgain)
{
    Frame->SetColVisibility(true);
    OpenMenu();

    Frame->SetColVisibility(false);
    // Checked before the menu is opened again: switching off hides both items at once and keeps
    // them in the list. Switching on later shows the same two items instead of adding a second
    // pair.
    EXPECT_EQ(Describe(Frame->PopupMenu1->Items()->ItemList()), QString::fromLatin1(kInitialItems) + ",-~,显示~");
    OpenMenu();
    EXPECT_FALSE(ShowItem()->Visible());

    Frame->SetColVisibility(true);
    OpenMenu();
    EXPECT_EQ(Describe(Frame->PopupMenu1->Items()->ItemList()), QString::fromLatin1(kInitialItems) + ",-,显示");
}

TEST_F(ColumnMenuFixture, shouldShareOneEntryBetweenColumnsOfTheSameTitleActingOnTheLater)
{
    Frame->ApplyColumnSpec(Column(0), QStringLiteral("title=same"));
    Frame->ApplyColumnSpec(Column(2), QStringLiteral("title=same"));
    Frame->SetColVisibility(true);
    OpenMenu();

    // Entries are found by caption, and titles have their letters in capitals. Column 0 creates
    // "SAME" in first place, column 1 adds its own entry, then column 2 finds "SAME" again and
    // replaces its tag with 2. A click therefore hides column 2 and leaves column 0 visible.
    EXPECT_EQ(DescribeEntries(ShowItem()), QStringLiteral("SAME+2,l_ztbh+1,VC_MAKER+3"));
    Entry(QStringLiteral("SAME"))->trigger();
    EXPECT_TRUE(Column(0)->Visible());
    EXPECT_FALSE(Column(2)->Visible());
}

TEST_F(ColumnMenuFixture, shouldCallTheSavedOpenHandlerFirstAndPutItBack)
{
    QStringList calls;
    const TNotifyEvent previous(&Owner, [&](QObject* sender) {
        calls << QStringLiteral("previous:%1").arg(sender == Frame->PopupMenu1);
        calls << QStringLiteral("show:%1").arg(ShowItem() != nullptr);
    });
    // The handler must be in place before visibility is switched on, because that is when the
    // frame saves the current handler and puts its own there. Switching off restores the saved
    // one.
    Frame->PopupMenu1->SetOnPopup(previous);
    Frame->SetColVisibility(true);

    OpenMenu();
    OpenMenu();
    Frame->SetColVisibility(false);

    // The first "show:0" proves the order: the saved handler runs before the frame builds its
    // entries. By the second opening the entry exists from the first one, hence "show:1".
    EXPECT_EQ(calls.join(','), QStringLiteral("previous:1,show:0,previous:1,show:1"));
    EXPECT_EQ(Frame->PopupMenu1->OnPopup(), previous);
}

// ---- MenuItemByPath

class MenuItemByPathTest : public ::testing::Test {
protected:
    // A frame by itself is enough here, without data or a visible grid; its popup menu already
    // holds the initial items.
    TBaseListFrame Frame;
    TPopupMenu* Menu() { return Frame.PopupMenu1; }
};

TEST_F(MenuItemByPathTest, shouldCreateEveryMissingPartOfThePath)
{
    // Blanks around the whole path are trimmed, and the last part is the item returned. The later
    // lookup with create off must give the same pointer, which shows the parts were stored under
    // their trimmed captions.
    TMenuItem* item = Frame.MenuItemByPath(Menu(), QStringLiteral("  a|b|c "), true, {});

    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Caption(), QStringLiteral("c"));
    EXPECT_EQ(item->Parent()->Caption(), QStringLiteral("b"));
    EXPECT_EQ(item->Parent()->Parent()->Caption(), QStringLiteral("a"));
    EXPECT_EQ(item->PopupMenu(), Menu());
    EXPECT_EQ(Frame.MenuItemByPath(Menu(), QStringLiteral("a|b|c"), false, {}), item);
}

TEST_F(MenuItemByPathTest, shouldFindCaptionsIgnoringCaseAndAcceleratorMarks)
{
    TMenuItem* plain = Frame.MenuItemByPath(Menu(), QStringLiteral("&Show"), true, {});
    // The bracketed accelerator "(&F)" is ignored as a whole, brackets included, whereas in
    // "&Show" just the ampersand is dropped.
    TMenuItem* farEast = Frame.MenuItemByPath(Menu(), QStringLiteral("文件(&F)"), true, {});

    EXPECT_EQ(Frame.MenuItemByPath(Menu(), QStringLiteral("show"), false, {}), plain);
    EXPECT_EQ(Frame.MenuItemByPath(Menu(), QStringLiteral("文件"), false, {}), farEast);
}

struct NilPathCase {
    const char* name;
    const char* path;
};

class MenuItemByPathNil : public MenuItemByPathTest, public ::testing::WithParamInterface<NilPathCase> {};

TEST_P(MenuItemByPathNil, shouldAnswerNil)
{
    // "显示" is created first so that the path "显示|" has a valid first part and its nil answer comes
    // from the empty last part. The count is taken afterwards, so it must stay equal even though
    // the first call below allows creation.
    Frame.MenuItemByPath(Menu(), QStringLiteral("显示"), true, {});
    const int before = Menu()->Items()->Count();

    EXPECT_EQ(Frame.MenuItemByPath(Menu(), QString::fromUtf8(GetParam().path), true, {}), nullptr);
    EXPECT_EQ(Frame.MenuItemByPath(Menu(), QStringLiteral("missing|x"), false, {}), nullptr);
    EXPECT_EQ(Menu()->Items()->Count(), before);
}

INSTANTIATE_TEST_SUITE_P(Paths, MenuItemByPathNil,
                         ::testing::Values(NilPathCase{"empty", ""}, NilPathCase{"blanks", "   "},
                                           NilPathCase{"emptyLastPart", "显示|"}, NilPathCase{"emptyFirstPart", "|a"}),
                         [](const ::testing::TestParamInfo<NilPathCase>& info) { return std::string(info.param.name); });

TEST_F(MenuItemByPathTest, shouldAnswerNilWithoutAMenu)
{
    // Creation is allowed, yet without a menu there is nowhere to put the item, so the answer is
    // nil.
    EXPECT_EQ(Frame.MenuItemByPath(nullptr, QStringLiteral("a"), true, {}), nullptr);
}

TEST_F(MenuItemByPathTest, shouldSetAndClearTheClickHandler)
{
    int clicks = 0;
    QObject owner;
    TMenuItem* item =
        Frame.MenuItemByPath(Menu(), QStringLiteral("a"), true, TNotifyEvent(&owner, [&](QObject*) { ++clicks; }));
    item->Click();
    EXPECT_EQ(clicks, 1);

    // A lookup replaces the click handler even when it creates nothing, and an empty handler
    // clears it. The second click therefore leaves the count at 1. Code that looks up an item to
    // use it later must pass the handler again.
    Frame.MenuItemByPath(Menu(), QStringLiteral("a"), false, {});
    item->Click();
    EXPECT_EQ(clicks, 1);
}

} // namespace
