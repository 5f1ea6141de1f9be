#include "AuditTrail.h"

#include "ServerDates.h"
#include "Statement.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace vqserver {

namespace {

bool IsExecution(const QString& method)
{
    return method.endsWith(QStringLiteral("_ZX"));
}

// A text column that mostly holds what it held a row before (the trail's methods, messages and
// records): its text is made again only when its bytes change.
class RepeatedText {
public:
    // Sets `text`, which holds this column's text of the row before, to the column's text.
    void Read(const Statement& query, int column, QString& text)
    {
        const std::string_view bytes = Bytes(query, column);
        if (FRead && bytes == FBytes)
            return;
        Keep(bytes);
        text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    // The same, sharing `otherText`, the text `other` read of this row, when the bytes are the same.
    void Read(const Statement& query, int column, QString& text, const RepeatedText& other, const QString& otherText)
    {
        const std::string_view bytes = Bytes(query, column);
        if (FRead && bytes == FBytes)
            return;
        Keep(bytes);
        text = bytes == other.FBytes ? otherText : QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }

private:
    static std::string_view Bytes(const Statement& query, int column)
    {
        int length = 0;
        const char* utf8 = query.Utf8(column, &length);
        return utf8 ? std::string_view(utf8, static_cast<size_t>(length)) : std::string_view();
    }
    void Keep(std::string_view bytes)
    {
        FBytes.assign(bytes);
        FRead = true;
    }

    std::string FBytes;
    bool FRead = false;
};

// The switch record the query stands on as the trail keeps it: its columns l_drzwwc,
// l_lccpqhpzwc, l_qhwc, l_cxwc, vc_maker and d_sjc in that order from `first` on.
QString RecordTextAt(const Statement& query, int first)
{
    static constexpr QLatin1StringView Names[] = {QLatin1StringView("l_drzwwc="), QLatin1StringView(" l_lccpqhpzwc="),
                                                  QLatin1StringView(" l_qhwc="), QLatin1StringView(" l_cxwc="),
                                                  QLatin1StringView(" vc_maker="), QLatin1StringView(" d_sjc=")};
    QString text;
    text.reserve(96);
    for (int field = 0; field < 5; ++field) {
        text += Names[field];
        int length = 0;
        const char* utf8 = query.Utf8(first + field, &length);
        const QByteArrayView bytes(utf8, utf8 ? length : 0);
        // Each value as its own text, as the trail has always kept it; ASCII needs no decoding.
        if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            text += QLatin1StringView(bytes);
        else
            text += QString::fromUtf8(bytes);
    }
    // d_sjc with 17 digits: the text compares equal exactly when the stored double does.
    const int changedAt = first + 5;
    text += Names[5];
    text += query.IsNull(changedAt) ? QStringLiteral("NULL") : QString::number(query.Double(changedAt), 'g', 17);
    return text;
}

// An account set and a switch date, and what the trail's replay leaves of their record.
using RecordKey = std::pair<int64_t, int64_t>;
using ReplayedRecords = std::map<RecordKey, QString>;

// Hands each replayed record, in key order, on with the switch record as it stands (empty when
// there is none): one ordered scan of each account set's records over the replayed days, in
// batches, instead of a look-up a record.
void ForEachCurrentRecord(Storage& db, const ReplayedRecords& replayed,
                          const std::function<void(const RecordKey&, const QString&, const QString&)>& take)
{
    constexpr int64_t BatchRecords = 4096;
    Statement& query = db.Prepare("SELECT d_qhrq, l_drzwwc, l_lccpqhpzwc, l_qhwc, l_cxwc, vc_maker, d_sjc FROM switch_records "
                                  "WHERE l_ztbh = ?1 AND d_qhrq >= ?2 AND d_qhrq <= ?3 ORDER BY d_qhrq LIMIT ?4");
    for (auto next = replayed.begin(); next != replayed.end();) {
        const int64_t accountSetId = next->first.first;
        const auto end = replayed.upper_bound({accountSetId, std::numeric_limits<int64_t>::max()});
        const int64_t lastDay = std::prev(end)->first.second;
        std::optional<int64_t> from = next->first.second;
        while (from) {
            query.Bind(1, accountSetId).Bind(2, *from).Bind(3, lastDay).Bind(4, BatchRecords);
            int64_t read = 0;
            int64_t lastRead = *from;
            while (query.Step()) {
                ++read;
                // A date stored as anything but a whole number is no switch date the trail names.
                const std::optional<int64_t> day = query.ExactInt64(0);
                if (!day)
                    continue;
                lastRead = *day;
                for (; next != end && next->first.second < *day; ++next)
                    take(next->first, next->second, QString());
                if (next != end && next->first.second == *day) {
                    take(next->first, next->second, RecordTextAt(query, 1));
                    ++next;
                }
            }
            query.Reset();
            from = read == BatchRecords && lastRead < lastDay ? std::optional<int64_t>(lastRead + 1) : std::nullopt;
        }
        for (; next != end; ++next)
            take(next->first, next->second, QString());
    }
}

} // namespace

QString AuditTrail::RecordText(int64_t accountSetId, int64_t day)
{
    Statement& query = FDb.Prepare("SELECT l_drzwwc, l_lccpqhpzwc, l_qhwc, l_cxwc, vc_maker, d_sjc FROM switch_records "
                                   "WHERE l_ztbh = ?1 AND d_qhrq = ?2");
    query.Bind(1, accountSetId).Bind(2, day);
    if (!query.Step())
        return {};
    const QString text = RecordTextAt(query, 0);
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
    // One account set's rows come by its index (l_ztbh, l_id), not from a scan of every set's.
    constexpr int64_t BatchRows = 4096;
    Statement& query = accountSetId
        ? FDb.Prepare("SELECT l_id, vc_when, l_user, l_ztbh, d_qhrq, vc_method, l_code, vc_message, vc_before, vc_after, "
                      "vc_chain FROM audit_trail WHERE l_ztbh = ?1 AND l_id > ?2 ORDER BY l_id LIMIT ?3")
        : FDb.Prepare("SELECT l_id, vc_when, l_user, l_ztbh, d_qhrq, vc_method, l_code, vc_message, vc_before, vc_after, "
                      "vc_chain FROM audit_trail WHERE l_id > ?1 ORDER BY l_id LIMIT ?2");
    // The set's query binds it first; the others follow.
    const int afterLast = accountSetId ? 2 : 1;
    AuditRow row;
    RepeatedText method;
    RepeatedText message;
    RepeatedText before;
    RepeatedText after;
    std::optional<int64_t> last;
    for (int64_t read = BatchRows; read == BatchRows;) {
        read = 0;
        if (accountSetId)
            query.Bind(1, *accountSetId);
        query.Bind(afterLast, last.value_or(std::numeric_limits<int64_t>::min())).Bind(afterLast + 1, BatchRows);
        while (query.Step()) {
            ++read;
            row.id = query.Int64(0);
            row.when = query.Text(1);
            row.userId = query.Int64(2);
            row.accountSetId = query.IsNull(3) ? std::nullopt : std::optional<int64_t>(query.Int64(3));
            row.day = query.IsNull(4) ? std::nullopt : std::optional<int64_t>(query.Int64(4));
            method.Read(query, 5, row.method);
            row.code = query.Int(6);
            message.Read(query, 7, row.message);
            before.Read(query, 8, row.before);
            // A check leaves the record as it found it.
            after.Read(query, 9, row.after, before, row.before);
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
    return ReplayMismatches(accountSetId, {});
}

QStringList AuditTrail::ReplayMismatches(std::optional<int64_t> accountSetId, const std::function<void(const AuditRow&)>& take)
{
    ReplayedRecords state;
    auto known = state.end();
    QStringList mismatches;
    ForEachRow(accountSetId, [&](const AuditRow& row) {
        if (take)
            take(row);
        if (!row.accountSetId || !row.day)
            return;
        const RecordKey key{*row.accountSetId, *row.day};
        // A record's steps mostly follow each other: its place is looked up when the record changes.
        if (known == state.end() || known->first != key)
            known = state.find(key);
        if (known != state.end() && known->second != row.before)
            mismatches.append(QStringLiteral("第 %1 行：账套 %2 在 %3 的切换记录在此前被改动过（轨迹为“%4”，此行之前为“%5”）")
                                  .arg(row.id)
                                  .arg(key.first)
                                  .arg(OleDate::DayText(key.second), known->second, row.before));
        if ((!IsExecution(row.method) || row.code != 0) && row.before != row.after)
            mismatches.append(QStringLiteral("第 %1 行：%2 应答 %3，却改动了切换记录").arg(row.id).arg(row.method).arg(row.code));
        if (known == state.end())
            known = state.emplace(key, row.after).first;
        else
            known->second = row.after;
    });
    ForEachCurrentRecord(FDb, state, [&](const RecordKey& key, const QString& expected, const QString& current) {
        if (current != expected)
            mismatches.append(QStringLiteral("账套 %1 在 %2 的切换记录为“%3”，轨迹回放为“%4”")
                                  .arg(key.first)
                                  .arg(OleDate::DayText(key.second), current, expected));
    });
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
