/*
 * Checks the event type that binds an object to one of its methods or to a callable. Calls pass
 * arguments through, including references the handler writes to, and return the handler's result.
 * Identity matters as much as calling: events compare by target and method, while callables
 * compare equal only through copies of one event.
 */
#include "TEvent.h"
#include "UiTestSupport.h"

#include <QObject>
#include <gtest/gtest.h>

namespace {

class Receiver : public QObject {
public:
    void Notify(QObject* sender) { Senders.append(sender); }
    void Other(QObject*) {}
    // Reports through both the reference and the result, at different limits: 11 gives true and
    // true, 5 would set changed but return false, -1 gives false twice.
    bool Decide(const int& value, bool& changed)
    {
        changed = value > 0;
        return value > 10;
    }
    QList<QObject*> Senders;
};

TEST(TEventTest, shouldBeUnassignedByDefaultAndDoNothingWhenCalled)
{
    TEvent<bool(const int&, bool&)> event;
    // Starts as true so that a write by the unassigned event would show.
    bool changed = true;
    EXPECT_FALSE(event.Assigned());
    EXPECT_FALSE(event(5, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(event.Target(), nullptr);
}

TEST(TEventTest, shouldCallTheMethodOfItsObjectWithVarParameters)
{
    Receiver receiver;
    TEvent<bool(const int&, bool&)> event(&receiver, &Receiver::Decide);
    bool changed = false;
    EXPECT_TRUE(event(11, changed));
    EXPECT_TRUE(changed);
    EXPECT_FALSE(event(-1, changed));
    EXPECT_FALSE(changed);
}

TEST(TEventTest, shouldBelongToItsTargetOnly)
{
    Receiver mine, other;
    TNotifyEvent event(&mine, &Receiver::Notify);
    EXPECT_TRUE(event.BelongsTo(&mine));
    EXPECT_TRUE(event.BelongsTo(static_cast<QObject*>(&mine)));
    EXPECT_FALSE(event.BelongsTo(&other));
    event.Clear();
    EXPECT_FALSE(event.Assigned());
    EXPECT_FALSE(event.BelongsTo(&mine));
}

TEST(TEventTest, shouldCompareByTargetAndMethod)
{
    Receiver a, b;
    const TNotifyEvent notifyA(&a, &Receiver::Notify);
    EXPECT_TRUE(notifyA == TNotifyEvent(&a, &Receiver::Notify));
    EXPECT_FALSE(notifyA == TNotifyEvent(&b, &Receiver::Notify));
    EXPECT_FALSE(notifyA == TNotifyEvent(&a, &Receiver::Other));
    EXPECT_TRUE(notifyA.Is(&a, &Receiver::Notify));
    EXPECT_FALSE(notifyA.Is(&a, &Receiver::Other));
    EXPECT_TRUE(TNotifyEvent() == TNotifyEvent(nullptr));
}

TEST(TEventTest, shouldKeepTheIdentityOfACallableThroughCopiesOnly)
{
    Receiver target;
    int calls = 0;
    const TNotifyEvent first(&target, [&calls](QObject*) { ++calls; });
    const TNotifyEvent saved = first;
    // Same target and same lambda text as first, yet a separate construction, so the two are
    // unequal.
    const TNotifyEvent second(&target, [&calls](QObject*) { ++calls; });
    EXPECT_TRUE(saved == first);
    EXPECT_FALSE(second == first);
    EXPECT_TRUE(second.BelongsTo(&target));
    // Calling the copy reaches the same captured counter, which second never touches.
    saved(nullptr);
    EXPECT_EQ(calls, 1);
}

TEST(TEventTest, shouldPassTheSenderOfANotifyEvent)
{
    Receiver receiver;
    QObject sender;
    TNotifyEvent event(&receiver, &Receiver::Notify);
    event(&sender);
    ASSERT_EQ(receiver.Senders.size(), 1);
    EXPECT_EQ(receiver.Senders.first(), &sender);
}

} // namespace
