// Multi-select: switching, the check-box column, mouse rules, select all or none, the
// selection after reloads, painting.
#include "RenderForReview.h"
#include "ListFrameBehaviourTestSupport.h"

#include "PaintCheckBox.h"
#include "TAction.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"
#include "TDataSet.h"
#include "TDataSource.h"
#include "TMemoryDataSet.h"
#include "TScreen.h"
#include "VariantList.h"

#include <QTest>

namespace {

// An OnCanSelect handler that raises the first time it is asked about `id`, and allows all.
TCanSelectEvent RaisingOnceFor(int id)
{
    // The flag lives on the heap so that copies of the handler share it and the error is raised
    // once in total, not once per copy.
    auto raised = std::make_shared<bool>(false);
    return TCanSelectEvent([id, raised](const Variant& nodeID, bool&) {
        // The bool is left untouched, so the answer stays what the caller preset.
        if (nodeID.ToInt() == id && !*raised) {
            *raised = true;
            throw TestHandlerError();
        }
    });
}

// ---- Switching on and off ----

TEST_F(ListFrameFixture, shouldSelectTheCurrentRecordWhenSwitchedOn)
{
    Load(10);
    // The current record is what goes into the first selection, so it is moved off record 1 to
    // tell the two apart.
    GoTo(7);
    Frame->SetMultiSelect(true);
    EXPECT_EQ(SelectionText(), "7");
    // The new column goes to index 0 and pushes the others one place to the right.
    EXPECT_EQ(ColumnOrder(), "_Select,l_id,vc_name,n_je");
    TColumnEh* select = Column("_Select");
    EXPECT_TRUE(select->Checkboxes());
    EXPECT_EQ(select->Title()->Caption(), QStringLiteral("选择"));
    EXPECT_EQ(select->Width(), 30);
}

TEST_F(ListFrameFixture, shouldStartWithAnEmptySelectionOnAnUnloadedList)
{
    // Without Load there is no current record to take over, yet the selection list exists, hence
    // "" and not "nil".
    Frame->SetMultiSelect(true);
    EXPECT_EQ(SelectionText(), "");
}

TEST_F(ListFrameFixture, shouldChangeNothingWhenSwitchedOnTwice)
{
    Load(5);
    Frame->SetMultiSelect(true);
    // Builds a selection that differs from the one switching on gives. If the second switch ran
    // the set-up again, the result would shrink to one record and a second _Select column could
    // appear.
    Click(CellCenter("vc_name", 3), Qt::LeftButton, Qt::ControlModifier);
    Frame->SetMultiSelect(true);
    EXPECT_EQ(SelectionText(), "1,3");
    EXPECT_EQ(ColumnOrder(), "_Select,l_id,vc_name,n_je");
}

TEST_F(ListFrameFixture, shouldDropTheColumnTheSelectionAndItsHandlersWhenSwitchedOff)
{
    Load(5);
    Frame->SetMultiSelect(true);
    // A handler carries the object it belongs to. Switching off relies on that to remove the
    // frame's own handlers and no others.
    EXPECT_TRUE(Frame->DBGridEh1->OnMouseDown().BelongsTo(Frame));
    EXPECT_TRUE(Frame->DBGridEh1->OnTitleClick().BelongsTo(Frame));
    Frame->SetMultiSelect(false);
    EXPECT_EQ(SelectionText(), "nil");
    EXPECT_EQ(ColumnOrder(), "l_id,vc_name,n_je");
    EXPECT_FALSE(Frame->DBGridEh1->OnMouseDown().Assigned());
    EXPECT_FALSE(Frame->DBGridEh1->OnTitleClick().Assigned());
}

TEST_F(ListFrameFixture, shouldLeaveGridHandlersOfOtherObjectsInPlaceWhenSwitchedOff)
{
    Load(5);
    Frame->SetMultiSelect(true);
    QObject other;
    int otherClicks = 0;
    // Another object takes over the title click while multi-select is on. Switching off must then
    // keep this handler but still clear the mouse handler, which is the frame's own.
    Frame->DBGridEh1->SetOnTitleClick(TTitleClickEvent(&other, [&](TColumnEh*) { ++otherClicks; }));
    Frame->SetMultiSelect(false);
    ASSERT_TRUE(Frame->DBGridEh1->OnTitleClick().BelongsTo(&other));
    EXPECT_FALSE(Frame->DBGridEh1->OnMouseDown().Assigned());
}

// Frozen column counts before and during multi-select. Verify_test.cpp has a type of the same
// name; the unnamed namespaces keep the two apart.
struct FrozenCase {
    const char* name;
    int frozenBefore;
    int frozenOn;
};

class FrozenColumns : public ListFrameFixture, public ::testing::WithParamInterface<FrozenCase> {};

TEST_P(FrozenColumns, shouldFreezeTheSelectionColumnAlongWithFrozenOnes)
{
    Load(3);
    Frame->DBGridEh1->SetFrozenCols(GetParam().frozenBefore);
    Frame->SetMultiSelect(true);
    // With two frozen columns, _Select in front makes it three, so the same two stay frozen. With
    // none frozen the count stays 0 and _Select scrolls like the rest.
    EXPECT_EQ(Frame->DBGridEh1->FrozenCols(), GetParam().frozenOn);
    Frame->SetMultiSelect(false);
    EXPECT_EQ(Frame->DBGridEh1->FrozenCols(), GetParam().frozenBefore);
}

// The last argument turns the case name into part of the test name, so GoogleTest requires names
// that are unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(MultiSelect, FrozenColumns,
                         ::testing::Values(FrozenCase{"twoFrozen", 2, 3}, FrozenCase{"noneFrozen", 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Mouse rules ----

// A click of a sequence: where (a field's cell, "#" for the indicator), which record, button
// and keys.
struct ClickStep {
    const char* field;
    int recNo;
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
};

struct MouseCase {
    const char* name;
    // With this on, a plain click toggles its row instead of replacing the selection: from "1", a
    // click on record 4 gives "1,4" and a click on record 1 gives "".
    bool multiSelectEx;
    std::vector<ClickStep> clicks;
    const char* selection;   // after the clicks (the list starts with record 1 selected)
    // Not readable from the frame, so the test finds it out with one more Shift+click.
    int anchor;              // record number, -1 for none
};

class MouseRules : public ListFrameFixture, public ::testing::WithParamInterface<MouseCase> {};

constexpr Qt::KeyboardModifiers None = Qt::NoModifier;
constexpr Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers Shift = Qt::ShiftModifier;
const Qt::KeyboardModifiers CtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
const Qt::KeyboardModifiers CtrlAlt = Qt::ControlModifier | Qt::AltModifier;

TEST_P(MouseRules, shouldChangeTheSelectionAsTheClicksSay)
{
    // Eight records leave room for a last Shift+click on record 8, which no case clicks itself.
    Load(8);
    Frame->SetMultiSelect(true);
    Frame->SetMultiSelectEx(GetParam().multiSelectEx);
    for (const ClickStep& step : GetParam().clicks) {
        const QPoint point = QString(step.field) == "#" ? IndicatorCenter(step.recNo) : CellCenter(step.field, step.recNo);
        Click(point, step.button, step.modifiers);
    }
    // The text is compared in list order, so a case also fixes the order in which node IDs are
    // added.
    EXPECT_EQ(SelectionText(), GetParam().selection);
    // The anchor decides where the next Shift+click range starts; record 8 ends it.
    if (GetParam().anchor < 0) {
        // Without an anchor a Shift+click merely sets one, so an unchanged selection proves that
        // there was none.
        const QString before = SelectionText();
        Click(CellCenter("vc_name", 8), Qt::LeftButton, Shift);
        EXPECT_EQ(SelectionText(), before) << "a Shift+click without an anchor keeps the selection";
    } else {
        // The range replaces the old selection. In plainClickWithExAdds the selection is "1,4"
        // with anchor 4, and this click must turn it into "4,5,6,7,8", dropping 1.
        Click(CellCenter("vc_name", 8), Qt::LeftButton, Shift);
        QStringList range;
        for (int r = GetParam().anchor; r <= 8; ++r)
            range << QString::number(r);
        EXPECT_EQ(SelectionText(), range.join(','));
    }
}

// Each case starts from "1" without an anchor. In shiftClickBeforeTheAnchorSelectsBackwards, Ctrl
// on 2 gives "1,2", Shift on 5 gives "2,3,4,5" and Shift on 1 gives "1,2": the anchor stays at 2
// through Shift+clicks, and a backward range is still listed from top to bottom.
INSTANTIATE_TEST_SUITE_P(
    MultiSelect, MouseRules,
    ::testing::Values(
        MouseCase{"plainClickSelectsOnlyThatRow", false, {{"vc_name", 4, Qt::LeftButton, None}}, "4", 4},
        MouseCase{"plainClickWithExAdds", true, {{"vc_name", 4, Qt::LeftButton, None}}, "1,4", 4},
        MouseCase{"plainClickWithExRemoves", true, {{"vc_name", 1, Qt::LeftButton, None}}, "", 1},
        MouseCase{"checkBoxTogglesAndKeepsTheAnchor", false, {{"_Select", 6, Qt::LeftButton, None}}, "1,6", -1},
        MouseCase{"checkBoxTogglesOff", false, {{"_Select", 1, Qt::LeftButton, None}}, "", -1},
        MouseCase{"rightClickOnTheCheckBoxToggles", false, {{"_Select", 6, Qt::RightButton, None}}, "1,6", -1},
        MouseCase{"rightClickElsewhereClearsTheAnchor",
                  false,
                  {{"vc_name", 3, Qt::LeftButton, Ctrl}, {"vc_name", 5, Qt::RightButton, None}},
                  "1,3",
                  -1},
        MouseCase{"ctrlClickTogglesAndSetsTheAnchor", false, {{"vc_name", 2, Qt::LeftButton, Ctrl}}, "1,2", 2},
        MouseCase{"ctrlClickOnTheIndicatorCountsAsOutsideTheCheckBoxes",
                  false,
                  {{"#", 3, Qt::LeftButton, Ctrl}},
                  "1,3",
                  3},
        MouseCase{"shiftClickSelectsTheRangeFromTheAnchor",
                  false,
                  {{"vc_name", 2, Qt::LeftButton, Ctrl}, {"vc_name", 5, Qt::LeftButton, Shift}},
                  "2,3,4,5",
                  2},
        MouseCase{"shiftClickBeforeTheAnchorSelectsBackwards",
                  false,
                  {{"vc_name", 2, Qt::LeftButton, Ctrl},
                   {"vc_name", 5, Qt::LeftButton, Shift},
                   {"vc_name", 1, Qt::LeftButton, Shift}},
                  "1,2",
                  2},
        MouseCase{"shiftClickWithoutAnchorOnlySetsIt",
                  false,
                  {{"vc_name", 3, Qt::LeftButton, Shift}},
                  "1",
                  3},
        MouseCase{"ctrlShiftClickBehavesAsShiftClick",
                  false,
                  {{"vc_name", 2, Qt::LeftButton, Ctrl}, {"vc_name", 4, Qt::LeftButton, CtrlShift}},
                  "2,3,4",
                  2},
        MouseCase{"ctrlAltClickBehavesAsPlainClick", false, {{"vc_name", 5, Qt::LeftButton, CtrlAlt}}, "5", 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListFrameFixture, shouldDoNothingForClicksOutsideAllCells)
{
    Load(3);
    Frame->SetMultiSelect(true);
    const TGridCoord below = Frame->DBGridEh1->MouseCoord(5, Frame->DBGridEh1->viewport()->height() - 3);
    // Makes sure that three rows really end above this point; otherwise the click would hit a cell
    // and the test would show nothing.
    ASSERT_EQ(below.X, -1);
    Click(QPoint(5, Frame->DBGridEh1->viewport()->height() - 3));
    // The columns take 30, 40, 90 and 90 pixels, so the right edge of the 520 pixel form is beyond
    // the last one. Ctrl would add record 2 if the click counted as a cell of its row.
    Click(QPoint(Frame->DBGridEh1->viewport()->width() - 3, CellCenter("vc_name", 2).y()), Qt::LeftButton, Ctrl);
    EXPECT_EQ(SelectionText(), "1");
}

TEST_F(ListFrameFixture, shouldSelectTheRangeAsShownOnASortedList)
{
    Load(6);
    DataSet.SetSort("l_id DESC");   // shown 6,5,4,3,2,1
    Frame->SetMultiSelect(true);
    Click(CellCenter("vc_name", 2), Qt::LeftButton, Ctrl);   // record 2 shows id 5
    Click(CellCenter("vc_name", 4), Qt::LeftButton, Shift);  // record 4 shows id 3
    // A range is listed in the order shown, here descending, and not by id or stored order.
    EXPECT_EQ(SelectionText(), "5,4,3");
    EXPECT_EQ(DataSet.RecNo(), 4) << "the walk does not move the data set";
}

TEST_F(ListFrameFixture, shouldSelectTheRangeOfAFilteredList)
{
    Load(8);
    // Record numbers count the filtered rows, so record 1 below is id 5 and record 3 is id 7.
    DataSet.SetFilter("l_id > 4");   // shown 5,6,7,8
    Frame->SetMultiSelect(true);
    Click(CellCenter("vc_name", 1), Qt::LeftButton, None);
    Click(CellCenter("vc_name", 3), Qt::LeftButton, Shift);
    EXPECT_EQ(SelectionText(), "5,6,7");
}

TEST_F(ListFrameFixture, shouldSelectOnlyWhatOnCanSelectAllowsInARange)
{
    Load(6);
    // Refuses odd ids. The range over 1 to 6 then skips 1, 3 and 5, and the 1 selected at
    // switch-on goes because a range replaces what was there.
    Frame->SetOnCanSelect(TCanSelectEvent([](const Variant& id, bool& can) { can = id.ToInt() % 2 == 0; }));
    Frame->SetMultiSelect(true);
    Click(CellCenter("vc_name", 1), Qt::LeftButton, Shift);   // anchor only
    Click(CellCenter("vc_name", 6), Qt::LeftButton, Shift);
    EXPECT_EQ(SelectionText(), "2,4,6");
}

TEST_F(ListFrameFixture, shouldIgnoreARefusedPlainClick)
{
    Load(4);
    Frame->SetOnCanSelect(TCanSelectEvent([](const Variant& id, bool& can) { can = id.ToInt() != 3; }));
    Frame->SetMultiSelect(true);
    Click(CellCenter("vc_name", 3));
    // A refused click must leave the old selection alone. Clearing first and asking afterwards
    // would give "" here.
    EXPECT_EQ(SelectionText(), "1");
    // The check box takes a different path from the plain click, but it has to ask the handler as
    // well.
    Click(CellCenter("_Select", 3));
    EXPECT_EQ(SelectionText(), "1");
}

TEST_F(MemoryListFrameFixture, shouldWalkAPlainDataSetAndGoBackToItsRecord)
{
    Load(6);
    Frame->SetMultiSelect(true);
    Click(CellCenter("vc_name", 2), Qt::LeftButton, Ctrl);
    Click(CellCenter("vc_name", 5), Qt::LeftButton, Shift);
    EXPECT_EQ(SelectionText(), "2,3,4,5");
    // The walk over records 2 to 5 has to end on the clicked record.
    EXPECT_EQ(Memory->RecNo(), 5);
    // Each DisableControls needs its EnableControls; one left over would stop the grid from
    // following the data set.
    EXPECT_FALSE(Memory->ControlsDisabled());
    // A title click clears a selection that is not empty, so it takes a second one to select all.
    Click(TitleCenter("_Select"));   // none
    Click(TitleCenter("_Select"));   // all
    EXPECT_EQ(SelectionText(), "1,2,3,4,5,6");
    EXPECT_EQ(Memory->RecNo(), 5);
    EXPECT_FALSE(Memory->ControlsDisabled());
}

TEST_F(MemoryListFrameFixture, shouldRestorePositionAndControlsWhenOnCanSelectRaisesInAWalk)
{
    Load(6);
    Frame->SetMultiSelect(true);
    Click(CellCenter("vc_name", 2), Qt::LeftButton, Ctrl);
    // Set after the Ctrl+click, so that the range click is the one that meets it. The walk from 2
    // to 6 adds 2 and 3 and breaks off at 4.
    Frame->SetOnCanSelect(RaisingOnceFor(4));
    // The error comes up inside a mouse handler and is not expected to leave Click, so it is
    // counted here instead of with EXPECT_THROW.
    CapturedErrors errors;
    Click(CellCenter("vc_name", 6), Qt::LeftButton, Shift);
    EXPECT_EQ(errors.Count(), 1);
    EXPECT_EQ(SelectionText(), "2,3") << "the node IDs added before the error stay";
    // Record 6 is the clicked one; a walk that did not restore its place would have stopped at 4.
    EXPECT_EQ(Memory->RecNo(), 6);
    EXPECT_FALSE(Memory->ControlsDisabled());
    QString reason;
    EXPECT_TRUE(Frame->Selection()->CheckConsistency(&reason)) << reason.toStdString();
}

// ---- Select all or none ----

TEST_F(ListFrameFixture, shouldToggleBetweenNoneAndAllOnTheSelectionColumnTitle)
{
    Load(10);
    Frame->SetMultiSelect(true);
    Click(CellCenter("vc_name", 4), Qt::LeftButton, Ctrl);
    Click(CellCenter("vc_name", 6), Qt::LeftButton, Ctrl);
    ASSERT_EQ(SelectionText(), "1,4,6");
    // A partial selection is cleared, not completed: "1,4,6" becomes "" before the next click
    // selects everything.
    Click(TitleCenter("_Select"));
    EXPECT_EQ(SelectionText(), "");
    Click(TitleCenter("_Select"));
    EXPECT_EQ(SelectionText(), "1,2,3,4,5,6,7,8,9,10");
    // The anchor went back to none: a Shift+click only sets it.
    Click(CellCenter("vc_name", 3), Qt::LeftButton, Shift);
    EXPECT_EQ(SelectionText(), "1,2,3,4,5,6,7,8,9,10");
}

TEST_F(ListFrameFixture, shouldSelectAllInStoredOrderOfTheFilteredRows)
{
    Load(6);
    DataSet.SetFilter("l_id <> 3");
    DataSet.SetSort("l_id DESC");
    Frame->SetMultiSelect(true);
    Click(TitleCenter("_Select"));   // none
    Click(TitleCenter("_Select"));   // all
    // Selecting all follows the stored order 1,2,4,5,6 although the list shows 6,5,4,2,1. A
    // Shift+click range follows the shown order instead.
    EXPECT_EQ(SelectionText(), "1,2,4,5,6");
}

TEST_F(ListFrameFixture, shouldIgnoreTitleClicksOnOtherColumns)
{
    Load(4);
    Frame->SetMultiSelect(true);
    Click(TitleCenter("vc_name"));
    EXPECT_EQ(SelectionText(), "1");
}

TEST_F(ListFrameFixture, shouldSelectAllOnlyWhatOnCanSelectAllows)
{
    Load(6);
    Frame->SetOnCanSelect(TCanSelectEvent([](const Variant& id, bool& can) { can = id.ToInt() % 2 == 0; }));
    Frame->SetMultiSelect(true);
    Click(TitleCenter("_Select"));   // the current record 1 was selected without asking: none
    Click(TitleCenter("_Select"));
    EXPECT_EQ(SelectionText(), "2,4,6");
}

// ---- After reloads ----

TEST_F(ListFrameFixture, shouldDropVanishedNodeIDsOnAReload)
{
    Load(6);
    Frame->SetMultiSelect(true);
    Click(CellCenter("vc_name", 3), Qt::LeftButton, Ctrl);
    Click(CellCenter("vc_name", 5), Qt::LeftButton, Ctrl);
    // Changes the server's rows alone; the frame still lists record 3 until the reload below.
    DeleteOnServer({3});
    Frame->RefreshList(Variant::Null());
    EXPECT_EQ(SelectionText(), "1,5");
}

TEST_F(ListFrameFixture, shouldSelectTheCurrentRecordWhenARefreshEmptiedTheSelection)
{
    Load(6);
    Frame->SetMultiSelect(true);
    // A plain click leaves 3 as the sole node ID, so deleting that record empties the selection
    // during the refresh.
    Click(CellCenter("vc_name", 3));   // only 3
    DeleteOnServer({3});
    bool asked = false;
    Frame->SetOnCanSelect(TCanSelectEvent([&](const Variant&, bool&) { asked = true; }));
    Frame->RefreshFrame();
    ASSERT_EQ(Frame->Selection()->Count(), 1);
    // Compared with whatever record is current, since the test does not settle where the list
    // lands once 3 is gone.
    EXPECT_EQ(Frame->Selection()->Get(0).ToInt(), CurrentId());
    // The fallback record is taken without asking OnCanSelect, just as when multi-select is
    // switched on.
    EXPECT_FALSE(asked);
}

TEST_F(ListFrameFixture, shouldLeaveTheSelectionEmptyAfterTheReloadOfARecordAction)
{
    Load(6);
    Frame->SetMultiSelect(true);
    Click(CellCenter("vc_name", 3));
    // Deletes on the server and returns true, after which the frame reloads. Unlike RefreshFrame
    // in the test before, this reload must not select the new current record, or a repeated delete
    // would hit a record nobody chose.
    Frame->SetOnDelNode(TEditNodeEvent([this](const Variant& id) {
        DeleteOnServer({id.ToInt()});
        return true;
    }));
    Frame->acDel->Execute();
    EXPECT_EQ(SelectionText(), "");
}

TEST_F(ListFrameFixture, shouldDropNodeIDsThatOnCanSelectNowRefuses)
{
    Load(6);
    Frame->SetMultiSelect(true);
    Click(TitleCenter("_Select"));
    Click(TitleCenter("_Select"));
    // Set once all six are selected, so 1 and 2 were allowed when they went in and drop out only
    // because the reload asks again.
    Frame->SetOnCanSelect(TCanSelectEvent([](const Variant& id, bool& can) { can = id.ToInt() > 2; }));
    Frame->RefreshList(Variant::Null());
    EXPECT_EQ(SelectionText(), "3,4,5,6");
}

TEST_F(ListFrameFixture, shouldStillDropVanishedNodeIDsWhenOnCanSelectRaisesInAReload)
{
    Load(6);
    Frame->SetMultiSelect(true);
    Click(TitleCenter("_Select"));
    Click(TitleCenter("_Select"));
    DeleteOnServer({2, 5});
    // Two things happen in one reload: 2 and 5 are gone, and the question about 4 raises. The
    // result "1,3,4,6" shows that vanished node IDs go regardless and that 4, left without an
    // answer, stays.
    Frame->SetOnCanSelect(RaisingOnceFor(4));
    // The reload is called directly, so the error reaches the caller, unlike the one raised inside
    // a click.
    EXPECT_THROW(Frame->RefreshList(Variant::Null()), TestHandlerError);
    EXPECT_EQ(SelectionText(), "1,3,4,6");
    // The error must leave neither disabled controls nor a changed cursor behind.
    EXPECT_FALSE(DataSet.ControlsDisabled());
    EXPECT_EQ(Screen()->Cursor(), Qt::ArrowCursor);
    QString reason;
    EXPECT_TRUE(Frame->Selection()->CheckConsistency(&reason)) << reason.toStdString();
}

TEST_F(ListFrameFixture, shouldEmptyTheSelectionWhenTheReloadBringsNoOpenDataSet)
{
    Load(4);
    Frame->SetMultiSelect(true);
    // With no data set no node ID can still exist, and there is no current record to fall back on.
    // The result is "" and not "nil", as multi-select stays on.
    Frame->SetOnRefresh(TRefreshEvent([](TDataSet*& D) { D = nullptr; }));
    Frame->RefreshList(Variant::Null());
    EXPECT_EQ(SelectionText(), "");
}

// ---- Painting ----

// The face colour of the check box of a cell, sampled inside its frame, away from the tick.
QColor CheckBoxFace(const QImage& image, const QRect& cell)
{
    const QRect box = CenteredCheckBoxRect(cell);
    return image.pixelColor(box.left() + 2, box.top() + 2);
}

TEST_F(ListFrameFixture, shouldDrawRefusedRecordsWithDisabledEmptyBoxes)
{
    Load(6);
    Frame->SetOnCanSelect(TCanSelectEvent([](const Variant& id, bool& can) { can = id.ToInt() % 2 == 0; }));
    Frame->SetMultiSelect(true);
    Click(TitleCenter("_Select"));
    Click(TitleCenter("_Select"));
    ASSERT_EQ(SelectionText(), "2,4,6");
    const QImage image = RenderGrid();
    TDBGridEh* grid = Frame->DBGridEh1;
    // Grid column 1 is _Select: it has index 0 and the indicator takes column 0.
    const auto cellOf = [&](int recNo) { return grid->CellRect(TGridCoord{1, grid->RowOfRecNo(recNo)}); };
    const QColor enabledFace = CheckBoxFace(image, cellOf(2));
    const QColor disabledFace = CheckBoxFace(image, cellOf(1));
    EXPECT_NE(enabledFace, disabledFace);
    // Records 4 and 3 repeat the comparison, which ties the colour to the handler's answer and not
    // to one particular row.
    EXPECT_EQ(CheckBoxFace(image, cellOf(4)), enabledFace);
    EXPECT_EQ(CheckBoxFace(image, cellOf(3)), disabledFace);
}

TEST_F(ListFrameFixture, shouldDrawTheTickOfSelectedRecordsOnly)
{
    Load(4);
    Frame->SetMultiSelect(true);
    Click(CellCenter("vc_name", 3), Qt::LeftButton, Ctrl);
    const QImage image = RenderGrid();
    TDBGridEh* grid = Frame->DBGridEh1;
    // Counts the dark pixels inside the box. Two pixels are skipped on each side, since the frame
    // could count as dark too: for a box with left 10 and right 22, x runs from 12 to 20.
    const auto tickPixels = [&](int recNo) {
        const QRect box = CenteredCheckBoxRect(grid->CellRect(TGridCoord{1, grid->RowOfRecNo(recNo)}));
        int dark = 0;
        for (int x = box.left() + 2; x < box.right() - 1; ++x)
            for (int y = box.top() + 2; y < box.bottom() - 1; ++y)
                dark += qGray(image.pixel(x, y)) < 100;
        return dark;
    };
    // Record 1 was selected by switching on, record 3 by the Ctrl+click.
    EXPECT_GT(tickPixels(1), 0);
    EXPECT_GT(tickPixels(3), 0);
    EXPECT_EQ(tickPixels(2), 0);
    EXPECT_EQ(tickPixels(4), 0);
}

TEST_F(ListFrameFixture, shouldGiveACellNarrowerThanTheBoxABoxAsWideAsTheCell)
{
    Load(3);
    Frame->SetMultiSelect(true);
    TDBGridEh* grid = Frame->DBGridEh1;
    // Renders again and asks for the cell anew on each call, so the second call sees the changed
    // width.
    const auto pixelInsideTheLeftEdge = [&] {
        const QRect cell = grid->CellRect(TGridCoord{1, grid->RowOfRecNo(2)});
        return RenderGrid().pixelColor(cell.left() + 1, cell.center().y());
    };
    const QColor background = pixelInsideTheLeftEdge();   // a 30 pixel cell: the box is centred
    Column("_Select")->SetWidth(8);
    ProcessEvents();
    EXPECT_NE(pixelInsideTheLeftEdge(), background) << "the box's frame starts at the cell's edge";
}

TEST_F(ListFrameFixture, shouldRenderAMultiSelectFrameWithCheckedRows)
{
    Load(12);
    Frame->SetMultiSelect(true);
    Click(CellCenter("vc_name", 2), Qt::LeftButton, Ctrl);
    Click(CellCenter("vc_name", 5), Qt::LeftButton, Ctrl);
    // Ctrl on 5 set the anchor there, so this range replaces "1,2,5" with 5 to 7.
    Click(CellCenter("vc_name", 7), Qt::LeftButton, Shift);
    ASSERT_EQ(SelectionText(), "5,6,7");
    // Takes the whole form, not just the grid. Nothing in the picture is checked here; it is saved
    // for a person to look at.
    QImage image(Form->size(), QImage::Format_ARGB32);
    Form->render(&image);
    SaveRenderForReview(image, "multiselect.png");
}

} // namespace
