// Variant: equality across kinds, hashes that agree with it, arrays, texts and conversions.
#include "DataErrors.h"
#include "Variant.h"

#include <gtest/gtest.h>

#include <QSet>
#include <unordered_set>

namespace {

struct EqualityCase {
    const char* name;
    Variant a;
    Variant b;
    bool equal;
};

class VariantEquality : public ::testing::TestWithParam<EqualityCase> {};

// Equality is checked in both directions because the two sides may be of different kinds. The
// hashes are compared for equal pairs alone: equal values must hash alike or hash containers would
// miss them, while unequal values may collide.
TEST_P(VariantEquality, shouldCompareSymmetricallyWithAgreeingHash)
{
    const EqualityCase& c = GetParam();
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(c.b == c.a, c.equal);
    EXPECT_EQ(c.a != c.b, !c.equal);
    if (c.equal) {
        EXPECT_EQ(c.a.Hash(), c.b.Hash());
        EXPECT_EQ(qHash(c.a), qHash(c.b));
        EXPECT_EQ(std::hash<Variant>()(c.a), std::hash<Variant>()(c.b));
    }
}

// A Bcd is built from a whole number and a count of decimals: 100 with two decimals is 1.00, and
// 15 with one is 1.5.
const Bcd kOnePointZeroZero(100, 2);
const Bcd kOnePointFive(15, 1);

// Numbers compare by value across integer, double and Bcd, while booleans, dates and texts never
// equal a number here. 9007199254740993 is 2^53 + 1, which a double cannot hold; converting it to
// double would round it to 9007199254740992 and make that pair wrongly equal. Arrays compare
// element by element under the same rules, so the nested Bcd(10, 1), which is 1.0, matches 1.
INSTANTIATE_TEST_SUITE_P(
    Kinds, VariantEquality,
    ::testing::Values(
        EqualityCase{"IntegerAndDouble", Variant(1), Variant(1.0), true},
        EqualityCase{"IntegerAndBcd", Variant(1), Variant(kOnePointZeroZero), true},
        EqualityCase{"DoubleAndBcd", Variant(1.5), Variant(kOnePointFive), true},
        EqualityCase{"BcdScalesDiffer", Variant(Bcd(150, 2)), Variant(kOnePointFive), true},
        EqualityCase{"NegativeZero", Variant(-0.0), Variant(0), true},
        EqualityCase{"LargeIntegerNotRoundedDouble", Variant(9007199254740993LL), Variant(9007199254740992.0), false},
        EqualityCase{"IntegerAndFraction", Variant(1), Variant(1.5), false},
        EqualityCase{"StringsExact", Variant("abc"), Variant("abc"), true},
        EqualityCase{"StringsCaseDiffers", Variant("abc"), Variant("ABC"), false},
        EqualityCase{"StringAndNumber", Variant("1"), Variant(1), false},
        EqualityCase{"NullAndNull", Variant::Null(), Variant::Null(), true},
        EqualityCase{"UnassignedAndUnassigned", Variant(), Variant(), true},
        EqualityCase{"NullAndUnassigned", Variant::Null(), Variant(), false},
        EqualityCase{"NullAndZero", Variant::Null(), Variant(0), false},
        EqualityCase{"NullAndEmptyText", Variant::Null(), Variant(""), false},
        EqualityCase{"BooleanAndInteger", Variant(true), Variant(1), false},
        EqualityCase{"BooleansSame", Variant(false), Variant(false), true},
        EqualityCase{"DateTimeAndDouble", Variant::FromDateTime(43800.0), Variant(43800.0), false},
        EqualityCase{"DateTimesSame", Variant::FromDateTime(43800.5), Variant::FromDateTime(43800.5), true},
        EqualityCase{"ArraysElementwise", VarArrayOf({1, "a"}), VarArrayOf({1.0, "a"}), true},
        EqualityCase{"ArraysDifferInLength", VarArrayOf({1}), VarArrayOf({1, 2}), false},
        EqualityCase{"ArraysDifferInElement", VarArrayOf({1, "a"}), VarArrayOf({1, "b"}), false},
        EqualityCase{"NestedArrays", VarArrayOf({VarArrayOf({1, 2}), Variant::Null()}),
                     VarArrayOf({VarArrayOf({Variant(Bcd(10, 1)), 2}), Variant::Null()}), true},
        EqualityCase{"ArrayAndScalar", VarArrayOf({1}), Variant(1), false}),
    [](const auto& info) { return std::string(info.param.name); });

// Lookup needs equality and hash to agree across kinds: the stored integer 12 must be found by
// 12.0 and by 12.00 as a Bcd. The text "12" is an element of its own beside it.
TEST(Variant, shouldFindEqualNumbersOfOtherKindsInHashSets)
{
    QSet<Variant> set{Variant(12), Variant("12"), Variant::Null()};
    EXPECT_TRUE(set.contains(Variant(12.0)));
    EXPECT_TRUE(set.contains(Variant(Bcd(1200, 2))));
    EXPECT_TRUE(set.contains(Variant::Null()));
    EXPECT_FALSE(set.contains(Variant(13)));
    std::unordered_set<Variant> std_set{VarArrayOf({1, "x"})};
    EXPECT_EQ(std_set.count(VarArrayOf({1.0, "x"})), 1u);
}

// Valid indexes run from 0 to the length minus one, so index 3 of three elements throws. The free
// function ArrayLength also takes a value that is no array and answers 0.
TEST(Variant, shouldOfferArraysWithLowerBoundZero)
{
    Variant a = VarArrayOf({10, "b", Variant::Null()});
    ASSERT_TRUE(a.IsArray());
    EXPECT_EQ(a.ArrayLength(), 3);
    EXPECT_EQ(ArrayLength(a), 3);
    EXPECT_EQ(a.ArrayLowBound(), 0);
    EXPECT_EQ(a.ArrayHighBound(), 2);
    EXPECT_EQ(a[0], Variant(10));
    EXPECT_TRUE(a[2].IsNull());
    EXPECT_THROW(a[3], EVariantError);
    EXPECT_EQ(ArrayLength(Variant(5)), 0);
}

// Copies behave as separate values: writing through b must not show in a, whether or not the
// elements were shared until then.
TEST(Variant, shouldCopyArraysOnWrite)
{
    Variant a = VarArrayOf({1, 2});
    Variant b = a;
    b.SetElement(0, 9);
    EXPECT_EQ(a[0], Variant(1));
    EXPECT_EQ(b[0], Variant(9));
}

struct TextCase {
    const char* name;
    Variant value;
    const char* text;
};

class VariantText : public ::testing::TestWithParam<TextCase> {};

TEST_P(VariantText, shouldShowAsADisplayWould)
{
    EXPECT_EQ(GetParam().value.ToString(), QString::fromUtf8(GetParam().text));
}

// Null and unassigned both show as an empty text, although they are not equal to each other.
// Trailing zeros of a Bcd are dropped: 123450 with four decimals is 12.3450 and shows as 12.345. A
// date shows its time when the day has a fraction, so 43800.5 adds 12:00:00 and 43800.0 adds
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Kinds, VariantText,
    ::testing::Values(TextCase{"Null", Variant::Null(), ""}, TextCase{"Unassigned", Variant(), ""},
                      TextCase{"True", Variant(true), "True"}, TextCase{"Integer", Variant(-42), "-42"},
                      TextCase{"Double", Variant(1234.5), "1234.5"}, TextCase{"DoubleTiny", Variant(1e-7), "1E-7"},
                      TextCase{"BcdTrailingZeros", Variant(Bcd(123450, 4)), "12.345"},
                      TextCase{"BcdWhole", Variant(Bcd(500, 2)), "5"},
                      TextCase{"WholeDay", Variant::FromDateTime(43800.0), "2019-12-01"},
                      TextCase{"DayWithTime", Variant::FromDateTime(43800.5), "2019-12-01 12:00:00"},
                      TextCase{"Text", Variant(u"中文"), "中文"}, TextCase{"Array", VarArrayOf({1, "a"}), "[1, a]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Variant, shouldConvertNumbersAndTexts)
{
    EXPECT_EQ(Variant("  17 ").ToInt64(), 17);
    // The value is -15.99, and the conversion cuts towards zero; rounding down or to nearest would
    // give -16.
    EXPECT_EQ(Variant(Bcd(-1599, 2)).ToInt64(), -15);
    EXPECT_DOUBLE_EQ(Variant("2.5").ToDouble(), 2.5);
    EXPECT_TRUE(Variant("TRUE").ToBool());
    // The double nearest to 0.1 is not exactly a tenth, yet the Bcd must be exactly 1 with one
    // decimal and not the long binary expansion.
    EXPECT_EQ(Variant(0.1).ToBcd(), Bcd(1, 1));
    EXPECT_THROW(Variant("abc").ToInt64(), EVariantError);
    EXPECT_THROW(Variant::Null().ToDouble(), EVariantError);
    EXPECT_THROW(VarArrayOf({1}).ToInt(), EVariantError);
    // 5e9 is beyond the range of a 32-bit integer and must throw instead of wrapping round.
    EXPECT_THROW(Variant(5e9).ToInt(), EVariantError);
}

// Parse keeps the decimals as written, so "-12.340" comes back with its zero. It returns an empty
// result for what it cannot hold: exponents, a second point, a text without digits, or more than
// 38 digits.
TEST(Bcd, shouldParseExactlyAndRejectWhatItCannotHold)
{
    EXPECT_EQ(Bcd::Parse("-12.340")->ToStdString(), "-12.340");
    EXPECT_EQ(Bcd::Parse(".5")->ToStdString(), "0.5");
    EXPECT_FALSE(Bcd::Parse("1e5"));
    EXPECT_FALSE(Bcd::Parse("1.2.3"));
    EXPECT_FALSE(Bcd::Parse(""));
    EXPECT_FALSE(Bcd::Parse("-"));
    EXPECT_FALSE(Bcd::Parse(std::string(39, '9')));
    EXPECT_TRUE(Bcd::Parse(std::string(38, '9')));
    // The scales must be aligned before comparing: 1 is greater than 0.99999, although its
    // mantissa 1 is less than 99999.
    EXPECT_EQ(Compare(Bcd(1, 0), Bcd(99999, 5)), 1);
    // Rescaling refuses to lose digits: 1.5 has no exact form without decimals, while three
    // decimals give 1.500 with mantissa 1500.
    EXPECT_FALSE(Bcd(15, 1).Rescaled(0));
    EXPECT_EQ(Bcd(15, 1).Rescaled(3)->Mantissa(), 1500);
}

}  // namespace
