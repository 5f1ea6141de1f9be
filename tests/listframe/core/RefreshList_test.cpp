// RefreshList: the order of its steps, repositioning after a reload, the sort text carried
// over a reload, the data set whose controls are frozen, and errors that pass through.
#include "ListFrameCoreTestSupport.h"

#include "DataErrors.h"
#include "RecordsetBuilder.h"
#include "ScriptedMessageBoxes.h"
#include "TApplication.h"
#include "TDataSource.h"
#include "TField.h"
#include "TMemoryDataSet.h"
#include "TScreen.h"

#include "WorkProgress.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>

namespace {

using RefreshListTest = ListFrameFixture;

// Without a handler the refresh stops before its first visible step: nothing is bound, the cursor
// does not change, even briefly, and the look field is not filled in.
TEST_F(RefreshListTest, shouldDoNothingWithoutAHandler)
{
    DataSet.SetRecordset(BuildRecords(3));
    // A spy is needed because a cursor that was changed and put back would look untouched
    // afterwards.
    QSignalSpy cursorChanges(Screen(), &TScreen::CursorChanged);

    Frame->RefreshList(Variant::Null());

    EXPECT_EQ(Frame->dsData->DataSet(), nullptr);
    EXPECT_EQ(cursorChanges.count(), 0);
    EXPECT_TRUE(Frame->LookField().isEmpty());
}

TEST_F(RefreshListTest, shouldCallTheHandlerWithControlsFrozenUnderTheHourglass)
{
    // This first refresh binds the data set, so the next one finds an open data set to freeze.
    Load(3);
    bool frozen = false;
    Qt::CursorShape cursor = Qt::ArrowCursor;
    // The handler records the state in the middle of the refresh; the checks after the call cover
    // the state once it is over.
    Frame->SetOnRefresh(TRefreshEvent(&Owner, [&](TDataSet*& dataSet) {
        frozen = DataSet.ControlsDisabled();
        cursor = Screen()->Cursor();
        dataSet = &DataSet;
    }));

    Frame->RefreshList(Variant::Null());

    EXPECT_TRUE(frozen);
    EXPECT_EQ(cursor, Qt::WaitCursor);
    EXPECT_FALSE(DataSet.ControlsDisabled());
    EXPECT_EQ(Screen()->Cursor(), Qt::ArrowCursor);
}

TEST_F(RefreshListTest, shouldTakeTheFirstFieldAsLookFieldOnlyOnce)
{
    Load(3);
    // The first refresh found the look field empty and took the first field of the data set.
    EXPECT_EQ(Frame->LookField(), QStringLiteral("l_id"));

    Frame->SetLookField(QStringLiteral("l_ztbh"));
    Frame->RefreshList(Variant::Null());
    EXPECT_EQ(Frame->LookField(), QStringLiteral("l_ztbh"));
}

TEST_F(RefreshListTest, shouldStayOnTheCurrentRecordByKeyAcrossAReload)
{
    Load(10);
    DataSet.SetRecNo(4);
    DataSet.SetSort(QStringLiteral("l_ztbh ASC"));   // the reload below shows another order
    // In this order l_id 4 is record 7. The reload is unsorted and has it at record 4, so
    // restoring the row number instead of the key would end on the wrong record.
    DataSet.Locate(QStringLiteral("l_id"), 4);
    UseDataSet(10);

    Frame->RefreshList(Variant::Null());

    EXPECT_EQ(CurrentId(), 4);
    EXPECT_EQ(DataSet.RecNo(), 4);
}

TEST_F(RefreshListTest, shouldNotFallBackToTheRowNumberWhenTheCurrentRecordIsGone)
{
    Load(10);
    DataSet.SetRecNo(5);
    Frame->SetOnRefresh(TRefreshEvent(&Owner, [this](TDataSet*& dataSet) {
        DataSet.SetRecordset(BuildRecordsWithout(10, 5));
        dataSet = &DataSet;
    }));

    // A null ID means staying on the current record by its key only. The fallback to the row
    // number applies when the caller names an ID, as the reposition cases below show.
    Frame->RefreshList(Variant::Null());

    EXPECT_EQ(DataSet.RecNo(), 1);   // where reopening left it
}

// A list before and after a reload that lacks the requested row, with the record number the frame
// must end on.
struct RepositionCase {
    const char* name;
    int rowsBefore;
    int currentRecNo;
    int nodeId;
    int rowsAfter;      // the reload holds rows 1..rowsAfter without the row of nodeId
    int expectedRecNo;
};

class RefreshReposition : public ListFrameFixture, public ::testing::WithParamInterface<RepositionCase> {};

TEST_P(RefreshReposition, shouldLandOnTheKeyOrTheSameRowNumber)
{
    const RepositionCase& c = GetParam();
    Load(c.rowsBefore);
    DataSet.SetRecNo(c.currentRecNo);
    // The case is copied into the handler together with the fixture pointer, so each call rebuilds
    // the shortened list from the same numbers.
    Frame->SetOnRefresh(TRefreshEvent(&Owner, [this, c](TDataSet*& dataSet) {
        DataSet.SetRecordset(BuildRecordsWithout(c.rowsAfter, c.nodeId));
        dataSet = &DataSet;
    }));

    Frame->RefreshList(Variant(c.nodeId));

    // With record 5 of ten current and only rows 1 to 3 reloaded, 5 is cut to 3. Deleting the last
    // of five rows leaves four, so 5 becomes 4. With record 2 current and row 9 missing, the frame
    // stays on 2.
    EXPECT_EQ(DataSet.RecNo(), c.expectedRecNo);
}

// A deleted node ID falls back to the row number that was current, or to the last row when
// the list got shorter.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefreshReposition,
    ::testing::Values(RepositionCase{"deletedRowFiveOfTen", 10, 5, 5, 10, 5},
                      RepositionCase{"deletedOtherRowKeepsCurrentRowNumber", 10, 2, 9, 10, 2},
                      RepositionCase{"deletedRowFiveNowThreeRows", 10, 5, 5, 3, 3},
                      RepositionCase{"deletedLastRow", 5, 5, 5, 5, 4}),
    [](const ::testing::TestParamInfo<RepositionCase>& info) { return std::string(info.param.name); });

