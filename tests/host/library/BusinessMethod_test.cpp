// BussinessMethod and CurrentUserID through a scripted server connection.
#include "BusinessMethod.h"
#include "ScriptedServerConnection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace {

class BusinessMethodCall : public ::testing::Test {
protected:
    ScriptedServerConnection server;
    // data and message start as "stale", so each test can tell a value the call set from one it
    // left alone.
    Variant data = Variant(QStringLiteral("stale"));
    QString message = QStringLiteral("stale");
};

TEST_F(BusinessMethodCall, shouldHandBackTheServersAnswer)
{
    // A positive code is handed through as it is, and the answer's bytes come back as a text in
    // data.
    server.onCall = [](const QString&, const QString&) {
        return BusinessResult{3, QByteArrayLiteral("<xml/>"), QStringLiteral("完成")};
    };
    EXPECT_EQ(BussinessMethod(QStringLiteral("Quorvantelix_list"), QStringLiteral("<Params FundID=\"12\"/>"), data,
                              message),
              3);
    EXPECT_EQ(data, Variant(QStringLiteral("<xml/>")));
    EXPECT_EQ(message, QStringLiteral("完成"));
    ASSERT_EQ(server.calls.size(), 1);
    EXPECT_EQ(server.calls[0].first, QStringLiteral("Quorvantelix_list"));
    EXPECT_EQ(server.calls[0].second, QStringLiteral("<Params FundID=\"12\"/>"));
}

TEST_F(BusinessMethodCall, shouldLeaveDataUnassignedWithoutData)
{
    // A negative code from the server also passes unchanged, together with its message. With no
    // data in the answer the old value must be cleared, not kept.
    server.onCall = [](const QString&, const QString&) { return BusinessResult{-9, QByteArray(), QStringLiteral("继续？")}; };
    EXPECT_EQ(BussinessMethod(QStringLiteral("LCCP_QRQH_JY"), "<Param/>", data, message), -9);
    EXPECT_TRUE(data.IsUnassigned());
    EXPECT_EQ(message, QStringLiteral("继续？"));
}

TEST_F(BusinessMethodCall, shouldDecodeAnEightBitRequestAsGbk)
{
    // "<Param n="账套"/>" with the two characters in GBK.
    const QByteArray gbk("<Param n=\"\xD5\xCB\xCC\xD7\"/>");
    // Passing a QByteArray chooses the eight-bit form of the request. The connection gets Unicode
    // text in either case, so the four GBK bytes arrive as two characters.
    BussinessMethod(QStringLiteral("M"), gbk, data, message);
    ASSERT_EQ(server.calls.size(), 1);
    EXPECT_EQ(server.calls[0].second, QStringLiteral("<Param n=\"账套\"/>"));
}

