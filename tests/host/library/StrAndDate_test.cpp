// The small helpers: IIF, StrToArray, Trunc, vqDateToStr and the day-number conversions.
#include "vqDateUtils.h"
#include "vqStrUtils.h"

#include <gtest/gtest.h>

namespace {

constexpr double Day2019_12_01 = 43800;   // OLE day number of 2019-12-01

struct SplitCase {
    const char* name;
    QString text;
    QString separator;
    QStringList pieces;
};

class StrToArraySplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(StrToArraySplit, shouldGiveThePiecesInOrder)
{
    EXPECT_EQ(StrToArray(GetParam().text, GetParam().separator), GetParam().pieces);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StrToArraySplit,
    ::testing::Values(
        SplitCase{"Path", QStringLiteral("理财|资管新规"), QStringLiteral("|"),
                  {QStringLiteral("理财"), QStringLiteral("资管新规")}},
        SplitCase{"EmptyLastPieceKept", QStringLiteral("显示|"), QStringLiteral("|"),
                  {QStringLiteral("显示"), QString()}},
        SplitCase{"BlanksKept", QStringLiteral(" a | b"), QStringLiteral("|"),
                  {QStringLiteral(" a "), QStringLiteral(" b")}},
        SplitCase{"NoSeparatorInText", QStringLiteral("abc"), QStringLiteral("|"), {QStringLiteral("abc")}},
        SplitCase{"EmptyText", QString(), QStringLiteral("|"), {}},
        SplitCase{"LongSeparator", QStringLiteral("a::b"), QStringLiteral("::"),
                  {QStringLiteral("a"), QStringLiteral("b")}},
        SplitCase{"EmptySeparator", QStringLiteral("a|b"), QString(), {QStringLiteral("a|b")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IIF, shouldChooseByTheCondition)
{
    EXPECT_EQ(IIF(true, QStringLiteral("单选"), QStringLiteral("多选")), QStringLiteral("单选"));
    EXPECT_EQ(IIF(false, 1, 0), 0);
}

struct TruncCase {
    const char* name;
    double dateTime;
    qint64 day;
};

class TruncDay : public ::testing::TestWithParam<TruncCase> {};

TEST_P(TruncDay, shouldCutTheFractionTowardsZero)
{
    EXPECT_EQ(Trunc(GetParam().dateTime), GetParam().day);
}

INSTANTIATE_TEST_SUITE_P(Table, TruncDay,
                         ::testing::Values(TruncCase{"Whole", Day2019_12_01, 43800},
                                           TruncCase{"Evening", Day2019_12_01 + 0.99, 43800},
                                           TruncCase{"BeforeEpoch", -1.5, -1},
                                           TruncCase{"Zero", 0.25, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DateTextCase {
    const char* name;
    double date;
    const char* text;
};

class DateToStr : public ::testing::TestWithParam<DateTextCase> {};

TEST_P(DateToStr, shouldWriteTheOneTextForm)
{
    EXPECT_EQ(vqDateToStr(GetParam().date), QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Table, DateToStr,
                         ::testing::Values(DateTextCase{"Day", Day2019_12_01, "2019-12-01"},
                                           DateTextCase{"TimeOfDayDropped", Day2019_12_01 + 0.75, "2019-12-01"},
                                           DateTextCase{"Epoch", 0, "1899-12-30"},
                                           DateTextCase{"OutOfRange", 1e9, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OleDates, shouldConvertBothWays)
{
    EXPECT_EQ(OleDateToQDate(Day2019_12_01), QDate(2019, 12, 1));
    EXPECT_EQ(QDateToOleDate(QDate(2019, 12, 1)), Day2019_12_01);
    const QDateTime morning(QDate(2019, 12, 2), QTime(9, 30));
    EXPECT_DOUBLE_EQ(QDateTimeToOleDate(morning), Day2019_12_01 + 1 + 9.5 / 24);
    EXPECT_EQ(OleDateToQDateTime(Day2019_12_01 + 1 + 9.5 / 24), morning);
    EXPECT_FALSE(OleDateToQDate(1e9).isValid());
}

}  // namespace