TEST_F(RefreshListTest, shouldLandOnAKeyThatIsStillThere)
{
    Load(10);
    DataSet.SetRecNo(2);
    UseDataSet(10);

    Frame->RefreshList(Variant(7));

    // Key 7 wins over record 2, which was current before the call.
    EXPECT_EQ(CurrentId(), 7);
}

TEST_F(RefreshListTest, shouldCarryTheSortTextOverAReloadWhileSortingIsOn)
{
    Load(10);
    Frame->SetSortEnabled(true);
    DataSet.SetSort(QStringLiteral("l_ztbh ASC"));
    UseDataSet(10);   // the reload comes unsorted

    Frame->RefreshList(Variant::Null());

    EXPECT_EQ(DataSet.Sort(), QStringLiteral("l_ztbh ASC"));
    DataSet.First();
    // Ascending l_ztbh starts at 990, which is row 10, so the rows are really sorted and not just
    // labelled with the sort text.
    EXPECT_EQ(CurrentId(), 10);
}

TEST_F(RefreshListTest, shouldNotCarryTheSortTextWhileSortingIsOff)
{
    Load(10);
    // Sorting is off in a new frame, so a sort set directly on the data set is lost with the
    // reload.
    DataSet.SetSort(QStringLiteral("l_ztbh ASC"));
    UseDataSet(10);

    Frame->RefreshList(Variant::Null());

    EXPECT_EQ(DataSet.Sort(), QString());
}

TEST_F(RefreshListTest, shouldNotWriteBackAnEmptySortText)
{
    Load(10);
    Frame->SetSortEnabled(true);
    // Here the handler brings its own sort while the text saved before the reload is empty.
    // Writing the empty text back would wipe out "l_id DESC".
    Frame->SetOnRefresh(TRefreshEvent(&Owner, [this](TDataSet*& dataSet) {
        DataSet.SetRecordset(BuildRecords(10));
        DataSet.SetSort(QStringLiteral("l_id DESC"));
        dataSet = &DataSet;
    }));

    Frame->RefreshList(Variant::Null());

    EXPECT_EQ(DataSet.Sort(), QStringLiteral("l_id DESC"));
}

