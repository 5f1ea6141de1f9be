// Recordset: stable sorts, clones that share rows, absolute positions, texts read in place, field descriptions.
#include "DataErrors.h"
#include "DataTestSupport.h"
#include "RecordsetBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

struct SortCase {
    const char* name;
    const char* sort;
    const char* ids;   // l_id in the expected order
};

class RecordsetSort : public ::testing::TestWithParam<SortCase> {};

// Stable means that rows with equal keys stay in stored order in both directions, so a descending
// result is not the ascending one reversed.
TEST_P(RecordsetSort, shouldSortStablyByTheGivenKeys)
{
    auto rs = MakeSwitchRecords();
    rs->SetSort(QString::fromUtf8(GetParam().sort));
    EXPECT_EQ(Column(*rs, "l_id"), QString::fromUtf8(GetParam().ids));
    QString why;
    EXPECT_TRUE(rs->CheckConsistency(&why)) << why.toStdString();
    // Positions count from 1 in view order. The cursor is on the first row of the sorted view and
    // does not follow the row it was on: under l_ztbh ASC, l_id 1 moves to third place, yet the
    // position is 1.
    EXPECT_EQ(rs->AbsolutePosition(), 1);
}

// With l_ztbh DESC the rows with 12 come first as 1,2,4 and those with 7 follow as 3,5; reversing
// the ascending order would wrongly give 4,2,1,5,3. TwoKeys orders by date inside each of these
// groups, giving 1,4,2 and then 5,3. A Null maker (row 4) sorts below every text, so it is first
// ascending and last descending.
INSTANTIATE_TEST_SUITE_P(
    Texts, RecordsetSort,
    ::testing::Values(SortCase{"IntegerAscendingKeepsTies", "l_ztbh ASC", "3,5,1,2,4"},
                      SortCase{"IntegerDescendingKeepsTies", "l_ztbh DESC", "1,2,4,3,5"},
                      SortCase{"DirectionDefaultsToAscending", "l_ztbh", "3,5,1,2,4"},
                      SortCase{"DateDescending", "d_qhrq DESC", "2,3,4,1,5"},
                      SortCase{"TwoKeys", "l_ztbh DESC, d_qhrq ASC", "1,4,2,5,3"},
                      SortCase{"TextIgnoresCaseNullFirst", "VC_MAKER ASC", "4,1,3,2,5"},
                      SortCase{"TextDescendingNullLast", "VC_MAKER DESC", "2,5,1,3,4"},
                      SortCase{"FieldNameIgnoresCase", "L_ZTBH desc", "1,2,4,3,5"},
                      SortCase{"BracketedName", "[d_qhrq] ASC", "1,5,3,4,2"},
                      SortCase{"EmptyRestoresStoredOrder", "", "1,2,3,4,5"}),
    [](const auto& info) { return std::string(info.param.name); });

// Null sorts below every integer, even -7, and goes to the other end when the direction turns. The
// negative values check that the order is signed, and the repeated 3 and Null check that
// duplicates all survive the sort.
TEST(Recordset, shouldSortIntegersWithNullsAroundTheValues)
{
    RecordsetBuilder b;
    b.AddField("v", adInteger);
    // The elements are spelled out as Variant because a braced list in a range-based for needs one
    // common element type; a bare 3 beside Variant::Null() would not compile.
    for (Variant v : {Variant(3), Variant::Null(), Variant(-1), Variant(3), Variant::Null(), Variant(-7)}) b.AppendRow({v});
    auto rs = b.Finish();
    rs->SetSort("v");
    EXPECT_EQ(Column(*rs, "v"), "-,-,-7,-1,3,3");
    rs->SetSort("v DESC");
    EXPECT_EQ(Column(*rs, "v"), "3,3,-1,-7,-,-");
    EXPECT_TRUE(rs->CheckConsistency());
}

// A failed SetSort must change nothing: the sort text, the row order and the cursor all stay as
// they were. The position is set to 3 first, so that a reset to row 1 would show.
TEST(Recordset, shouldRejectUnknownSortFieldsAndKeepTheView)
{
    auto rs = MakeSwitchRecords();
    rs->SetSort("l_ztbh DESC");
    rs->SetAbsolutePosition(3);
    // The exception is caught by hand because its message is compared too, which EXPECT_THROW
    // cannot do.
    try {
        rs->SetSort("nosuch ASC");
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Field 'nosuch' not found");
    }
    EXPECT_EQ(rs->Sort(), "l_ztbh DESC");
    EXPECT_EQ(Column(*rs, "l_id"), "1,2,4,3,5");
    EXPECT_EQ(rs->AbsolutePosition(), 3);
}

