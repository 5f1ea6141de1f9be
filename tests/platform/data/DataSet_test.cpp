// Data sets over record sets: record numbers, Locate, bookmarks, fields, notification.
#include "DataErrors.h"
#include "DataTestSupport.h"
#include "RecordSetXml.h"
#include "TADODataSet.h"
#include "TDataSource.h"
#include "TMemoryDataSet.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture object for each test, so a sort, filter, display format or move
// made in one test doesn't reach the next.
class AdoDataSet : public ::testing::Test {
protected:
    // The five records carry l_id 1 to 5 in their unsorted order. There RecNo and l_id agree;
    // after a sort they part, so a test can tell which record is current from where it stands.
    void SetUp() override { ds.SetRecordset(MakeSwitchRecords()); }
    int Id() const { return ds.FieldByName("l_id")->AsInteger(); }
    TADODataSet ds;
};

TEST_F(AdoDataSet, shouldNumberRecordsFromOne)
{
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.RecordCount(), 5);
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_TRUE(ds.Bof());
    ds.SetRecNo(4);
    EXPECT_EQ(ds.RecNo(), 4);
    EXPECT_EQ(Id(), 4);
    ds.SetRecNo(9);   // out of range: nothing happens
    EXPECT_EQ(ds.RecNo(), 4);
    // The record set's own cursor goes along with the data set's, and the refused move to 9 leaves
    // both on 4.
    EXPECT_EQ(ds.Recordset()->AbsolutePosition(), 4);
}

TEST_F(AdoDataSet, shouldSetEofAfterNextOnTheLastRecord)
{
    // Column walks with Next until Eof. Next on record 5 has nowhere to go and sets Eof, so the
    // walk ends with RecNo still 5.
    EXPECT_EQ(Column(ds, "l_id"), "1,2,3,4,5");
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 5);
    ds.Prior();
    EXPECT_FALSE(ds.Eof());
    // Last sets Eof at once, with no further Next needed; the Prior before it had cleared the
    // flag.
    ds.Last();
    EXPECT_TRUE(ds.Eof());
    ds.First();
    // Prior on the first record has nowhere to go: Bof holds and RecNo stays 1.
    ds.Prior();
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.RecNo(), 1);
}

TEST_F(AdoDataSet, shouldLocateWithoutRegardToCaseWhenAsked)
{
    // Without options the match is exact, so "BOB" finds neither "Bob" in row 2 nor "bob" in row
    // 5.
    EXPECT_FALSE(ds.Locate("VC_MAKER", "BOB"));
    EXPECT_EQ(ds.RecNo(), 1);   // not found: stays
    // Rows 2 and 5 both match once case is ignored; the first in the view wins.
    EXPECT_TRUE(ds.Locate("VC_MAKER", "BOB", loCaseInsensitive));
    EXPECT_EQ(Id(), 2);
    // The current record takes part in the search: row 2 is already current and is found again,
    // not row 5. Options combine with |, and the field name's case doesn't matter.
    EXPECT_TRUE(ds.Locate("vc_maker", "Bo", loCaseInsensitive | loPartialKey));
    EXPECT_EQ(Id(), 2);
    // A Null key matches a Null field; row 4 is the one without a maker.
    EXPECT_TRUE(ds.Locate("VC_MAKER", Variant::Null()));
    EXPECT_EQ(Id(), 4);
}

TEST_F(AdoDataSet, shouldLocateOnSeveralFields)
{
    // Field names are parted by semicolons and take one array element each. Book 7 holds rows 3
    // (ann) and 5 (bob), so row 5 matches; "Bob" in row 2 belongs to book 12.
    EXPECT_TRUE(ds.Locate("l_ztbh;VC_MAKER", VarArrayOf({7, "bob"}), loCaseInsensitive));
    EXPECT_EQ(Id(), 5);
    // With case regarded, no row has both 7 and "Bob". The blank after the semicolon is accepted,
    // so the answer is false and not an error.
    EXPECT_FALSE(ds.Locate("l_ztbh; VC_MAKER", VarArrayOf({7, "Bob"})));
    EXPECT_EQ(Id(), 5);
    // A key that doesn't fit the field list is an error, not a miss: one value for two names, or a
    // name that isn't a column.
    EXPECT_THROW(ds.Locate("l_ztbh;VC_MAKER", Variant(7)), EDatabaseError);
    EXPECT_THROW(ds.Locate("l_ztbh;nosuch", VarArrayOf({7, 1})), EDatabaseError);
}