TEST_F(RefreshListTest, shouldBindTheDataSetTheHandlerHandsBack)
{
    Load(3);
    TADODataSet other;
    other.SetRecordset(BuildRecords(5));
    Frame->SetOnRefresh(TRefreshEvent(&Owner, [&](TDataSet*& dataSet) { dataSet = &other; }));

    Frame->RefreshList(Variant::Null());

    // The data source and the grid must both move to the new data set, because Load had bound the
    // fixture's own.
    EXPECT_EQ(Frame->dsData->DataSet(), &other);
    EXPECT_EQ(Grid()->DataSet(), &other);
}

// The frame has to thaw the data set it froze, not the one it is bound to afterwards. Thawing the
// wrong one would leave the first frozen and undo a freeze that somebody else still relies on.
TEST_F(RefreshListTest, shouldThawTheFrozenDataSetWhenTheHandlerHandsBackAnother)
{
    Load(3);
    TADODataSet other;
    other.SetRecordset(BuildRecords(5));
    other.DisableControls();   // frozen by someone else; the frame must not thaw it
    Frame->SetOnRefresh(TRefreshEvent(&Owner, [&](TDataSet*& dataSet) { dataSet = &other; }));

    Frame->RefreshList(Variant::Null());

    EXPECT_FALSE(DataSet.ControlsDisabled());
    EXPECT_TRUE(other.ControlsDisabled());
    // One call is enough to thaw it, so the frame has not added a freeze of its own either.
    other.EnableControls();
    EXPECT_FALSE(other.ControlsDisabled());
}

// A closed data set is not frozen at the start, so there is nothing to undo at the end, even
// though the handler opens that same data set. The freeze still in place is the test's own.
TEST_F(RefreshListTest, shouldNotThawADataSetThatWasClosedAtTheStart)
{
    Load(3);
    DataSet.Close();
    DataSet.DisableControls();   // frozen by someone else
    Frame->SetOnRefresh(TRefreshEvent(&Owner, [this](TDataSet*& dataSet) {
        DataSet.SetRecordset(BuildRecords(4));
        dataSet = &DataSet;
    }));

    Frame->RefreshList(Variant::Null());

    EXPECT_TRUE(DataSet.Active());
    EXPECT_TRUE(DataSet.ControlsDisabled());
    DataSet.EnableControls();
}

// The handler destroys the data set that the frame is bound to and has frozen. The frame must not
// touch the old pointer when it thaws, and has to carry on with the replacement.
TEST_F(RefreshListTest, shouldSurviveAHandlerThatFreesTheFrozenDataSet)
{
    auto first = std::make_unique<TADODataSet>();
    first->SetRecordset(BuildRecords(3));
    Frame->SetOnRefresh(TRefreshEvent(&Owner, [&](TDataSet*& dataSet) { dataSet = first.get(); }));
    Frame->RefreshList(Variant::Null());
    Frame->SetOnRefresh(TRefreshEvent(&Owner, [&](TDataSet*& dataSet) {
        first.reset();
        DataSet.SetRecordset(BuildRecords(2));
        dataSet = &DataSet;
    }));

    Frame->RefreshList(Variant::Null());

    EXPECT_EQ(Frame->dsData->DataSet(), &DataSet);
    EXPECT_FALSE(DataSet.ControlsDisabled());
}

TEST_F(RefreshListTest, shouldLetAMissingLookFieldThroughAfterThawingAndRestoringTheCursor)
{
    Load(3);
    Frame->SetLookField(QStringLiteral("no_such_field"));
    UseDataSet(3);

    // The error reaches the caller, but the thaw and the cursor reset must happen on this way out
    // too; otherwise the grid would stay frozen under the hourglass.
    EXPECT_THROW(Frame->RefreshList(Variant(2)), EDatabaseError);

    EXPECT_FALSE(DataSet.ControlsDisabled());
    EXPECT_EQ(Screen()->Cursor(), Qt::ArrowCursor);
    EXPECT_EQ(Frame->dsData->DataSet(), &DataSet);
}