// A clone shares the stored rows but has its own filter, sort and cursor. It starts with the
// defaults and not with the settings of the record set it came from.
TEST(Recordset, shouldGiveClonesTheSameRowsAndTheirOwnCursor)
{
    auto rs = MakeSwitchRecords();
    rs->SetSort("d_qhrq DESC");
    rs->SetFilter("l_ztbh = 12");
    rs->SetAbsolutePosition(2);
    auto clone = rs->Clone(adLockReadOnly);
    EXPECT_EQ(clone->LockType(), adLockReadOnly);
    // The addresses are compared, so an equal copy of the rows would not pass.
    EXPECT_EQ(&clone->Store(), &rs->Store());
    EXPECT_EQ(clone->RecordCount(), 5);   // no filter, no sort of its own
    EXPECT_EQ(clone->AbsolutePosition(), 1);
    EXPECT_EQ(Column(*clone, "l_id"), "1,2,3,4,5");

    // The position has to be copied last, because it counts within the filtered and sorted view.
    // That view is 2,4,1 here, so position 2 is l_id 4; in the clone's initial view the same
    // number would mean l_id 2.
    clone->SetFilter(rs->Filter());
    clone->SetSort(rs->Sort());
    clone->SetAbsolutePosition(rs->AbsolutePosition());
    EXPECT_EQ(clone->Fields()["l_id"].Value(), rs->Fields()["l_id"].Value());
    // Moving the clone on to position 3 must leave the original cursor at 2, although both read
    // the same rows.
    clone->MoveNext();
    EXPECT_EQ(rs->AbsolutePosition(), 2);
    EXPECT_EQ(clone->AbsolutePosition(), 3);
    EXPECT_EQ(rs->Sort(), "d_qhrq DESC");
}

// Eof lies one step past the last row and is a state of its own: the position reads as adPosEOF,
// and both reading a value and moving further throw. MoveLast leads back to a readable row.
TEST(Recordset, shouldWalkToEofAndRefuseToReadThere)
{
    auto rs = MakeSwitchRecords();
    int seen = 0;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) ++seen;
    EXPECT_EQ(seen, 5);
    EXPECT_EQ(rs->AbsolutePosition(), adPosEOF);
    EXPECT_THROW(rs->Fields()[0].Value(), EDatabaseError);
    EXPECT_THROW(rs->MoveNext(), EDatabaseError);
    rs->MoveLast();
    EXPECT_EQ(rs->Fields()["L_ID"].Value(), Variant(5));
}

// The limits come from the view and not from the stored rows. The filter leaves l_id 3 and 5, so
// positions 1 and 2 exist, and 3 is refused although five rows are stored.
TEST(Recordset, shouldRefuseAbsolutePositionsOutsideTheView)
{
    auto rs = MakeSwitchRecords();
    rs->SetFilter("l_ztbh = 7");
    EXPECT_THROW(rs->SetAbsolutePosition(0), EDatabaseError);
    EXPECT_THROW(rs->SetAbsolutePosition(3), EDatabaseError);
    rs->SetAbsolutePosition(2);
    EXPECT_EQ(rs->Fields()["l_id"].Value(), Variant(5));
    EXPECT_TRUE(rs->CheckConsistency());
}

// With no rows there is no current record, so Bof and Eof hold at the same time. Sorting such a
// view must be accepted.
TEST(Recordset, shouldBeAtBofAndEofWhenEmpty)
{
    RecordsetBuilder b;
    b.AddField("a", adInteger);
    auto rs = b.Finish();
    EXPECT_TRUE(rs->Bof());
    EXPECT_TRUE(rs->Eof());
    EXPECT_EQ(rs->RecordCount(), 0);
    rs->SetSort("a DESC");
    EXPECT_TRUE(rs->CheckConsistency());
}