TEST_F(AdoDataSet, shouldLocateKeysOfOtherNumericKindsAndInTheSortedOrder)
{
    // Keys are compared by numeric value across kinds: the double 3.0 equals integer 3, and
    // Bcd(400, 2) is 400 / 100 = 4. The key 3.5 isn't rounded to a neighbour, so it finds nothing.
    EXPECT_TRUE(ds.Locate("l_id", 3.0, loCaseInsensitive));
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_TRUE(ds.Locate("l_id", Variant(Bcd(400, 2))));
    EXPECT_EQ(ds.RecNo(), 4);
    EXPECT_FALSE(ds.Locate("l_id", 3.5));
    ds.SetSort("l_id DESC");
    // An array of one element serves a single field. The view now runs 5,4,3,2,1, which puts l_id
    // 2 at position 4.
    EXPECT_TRUE(ds.Locate("l_id", VarArrayOf({2})));
    EXPECT_EQ(ds.RecNo(), 4);
    // Book 12 holds rows 1, 2 and 4; in descending order row 4 comes first.
    EXPECT_TRUE(ds.Locate("l_ztbh", 12));
    EXPECT_EQ(Id(), 4);   // the first in the current order
}

TEST_F(AdoDataSet, shouldGoBackToABookmarkAfterSortAndRefuseForeignOnes)
{
    ds.SetRecNo(2);
    // The bookmark stands for the record, not its position: taken at RecNo 2, it leads to the same
    // l_id at RecNo 4 once the order is reversed.
    TBookmark mark = ds.GetBookmark();
    ds.SetSort("l_id DESC");
    EXPECT_TRUE(ds.BookmarkValid(mark));
    ds.GotoBookmark(mark);
    EXPECT_EQ(Id(), 2);
    EXPECT_EQ(ds.RecNo(), 4);
    // The filter keeps rows 3, 4 and 5. While it hides the marked record, the bookmark is invalid
    // and going to it throws.
    ds.SetFilter("l_id > 2");
    EXPECT_FALSE(ds.BookmarkValid(mark));
    EXPECT_THROW(ds.GotoBookmark(mark), EDatabaseError);
    // The filter goes first, so that it can't be the reason why the bookmark fails on the new
    // record set.
    ds.SetFilter("");
    ds.SetRecordset(MakeSwitchRecords());   // same rows, other store
    EXPECT_FALSE(ds.BookmarkValid(mark));
    // FreeBookmark also resets the caller's variable to Null.
    ds.FreeBookmark(mark);
    EXPECT_TRUE(mark.IsNull());
}

TEST_F(AdoDataSet, shouldFollowASortSetOnItsRecordset)
{
    TDataSource source;
    source.SetDataSet(&ds);
    // Made after SetDataSet, so the notification for attaching isn't counted.
    QSignalSpy changed(&source, &TDataSource::DataSetChanged);
    // The sort is set behind the data set's back, on the record set; the data set takes over the
    // sort text and tells its controls once.
    ds.Recordset()->SetSort("d_qhrq DESC");
    EXPECT_EQ(ds.Sort(), "d_qhrq DESC");
    EXPECT_EQ(changed.count(), 1);
    // A sort goes to the first row of the new order. Record 1 was current, and following it would
    // have given RecNo 4.
    EXPECT_EQ(ds.RecNo(), 1);
    // The days of rows 1 to 5 are 1,3,2,2,1. Rows with equal days keep their earlier order: 3
    // before 4, and 1 before 5.
    EXPECT_EQ(Column(ds, "l_id"), "2,3,4,1,5");
    EXPECT_EQ(ds.RecNo(), ds.Recordset()->AbsolutePosition());
    EXPECT_TRUE(ds.CheckConsistency());
}

