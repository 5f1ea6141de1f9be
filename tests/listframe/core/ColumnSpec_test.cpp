// Column specs: finding columns by field name, and every rule of the spec text.
#include "ListFrameCoreTestSupport.h"

#include "TScreen.h"

#include <string_view>

using namespace std::literals;

namespace {

// A frame with five columns c0..c4; the specs are applied to c2.
class ColumnSpecFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The create flag appends the missing columns in call order, so c0 to c4 get the indexes 0
        // to 4.
        for (int i = 0; i < 5; ++i)
            Frame.ColumnByFieldName(QStringLiteral("c%1").arg(i), true);
        // c2 sits in the middle, so a move to either end shows in its index. The pointer is kept
        // because specs may move the column, after which Items(2) would be a different one.
        Column = Frame.DBGridEh1->Columns()->Items(2);
    }

    TBaseListFrame Frame;
    TColumnEh* Column = nullptr;
};

// The spec is a string view because its length must survive an embedded NUL, as in the case
// "nulEndsTheText". The expected text holds no NUL and can be a plain pointer.
struct SpecCase {
    const char* name;
    std::u16string_view spec;
    int pixelsPerInch;
    const char16_t* expected;
};

class ColumnSpec : public ColumnSpecFixture, public ::testing::WithParamInterface<SpecCase> {};

// Entries take effect from left to right, so "width=10;width=20" ends at 20, and an entry that
// cannot be understood leaves earlier results alone: "align=right;align=middle" stays at R.
// Alignment is searched for words with left first, so "centerleft" gives L. Index accepts 0 to 4
// here; 99, -1 and "x" leave the column where it is.
TEST_P(ColumnSpec, shouldApplyTheSpecToTheColumn)
{
    // The resolution must be set before the spec is applied, because widths are converted at that
    // moment.
    TScopedPixelsPerInch ppi(GetParam().pixelsPerInch);
    // Passing the size hands the text behind a NUL over as well. Without it the conversion would
    // stop at the NUL, and the case would pass without ApplyColumnSpec having to end the text
    // itself.
    const QString spec = QString::fromUtf16(GetParam().spec.data(), qsizetype(GetParam().spec.size()));

    // Widths are given for 96 pixels per inch and scaled with the fraction dropped: at 120, 30
    // becomes 30 * 120 / 96 = 37.5, so 37, and 200 becomes 250. A width that is not a number
    // scales the current one instead, 64 to 80. A semicolon anywhere in the text makes commas
    // ordinary characters: "width=40,title=abc" is two entries, but "title=a,b;width=40" gives the
    // title A,B. Quotes group text only at the start of an entry.
    Frame.ApplyColumnSpec(Column, spec);

    // One string covers width, title, alignment, word wrap, checkbox, auto width and index, so a
    // case also fails when a spec changes a setting it did not name.
    EXPECT_EQ(ColumnSettings(Column), QString::fromUtf16(GetParam().expected)) << spec.toStdString();
}

