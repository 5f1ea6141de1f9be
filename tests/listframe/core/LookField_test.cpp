// LookField: separators normalised, names split as a delimited text.
#include "ListFrameCoreTestSupport.h"

namespace {

struct LookFieldCase {
    const char* name;
    const char* given;
    const char* stored;
    const char* names;   // the look-field names joined by "|"
};

class LookField : public ::testing::TestWithParam<LookFieldCase> {
protected:
    TBaseListFrame Frame;
};

TEST_P(LookField, shouldNormaliseAndSplitTheNames)
{
    // A non-empty name is stored first, so the blank case proves that the old value is cleared and
    // not merely that a new frame starts empty.
    Frame.SetLookField(QStringLiteral("before"));
    Frame.SetLookField(QString::fromUtf8(GetParam().given));

    EXPECT_EQ(Frame.LookField(), QString::fromUtf8(GetParam().stored));
    EXPECT_EQ(Frame.LookFields().join(u'|'), QString::fromUtf8(GetParam().names));
}

// For ",,a" one leading comma goes and ",a" is stored, which splits into an empty name and "a". A
// blank inside the text is stored unchanged but still separates names, unless double quotes
// enclose it.
INSTANTIATE_TEST_SUITE_P(
    Texts, LookField,
    ::testing::Values(LookFieldCase{"oneName", "l_id", "l_id", "l_id"},
                      LookFieldCase{"semicolonAndBar", "a;b|c", "a,b,c", "a|b|c"},
                      LookFieldCase{"outerCommasDropped", ",a,b,c,", "a,b,c", "a|b|c"},
                      LookFieldCase{"onlyOneLeadingCommaDropped", ",,a", ",a", "|a"},
                      LookFieldCase{"blankOnlyClears", "   ", "", ""},
                      LookFieldCase{"outerBlanksTrimmed", "  l_id ", "l_id", "l_id"},
                      LookFieldCase{"blanksSeparateNames", "a b", "a b", "a|b"},
                      LookFieldCase{"quotedNameHoldsBlank", "\"l id\",b", "\"l id\",b", "l id|b"}),
    [](const ::testing::TestParamInfo<LookFieldCase>& info) { return std::string(info.param.name); });

TEST(LookFieldLocate, shouldGiveLocateTheNamesSeparatedBySemicolons)
{
    TBaseListFrame frame;
    // The bar is stored as a comma and comes back as a semicolon, so the stored text and the key
    // list for Locate differ.
    frame.SetLookField(QStringLiteral("l_ztbh|d_qhrq"));
    EXPECT_EQ(frame.LocateKeyFields(), QStringLiteral("l_ztbh;d_qhrq"));
}

} // namespace