TEST_F(AdoDataSet, shouldFindFieldsWithoutRegardToCase)
{
    EXPECT_EQ(ds.FindField("vc_maker"), ds.FieldByName("VC_MAKER"));
    // A miss gives nullptr here, while FieldByName throws and names the field in its message.
    EXPECT_EQ(ds.FindField("nosuch"), nullptr);
    try {
        ds.FieldByName("nosuch");
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Field 'nosuch' not found");
    }
    EXPECT_EQ(ds.FieldCount(), 9);
    EXPECT_EQ(ds.Fields(8)->FieldName(), "d_sjc");
    EXPECT_EQ(ds.Fields(8)->Index(), 8);
    // Field indexes run from 0 to 8; one past the end gives nullptr, not an error.
    EXPECT_EQ(ds.Fields(9), nullptr);
    EXPECT_NE(dynamic_cast<TNumericField*>(ds.FieldByName("l_ztbh")), nullptr);
    EXPECT_EQ(dynamic_cast<TNumericField*>(ds.FieldByName("VC_MAKER")), nullptr);
    // Unlike FindField, Find on the definitions throws for an unknown name.
    EXPECT_THROW(ds.FieldDefs()->Find("nosuch"), EDatabaseError);
    EXPECT_EQ(ds.FieldDefs()->Find("D_QHRQ")->DataType(), ftDateTime);
}

TEST_F(AdoDataSet, shouldShowDisplayTextsWithFormats)
{
    ds.SetRecNo(2);
    TField* day = ds.FieldByName("d_qhrq");
    TField* stamp = ds.FieldByName("d_sjc");
    // With no format set, a date-time at midnight shows just its date; d_sjc has a time and shows
    // both.
    EXPECT_EQ(day->DisplayText(), "2019-12-03");
    EXPECT_EQ(stamp->DisplayText(), "2019-12-03 10:20:30");
    // Quoted parts are copied as they stand, and a single m or d adds no leading zero, hence 3 and
    // not 03.
    day->SetDisplayFormat("yyyy'年'm'月'd'日'");
    EXPECT_EQ(day->DisplayText(), "2019年12月3日");
    TField* book = ds.FieldByName("l_ztbh");
    book->SetDisplayFormat("0000");
    EXPECT_EQ(book->DisplayText(), "0012");
    // The display format shapes DisplayText alone; AsString keeps the plain value.
    EXPECT_EQ(book->AsString(), "12");
    ds.SetRecNo(4);
    EXPECT_TRUE(ds.FieldByName("VC_MAKER")->IsNull());
    EXPECT_EQ(ds.FieldByName("VC_MAKER")->DisplayText(), "");
    EXPECT_EQ(ds.FieldByName("VC_MAKER")->AsString(), "");
}