// Before any spec, c2 reads: w=64 t=c2 a=L ww=0 cb=0 af=1 i=2.
INSTANTIATE_TEST_SUITE_P(
    Specs, ColumnSpec,
    ::testing::Values(
        SpecCase{"selectionColumn", u"Width=30;Title=选择;Checkbox=true;Index=0"sv, 96, u"w=30 t=选择 a=L ww=0 cb=1 af=1 i=0"},
        SpecCase{"selectionColumnAt120", u"Width=30;Title=选择;Checkbox=true;Index=0"sv, 120, u"w=37 t=选择 a=L ww=0 cb=1 af=1 i=0"},
        SpecCase{"statusColumn", u"Width=30;Title=状态;align=left;Index=1"sv, 96, u"w=30 t=状态 a=L ww=0 cb=0 af=1 i=1"},
        SpecCase{"makerColumn", u"Width=60;Title=修改人"sv, 96, u"w=60 t=修改人 a=L ww=0 cb=0 af=1 i=2"},
        SpecCase{"accountSetColumn", u"width=200;title=账套;align=left"sv, 96, u"w=200 t=账套 a=L ww=0 cb=0 af=1 i=2"},
        SpecCase{"accountSetColumnAt120", u"width=200;title=账套;align=left"sv, 120, u"w=250 t=账套 a=L ww=0 cb=0 af=1 i=2"},
        SpecCase{"switchDateColumn", u"width=80;title=切换日期;align=center"sv, 96, u"w=80 t=切换日期 a=C ww=0 cb=0 af=1 i=2"},
        SpecCase{"latinTitleInCapitals", u"title=Abc"sv, 96, u"w=64 t=ABC a=L ww=0 cb=0 af=1 i=2"},
        SpecCase{"onlyAsciiLettersInCapitals", u"title=äb选"sv, 96, u"w=64 t=äB选 a=L ww=0 cb=0 af=1 i=2"},
        SpecCase{"blanksAroundEqualsIneffective", u"Width = 30"sv, 96, u"w=64 t=c2 a=L ww=0 cb=0 af=1 i=2"},
        SpecCase{"blankInsideValueEndsEntry", u"title=Switch date"sv, 96, u"w=64 t=SWITCH a=L ww=0 cb=0 af=1 i=2"},
        SpecCase{"controlCharacterEndsEntry", u"title=ab\tcd;width=40"sv, 96, u"w=40 t=AB a=L ww=0 cb=0 af=1 i=2"},
        SpecCase{"quotedEntryHoldsBlanks", u"\"title=Switch date\";width=50"sv, 96, u"w=50 t=SWITCH DATE a=L ww=0 cb=0 af=1 i=2"},
        SpecCase{"quotedEntryHoldsSeparators", u"\"title=a;b\";width=50"sv, 96, u"w=50 t=A;B a=L ww=0 cb=0 af=1 i=2"},
        SpecCase{"doubledQuoteInQuotedEntry", u"\"title=a\"\"b\""sv, 96, u"w=64 t=A\"B a=L ww=0 cb=0 af=1 i=2"},
        SpecCase{"quoteInsideEntryGroupsNothing", u"title=a\"b c\";width=40"sv, 96, u"w=40 t=A\"B a=L ww=0 cb=0 af=1 i=2"},
        SpecCase{"unclosedQuoteRunsToTheEnd", u"width=40;\"title=a b"sv, 96, u"w=40 t=A B a=L ww=0 cb=0 af=1 i=2"},
        SpecCase{"nulEndsTheText", u"title=ab\0;width=40"sv, 96, u"w=64 t=AB a=L ww=0 cb=0 af=1 i=2"},
        SpecCase{"commasSeparateWithoutSemicolon", u"width=40,title=abc"sv, 96, u"w=40 t=ABC a=L ww=0 cb=0 af=1 i=2"},
        SpecCase{"commaIsTextOnceSemicolonPresent", u"title=a,b;width=40"sv, 96, u"w=40 t=A,B a=L ww=0 cb=0 af=1 i=2"},
        SpecCase{"emptyEntriesSkipped", u";width=40;;title=x;"sv, 96, u"w=40 t=X a=L ww=0 cb=0 af=1 i=2"},
        SpecCase{"emptyValueIgnored", u"width=;title=x"sv, 96, u"w=64 t=X a=L ww=0 cb=0 af=1 i=2"},
        SpecCase{"unknownKeyIgnored", u"color=red;width=41"sv, 96, u"w=41 t=c2 a=L ww=0 cb=0 af=1 i=2"},
        SpecCase{"laterEntryOverrides", u"width=10;width=20"sv, 96, u"w=20 t=c2 a=L ww=0 cb=0 af=1 i=2"},
        SpecCase{"widthNotANumberKeepsWidthAt96", u"width=abc"sv, 96, u"w=64 t=c2 a=L ww=0 cb=0 af=1 i=2"},
        SpecCase{"widthNotANumberScalesWidthAt120", u"width=abc"sv, 120, u"w=80 t=c2 a=L ww=0 cb=0 af=1 i=2"},
        SpecCase{"alignContainsLeftFirst", u"align=right;align=centerleft"sv, 96, u"w=64 t=c2 a=L ww=0 cb=0 af=1 i=2"},
        SpecCase{"alignUnknownWordUnchanged", u"align=right;align=middle"sv, 96, u"w=64 t=c2 a=R ww=0 cb=0 af=1 i=2"},
        SpecCase{"alignmentKey", u"alignment=center"sv, 96, u"w=64 t=c2 a=C ww=0 cb=0 af=1 i=2"},
        SpecCase{"indexBeyondColumnsUnchanged", u"Index=99"sv, 96, u"w=64 t=c2 a=L ww=0 cb=0 af=1 i=2"},
        SpecCase{"negativeIndexUnchanged", u"Index=-1"sv, 96, u"w=64 t=c2 a=L ww=0 cb=0 af=1 i=2"},
        SpecCase{"indexNotANumberUnchanged", u"Index=x"sv, 96, u"w=64 t=c2 a=L ww=0 cb=0 af=1 i=2"},
        SpecCase{"lastIndexMovesToTheEnd", u"Index=4"sv, 96, u"w=64 t=c2 a=L ww=0 cb=0 af=1 i=4"},
        SpecCase{"checkboxWithoutEqualsIgnored", u"Width=30;CHECKBOX"sv, 96, u"w=30 t=c2 a=L ww=0 cb=0 af=1 i=2"},
        SpecCase{"checkboxYesLeavesSetting", u"Checkbox=1;Checkbox=yes"sv, 96, u"w=64 t=c2 a=L ww=0 cb=1 af=1 i=2"},
        SpecCase{"checkboxNumberOne", u"Checkbox=1"sv, 96, u"w=64 t=c2 a=L ww=0 cb=1 af=1 i=2"},
        SpecCase{"checkboxNumberZero", u"Checkbox=1;Checkbox=0"sv, 96, u"w=64 t=c2 a=L ww=0 cb=0 af=1 i=2"},
        SpecCase{"checkboxsKey", u"checkboxs=true"sv, 96, u"w=64 t=c2 a=L ww=0 cb=1 af=1 i=2"},
        SpecCase{"wordWrapFractionIsTrue", u"wordwrap=0.5"sv, 96, u"w=64 t=c2 a=L ww=1 cb=0 af=1 i=2"},
        SpecCase{"autoWidthFalse", u"autowidth=false"sv, 96, u"w=64 t=c2 a=L ww=0 cb=0 af=0 i=2"},
        SpecCase{"emptySpec", u""sv, 96, u"w=64 t=c2 a=L ww=0 cb=0 af=1 i=2"}),
    [](const ::testing::TestParamInfo<SpecCase>& info) { return std::string(info.param.name); });

