// The bytes of answers on their way out: counted per call across calls, refused beyond the
// bound unless the answer must go, and free again once its call has ended.
#include "ReplyBudget.h"

#include <gtest/gtest.h>

namespace {

using vqserverd::ReplyBudget;

TEST(ReplyBudget, refusesAnAnswerBeyondTheBoundUntilAnotherCallHasEnded)
{
    ReplyBudget budget(1000);
    grpc::ServerContext first, second, stepDone;
    EXPECT_TRUE(budget.Reserve(&first, 600));
    EXPECT_FALSE(budget.Reserve(&second, 500)) << "600 + 500 would pass 1000";
    EXPECT_EQ(budget.InFlight(), 600u) << "a refused answer counts nothing";
    EXPECT_TRUE(budget.Reserve(&stepDone, 500, true)) << "an answer that must go goes";
    EXPECT_EQ(budget.InFlight(), 1100u);

    budget.Release(&first);
    budget.Release(&second);   // had nothing counted
    EXPECT_EQ(budget.InFlight(), 500u);
    EXPECT_TRUE(budget.Reserve(&second, 500));
    budget.Release(&second);
    budget.Release(&stepDone);
    EXPECT_EQ(budget.InFlight(), 0u);
}

TEST(ReplyBudget, aPieceSentGivesItsBytesBackAndNoMoreThanItsCallCounted)
{
    ReplyBudget budget(1000);
    grpc::ServerContext streamed, other;
    ASSERT_TRUE(budget.Reserve(&streamed, 600));
    EXPECT_FALSE(budget.Reserve(&other, 500));
    budget.Return(&streamed, 400);
    EXPECT_EQ(budget.InFlight(), 200u);
    EXPECT_TRUE(budget.Reserve(&other, 500)) << "the piece's bytes are out";
    budget.Return(&streamed, 900);   // more than it counted: only its own 200 come back
    budget.Return(&streamed, 100);   // nothing counted any more
    EXPECT_EQ(budget.InFlight(), 500u);
    budget.Release(&other);
    EXPECT_EQ(budget.InFlight(), 0u);
}

} // namespace
