// Display formats of numbers and date-times.
#include "DisplayFormat.h"
#include "OleDate.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The name becomes the suffix of the test's name, so it must be unique in the list and made of
// letters and digits.
struct FormatCase {
    const char* name;
    const char* format;
    double value;
    const char* text;
};

class NumberFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(NumberFormat, shouldFormatDoubles)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, NumberFormat,
    ::testing::Values(FormatCase{"Thousands", "#,##0.00", 1234.5, "1,234.50"},
                      FormatCase{"Millions", "#,##0.00", -1234567.891, "-1,234,567.89"},
                      FormatCase{"OptionalDecimals", "0.##", 1.0, "1"},
                      FormatCase{"OptionalDecimalsKept", "0.##", 1.456, "1.46"},
                      FormatCase{"NoIntegerDigit", "#.##", 0.5, ".5"},
                      FormatCase{"LeadingZeros", "000", 7, "007"},
                      FormatCase{"RoundsHalfAway", "0", 2.5, "3"},
                      FormatCase{"Literal", "0.0' kg'", 3.14, "3.1 kg"},
                      FormatCase{"NegativeSection", "0.00;(0.00)", -2, "(2.00)"},
                      FormatCase{"ZeroSection", "0.00;-0.00;'none'", 0, "none"},
                      FormatCase{"NegativeRoundsToZero", "0.0", -0.04, "0.0"},
                      FormatCase{"EmptyIsGeneral", "", 0.1, "0.1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NumberFormat, shouldFormatDecimalsWithoutBinaryRounding)
{
    // Bcd(1005, 3) is exactly 1.005 and rounds up to 1.01. The nearest double lies slightly below
    // 1.005 and would give 1.00.
    EXPECT_EQ(FormatBcd("0.00", Bcd(1005, 3)), "1.01");
    // Eighteen digits are more than a double can hold exactly, so a detour through one would
    // change the last decimals.
    EXPECT_EQ(FormatBcd("#,##0.000000", Bcd(123456789012345678, 6)), "123,456,789,012.345678");
    // The empty format drops trailing zeros: -1.20 becomes -1.2.
    EXPECT_EQ(FormatBcd("", Bcd(-120, 2)), "-1.2");
}

struct DateCase {
    const char* name;
    const char* format;
    const char* text;
};

class DateFormat : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateFormat, shouldFormatDateTimes)
{
    // Sunday, 09:05:07.045. The one-digit day, hour, minute and second make padded and unpadded
    // formats differ.
    const double value = *EncodeOleDate(DateTimeParts{2019, 12, 1, 9, 5, 7, 45});
    EXPECT_EQ(FormatDateTime(QString::fromUtf8(GetParam().format), value), QString::fromUtf8(GetParam().text));
}

// m is the month unless it follows an hour, where it means minutes: in "yyyy-mm-dd hh:mm:ss" the
// first mm gives 12 and the second 05. n means minutes in either form.
INSTANTIATE_TEST_SUITE_P(
    Formats, DateFormat,
    ::testing::Values(DateCase{"IsoDate", "yyyy-mm-dd", "2019-12-01"},
                      DateCase{"MinutesAfterHours", "yyyy-mm-dd hh:mm:ss", "2019-12-01 09:05:07"},
                      DateCase{"MinutesAsN", "hh:nn", "09:05"}, DateCase{"Short", "yy/m/d h:n:s", "19/12/1 9:5:7"},
                      DateCase{"Milliseconds", "ss.zzz", "07.045"}, DateCase{"Quoted", "yyyy'年'mm'月'", "2019年12月"},
                      DateCase{"Names", "ddd mmm", "Sun Dec"}, DateCase{"AmPm", "h am/pm", "9 am"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DateFormat, shouldShowWholeDaysWithoutTime)
{
    EXPECT_EQ(DefaultDateTimeText(43800.0), "2019-12-01");
    // A quarter of a day is six hours; a whole day number shows no time at all.
    EXPECT_EQ(DefaultDateTimeText(43800.25), "2019-12-01 06:00:00");
    // Before day 0 the fraction still counts forwards: -1.25 is 29 December 1899, 06:00.
    EXPECT_EQ(DefaultDateTimeText(-1.25), "1899-12-29 06:00:00");
}

TEST(OleDate, shouldCountDaysFromThirtiethDecember1899)
{
    EXPECT_EQ(*EncodeOleDate(DateTimeParts{1899, 12, 30}), 0.0);
    EXPECT_EQ(*EncodeOleDate(DateTimeParts{2019, 12, 1}), 43800.0);
    // 2019 is no leap year, so 29 February gives an empty result, not 1 March.
    EXPECT_FALSE(EncodeOleDate(DateTimeParts{2019, 2, 29}));
    EXPECT_TRUE(EncodeOleDate(DateTimeParts{2020, 2, 29}));
    const auto parts = DecodeOleDate(43800.75);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->hour, 18);
}

struct RangeCase {
    const char* name;
    double dayNumber;
    bool inRange;
};

class OleDateRange : public ::testing::TestWithParam<RangeCase> {};

// The range check and the decoder must agree, or a value passed by one would fail in the other.
// The fraction counts forwards below zero too, so -657434.99 still lies on the first day. At the
// top, 2958465.999999999 is under a tenth of a millisecond from midnight and rounds into year
// 10000, so both refuse it.
TEST_P(OleDateRange, shouldAgreeWithDecoding)
{
    EXPECT_EQ(IsOleDateInRange(GetParam().dayNumber), GetParam().inRange);
    EXPECT_EQ(DecodeOleDate(GetParam().dayNumber).has_value(), GetParam().inRange);
}

// Day -657434 is 1 January 100, day 2958465 is 31 December 9999.
INSTANTIATE_TEST_SUITE_P(
    Edges, OleDateRange,
    ::testing::Values(RangeCase{"DayZero", 0, true}, RangeCase{"FirstDay", -657434, true},
                      RangeCase{"LateOnFirstDay", -657434.99, true}, RangeCase{"DayBeforeFirst", -657435, false},
                      RangeCase{"LastDay", 2958465, true}, RangeCase{"LastMillisecond", 2958465.99999, true},
                      RangeCase{"RoundsIntoYear10000", 2958465.999999999, false},
                      RangeCase{"DayAfterLast", 2958466, false}, RangeCase{"Huge", 1e300, false},
                      RangeCase{"Infinite", std::numeric_limits<double>::infinity(), false},
                      RangeCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