// The width is computed from the number in the spec and not from the column's current width: 80 *
// 120 / 96 = 100 both times. Scaling the stored width again would give 125, so a spec can be
// repeated without the column growing.
TEST_F(ColumnSpecFixture, shouldApplyTheWidthAgainFromTheGivenNumber)
{
    TScopedPixelsPerInch ppi(120);
    Frame.ApplyColumnSpec(Column, QStringLiteral("width=80"));
    Frame.ApplyColumnSpec(Column, QStringLiteral("width=80"));
    EXPECT_EQ(Column->Width(), 100);
}

// A nil column is accepted and nothing happens; the count of five shows that no column is created
// in its place.
TEST_F(ColumnSpecFixture, shouldIgnoreANilColumn)
{
    Frame.ApplyColumnSpec(nullptr, QStringLiteral("width=30"));
    EXPECT_EQ(Frame.DBGridEh1->Columns()->Count(), 5);
}

TEST_F(ColumnSpecFixture, shouldFindAColumnIgnoringCase)
{
    TColumnEh* column = Frame.ColumnByFieldName(QStringLiteral("l_ztbh"), true);
    // The create flag is set here too, so a case-sensitive search would append another column and
    // the count would be 7 instead of 6.
    EXPECT_EQ(Frame.ColumnByFieldName(QStringLiteral("L_ZTBH"), true), column);
    EXPECT_EQ(Frame.DBGridEh1->Columns()->Count(), 6);
}

TEST_F(ColumnSpecFixture, shouldAppendANamedColumnWithACentredTitle)
{
    // The field name keeps the spelling of the call that created the column, although later
    // searches ignore case. Index 5 places it behind c0 to c4.
    TColumnEh* column = Frame.ColumnByFieldName(QStringLiteral("l_ZTbh"), true);
    // The align key acts on the cells and leaves the title centred, so the two alignments have to
    // be checked separately.
    Frame.ApplyColumnSpec(column, QStringLiteral("align=left"));

    EXPECT_EQ(column->Index(), 5);
    EXPECT_EQ(column->FieldName(), QStringLiteral("l_ZTbh"));
    EXPECT_EQ(column->Title()->Alignment(), taCenter);
    EXPECT_EQ(column->Alignment(), taLeftJustify);
}

TEST_F(ColumnSpecFixture, shouldAnswerNilForAMissingColumnWithoutCreating)
{
    // With the create flag off a missing field gives nil and the grid stays unchanged, so callers
    // have to be ready for nil.
    EXPECT_EQ(Frame.ColumnByFieldName(QStringLiteral("_Select"), false), nullptr);
    EXPECT_EQ(Frame.DBGridEh1->Columns()->Count(), 5);
}

} // namespace
