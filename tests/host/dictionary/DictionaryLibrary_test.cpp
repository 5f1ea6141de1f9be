// The sibling library libzoZuroze.so, loaded the way the module finds it.
#include "LibProcAddress.h"
#include "ScriptedServerConnection.h"
#include "SiblingLibrary.h"
#include "vqDateUtils.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

// A dictionary name as the module hands it over: zero-terminated GBK.
const char UserAccountSetsGbk[] = "\xd3\xc3\xbb\xa7\xd5\xcb\xcc\xd7";   // 用户账套

// Looks the function up on each call rather than keeping the pointer. GetLibProcAddress gives an
// untyped function pointer, so the cast is what fixes the signature; it has to match the one the
// library was built with.
TFillDictionaryToItems Fill()
{
    return reinterpret_cast<TFillDictionaryToItems>(
        GetLibProcAddress(QString::fromLatin1(SiblingLibraryName), QString::fromLatin1(FillDictionaryToItemsName)));
}

TGetDatabaseDate DatabaseDateFunction()
{
    return reinterpret_cast<TGetDatabaseDate>(
        GetLibProcAddress(QString::fromLatin1(SiblingLibraryName), QString::fromLatin1(GetDatabaseDateName)));
}

double Now()
{
    return QDateTimeToOleDate(QDateTime::currentDateTime());
}

// No test hands the server to the library. That the scripted connection exists is enough for the
// library to reach it, and a fresh one for each test keeps a scripted failure from lasting into
// the next.
class DictionaryLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test calls through a
        // null pointer.
        ASSERT_NE(Fill(), nullptr);
        ASSERT_NE(DatabaseDateFunction(), nullptr);
        // The key is Unicode while the tests pass GBK bytes, so an entry is found only if the
        // library decodes the name.
        server.dictionaries.insert(QStringLiteral("用户账套"), {{QStringLiteral("12"), QStringLiteral("基金A")},
                                                              {QStringLiteral("15"), QStringLiteral("基金B")}});
    }
    ScriptedServerConnection server;
};

TEST_F(DictionaryLibrary, shouldFillBothListsFromTheServerDictionaryNamedInGbk)
{
    QStringList codes;
    QStringList captions;
    EXPECT_EQ(Fill()(UserAccountSetsGbk, &codes, &captions), 2);
    EXPECT_EQ(codes.join(u','), QStringLiteral("12,15"));
    EXPECT_EQ(captions.join(u','), QStringLiteral("基金A,基金B"));
}

TEST_F(DictionaryLibrary, shouldAddAfterEntriesTheListsHold)
{
    // One entry in each list beforehand, so the old pair stays at index 0 and the new pairs keep
    // code and caption at the same index.
    QStringList codes{QStringLiteral("0")};
    QStringList captions{QStringLiteral("无")};
    EXPECT_EQ(Fill()(UserAccountSetsGbk, &codes, &captions), 2);
    EXPECT_EQ(codes.join(u','), QStringLiteral("0,12,15"));
    EXPECT_EQ(captions.join(u','), QStringLiteral("无,基金A,基金B"));
}

TEST_F(DictionaryLibrary, shouldFillTheListThatIsGiven)
{
    QStringList captions;
    EXPECT_EQ(Fill()(UserAccountSetsGbk, nullptr, &captions), 2);
    EXPECT_EQ(captions.join(u','), QStringLiteral("基金A,基金B"));
    // A null name counts as no dictionary and gives 0 instead of failing.
    EXPECT_EQ(Fill()(nullptr, nullptr, &captions), 0);
}

TEST_F(DictionaryLibrary, shouldGiveNothingForAnUnknownOrFailingDictionary)
{
    QStringList codes;
    QStringList captions;
    EXPECT_EQ(Fill()("\xd3\xc3\xbb\xa7\xc1\xd0\xb1\xed", &codes, &captions), 0);   // 用户列表
    // The name is a known one again, so the 0 now comes from the thrown error, which must not
    // leave the library.
    server.throwOnDictionary = true;
    EXPECT_EQ(Fill()(UserAccountSetsGbk, &codes, &captions), 0);
    EXPECT_TRUE(codes.isEmpty() && captions.isEmpty());
}

TEST_F(DictionaryLibrary, shouldNotTakeANameThatIsNoGbkText)
{
    QStringList codes;
    QStringList captions;
    // The UTF-8 bytes of the same name are no GBK text.
    EXPECT_EQ(Fill()(QStringLiteral("用户账套").toUtf8().constData(), &codes, &captions), 0);
    EXPECT_TRUE(codes.isEmpty() && captions.isEmpty());
}

TEST_F(DictionaryLibrary, shouldAnswerTheServersDate)
{
    // The whole part is the day and the fraction the time: 9.5 / 24 is half past nine in the
    // morning.
    server.databaseDate = 43801 + 9.5 / 24;
    EXPECT_DOUBLE_EQ(DatabaseDateFunction()(), 43801 + 9.5 / 24);
}

TEST_F(DictionaryLibrary, shouldAnswerTheLocalClockWhenTheServerFails)
{
    server.throwOnDatabaseDate = true;
    // The clock moves on during the test, so the answer is held between a reading before the call
    // and one after it.
    const double before = Now();
    const double answered = DatabaseDateFunction()();
    EXPECT_GE(answered, before);
    EXPECT_LE(answered, Now());
}

TEST(DictionaryLibraryWithoutServer, shouldGiveNoEntriesAndTheLocalClock)
{
    // No fixture checks the pointer here, so the test does it before calling through it.
    ASSERT_NE(Fill(), nullptr);
    QStringList codes;
    QStringList captions;
    EXPECT_EQ(Fill()("用户账套", &codes, &captions), 0);
    const double before = Now();
    const double answered = DatabaseDateFunction()();
    EXPECT_GE(answered, before);
    EXPECT_LE(answered, Now());
}

}  // namespace
