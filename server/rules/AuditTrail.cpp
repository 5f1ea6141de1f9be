#include "AuditTrail.h"

#include "ServerDates.h"
#include "Statement.h"

#include <limits>
#include <map>
#include <utility>

namespace vqserver {

namespace {

bool IsExecution(const QString& method)
{
    return method.endsWith(QStringLiteral("_ZX"));
}

} // namespace

QString AuditTrail::RecordText(int64_t accountSetId, int64_t day)
{
    Statement& query = FDb.Prepare("SELECT l_drzwwc, l_lccpqhpzwc, l_qhwc, l_cxwc, vc_maker, d_sjc FROM switch_records "
                                   "WHERE l_ztbh = ?1 AND d_qhrq = ?2");
    query.Bind(1, accountSetId).Bind(2, day);
    if (!query.Step())
        return {};
    // d_sjc with 17 digits: the text compares equal exactly when the stored double does.
    const QString text = QStringLiteral("l_drzwwc=%1 l_lccpqhpzwc=%2 l_qhwc=%3 l_cxwc=%4 vc_maker=%5 d_sjc=%6")
                             .arg(query.Text(0), query.Text(1), query.Text(2), query.Text(3), query.Text(4),
                                  query.IsNull(5) ? QStringLiteral("NULL") : QString::number(query.Double(5), 'g', 17));
    query.Reset();
    return text;
}

void AuditTrail::Append(const AuditRow& row)
{
    Statement& insert = FDb.Prepare(
        "INSERT INTO audit_trail(l_user, l_ztbh, d_qhrq, vc_method, l_code, vc_message, vc_before, vc_after) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    insert.Bind(1, row.userId);
    if (row.accountSetId)
        insert.Bind(2, *row.accountSetId);
    if (row.day)
        insert.Bind(3, *row.day);
    insert.Bind(4, row.method).Bind(5, row.code).Bind(6, row.message).Bind(7, row.before).Bind(8, row.after);
    insert.Run();
}

void AuditTrail::ForEachRow(std::optional<int64_t> accountSetId, const std::function<void(const AuditRow&)>& take)
{
    // In batches after the last row read, by the row number's index: an engine that hands a
    // query's whole answer at once (libpq) holds one batch, never the trail. The caller's read
    // transaction keeps the batches one snapshot.
    constexpr int64_t BatchRows = 4096;
    // One account set's rows are read by the account set's index, none of the other sets'.
    Statement& query =
        accountSetId
            ? FDb.Prepare("SELECT l_id, vc_when, l_user, l_ztbh, d_qhrq, vc_method, l_code, vc_message, vc_before, "
                          "vc_after, vc_chain FROM audit_trail WHERE l_ztbh = ?1 AND l_id > ?2 ORDER BY l_id LIMIT ?3")
            : FDb.Prepare("SELECT l_id, vc_when, l_user, l_ztbh, d_qhrq, vc_method, l_code, vc_message, vc_before, "
                          "vc_after, vc_chain FROM audit_trail WHERE ?1 = 0 AND l_id > ?2 ORDER BY l_id LIMIT ?3");
    AuditRow row;
    std::optional<int64_t> last;
    for (int64_t read = BatchRows; read == BatchRows;) {
        read = 0;
        query.Bind(1, accountSetId.value_or(0)).Bind(2, last.value_or(std::numeric_limits<int64_t>::min())).Bind(3, BatchRows);
        while (query.Step()) {
            ++read;
            row.id = query.Int64(0);
            row.when = query.Text(1);
            row.userId = query.Int64(2);
            row.accountSetId = query.IsNull(3) ? std::nullopt : std::optional<int64_t>(query.Int64(3));
            row.day = query.IsNull(4) ? std::nullopt : std::optional<int64_t>(query.Int64(4));
            row.method = query.Text(5);
            row.code = query.Int(6);
            row.message = query.Text(7);
            row.before = query.Text(8);
            row.after = query.Text(9);
            row.chain = query.IsNull(10) ? QString() : query.Text(10);
            last = row.id;
            take(row);
        }
        query.Reset();
    }
}

QList<AuditRow> AuditTrail::Rows(std::optional<int64_t> accountSetId)
{
    QList<AuditRow> rows;
    ForEachRow(accountSetId, [&rows](const AuditRow& row) { rows.append(row); });
    return rows;
}

QStringList AuditTrail::ReplayMismatches(std::optional<int64_t> accountSetId)
{
    using Key = std::pair<int64_t, int64_t>;
    std::map<Key, QString> state;
    QStringList mismatches;
    ForEachRow(accountSetId, [&](const AuditRow& row) {
        if (!row.accountSetId || !row.day)
            return;
        const Key key{*row.accountSetId, *row.day};
        const auto known = state.find(key);
        if (known != state.end() && known->second != row.before)
            mismatches.append(QStringLiteral("第 %1 行：账套 %2 在 %3 的切换记录在此前被改动过（轨迹为“%4”，此行之前为“%5”）")
                                  .arg(row.id)
                                  .arg(key.first)
                                  .arg(OleDate::DayText(key.second), known->second, row.before));
        if ((!IsExecution(row.method) || row.code != 0) && row.before != row.after)
            mismatches.append(QStringLiteral("第 %1 行：%2 应答 %3，却改动了切换记录").arg(row.id).arg(row.method).arg(row.code));
        state[key] = row.after;
    });
    for (const auto& [key, expected] : state) {
        const QString current = RecordText(key.first, key.second);
        if (current != expected)
            mismatches.append(QStringLiteral("账套 %1 在 %2 的切换记录为“%3”，轨迹回放为“%4”")
                                  .arg(key.first)
                                  .arg(OleDate::DayText(key.second), current, expected));
    }
    return mismatches;
}

ChainCheck AuditTrail::CheckChain(std::optional<int64_t> accountSetId)
{
    TrailChainChecker checker;
    ForEachRow(accountSetId, [&checker](const AuditRow& row) { checker.Take(row); });
    return checker.Result();
}

QString AuditTrail::ChainValueOf(int64_t id)
{
    return FDb.Prepare("SELECT vc_chain FROM audit_trail WHERE l_id = ?1").Bind(1, id).ScalarText().value_or(QString());
}

} // namespace vqserver
