// vqhost's command line: every word must be an option it knows, and an option's value must not
// be empty, so that a mistyped or unset value never starts the host on its demonstration.
#include "HostOptions.h"

#include <gtest/gtest.h>

namespace {

// `arguments` leaves out the program name, which the test puts in front, and `message` is a part
// of the error text that must appear.
struct RefusedLine {
    const char* name;
    QStringList arguments;
    const char* message;
};

class HostOptionsRefusal : public ::testing::TestWithParam<RefusedLine> {};

TEST_P(HostOptionsRefusal, shouldRefuseTheLineSayingWhy)
{
    QString error;
    const std::optional<HostOptions> options =
        ParseHostOptions(QStringList{QStringLiteral("vqhost")} + GetParam().arguments, error);

    EXPECT_FALSE(options.has_value());
    EXPECT_TRUE(error.contains(QString::fromUtf8(GetParam().message))) << error.toStdString();
}

// An empty value is refused both as a word of its own and after "=". In strayWordAfterAnOption, 12
// is consumed as the value of --account-set, so 13 is left over and must be the word the error
// names. For the unknown option only the mistyped name is looked for, which leaves the rest of the
// wording free.
INSTANTIATE_TEST_SUITE_P(
    Lines, HostOptionsRefusal,
    ::testing::Values(
        RefusedLine{"emptyDatabase", {QStringLiteral("--database"), QString()}, "--database needs a value"},
        RefusedLine{"emptyDatabaseInOneWord", {QStringLiteral("--database=")}, "--database needs a value"},
        RefusedLine{"emptyPg", {QStringLiteral("--pg"), QString()}, "--pg needs a value"},
        RefusedLine{"emptyServer", {QStringLiteral("--server"), QString()}, "--server needs a value"},
        RefusedLine{"strayWord", {QStringLiteral("demo.sqlite")}, "unexpected argument \"demo.sqlite\""},
        RefusedLine{"strayWordAfterAnOption",
                    {QStringLiteral("--account-set"), QStringLiteral("12"), QStringLiteral("13")},
                    "unexpected argument \"13\""},
        RefusedLine{"unknownOption", {QStringLiteral("--databse"), QStringLiteral("x.sqlite")}, "databse"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostOptions, shouldTakeTheDefaultDatabaseOnlyWhenNoneIsNamed)
{
    QString error;
    const std::optional<HostOptions> plain = ParseHostOptions({QStringLiteral("vqhost")}, error);
    ASSERT_TRUE(plain) << error.toStdString();
    // An empty path stands for "no database named". It cannot also come from an empty --database
    // value, because the cases above require that line to be refused.
    EXPECT_TRUE(plain->databasePath.isEmpty());

    const std::optional<HostOptions> named =
        ParseHostOptions({QStringLiteral("vqhost"), QStringLiteral("--database"), QStringLiteral("team.sqlite")}, error);
    ASSERT_TRUE(named) << error.toStdString();
    EXPECT_EQ(named->databasePath, QStringLiteral("team.sqlite"));
}

} // namespace