TEST(Recordset, shouldDescribeFieldsByNameAndPosition)
{
    RecordsetBuilder b;
    // RecordsetColumn takes the precision before the scale: 18 comes back from Precision() and 6
    // from NumericScale().
    RecordsetColumn amount{"je", adNumeric, 18, 6};
    amount.hidden = true;
    b.AddField(amount);
    b.AddField("name", adVarWChar, 0, 0, 40);
    // The Bcd is 1500000 with six decimals, which is 1.500000 and therefore equal to the double
    // 1.5 compared below.
    b.AppendRow({Variant(Bcd(1500000, 6)), "x"});
    auto rs = b.Finish();
    const RecordsetField je = rs->Fields()["JE"];
    EXPECT_EQ(je.Index(), 0);
    EXPECT_EQ(je.Type(), adNumeric);
    EXPECT_EQ(je.NumericScale(), 6);
    EXPECT_EQ(je.Precision(), 18);
    EXPECT_TRUE(je.IsHidden());
    EXPECT_EQ(je.Value(), Variant(1.5));
    const RecordsetField name = rs->Fields()[1];
    EXPECT_EQ(name.Name(), "name");
    EXPECT_EQ(name.DefinedSize(), 40);
    EXPECT_FALSE(name.IsHidden());
    // IndexOf answers an unknown name with -1, while the index operator throws for the same name.
    // Use IndexOf where a field may be absent.
    EXPECT_EQ(rs->Fields().IndexOf("nosuch"), -1);
    EXPECT_THROW(rs->Fields()["nosuch"], EDatabaseError);
    EXPECT_THROW(rs->Fields()[2], EDatabaseError);
}

// The result is a position in the current view, counted from 1, with 0 for not found. Stored order
// has the first 7 at position 3. Sorted by l_id DESC the view is 5,4,3,2,1, so it is at 1; once
// l_id < 5 removes row 5, the view is 4,3,2,1 and it is at 2.
TEST(Recordset, shouldFindFirstRowInViewOrderThroughTheIndex)
{
    auto rs = MakeSwitchRecords();
    EXPECT_EQ(rs->FindFirst({rs->FindColumn("l_ztbh")}, {7}, false, false), 3);
    rs->SetSort("l_id DESC");
    EXPECT_EQ(rs->FindFirst({rs->FindColumn("l_ztbh")}, {7}, false, false), 1);   // l_id 5 now comes first
    rs->SetFilter("l_id < 5");
    EXPECT_EQ(rs->FindFirst({rs->FindColumn("l_ztbh")}, {7}, false, false), 2);   // l_id 3 at position 2
    EXPECT_EQ(rs->FindFirst({rs->FindColumn("l_id")}, {5}, false, false), 0);    // filtered out
}

// The texts of column `column` over the whole view as TextViewAt reads them, joined by ",":
// Null as "-", an empty text as "''".
QString TextViews(const Recordset& recordset, int column)
{
    QStringList texts;
    for (int p = 1; p <= recordset.RecordCount(); ++p) {
        const QStringView text = recordset.TextViewAt(column, p);
        // TextViewAt gives an empty view for a Null as well as for an empty text, so IsNullAt has
        // to tell them apart. A Null that comes with characters is written out, which makes the
        // comparison in the caller fail with a readable text.
        if (recordset.IsNullAt(column, p))
            texts << (text.isEmpty() ? QStringLiteral("-") : QStringLiteral("Null with text ") + text.toString());
        else
            texts << (text.isEmpty() ? QStringLiteral("''") : text.toString());
    }
    return texts.join(',');
}

// Rows (id, text): (1,"名称1") (2,"") (3,Null) (4,"abc").
std::shared_ptr<Recordset> MakeTexts()
{
    RecordsetBuilder b;
    b.AddField("id", adInteger);
    b.AddField("t", adVarWChar);
    b.AppendRow({1, QStringLiteral("名称1")});
    b.AppendRow({2, QString("")});
    b.AppendRow({3, Variant::Null()});
    b.AppendRow({4, "abc"});
    return b.Finish();
}

// The position passed to TextViewAt follows sort and filter: with id DESC and without id 1 the
// rows are 4, 3, 2, hence abc, Null and the empty text.
TEST(Recordset, shouldReadTextsInPlaceInViewOrderTellingNullFromEmpty)
{
    auto rs = MakeTexts();
    const int t = rs->FindColumn("t");
    EXPECT_EQ(TextViews(*rs, t), "名称1,'',-,abc");
    rs->SetSort("id DESC");
    rs->SetFilter("id <> 1");
    EXPECT_EQ(TextViews(*rs, t), "abc,-,''");
}

