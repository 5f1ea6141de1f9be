// The trail of one account set as the workspace reads it: who did which step on which switch
// date and when, what it answered, the record's flags before and after, only for those who
// see the account set, within a range of days, and a line saying whether the trail holds.
#include "ServerTestSupport.h"

#include "AuditTrail.h"
#include "DemoDatabase.h"
#include "OleDate.h"
#include "RecordSetXml.h"
#include "Recordset.h"
#include "ScopedEnvironment.h"
#include "TrailCheck.h"

#include <QDateTime>

#include <ctime>

namespace servertest {
namespace {

using namespace vqserver;

constexpr int Set12 = Demo::SwitchAccountSet;
constexpr int Day = Demo::SwitchDay;
const QString History = QStringLiteral("Quorvantelix_history");
const QStringList StepFields{"l_user", "vc_user", "vc_method", "d_qhrq", "l_code", "l_before", "l_after"};

QString HistoryRequest(int accountSetId, const QString& range = QString())
{
    return QStringLiteral("<Params FundID=\"%1\"%2/>").arg(accountSetId).arg(range);
}

using HistoryTest = DemoServerTest;

TEST_F(HistoryTest, shouldAnswerTheAccountSetsStepsWithTheirUserCodeAndFlagsBeforeAndAfter)
{
    const double start = QDateTimeToOleDate(QDateTime::currentDateTime().addSecs(-1));
    Call(QStringLiteral("LCCP_DRZWWC_JY"), SwitchRequest(Set12, Day));
    Call(QStringLiteral("LCCP_DRZWWC_ZX"), SwitchRequest(Set12, Day));
    Call(QStringLiteral("LCCP_QRQH_ZX"), SwitchRequest(Set12, Day), Demo::ViewerUser);
    Call(QStringLiteral("LCCP_DRZWWC_ZX"), SwitchRequest(13, Day + 1));

    const BusinessResult answer = Call(History, HistoryRequest(Set12));

    ASSERT_EQ(answer.code, 0) << answer.message.toStdString();
    EXPECT_EQ(answer.message, QStringLiteral("轨迹核对：一致"));
    EXPECT_EQ(FlattenRecords(answer.data, StepFields),
              "l_user=1 vc_user=系统管理员 vc_method=LCCP_DRZWWC_JY d_qhrq=2019-12-01 l_code=0 l_before= l_after= | "
              "l_user=1 vc_user=系统管理员 vc_method=LCCP_DRZWWC_ZX d_qhrq=2019-12-01 l_code=0 l_before= l_after=3 | "
              "l_user=4 vc_user=王查询 vc_method=LCCP_QRQH_ZX d_qhrq=2019-12-01 l_code=-4 l_before=3 l_after=3");
    const RecordSetLoadResult loaded = ReadRecordSetXml(answer.data);
    ASSERT_TRUE(loaded) << loaded.description.toStdString();
    const Recordset& rows = *loaded.recordset;
    const double end = QDateTimeToOleDate(QDateTime::currentDateTime().addSecs(1));
    for (int position = 1; position <= rows.RecordCount(); ++position) {
        const double when = rows.ValueAt(rows.FindColumn(QStringLiteral("d_czsj")), position).ToDouble();
        EXPECT_TRUE(when >= start && when <= end) << position << ": " << when;
        EXPECT_TRUE(rows.ValueAt(rows.FindColumn(QStringLiteral("vc_message")), position).ToString().size() > 0) << position;
    }
}

TEST_F(HistoryTest, shouldBeSeenByEveryoneWhoSeesTheListAndRefusedAsTheListIsToOthers)
{
    Call(QStringLiteral("LCCP_DRZWWC_ZX"), SwitchRequest(Set12, Day));
    const BusinessResult admin = Call(History, HistoryRequest(Set12));

    // The viewer holds no grant bit on 12 but sees it; on 14 it has no grant at all.
    const BusinessResult viewer = Call(History, HistoryRequest(Set12), Demo::ViewerUser);
    EXPECT_EQ(viewer.code, 0) << viewer.message.toStdString();
    EXPECT_EQ(viewer.data, admin.data);
    const BusinessResult refused = Call(History, HistoryRequest(14), Demo::ViewerUser);
    const BusinessResult listRefused = Call(QStringLiteral("Quorvantelix_list"), ListRequest(14), Demo::ViewerUser);
    EXPECT_LT(refused.code, 0);
    EXPECT_EQ(QStringLiteral("%1 %2").arg(refused.code).arg(refused.message),
              QStringLiteral("%1 %2").arg(listRefused.code).arg(listRefused.message));
    EXPECT_TRUE(refused.data.isEmpty());
}

// Three steps at local noon of three days in a row; the range counts local days, both bounds
// included, either one optional.
TEST_F(HistoryTest, shouldKeepTheStepsOfTheRangeOfDaysOnly)
{
    // The database dates a row when it is added; the owner then moves each to the day wanted.
    QStringList moves;
    for (int offset : {-1, 0, 1}) {
        const QDateTime noon(OleDateToQDate(Day + offset), QTime(12, 0));
        ExecSql(Location(), QStringLiteral("INSERT INTO audit_trail(l_user, l_ztbh, vc_method, l_code, vc_message, "
                                           "vc_before, vc_after) VALUES (2, 12, 'DAY_%1', 0, '', '%2', '')")
                                .arg(offset + 1)
                                .arg(offset == 0 ? QStringLiteral("damaged") : QString()));
        moves.append(QStringLiteral("UPDATE audit_trail SET vc_when = '%1' WHERE vc_method = 'DAY_%2'")
                         .arg(noon.toUTC().toString(Qt::ISODateWithMs))
                         .arg(offset + 1));
    }
    TamperWithTrailAsOwner(Location(), moves.join(QStringLiteral("; ")));
    struct Range {
        QString attributes;
        QString steps;
    };
    const Range ranges[] = {
        {QString(), "vc_method=DAY_0 l_before= | vc_method=DAY_1 l_before=-1 | vc_method=DAY_2 l_before="},
        {QStringLiteral(" DateFrom=\"%1\" DateTo=\"%1\"").arg(Day), "vc_method=DAY_1 l_before=-1"},
        {QStringLiteral(" DateFrom=\"%1\"").arg(Day), "vc_method=DAY_1 l_before=-1 | vc_method=DAY_2 l_before="},
        {QStringLiteral(" DateTo=\"%1\"").arg(Day - 1), "vc_method=DAY_0 l_before="},
        {QStringLiteral(" DateFrom=\"%1\"").arg(Day + 2), ""},
    };
    for (const Range& range : ranges) {
        SCOPED_TRACE(range.attributes.toStdString());
        const BusinessResult answer = Call(History, HistoryRequest(Set12, range.attributes));
        ASSERT_EQ(answer.code, 0) << answer.message.toStdString();
        EXPECT_EQ(FlattenRecords(answer.data, {"vc_method", "l_before"}), range.steps);
    }
}

TEST_F(HistoryTest, shouldSayWhatDiffersOnceARecordWasChangedBehindTheTrailsBack)
{
    ASSERT_EQ(Call(QStringLiteral("LCCP_DRZWWC_ZX"), SwitchRequest(Set12, Day)).code, 0);
    ExecSql(Location(), QStringLiteral("UPDATE switch_records SET l_qhwc = 1 WHERE l_ztbh = 12 AND d_qhrq = 43800"));

    const BusinessResult answer = Call(History, HistoryRequest(Set12));

    EXPECT_EQ(answer.code, 0) << answer.message.toStdString();
    EXPECT_TRUE(answer.message.startsWith(QStringLiteral("轨迹核对：不一致（1 处）：账套 12 在 2019-12-01 的切换记录为")))
        << answer.message.toStdString();
    EXPECT_EQ(FlattenRecords(answer.data, {"vc_method", "l_after"}), "vc_method=LCCP_DRZWWC_ZX l_after=3");
}

// A trail row the owner changed by hand, the switch record as it should be: the replay holds,
// the chain does not, and the line names the row where it breaks.
TEST_F(HistoryTest, shouldSayWhereTheChainBreaksOnceATrailRowWasChangedByHand)
{
    ASSERT_EQ(Call(QStringLiteral("LCCP_DRZWWC_JY"), SwitchRequest(Set12, Day)).code, 0);
    ASSERT_EQ(Call(QStringLiteral("LCCP_DRZWWC_ZX"), SwitchRequest(Set12, Day)).code, 0);
    const QList<AuditRow> rows = TrailRows(Location(), Set12);
    ASSERT_EQ(rows.size(), 2);
    TamperWithTrailAsOwner(Location(), QStringLiteral("UPDATE audit_trail SET l_user = 3 WHERE l_id = %1").arg(rows[1].id));

    const BusinessResult answer = Call(History, HistoryRequest(Set12));

    EXPECT_EQ(answer.code, 0) << answer.message.toStdString();
    EXPECT_EQ(answer.message, QStringLiteral("轨迹核对：不一致（1 处）：链值核对：账套 12 的链在第 %1 行断开：链值不符："
                                             "此行被改动过，或是添加的，或同一链中它的前一行被删去")
                                  .arg(rows[1].id));
}

// A trail longer than the batches it is read, listed and checked in: every row listed once and
// in order, and a row changed by hand deep in it is named.
TEST_F(HistoryTest, shouldListAndCheckALongTrailWholeAndNameARowChangedDeepInIt)
{
    constexpr int Steps = 2600;
    BusinessServer& server = As(Demo::AdminUser).Server();
    server.InWriteTransaction([&] {
        AuditTrail trail(server.Database());
        AuditRow row;
        row.accountSetId = Set12;
        row.day = Day;
        row.userId = Demo::AdminUser;
        row.method = QStringLiteral("LCCP_DRZWWC_JY");
        row.message = QStringLiteral("校验通过");
        for (int step = 0; step < Steps; ++step)
            trail.Append(row);
    });
    const QList<AuditRow> rows = TrailRows(Location(), Set12);
    ASSERT_EQ(rows.size(), Steps);

    const BusinessResult holding = Call(History, HistoryRequest(Set12));
    ASSERT_EQ(holding.code, 0) << holding.message.toStdString();
    EXPECT_EQ(holding.message, QStringLiteral("轨迹核对：一致"));
    const RecordSetLoadResult loaded = ReadRecordSetXml(holding.data);
    ASSERT_TRUE(loaded) << loaded.description.toStdString();
    const Recordset& listed = *loaded.recordset;
    ASSERT_EQ(listed.RecordCount(), Steps);
    const int idColumn = listed.FindColumn(QStringLiteral("l_id"));
    for (int position = 1; position <= Steps; ++position)
        ASSERT_EQ(listed.ValueAt(idColumn, position).ToInt64(), rows[position - 1].id) << position;

    const int64_t changed = rows[2100].id;
    TamperWithTrailAsOwner(Location(), QStringLiteral("UPDATE audit_trail SET vc_message = 'x' WHERE l_id = %1").arg(changed));
    const BusinessResult broken = Call(History, HistoryRequest(Set12));
    EXPECT_EQ(broken.code, 0) << broken.message.toStdString();
    EXPECT_TRUE(broken.message.contains(QStringLiteral("账套 12 的链在第 %1 行断开").arg(changed))) << broken.message.toStdString();
}

// Steps on both sides of the local zone's changes to and from summer time, and back again:
// each is shown at the local time of its own moment.
TEST_F(HistoryTest, shouldShowEachStepAtTheLocalTimeOfItsMomentAcrossSummerTime)
{
    // The C library reads the zone again when asked to, here and once it is put back.
    struct ZoneRead {
        ZoneRead() = default;
        ZoneRead(const ZoneRead&) = delete;
        ~ZoneRead() { tzset(); }
    } const readAgain;
    const QByteArray berlin("Europe/Berlin");
    const ScopedEnvironment zone("TZ", &berlin);
    tzset();
    const char* const moments[] = {"2019-03-31T00:40:00.000Z", "2019-03-31T01:20:00.000Z", "2019-07-01T10:00:00.000Z",
                                   "2019-10-27T00:40:00.000Z", "2019-10-27T01:20:00.000Z", "2019-03-31T00:50:00.000Z"};
    // The database dates a row when it is added; the owner then moves each to its moment.
    QStringList moves;
    for (int i = 0; i < int(std::size(moments)); ++i) {
        ExecSql(Location(), QStringLiteral("INSERT INTO audit_trail(l_user, l_ztbh, vc_method, l_code, vc_message, "
                                           "vc_before, vc_after) VALUES (2, 12, 'STEP', %1, '', '', '')")
                                .arg(i));
        moves.append(QStringLiteral("UPDATE audit_trail SET vc_when = '%1' WHERE l_code = %2").arg(QLatin1StringView(moments[i])).arg(i));
    }
    TamperWithTrailAsOwner(Location(), moves.join(QStringLiteral("; ")));

    const BusinessResult answer = Call(History, HistoryRequest(Set12));
    ASSERT_EQ(answer.code, 0) << answer.message.toStdString();
    const RecordSetLoadResult loaded = ReadRecordSetXml(answer.data);
    ASSERT_TRUE(loaded) << loaded.description.toStdString();
    QStringList shown;
    const int column = loaded.recordset->FindColumn(QStringLiteral("d_czsj"));
    for (int position = 1; position <= loaded.recordset->RecordCount(); ++position) {
        const std::optional<DateTimeParts> parts = DecodeOleDate(loaded.recordset->ValueAt(column, position).ToDouble());
        ASSERT_TRUE(parts);
        shown.append(QStringLiteral("%1-%2 %3:%4")
                         .arg(parts->month, 2, 10, QChar('0'))
                         .arg(parts->day, 2, 10, QChar('0'))
                         .arg(parts->hour, 2, 10, QChar('0'))
                         .arg(parts->minute, 2, 10, QChar('0')));
    }
    EXPECT_EQ(shown.join(u' '), "03-31 01:40 03-31 03:20 07-01 12:00 10-27 02:40 10-27 02:20 03-31 01:50");
}

TEST(TrailCheckLine, shouldCountTheDifferencesAndCarryTheFirstFive)
{
    EXPECT_EQ(TrailCheckLine({}), QStringLiteral("轨迹核对：一致"));
    EXPECT_EQ(TrailCheckLine({{}, 4}), QStringLiteral("轨迹核对：一致（其前 4 行写于链值之前，未入链）"));
    EXPECT_EQ(TrailCheckLine({{"a"}}), QStringLiteral("轨迹核对：不一致（1 处）：a"));
    EXPECT_EQ(TrailCheckLine({{"a", "b", "c", "d", "e", "f", "g"}}), QStringLiteral("轨迹核对：不一致（7 处）：a；b；c；d；e；……"));
}

} // namespace
} // namespace servertest