TEST_F(RefreshListTest, shouldHaveTheApplicationReportAMissingLookFieldInABox)
{
    Load(3);
    Frame->SetLookField(QStringLiteral("no_such_field"));
    ScriptedMessageBoxes boxes;
    TScopedMessageBoxService scoped(&boxes);

    // SafeCall catches the error and reports it in a message box, which the scripted service
    // records instead of showing.
    SafeCall([this] { Frame->RefreshList(Variant::Null()); });

    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_TRUE(boxes.Last().Text.contains(QStringLiteral("no_such_field"))) << boxes.Last().Text.toStdString();
    // The mask 0xF0 keeps the icon bits and ignores the button flags.
    EXPECT_EQ(boxes.Last().Flags & 0xF0, MB_ICONERROR);
    EXPECT_FALSE(DataSet.ControlsDisabled());
}

TEST_F(RefreshListTest, shouldRepositionAPlainDataSetByKey)
{
    TMemoryDataSet plain;
    plain.SetRows(BuildRecords(6));
    Frame->SetOnRefresh(TRefreshEvent(&Owner, [&](TDataSet*& dataSet) { dataSet = &plain; }));
    Frame->RefreshList(Variant::Null());

    // A data set without a record set has to be searched through its own fields, so this covers
    // the other way of finding a key.
    Frame->RefreshList(Variant(4));

    EXPECT_EQ(plain.FieldByName(QStringLiteral("l_id"))->AsInteger(), 4);
}

TEST_F(RefreshListTest, shouldUnbindWhenTheHandlerHandsBackNothing)
{
    Load(3);
    Frame->SetOnRefresh(TRefreshEvent(&Owner, [](TDataSet*& dataSet) { dataSet = nullptr; }));

    Frame->RefreshList(Variant::Null());

    EXPECT_EQ(Frame->dsData->DataSet(), nullptr);
    // Handing back nothing must still thaw the data set that was bound before.
    EXPECT_FALSE(DataSet.ControlsDisabled());
}

} // namespace

namespace {

// A refresh that runs long shows its progress, without a cancel button (a half-read list is no
// list), and the list is there when it closes.
TEST_F(RefreshListTest, shouldShowItsProgressWhenItRunsLong)
{
    Load(3);
    // The delay is set after Load, so only the refresh under test is observed. With no delay, even
    // a quick refresh shows its dialog.
    TWorkProgress::SetShowDelay(0);
    QStringList labels;
    // Starts as true so that the test fails if the hook does not run.
    bool cancellable = true;
    TWorkProgress::SetShownHook([&](QProgressDialog& dialog) {
        labels.append(dialog.labelText());
        cancellable = dialog.findChild<QPushButton*>() != nullptr;
    });

    Frame->RefreshList(Variant::Null());

    // The hook and the delay are shared by the whole program. The hook captures locals by
    // reference and must be removed before they go out of scope, and the delay is put back for the
    // tests that follow.
    TWorkProgress::SetShownHook({});
    TWorkProgress::SetShowDelay(1000);
    // The dialog is shown twice in one refresh, both times with the same label, so the work is
    // reported in two stretches.
    EXPECT_EQ(labels, (QStringList{QStringLiteral("正在刷新列表"), QStringLiteral("正在刷新列表")}));
    EXPECT_FALSE(cancellable);
    EXPECT_EQ(Frame->dsData->DataSet()->RecordCount(), 3);
}

TEST_F(RefreshListTest, shouldShowNoProgressWhenQuick)
{
    Load(3);
    // A delay of 60000 is far longer than refreshing three rows takes, so the count stays 0 even
    // on a slow machine.
    TWorkProgress::SetShowDelay(60000);
    int shown = 0;
    TWorkProgress::SetShownHook([&](QProgressDialog&) { ++shown; });
    Frame->RefreshList(Variant::Null());
    TWorkProgress::SetShownHook({});
    TWorkProgress::SetShowDelay(1000);
    EXPECT_EQ(shown, 0);
}

}  // namespace