TEST_F(AdoDataSet, shouldShowARowWhilePaintingWithoutMovingOrTelling)
{
    TDataSource source;
    source.SetDataSet(&ds);
    QSignalSpy record(&source, &TDataSource::RecordChanged);
    QSignalSpy changed(&source, &TDataSource::DataSetChanged);
    ds.SetRecNo(2);
    // Drops the signal of the move just made, so the later count of 0 speaks for the scopes alone.
    record.clear();
    {
        // Until the block ends, the data set reads as if record 5 were current; the scope's
        // destructor puts record 2 back.
        TActiveRecordScope row(&ds, 5);
        ASSERT_TRUE(row.Valid());
        EXPECT_EQ(ds.RecNo(), 5);
        EXPECT_EQ(Id(), 5);
        {
            // Scopes nest: when this one ends, the outer scope's record 5 shows again, not record
            // 2.
            TActiveRecordScope inner(&ds, 3);
            EXPECT_EQ(Id(), 3);
        }
        EXPECT_EQ(Id(), 5);
        // Record 6 is past the five rows, so this scope is not valid and leaves record 5 showing.
        TActiveRecordScope outOfRange(&ds, 6);
        EXPECT_FALSE(outOfRange.Valid());
        EXPECT_EQ(Id(), 5);
    }
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(Id(), 2);
    EXPECT_EQ(ds.Recordset()->AbsolutePosition(), 2);
    EXPECT_EQ(record.count(), 0);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(AdoDataSet, shouldTellControlsOnceAtTheLastEnable)
{
    TDataSource source;
    source.SetDataSet(&ds);
    QSignalSpy record(&source, &TDataSource::RecordChanged);
    QSignalSpy changed(&source, &TDataSource::DataSetChanged);
    ds.Next();
    EXPECT_EQ(record.count(), 1);
    // Disabling is counted, so two calls need two EnableControls before anyone is told.
    ds.DisableControls();
    ds.DisableControls();
    EXPECT_TRUE(ds.ControlsDisabled());
    // The move and the sort made while disabled come out as a single DataSetChanged at the last
    // enable; RecordChanged stays at the 1 from before.
    ds.Next();
    ds.SetSort("l_id DESC");
    ds.EnableControls();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(ds.ControlsDisabled());
    ds.EnableControls();
    EXPECT_FALSE(ds.ControlsDisabled());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(record.count(), 1);
    ds.EnableControls();   // unbalanced: ignored
    EXPECT_EQ(changed.count(), 1);
}

// A follower of the current record, as a grid is: counts the moves it hears and may stop
// following in the middle of one.
struct MoveCounter final : IRecordFollower {
    explicit MoveCounter(TDataSource* followed) : source(followed) {}
    TDataSource* source;
    int moves = 0;
    bool leaveOnNextMove = false;
    void RecordMoved() override
    {
        ++moves;
        // Removes itself from inside the callback, so the source has to cope with its list of
        // followers changing while it tells them.
        if (leaveOnNextMove) source->RemoveRecordFollower(this);
    }
};

TEST_F(AdoDataSet, shouldTellFollowersAndConnectionsOfEveryMoveUntilTheyGo)
{
    TDataSource source;
    source.SetDataSet(&ds);
    MoveCounter grid(&source);
    MoveCounter leaving(&source);
    source.AddRecordFollower(&grid);
    source.AddRecordFollower(&grid);   // once only
    ds.Next();
    EXPECT_EQ(grid.moves, 1);

    // A connection made after moves nobody connected to heard still hears the next one.
    int heard = 0;
    const QMetaObject::Connection link = QObject::connect(&source, &TDataSource::RecordChanged, [&] { ++heard; });
    // Goes from record 2 to 4 in one step, which counts as one move.
    ASSERT_TRUE(ds.Locate("l_id", 4, {}));
    EXPECT_EQ(grid.moves, 2);
    EXPECT_EQ(heard, 1);
    ds.SetRecNo(4);   // no move: nobody is told
    EXPECT_EQ(grid.moves, 2);
    // After this, First below is a move that `heard` must not count.
    QObject::disconnect(link);
    {
        QSignalSpy spy(&source, &TDataSource::RecordChanged);
        ds.First();
        EXPECT_EQ(spy.count(), 1);
    }
    EXPECT_EQ(heard, 1);

    // Two followers, one leaving while it is told: both hear that move, the other the next.
    source.AddRecordFollower(&leaving);
    leaving.leaveOnNextMove = true;
    // The first Next reaches both followers and `leaving` drops out; the second reaches `grid`
    // alone. For `grid` that makes Next, Locate, First and these two: 5.
    ds.Next();
    ds.Next();
    EXPECT_EQ(leaving.moves, 1);
    EXPECT_EQ(grid.moves, 5);
    source.RemoveRecordFollower(&grid);
    ds.Next();
    EXPECT_EQ(grid.moves, 5);
}

TEST_F(AdoDataSet, shouldEnableControlsWhenAnErrorPassesTheGuard)
{
    try {
        // The lookup throws while the guard is alive. Unwinding destroys the guard before the
        // handler runs, which enables the controls again.
        TDisableControlsGuard guard(&ds);
        ds.FieldByName("nosuch");
    } catch (const EDatabaseError&) {
    }
    EXPECT_FALSE(ds.ControlsDisabled());
}

TEST_F(AdoDataSet, shouldCloseAndReopenOnTheFirstRecord)
{
    ds.SetRecNo(3);
    ds.Close();
    EXPECT_FALSE(ds.Active());
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_EQ(ds.RecNo(), -1);
    EXPECT_EQ(ds.FieldCount(), 0);
    EXPECT_EQ(ds.Recordset(), nullptr);
    EXPECT_TRUE(ds.CheckConsistency());
    // Reopening needs no new SetRecordset, and it starts on record 1, not on record 3 where Close
    // found it.
    ds.Open();
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(ds.FieldCount(), 9);
}

TEST_F(AdoDataSet, shouldKeepItsRecordSetWhenALoadFails)
{
    ds.SetRecNo(3);
    // The text breaks off inside a tag. The failed load leaves both the five records and the
    // position untouched.
    const RecordSetLoadResult result = ds.LoadFromXml(QByteArray("<xml><broken"));
    EXPECT_FALSE(result);
    EXPECT_EQ(ds.RecordCount(), 5);
    EXPECT_EQ(ds.RecNo(), 3);
}

TEST(DataSource, shouldTellItsControlsWhenTheDataSetGoes)
{
    TDataSource source;
    QSignalSpy changed(&source, &TDataSource::DataSetChanged);
    {
        // Declared in an inner block so that it dies while the source still refers to it.
        TADODataSet other;
        source.SetDataSet(&other);
        other.SetRecordset(MakeSwitchRecords());
        // One notification for attaching the data set, one for its record set; its destruction
        // then adds the third and clears the source's pointer.
        EXPECT_EQ(changed.count(), 2);
    }
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(source.DataSet(), nullptr);
}

TEST(DataSetHiddenColumns, shouldDefineHiddenColumnsWithoutFields)
{
    RecordsetBuilder b;
    RecordsetColumn key{"id", adNumeric, 18, 6};
    // A hidden column gets a definition and stays in the record set but has no field, so two
    // columns give a FieldCount of 1.
    key.hidden = true;
    b.AddField(key);
    b.AddField("name", adVarWChar);
    b.AppendRow({Variant(Bcd(1, 6)), "a"});
    TADODataSet ds;
    ds.SetRecordset(b.Finish());
    EXPECT_EQ(ds.FieldCount(), 1);
    EXPECT_EQ(ds.FindField("id"), nullptr);
    const TFieldDef* def = ds.FieldDefs()->Find("ID");
    EXPECT_EQ(def->DataType(), ftBCD);
    // For a BCD column Size holds the decimal places, 6, and Precision the total digits, 18.
    EXPECT_EQ(def->Size(), 6);
    EXPECT_EQ(def->Precision(), 18);
    EXPECT_TRUE(def->HasAttribute(faHiddenCol));
    EXPECT_FALSE(ds.FieldDefs()->Find("name")->HasAttribute(faHiddenCol));
    EXPECT_EQ(ds.Recordset()->Fields()["id"].NumericScale(), 6);
    EXPECT_TRUE(ds.Locate("id", Variant(Bcd(1, 6))));   // key look-ups reach hidden columns
}

TEST(DataSetEmpty, shouldBeAtBofAndEofWithoutRecords)
{
    RecordsetBuilder b;
    b.AddField("a", adInteger);
    TADODataSet ds;
    ds.SetRecordset(b.Finish());
    // Open without rows differs from closed: the data set is active and its field exists, reading
    // as Null. Bof and Eof hold together, and RecNo is -1 in both states.
    EXPECT_TRUE(ds.Active());
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(ds.Eof());
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.RecNo(), -1);
    EXPECT_TRUE(ds.FieldByName("a")->IsNull());
    EXPECT_TRUE(ds.GetBookmark().IsNull());
    EXPECT_FALSE(ds.Locate("a", 1));
    // Next without records must do nothing harmful to the cursor's state, which the consistency
    // check confirms.
    ds.Next();
    EXPECT_TRUE(ds.CheckConsistency());
}

TEST(MemoryDataSet, shouldReadRowsThroughItsOwnCursor)
{
    auto rs = MakeSwitchRecords();
    TMemoryDataSet ds;
    ds.SetRows(rs);
    ds.SetRecNo(4);
    // The rows are shared but the cursor is not: moving the data set to 4 leaves the record set on
    // 1.
    EXPECT_EQ(rs->AbsolutePosition(), 1);
    EXPECT_EQ(ds.FieldByName("l_id")->AsInteger(), 4);
    // The upcast to TDataSet makes the cast a run-time question; the answer is that this class
    // isn't an ADO data set.
    EXPECT_EQ(dynamic_cast<TCustomADODataSet*>(static_cast<TDataSet*>(&ds)), nullptr);
    EXPECT_EQ(Column(ds, "VC_MAKER"), "ann,Bob,ann,-,bob");
}

}  // namespace
