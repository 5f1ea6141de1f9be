// The frame's components as its form resource defines them, construction and destruction,
// and shortcuts typed into the form that holds the frame.
#include "ListFrameCoreTestSupport.h"

#include "ShortCut.h"
#include "TAction.h"
#include "TActionList.h"
#include "TDataSource.h"
#include "TImageList.h"
#include "TMenuItem.h"
#include "TPopupMenu.h"
#include "TScreen.h"

#include <QStringList>
#include <QTest>

namespace {

// Puts each action on its own line as name, caption, image index, shortcut code, visibility and
// enabled state. One string comparison therefore covers the number of actions, their order and
// these six properties, and a failure prints both lists in full.
QString DescribeActions(const TActionList* list)
{
    QStringList parts;
    for (const TAction* a : list->Actions())
        parts << QStringLiteral("%1 %2 %3 %4 %5 %6")
                     .arg(a->Name(), a->Caption())
                     .arg(a->ImageIndex())
                     .arg(a->ShortCut())
                     .arg(a->Visible() ? "shown" : "hidden", a->Enabled() ? "enabled" : "disabled");
    return parts.join('\n');
}

TEST(ListFrameComponents, shouldDefineTheActionsOfTheFormResource)
{
    TBaseListFrame frame;
    // The fourth column is the shortcut code. The key tests further down reach 45 with Insert, 46
    // with Delete, 116 with F5 and 16454 with Ctrl+F; the last is 16384 for Ctrl plus 70 for the
    // letter F. Captions, order and codes all have to match exactly, so a changed resource needs
    // this text changed too.
    EXPECT_EQ(DescribeActions(frame.ActionList1), QStringLiteral("acAdd 新建 2 45 shown enabled\n"
                                                                 "acOpen 查看 19 13 hidden enabled\n"
                                                                 "acEdit 编辑 3 0 shown enabled\n"
                                                                 "acDel 删除 4 46 shown enabled\n"
                                                                 "acUndo 撤销 6 0 hidden disabled\n"
                                                                 "acVerify 复核 25 0 hidden disabled\n"
                                                                 "acUnVerify 取消复核 29 0 hidden disabled\n"
                                                                 "acRefresh 刷新 11 116 shown enabled\n"
                                                                 "acFind 查找 21 16454 shown enabled\n"
                                                                 "acClose 关闭 12 0 shown enabled"));
}

TEST(ListFrameComponents, shouldBindTheHandlersOfTheFormResource)
{
    TBaseListFrame frame;
    // The expected handler is given as an object and a method together, so the binding is tied to
    // this frame and not just to the class.
    EXPECT_TRUE(frame.acAdd->OnExecute().Is(&frame, &TBaseListFrame::acAddExecute));
    // Opening, editing and deleting share one update handler, so a change to acSelectUpdate
    // affects all three actions.
    EXPECT_TRUE(frame.acOpen->OnUpdate().Is(&frame, &TBaseListFrame::acSelectUpdate));
    EXPECT_TRUE(frame.acEdit->OnUpdate().Is(&frame, &TBaseListFrame::acSelectUpdate));
    EXPECT_TRUE(frame.acDel->OnUpdate().Is(&frame, &TBaseListFrame::acSelectUpdate));
    EXPECT_TRUE(frame.acFind->OnExecute().Is(&frame, &TBaseListFrame::acFindExecute));
    EXPECT_TRUE(frame.acFind->OnUpdate().Is(&frame, &TBaseListFrame::acFindUpdate));
    // Refresh has no update handler, so none recomputes its state the way the selection handler
    // does for its three actions.
    EXPECT_FALSE(frame.acRefresh->OnUpdate().Assigned());
    EXPECT_TRUE(frame.DBGridEh1->OnGetCellParams().Is(&frame, &TBaseListFrame::DBGridEh1GetCellParams));
    EXPECT_TRUE(frame.DBGridEh1->OnDblClick().Is(&frame, &TBaseListFrame::GridListDblClick));
    EXPECT_TRUE(frame.DBGridEh1->OnKeyDown().Is(&frame, &TBaseListFrame::DBGridEh1KeyDown));
    EXPECT_TRUE(frame.DBGridEh1->OnDrawColumnCell().Is(&frame, &TBaseListFrame::GridDrawColumnCell));
}

TEST(ListFrameComponents, shouldGiveEveryActionItsCaptionAsHint)
{
    TBaseListFrame frame;
    // The action's name is streamed into the failure message, because a failure inside a loop
    // would not otherwise tell which action broke the rule.
    for (const TAction* action : frame.ActionList1->Actions())
        EXPECT_EQ(action->Hint(), action->Caption()) << action->Name().toStdString();
}

TEST(ListFrameComponents, shouldListThePopupMenuItemsTopToBottom)
{
    TBaseListFrame frame;
    QStringList parts;
    // Each item becomes its object name, a colon and its action's name, then "~" when hidden and
    // "*" when it is the default. An item without an action shows its own caption, which is how
    // the separators appear as "-". NacEdit, visible and default, gives "NacEdit:acEdit*".
    for (const TMenuItem* item : frame.PopupMenu1->Items()->ItemList()) {
        parts << QStringLiteral("%1:%2%3%4")
                     .arg(item->objectName(), item->Action() ? item->Action()->Name() : item->Caption(),
                          item->Visible() ? "" : "~", item->Default() ? "*" : "");
    }
    // The items marked "~" are those whose actions the resource hides (acOpen, acVerify,
    // acUnVerify and acUndo) and the first separator, which has no action and is hidden by its own
    // setting.
    EXPECT_EQ(parts.join(','), QStringLiteral("NacOpen:acOpen~,NacVerify:acVerify~,NacUnVerify:acUnVerify~,"
                                              "Nac_Sep1:-~,NacAdd:acAdd,NacEdit:acEdit*,NacDel:acDel,"
                                              "NacUndo:acUndo~,Nac_Sep2:-,NacRefresh:acRefresh,NacFind:acFind"));
    EXPECT_EQ(frame.PopupMenu1->DefaultItem(), frame.NacEdit);
    // The item's caption is the same text as the caption of acRefresh in the action list.
    EXPECT_EQ(frame.NacRefresh->Caption(), QStringLiteral("刷新"));
}

TEST(ListFrameComponents, shouldSetUpTheGridAsTheFormResourceDoes)
{
    TBaseListFrame frame;
    // The lookup goes through Qt's object tree by name, so it succeeds only if the grid is a
    // descendant of the frame and carries its resource name. The next check ties the result to the
    // frame's own field.
    TDBGridEh* grid = frame.findChild<TDBGridEh*>(QStringLiteral("DBGridEh1"));
    ASSERT_EQ(grid, frame.DBGridEh1);
    EXPECT_EQ(frame.objectName(), QStringLiteral("BaseListFrame"));
    EXPECT_EQ(frame.size(), QSize(557, 343));
    EXPECT_EQ(grid->DataSource(), frame.dsData);
    EXPECT_EQ(grid->PopupMenu(), frame.PopupMenu1);
    EXPECT_TRUE(grid->ReadOnly());
    // The option sets are compared as a whole, so an option too many fails just like a missing
    // one.
    EXPECT_EQ(grid->Options(), dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs |
                                   dgConfirmDelete | dgCancelOnExit);
    EXPECT_EQ(grid->OptionsEh(), dghFixed3D | dghHighlightFocus | dghClearSelection | dghRowHighlight);
    EXPECT_EQ(grid->TitleFont().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(grid->TitleFont().pixelSize(), 11);
    // Thirty images give indexes 0 to 29, and acUnVerify uses 29, so a shorter list would leave
    // that action without its picture.
    EXPECT_EQ(frame.ImageList->Count(), 30);
    EXPECT_EQ(frame.ActionList1->Images(), frame.ImageList);
    EXPECT_EQ(frame.PopupMenu1->Images(), frame.ImageList);
}

// One screen resolution and the row height expected there; the name becomes the last part of the
// test's name.
struct RowHeightCase {
    const char* name;
    int pixelsPerInch;
    int rowHeight;
};

class ListFrameRowHeight : public ::testing::TestWithParam<RowHeightCase> {};

TEST_P(ListFrameRowHeight, shouldScaleTheRowHeightToTheScreen)
{
    // The resolution has to be replaced before the frame is built, because the height is read
    // straight after construction. Locals are destroyed in reverse order, so the frame is gone
    // before the scope ends.
    TScopedPixelsPerInch ppi(GetParam().pixelsPerInch);
    TBaseListFrame frame;
    EXPECT_EQ(frame.DBGridEh1->RowHeight(), GetParam().rowHeight);
}

// The heights are 18 pixels scaled by the resolution over 96. At 120 that is 22.5 and 22 is
// expected, so the half is not rounded up; at 144 it is exactly 27.
INSTANTIATE_TEST_SUITE_P(Screens, ListFrameRowHeight,
                         ::testing::Values(RowHeightCase{"at96", 96, 18}, RowHeightCase{"at120", 120, 22},
                                           RowHeightCase{"at144", 144, 27}),
                         [](const ::testing::TestParamInfo<RowHeightCase>& info) { return std::string(info.param.name); });

TEST(ListFrameComponents, shouldStartWithTheDefaultsOfANewFrame)
{
    TBaseListFrame frame;
    EXPECT_EQ(frame.dsData->DataSet(), nullptr);
    EXPECT_TRUE(frame.LookField().isEmpty());
    EXPECT_FALSE(frame.MultiSelect());
    EXPECT_EQ(frame.Selection(), nullptr);
    EXPECT_FALSE(frame.VerifyEnabled());
    // Undo is in the set from the start although verifying itself is off, so the mode set alone
    // does not tell whether verifying is enabled.
    EXPECT_EQ(frame.VerifyModes(), TVerifyModes{vmUndo});
    EXPECT_FALSE(frame.SortEnabled());
    EXPECT_FALSE(frame.ColVisibility());
    EXPECT_TRUE(frame.FindEnabled());
    EXPECT_FALSE(frame.OnRefresh().Assigned());
    // A new frame has no columns; a test that needs them calls AddColumns or makes them itself.
    EXPECT_EQ(frame.DBGridEh1->Columns()->Count(), 0);
}

TEST(ListFrameComponents, shouldKeepTheVerifyModesInOneByte)
{
    // Each mode takes one bit: vmUndo has value 1 and vmUnVerify value 2, so both together give 3.
    // Reordering the modes would change these values.
    EXPECT_EQ(sizeof(TVerifyModes), 1u);
    EXPECT_EQ((TVerifyModes{vmUndo}).Bits(), 1);
    EXPECT_EQ((TVerifyModes{vmUnVerify}).Bits(), 2);
    EXPECT_EQ((TVerifyModes{vmUndo, vmUnVerify}).Bits(), 3);
    EXPECT_TRUE(TVerifyModes{}.IsEmpty());
}

using ListFrameLifetime = ListFrameFixture;

// The data set belongs to the fixture and outlives the form. Destroying the form takes the frame
// with it, and the data set must stay open, keep its four records and not be left with frozen
// controls.
TEST_F(ListFrameLifetime, shouldLeaveTheDataSetToItsOwnerWhenDestroyed)
{
    Load(4);
    DataSet.SetRecNo(2);

    // TearDown resets the same pointer again, which does nothing once it is empty.
    Form.reset();

    EXPECT_TRUE(DataSet.Active());
    EXPECT_EQ(DataSet.RecordCount(), 4);
    EXPECT_FALSE(DataSet.ControlsDisabled());
}

// ---- Shortcuts typed into the form

struct ShortCutCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // Object name of the action expected to run, or empty when the key must run none.
    const char* action;
};

// The fixture already derives from the gtest base class, so only the parameter interface is added;
// TestWithParam would bring in a second copy of that base.
class ListFrameShortCut : public ListFrameFixture, public ::testing::WithParamInterface<ShortCutCase> {};

TEST_P(ListFrameShortCut, shouldRunTheActionOfTheShortCut)
{
    AddColumns();
    Load(3);
    Show();
    QStringList ran;
    for (TAction* action : Frame->ActionList1->Actions()) {
        // Update handlers are removed so that they cannot disable an action because of the list's
        // state. Only the shortcut then decides what runs.
        action->SetOnUpdate({});
        // Each execute handler is replaced by a recorder of the sender's name, so the real add,
        // delete or find code does not start. The list is captured by reference and lives until
        // the end of the test body, after the key press.
        action->SetOnExecute(TNotifyEvent(&Owner, [&ran](QObject* sender) { ran << sender->objectName(); }));
    }
    Grid()->setFocus();

    QTest::keyClick(Grid(), GetParam().key, GetParam().modifiers);

    // Joining the names also exposes a key that runs an action twice or runs two actions. For
    // plain F the list must stay empty, which shows that the Ctrl modifier is part of the match.
    EXPECT_EQ(ran.join(','), QString::fromLatin1(GetParam().action));
}

INSTANTIATE_TEST_SUITE_P(Keys, ListFrameShortCut,
                         ::testing::Values(ShortCutCase{"insertNew", Qt::Key_Insert, Qt::NoModifier, "acAdd"},
                                           ShortCutCase{"deleteDelete", Qt::Key_Delete, Qt::NoModifier, "acDel"},
                                           ShortCutCase{"f5Refresh", Qt::Key_F5, Qt::NoModifier, "acRefresh"},
                                           ShortCutCase{"ctrlFFind", Qt::Key_F, Qt::ControlModifier, "acFind"},
                                           ShortCutCase{"plainFNothing", Qt::Key_F, Qt::NoModifier, ""}),
                         [](const ::testing::TestParamInfo<ShortCutCase>& info) { return std::string(info.param.name); });

TEST_F(ListFrameLifetime, shouldOfferItsActionListToTheFormItIsPlacedOn)
{
    // An index of 0 or more means that the form has the frame's list among its own, although the
    // list belongs to the frame.
    EXPECT_GE(Form->IndexOfActionList(Frame->ActionList1), 0);
}

} // namespace
