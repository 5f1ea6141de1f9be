// The failures in a row that a refused login's delay grows with: counted per name (and per
// address), alike for names that exist and names that do not, started again by a success or
// after a quiet time, bounded in memory.
#include "LoginFailures.h"

#include <gtest/gtest.h>

namespace {

using vqserverd::LoginFailures;

TEST(LoginFailureCounts, growAlikeForEveryNameAndStartAgainAfterASuccess)
{
    LoginFailures failures;
    // A real name and a made-up one: the same counts, try after try.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        EXPECT_EQ(failures.Fail(QStringLiteral("zhang")), attempt);
        EXPECT_EQ(failures.Fail(QStringLiteral("no-such-user")), attempt);
    }
    failures.Succeed(QStringLiteral("zhang"));
    EXPECT_EQ(failures.Fail(QStringLiteral("zhang")), 1);
    EXPECT_EQ(failures.Fail(QStringLiteral("no-such-user")), 6);
}

TEST(LoginFailureCounts, startAgainAfterTheQuietTimeOnly)
{
    using namespace std::chrono_literals;
    LoginFailures failures(15min);
    const LoginFailures::Clock::time_point start{};
    EXPECT_EQ(failures.Fail(QStringLiteral("ipv4:10.0.0.7"), start), 1);
    EXPECT_EQ(failures.Fail(QStringLiteral("ipv4:10.0.0.7"), start + 14min), 2);
    EXPECT_EQ(failures.Fail(QStringLiteral("ipv4:10.0.0.7"), start + 28min), 3) << "quiet less than 15 minutes each time";
    EXPECT_EQ(failures.Fail(QStringLiteral("ipv4:10.0.0.7"), start + 43min), 1);
}

TEST(LoginFailureCounts, forgetTheNamesLeastRecentlyFailedBeyondTheBound)
{
    LoginFailures failures;
    failures.Fail(QStringLiteral("first"));
    failures.Fail(QStringLiteral("kept"));
    for (qsizetype i = 0; i < LoginFailures::MaxNames - 2; ++i)
        failures.Fail(QStringLiteral("guess-%1").arg(i));
    failures.Fail(QStringLiteral("kept"));   // failed again: now among the newest
    failures.Fail(QStringLiteral("one more"));

    EXPECT_EQ(failures.NamesKept(), LoginFailures::MaxNames);
    EXPECT_EQ(failures.Fail(QStringLiteral("kept")), 3);
    EXPECT_EQ(failures.Fail(QStringLiteral("first")), 1) << "the oldest name was forgotten";
}

} // namespace