TEST_F(BusinessMethodCall, shouldTurnAnErrorOfTheConnectionIntoAFailure)
{
    // The error must not leave BussinessMethod; callers see a code and a message instead of an
    // exception.
    server.onCall = [](const QString&, const QString&) -> BusinessResult { throw std::runtime_error("link lost"); };
    const int code = BussinessMethod(QStringLiteral("LCCP_QRQH_ZX"), QStringLiteral("<Param/>"), data, message);
    EXPECT_EQ(code, BusinessCallFailed);
    EXPECT_LT(code, 0);
    // -9 is a code the server itself answers in the test above, with a question as its message, so
    // a broken link must not look like it.
    EXPECT_NE(code, -9);
    // The message has to name both the method that was called and the text of the error.
    EXPECT_TRUE(message.contains(QStringLiteral("LCCP_QRQH_ZX"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("link lost"))) << message.toStdString();
    EXPECT_TRUE(data.IsUnassigned());
}

TEST_F(BusinessMethodCall, shouldRefuseACallStartedWhileAnotherRuns)
{
    // The inner call is made from inside the connection while the outer one still waits for its
    // answer. It has to be refused at once; waiting for the outer call would never end.
    int innerCode = 0;
    server.onCall = [&](const QString& method, const QString&) {
        // Just the outer method starts a second call, since the same handler also serves "again"
        // further down.
        if (method == QStringLiteral("outer")) {
            Variant innerData;
            QString innerMessage;
            innerCode = BussinessMethod(QStringLiteral("inner"), QStringLiteral("x"), innerData, innerMessage);
        }
        return BusinessResult{};
    };
    EXPECT_EQ(BussinessMethod(QStringLiteral("outer"), QStringLiteral("x"), data, message), 0);
    EXPECT_EQ(innerCode, BusinessBusy);
    // The refused call did not reach the connection, so the outer call is the only one recorded.
    ASSERT_EQ(server.calls.size(), 1);
    // The guard is gone once the first call has answered.
    EXPECT_EQ(BussinessMethod(QStringLiteral("again"), QStringLiteral("x"), data, message), 0);
}

// Two threads off the user-interface thread that start a call at the same moment: exactly one
// reaches the server, the other is told another call runs; never both at once.
// Counts the calls inside it at once; keeps no list, so that two threads may call it.
class ConcurrencyCountingConnection : public ScriptedServerConnection {
public:
    // Inside is the number of calls running now, MostInside the highest value it has reached. Both
    // are atomic because two threads may be in Call together if the guard fails.
    std::atomic<int> Inside{0};
    std::atomic<int> MostInside{0};
    BusinessResult Call(const QString&, const QString&) override
    {
        const int now = ++Inside;
        // Raises MostInside to now without losing a higher value from the other thread. A failed
        // exchange reloads seen, and the loop ends once seen is no longer below now: with now 2
        // and seen 1 it stores 2.
        for (int seen = MostInside; now > seen && !MostInside.compare_exchange_weak(seen, now);) {
        }
        // Gives the other thread a chance to enter before Inside goes down again; without it an
        // overlap would seldom be seen.
        std::this_thread::yield();
        --Inside;
        return BusinessResult{};
    }
};

TEST(BusinessMethodCalls, shouldLetExactlyOneOfTwoCallsStartedAtOnceRun)
{
    // Whether the two calls meet depends on the scheduler, so the start is repeated many times.
    constexpr int Rounds = 200;
    ConcurrencyCountingConnection server;
    for (int round = 0; round < Rounds; ++round) {
        std::atomic<int> ready{0};
        int codes[2] = {1, 1};
        const auto start = [&](int which) {
            ++ready;
            // Both threads spin here until the second has arrived, so that their calls start as
            // close together as possible.
            while (ready < 2) {
            }
            Variant data;
            QString message;
            codes[which] = BussinessMethod(QStringLiteral("M"), QStringLiteral("x"), data, message);
        };
        std::thread a(start, 0);
        std::thread b(start, 1);
        a.join();
        b.join();
        // Both codes may be 0 when one call is over before the other begins. So this only rules
        // out other codes; that no two calls overlapped is checked by MostInside at the end.
        ASSERT_TRUE((codes[0] == 0 || codes[0] == BusinessBusy) && (codes[1] == 0 || codes[1] == BusinessBusy))
            << "round " << round << ": " << codes[0] << ", " << codes[1];
    }
    // 1 and not 0: at least one call must have reached the connection, or the test would prove
    // nothing.
    EXPECT_EQ(server.MostInside.load(), 1) << "two calls ran at once";
}

// Made on the user-interface thread the connection works on a worker thread, so that the
// window can paint meanwhile; made on any other thread it runs right there.
TEST_F(BusinessMethodCall, shouldCallTheConnectionOffTheUserInterfaceThreadOnly)
{
    // Written in the handler on whichever thread runs it, and read only after the call has
    // returned.
    std::thread::id callThread;
    server.onCall = [&callThread](const QString&, const QString&) {
        callThread = std::this_thread::get_id();
        return BusinessResult{0, QByteArrayLiteral("<xml/>"), {}};
    };
    EXPECT_EQ(BussinessMethod(QStringLiteral("M"), QStringLiteral("x"), data, message), 0);
    // The test's own thread is the user-interface thread here, so the handler must have run on
    // another one.
    EXPECT_NE(callThread, std::this_thread::get_id());
    EXPECT_EQ(data, Variant(QStringLiteral("<xml/>")));

    std::thread::id otherThread;
    std::thread other([&] {
        Variant otherData;
        QString otherMessage;
        BussinessMethod(QStringLiteral("M"), QStringLiteral("x"), otherData, otherMessage);
        otherThread = std::this_thread::get_id();
    });
    // The join comes first, so both thread ids are fully written before they are compared.
    other.join();
    EXPECT_EQ(callThread, otherThread);
}

TEST_F(BusinessMethodCall, shouldAnswerTheUserOfTheConnection)
{
    server.userId = 42;
    EXPECT_EQ(CurrentUserID(), 42);
}

TEST(BusinessMethodWithoutServer, shouldFailWithAClearMessage)
{
    // Makes sure no earlier test has left its connection in place; otherwise the codes below would
    // mean nothing.
    ASSERT_EQ(ServerConnection(), nullptr);
    Variant data;
    QString message;
    const int code = BussinessMethod(QStringLiteral("Quorvantelix_list"), QStringLiteral("<Params/>"), data, message);
    EXPECT_EQ(code, BusinessNoConnection);
    EXPECT_LT(code, 0);
    EXPECT_TRUE(message.contains(QStringLiteral("没有连接业务服务器"))) << message.toStdString();
    // -1 stands for no user when there is no connection to ask.
    EXPECT_EQ(CurrentUserID(), -1);
}

}  // namespace