// A QStringView owns nothing and points into the stored rows. The clone holds the same rows, so
// dropping the original record set must not free them.
TEST(Recordset, shouldKeepTextViewsValidWhileACloneHoldsTheRows)
{
    auto rs = MakeTexts();
    auto clone = rs->Clone();
    const QStringView text = rs->TextViewAt(1, 1);
    rs.reset();
    EXPECT_EQ(text.toString(), QStringLiteral("名称1"));
    EXPECT_EQ(clone->TextViewAt(1, 4), QStringLiteral("abc"));
}

struct TextViewRefusal {
    const char* name;
    const char* column;
    int position;
};

class RecordsetTextViewRefusal : public ::testing::TestWithParam<TextViewRefusal> {};

// The filter leaves ids 3 and 4, so position 3 is past the view although four rows are stored. For
// an unknown column the error may come from FindColumn or from TextViewAt, since both calls stand
// inside the EXPECT_THROW.
TEST_P(RecordsetTextViewRefusal, shouldRefuseToReadATextThatIsNotThere)
{
    auto rs = MakeTexts();
    rs->SetFilter("id > 2");   // two records in the view
    EXPECT_THROW(rs->TextViewAt(rs->FindColumn(GetParam().column), GetParam().position), EDatabaseError);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordsetTextViewRefusal,
                         ::testing::Values(TextViewRefusal{"PositionZero", "t", 0},
                                           TextViewRefusal{"PositionPastTheView", "t", 3},
                                           TextViewRefusal{"NumberColumn", "id", 1},
                                           TextViewRefusal{"NoSuchColumn", "nosuch", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each refused row breaks one rule: 100000 exceeds a 16-bit integer, "toolong" has seven
// characters where three are allowed, 1.5 would lose its fraction, and one value is too few for
// two columns. A second field "I" is refused because field names ignore case.
TEST(RecordsetBuilder, shouldRefuseValuesThatDoNotFitAndLeaveTheRowUnwritten)
{
    RecordsetBuilder b;
    b.AddField("i", adSmallInt);
    b.AddField("t", adVarWChar, 0, 0, 3);
    EXPECT_THROW(b.AppendRow({100000, "ok"}), EDatabaseError);
    EXPECT_THROW(b.AppendRow({1, "toolong"}), EDatabaseError);
    EXPECT_THROW(b.AppendRow({1.5, "ok"}), EDatabaseError);
    EXPECT_THROW(b.AppendRow({1}), EDatabaseError);
    EXPECT_THROW(b.AddField("I", adInteger), EDatabaseError);
    // The text "12" is accepted for an integer column because it converts. The row count of 1 then
    // shows that nothing was kept of the refused rows, not even of the one whose first value was
    // good.
    b.AppendRow({"12", "abc"});
    EXPECT_EQ(b.RowCount(), 1);
    auto rs = b.Finish();
    EXPECT_EQ(Column(*rs, "i"), "12");
    EXPECT_TRUE(rs->CheckConsistency());
}

TEST(RecordsetBuilder, shouldRoundDecimalsToTheColumnScale)
{
    RecordsetBuilder b;
    // In this call the scale comes before the precision, the opposite of the order in
    // RecordsetColumn: the 2 is what rounds 12.345 to two decimals.
    b.AddField("m", adNumeric, 2, 10);
    b.AppendRow({12.345});
    // This is exactly -12.345, and it becomes -12.35, so a half is rounded away from zero.
    b.AppendRow({Variant(Bcd(-12345, 3))});
    b.AppendRow({"7"});
    auto rs = b.Finish();
    EXPECT_EQ(Column(*rs, "m"), "12.35,-12.35,7");
}

// A builder of the five kinds the Put calls take: integer, boolean, date, text of at most three
// characters, and an integer that must have a value.
std::unique_ptr<RecordsetBuilder> PutBuilder()
{
    // The Put calls carry no field name and fill the columns from left to right, so the order of
    // these fields fixes the order of the Put calls in the tests below.
    auto b = std::make_unique<RecordsetBuilder>();
    b->AddField("i", adSmallInt);
    b->AddField("b", adBoolean);
    b->AddField("d", adDate);
    b->AddField("t", adVarWChar, 0, 0, 3);
    b->AddField("k", adInteger, 0, 0, 0, false);
    return b;
}

// One builder is filled value by value and the other row by row, and their columns must then read
// the same.
TEST(RecordsetBuilder, shouldPutRowsValueByValueAsAppendRowWritesThem)
{
    auto put = PutBuilder();
    put->PutInteger(-7);
    // A boolean column takes its value through PutInteger: 5 must be stored like the true appended
    // below, and the 0 of the next row like false.
    put->PutInteger(5);
    put->PutDate(43800.5);
    put->PutText(u"中文");
    put->PutInteger(1);
    put->EndPutRow();
    put->PutNull();
    put->PutInteger(0);
    put->PutNull();
    put->PutNull();
    put->PutInteger(2);
    put->EndPutRow();
    auto appended = PutBuilder();
    appended->AppendRow({-7, true, Variant::FromDateTime(43800.5), QStringLiteral("中文"), 1});
    appended->AppendRow({Variant::Null(), false, Variant::Null(), Variant::Null(), 2});

    const auto rows = put->Finish();
    const auto expected = appended->Finish();
    EXPECT_TRUE(rows->CheckConsistency());
    for (const char* field : {"i", "b", "d", "t", "k"})
        EXPECT_EQ(Column(*rows, field), Column(*expected, field)) << field;
}

struct PutRefusal {
    const char* name;
    std::function<void(RecordsetBuilder&)> row;   // puts a row that must be refused somewhere
};

class RecordsetBuilderPutRefusal : public ::testing::TestWithParam<PutRefusal> {};

// The exception may come after several columns already have a value. The builder must drop them
// and start again at the first column; otherwise the next PutInteger(1) would land in a later
// column, and the good row would be shifted or refused.
TEST_P(RecordsetBuilderPutRefusal, shouldWriteNothingOfTheRowAndTakeTheNextWhole)
{
    auto b = PutBuilder();
    EXPECT_THROW(GetParam().row(*b), EDatabaseError);
    EXPECT_EQ(b->RowCount(), 0);
    b->PutInteger(1);
    b->PutInteger(1);
    b->PutDate(43800);
    b->PutText(u"abc");
    b->PutInteger(9);
    b->EndPutRow();
    const auto rows = b->Finish();
    EXPECT_TRUE(rows->CheckConsistency());
    EXPECT_EQ(rows->RecordCount(), 1);
    EXPECT_EQ(Column(*rows, "k"), "9");
    EXPECT_EQ(Column(*rows, "t"), "abc");
}

// Apart from TooFewValues, no row here calls EndPutRow, so its error must come from one of the Put
// calls.
INSTANTIATE_TEST_SUITE_P(
    Rows, RecordsetBuilderPutRefusal,
    ::testing::Values(
        PutRefusal{"IntegerOutOfRange", [](RecordsetBuilder& b) { b.PutInteger(100000); }},
        PutRefusal{"TextIntoAnInteger", [](RecordsetBuilder& b) { b.PutText(u"1"); }},
        PutRefusal{"DateIntoAnInteger", [](RecordsetBuilder& b) { b.PutDate(1); }},
        PutRefusal{"IntegerIntoADate",
                   [](RecordsetBuilder& b) {
                       // The first two values fill i and b, so the third meets the date column.
                       // There 43800 is refused as an integer, although PutDate(43800) is
                       // accepted.
                       b.PutInteger(1);
                       b.PutInteger(1);
                       b.PutInteger(43800);
                   }},
        PutRefusal{"DateOutOfRange",
                   [](RecordsetBuilder& b) {
                       b.PutInteger(1);
                       b.PutInteger(1);
                       b.PutDate(1e9);
                   }},
        PutRefusal{"TextTooLong",
                   [](RecordsetBuilder& b) {
                       b.PutInteger(1);
                       b.PutInteger(1);
                       b.PutDate(43800);
                       b.PutText(u"abcd");
                   }},
        PutRefusal{"NullWhereAValueIsNeeded",
                   [](RecordsetBuilder& b) {
                       b.PutNull();
                       b.PutNull();
                       b.PutNull();
                       b.PutNull();
                       // The fifth value belongs to k, the column that must have a value.
                       b.PutNull();
                   }},
        PutRefusal{"TooFewValues",
                   [](RecordsetBuilder& b) {
                       b.PutInteger(1);
                       // The value for i is good, so the missing four can be noticed no earlier
                       // than here.
                       b.EndPutRow();
                   }},
        PutRefusal{"TooManyValues",
                   [](RecordsetBuilder& b) {
                       b.PutInteger(1);
                       b.PutInteger(1);
                       b.PutDate(43800);
                       b.PutText(u"a");
                       b.PutInteger(1);
                       // The five values before this one make a full row, so the sixth has no
                       // column to go to.
                       b.PutInteger(1);
                   }}),
    [](const ::testing::TestParamInfo<PutRefusal>& info) { return std::string(info.param.name); });

}  // namespace
