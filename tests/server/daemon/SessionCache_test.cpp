// The sessions an instance remembers for a moment: taken again without a look-up for less than
// a second, never past their end, forgotten at once when this instance ends them.
#include "SessionCache.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using vqserverd::SessionCache;

class SessionCacheTest : public ::testing::Test {
protected:
    std::chrono::steady_clock::time_point Now = std::chrono::steady_clock::time_point{} + 1h;
    SessionCache Cache{[this] { return Now; }};
    const std::string Token = std::string(64, 'a');
    const std::string OtherToken = std::string(64, 'b');
    vqserver::Session Clerk{2, vqserver::Role::User, vqserver::LoginStore::NowUnix() + 3600};
};

TEST_F(SessionCacheTest, takesASessionAgainForLessThanASecondOnly)
{
    EXPECT_FALSE(Cache.Find(Token)) << "never checked";
    Cache.Remember(Token, Clerk);
    Now += SessionCache::MaxAge - 1ms;
    ASSERT_TRUE(Cache.Find(Token));
    EXPECT_EQ(Cache.Find(Token)->userId, 2);
    // A second after the check the database is asked again: an end made elsewhere shows then.
    Now += 1ms;
    EXPECT_FALSE(Cache.Find(Token));
    EXPECT_FALSE(Cache.Find(OtherToken));
}

TEST_F(SessionCacheTest, neverTakesASessionPastItsEnd)
{
    vqserver::Session ended = Clerk;
    ended.expiresUnix = vqserver::LoginStore::NowUnix() - 1;
    Cache.Remember(Token, ended);
    EXPECT_FALSE(Cache.Find(Token));
}

TEST_F(SessionCacheTest, forgetsAtOnceWhatThisInstanceEnds)
{
    Cache.Remember(Token, Clerk);
    Cache.Remember(OtherToken, vqserver::Session{1, vqserver::Role::Admin, Clerk.expiresUnix});
    Cache.Forget(Token);
    EXPECT_FALSE(Cache.Find(Token));
    EXPECT_TRUE(Cache.Find(OtherToken));
    Cache.ForgetUser(1);
    EXPECT_FALSE(Cache.Find(OtherToken));
}

} // namespace
