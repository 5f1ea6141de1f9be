// What the host library and the sibling library read through the embedded connection:
// the current user, dictionaries, grant bits and the database date.
#include "ServerTestSupport.h"

#include "CollectingDataSink.h"
#include "XmlToRecordSet.h"

#include "DemoDatabase.h"
#include "ServerDates.h"
#include "ServerAdmin.h"

#include <ostream>

namespace servertest {
namespace {

using namespace vqserver;

QString Items(const QList<DictionaryItem>& items)
{
    QStringList texts;
    for (const DictionaryItem& item : items)
        texts.append(item.code + u':' + item.caption);
    return texts.join(u',');
}

struct DictionaryCase {
    const char* name;
    int userId;
    const char* dictionary;
    const char* items;
};

void PrintTo(const DictionaryCase& c, std::ostream* os)
{
    *os << c.name;
}

class DictionaryTest : public DemoServerTest, public ::testing::WithParamInterface<DictionaryCase> {};

TEST_P(DictionaryTest, shouldListTheItemsTheUserSees)
{
    const DictionaryCase& c = GetParam();

    EXPECT_EQ(Items(As(c.userId).Dictionary(QString::fromUtf8(c.dictionary))), QString::fromUtf8(c.items));
}

INSTANTIATE_TEST_SUITE_P(
    Dictionaries, DictionaryTest,
    ::testing::Values(
        DictionaryCase{"UserListForAnyone", Demo::ViewerUser, "用户列表", "1:系统管理员,2:张会计,3:李复核,4:王查询"},
        DictionaryCase{"AccountSetsOfTheAdmin", Demo::AdminUser, "用户账套",
                       "12:稳健增利一号基金,13:成长精选二号基金,14:专户理财三号资产管理计划"},
        DictionaryCase{"AccountSetsOfTheClerk", Demo::ClerkUser, "用户账套", "12:稳健增利一号基金,13:成长精选二号基金"},
        DictionaryCase{"FundAccountSets", Demo::AdminUser, "基金账套", "12:稳健增利一号基金,13:成长精选二号基金"},
        DictionaryCase{"ManagementAccountSets", Demo::AdminUser, "管理账套", "14:专户理财三号资产管理计划"},
        DictionaryCase{"ManagementAccountSetsTheClerkCannotSee", Demo::ClerkUser, "管理账套", ""},
        DictionaryCase{"UnknownDictionary", Demo::AdminUser, "科目表", ""}),
    [](const ::testing::TestParamInfo<DictionaryCase>& info) { return std::string(info.param.name); });

using ConnectionTest = DemoServerTest;

TEST_F(ConnectionTest, shouldAnswerTheGrantBitsOfTheCurrentUser)
{
    EXPECT_EQ(As(Demo::AdminUser).BookGrant(12), 7);
    EXPECT_EQ(As(Demo::ClerkUser).BookGrant(12), 1);
    EXPECT_EQ(As(Demo::ReviewerUser).BookGrant(13), 5);
    EXPECT_EQ(As(Demo::ViewerUser).BookGrant(12), 0);
    EXPECT_EQ(As(Demo::ClerkUser).BookGrant(14), 0);
    EXPECT_EQ(As(Demo::AdminUser).BookGrant(999), 0);
}

TEST_F(ConnectionTest, shouldRefuseTheListOfAnAccountSetTheUserCannotSee)
{
    const BusinessResult listed = As(Demo::ClerkUser).Call(QStringLiteral("Quorvantelix_list"), ListRequest(14));

    EXPECT_EQ(listed.code, -4);
    EXPECT_TRUE(listed.message.contains(QStringLiteral("张会计 无权访问账套 14"))) << listed.message.toStdString();
    EXPECT_TRUE(listed.data.isEmpty());
}

// The list and the trail handed to a data sink come in pieces that make the text Call answers
// whole; a sink that refuses a piece or the end gets the whole text in the result after all.
TEST_F(ConnectionTest, shouldHandListsInPiecesThatMakeTheTextCallAnswers)
{
    Call(QStringLiteral("LCCP_DRZWWC_ZX"), SwitchRequest(Demo::SwitchAccountSet, Demo::SwitchDay));
    struct Case {
        const char* method;
        QString request;
        int refusePiece;
        bool refuseEnd;
    };
    const QString list = QStringLiteral("Quorvantelix_list");
    const QString trail = QStringLiteral("<Params FundID=\"12\"/>");
    for (const Case& c : {Case{"Quorvantelix_list", ListRequest(12), 0, false}, Case{"Quorvantelix_list", ListRequest(12), 1, false},
                          Case{"Quorvantelix_list", ListRequest(12), 0, true}, Case{"Quorvantelix_history", trail, 0, false},
                          Case{"Quorvantelix_history", trail, 1, false}}) {
        SCOPED_TRACE(QStringLiteral("%1 refusing piece %2, end %3").arg(c.method).arg(c.refusePiece).arg(c.refuseEnd).toStdString());
        const QString method = QString::fromUtf8(c.method);
        const BusinessResult whole = As(Demo::AdminUser).Call(method, c.request);
        ASSERT_EQ(whole.code, 0) << whole.message.toStdString();
        const std::shared_ptr<Recordset> records = XmlToRecordSet(whole.data);
        ASSERT_TRUE(records);
        ASSERT_GT(records->RecordCount(), 0);
        CollectingDataSink sink;
        sink.refusePiece = c.refusePiece;
        sink.refuseEnd = c.refuseEnd;
        const BusinessResult answer = As(Demo::AdminUser).CallWithDataSink(method, c.request, sink);
        EXPECT_EQ(answer.code, whole.code);
        EXPECT_EQ(answer.message, whole.message);
        EXPECT_EQ(sink.expectedRows, static_cast<size_t>(records->RecordCount()));
        if (c.refusePiece == 0 && !c.refuseEnd) {
            EXPECT_EQ(sink.gathered, whole.data);
            EXPECT_TRUE(sink.ended);
            EXPECT_TRUE(answer.data.isEmpty());
        } else {
            EXPECT_EQ(answer.data, whole.data);
            EXPECT_EQ(sink.ended, c.refuseEnd);
        }
    }
    CollectingDataSink refusedList;
    const BusinessResult refused = As(Demo::ClerkUser).CallWithDataSink(list, ListRequest(14), refusedList);
    EXPECT_EQ(refused.code, -4);
    EXPECT_EQ(refusedList.pieces, 0);
    EXPECT_FALSE(refusedList.ended);
    EXPECT_TRUE(refused.data.isEmpty());
}

TEST_F(ConnectionTest, shouldRefuseTheParameterOfAnAccountSetTheUserCannotSee)
{
    const BusinessResult answer =
        As(Demo::ClerkUser).Call(QStringLiteral("Get_Account_SysParam"), ParamRequest(14, QStringLiteral("LCCP_ZGXGFLHSQHRQ")));

    EXPECT_EQ(answer.code, -4);
}

TEST_F(ConnectionTest, shouldAnswerTheCurrentUser)
{
    EXPECT_EQ(As(Demo::ReviewerUser).CurrentUserID(), Demo::ReviewerUser);
}

TEST_F(ConnectionTest, shouldAnswerTheFixedDatabaseDateOfTheDemonstration)
{
    const double date = As(1).DatabaseDate();

    EXPECT_EQ(OleDate::ToDateTime(date).toString(Qt::ISODate), "2019-12-01T09:30:00");
    EXPECT_EQ(static_cast<int>(date), Demo::SwitchDay);
}

TEST_F(ConnectionTest, shouldFollowTheClockOnceTheFixedDateIsCleared)
{
    ServerAdmin::SetDatabaseDate(As(1).Server(), std::nullopt);

    const double before = OleDate::Now();
    const double date = As(1).DatabaseDate();
    const double after = OleDate::Now();

    EXPECT_GE(date, before);
    EXPECT_LE(date, after);
}

TEST_F(ConnectionTest, shouldSeedOnlyOnce)
{
    const QString before = DatabaseDigest(Location());

    const Demo::SeedResult again = Demo::CreateDemoDatabase(Location());

    EXPECT_FALSE(again.seeded);
    EXPECT_EQ(DatabaseDigest(Location()), before);
}

} // namespace
} // namespace servertest
