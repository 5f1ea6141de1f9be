// Filter texts of record sets.
#include "DataErrors.h"
#include "DataTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The name becomes the suffix of the generated gtest name, so it must be unique within its suite
// and made of plain letters and digits. The ids are the l_id values of the rows left, joined by
// commas; an empty text means that no row is left.
struct FilterCase {
    const char* name;
    const char* filter;
    const char* ids;
};

class RecordsetFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(RecordsetFilter, shouldKeepTheMatchingRowsInStoredOrder)
{
    auto rs = MakeSwitchRecords();
    rs->SetFilter(QString::fromUtf8(GetParam().filter));
    EXPECT_EQ(Column(*rs, "l_id"), QString::fromUtf8(GetParam().ids));
    QString why;
    EXPECT_TRUE(rs->CheckConsistency(&why)) << why.toStdString();
}

// Rows 1, 2 and 4 have l_ztbh 12, rows 3 and 5 have 7, and row 4 has a Null maker. A text
// comparison does not select row 4, not even with <>; the NULL keyword does. In Parentheses the
// grouping decides: without it rows 3 and 5 would pass on l_ztbh = 7 alone and the result would be
// 2,3,4,5.
INSTANTIATE_TEST_SUITE_P(
    Texts, RecordsetFilter,
    ::testing::Values(FilterCase{"IntegerEquals", "l_ztbh = 12", "1,2,4"},
                      FilterCase{"NotEquals", "l_ztbh <> 12", "3,5"},
                      FilterCase{"LessOrEqual", "l_id <= 2", "1,2"},
                      FilterCase{"TextIgnoresCase", "VC_MAKER = 'BOB'", "2,5"},
                      FilterCase{"TextNeverMatchesNull", "VC_MAKER <> 'ann'", "2,5"},
                      FilterCase{"IsNull", "VC_MAKER = NULL", "4"},
                      FilterCase{"IsNotNull", "VC_MAKER <> null", "1,2,3,5"},
                      FilterCase{"LikePrefix", "VC_MAKER LIKE 'b*'", "2,5"},
                      FilterCase{"LikeContains", "VC_MAKER LIKE '%n%'", "1,3"},
                      FilterCase{"DateLiteral", "d_qhrq >= #2019-12-02#", "2,3,4"},
                      FilterCase{"DateTimeLiteral", "d_sjc = #2019-12-03 10:20:30#", "2"},
                      FilterCase{"AndBindsTighter", "l_ztbh = 7 OR l_ztbh = 12 AND l_qhwc = 1", "1,3,5"},
                      FilterCase{"Parentheses", "(l_ztbh = 7 OR l_ztbh = 12) AND l_qhwc = 0", "2,4"},
                      FilterCase{"FieldNameIgnoresCase", "L_ID > 3", "4,5"},
                      FilterCase{"QuoteInText", "VC_MAKER = 'o''neil'", ""},
                      FilterCase{"Empty", "  ", "1,2,3,4,5"}),
    [](const auto& info) { return std::string(info.param.name); });

// A filter is set either as a text or as the adFilterNone constant, and Filter() gives back the
// form that was set last.
TEST(RecordsetFilter, shouldRemoveTheFilterWithTheNoneConstant)
{
    auto rs = MakeSwitchRecords();
    rs->SetFilter("l_ztbh = 7");
    EXPECT_EQ(rs->Filter(), Variant("l_ztbh = 7"));
    rs->SetFilter(Variant(adFilterNone));
    EXPECT_EQ(rs->RecordCount(), 5);
    EXPECT_EQ(rs->Filter(), Variant(adFilterNone));
}

// Sort and filter are independent settings of one view: filtering keeps the descending order, and
// clearing the sort brings back stored order without letting rows 3 and 5 in again.
TEST(RecordsetFilter, shouldApplyTheSortToTheFilteredRows)
{
    auto rs = MakeSwitchRecords();
    rs->SetSort("l_id DESC");
    rs->SetFilter("l_ztbh = 12");
    EXPECT_EQ(Column(*rs, "l_id"), "4,2,1");
    rs->SetSort("");
    EXPECT_EQ(Column(*rs, "l_id"), "1,2,4");
    EXPECT_TRUE(rs->CheckConsistency());
}

class BadFilter : public ::testing::TestWithParam<FilterCase> {};

// A refused text must leave the earlier filter in force, so rows 3 and 5 are still the whole view
// after the exception.
TEST_P(BadFilter, shouldFailAndKeepTheView)
{
    auto rs = MakeSwitchRecords();
    rs->SetFilter("l_ztbh = 7");
    EXPECT_THROW(rs->SetFilter(QString::fromUtf8(GetParam().filter)), EDatabaseError);
    EXPECT_EQ(Column(*rs, "l_id"), "3,5");
}

// The texts fail at different stages: some do not parse, some name a field that does not exist,
// and some parse but do not suit the field's type, such as LIKE or a quoted text on the integer
// l_id. BadDate has the right shape but asks for month 13.
INSTANTIATE_TEST_SUITE_P(
    Texts, BadFilter,
    ::testing::Values(FilterCase{"UnknownField", "nosuch = 1", ""}, FilterCase{"NoValue", "l_id =", ""},
                      FilterCase{"UnclosedText", "VC_MAKER = 'ann", ""}, FilterCase{"TextForNumber", "l_id = 'x'", ""},
                      FilterCase{"LikeOnNumber", "l_id LIKE '1*'", ""}, FilterCase{"OrderedNull", "l_id < NULL", ""},
                      FilterCase{"Unbalanced", "(l_id = 1", ""}, FilterCase{"Trailing", "l_id = 1 l_id", ""},
                      FilterCase{"BadDate", "d_qhrq = #2019-13-01#", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
