/*
 * Replays the audit trail and compares the outcome with the switch records. Take follows the rows
 * in trail order: FState holds the last after text of each account set and day, and a row whose
 * before text does not continue it adds a line to FMismatches. Finish walks FState beside ordered
 * scans of the database, adds a line for each record that differs, then hands the lines over.
 */
#include "TrailReplay.h"

#include "ServerDates.h"
#include "TrailRecordText.h"

#include <QString>

#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <string_view>

namespace vqserver {

namespace {

bool IsExecution(std::string_view method)
{
    return method.ends_with("_ZX");
}

QString Text(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

using RecordKey = std::pair<int64_t, int64_t>;

// Hands each replayed record, in key order, on with the switch record as it stands (empty when
// there is none): one ordered scan of each account set's records over the replayed days, in
// batches, instead of a look-up a record.
void ForEachCurrentRecord(Storage& db, const std::map<RecordKey, std::string>& replayed,
                          const std::function<void(const RecordKey&, const std::string&, const std::string&)>& take)
{
    constexpr int64_t BatchRecords = 4096;
    Statement& query = db.Prepare("SELECT d_qhrq, l_drzwwc, l_lccpqhpzwc, l_qhwc, l_cxwc, vc_maker, d_sjc FROM switch_records "
                                  "WHERE l_ztbh = ?1 AND d_qhrq >= ?2 AND d_qhrq <= ?3 ORDER BY d_qhrq LIMIT ?4");
    const std::string none;
    std::string current;
    for (auto next = replayed.begin(); next != replayed.end();) {
        const int64_t accountSetId = next->first.first;
        // Keys sort by account set and then day, so the largest possible day finds where this
        // account set ends. The range holds at least `next`, so std::prev(end) is valid.
        const auto end = replayed.upper_bound({accountSetId, std::numeric_limits<int64_t>::max()});
        const int64_t lastDay = std::prev(end)->first.second;
        std::optional<int64_t> from = next->first.second;
        while (from) {
            query.Bind(1, accountSetId).Bind(2, *from).Bind(3, lastDay).Bind(4, BatchRecords);
            int64_t read = 0;
            int64_t lastRead = *from;
            while (query.Step()) {
                // Rows skipped below count too, as LIMIT counts them.
                ++read;
                // A date stored as anything but a whole number is no switch date the trail names.
                const std::optional<int64_t> day = query.ExactInt64(0);
                if (!day)
                    continue;
                lastRead = *day;
                // Both sides ascend by day. With replayed days 43830 and 43832 and rows for 43831
                // and 43832, the first row sends 43830 on without a record and matches nothing;
                // the second matches 43832.
                for (; next != end && next->first.second < *day; ++next)
                    take(next->first, next->second, none);
                if (next != end && next->first.second == *day) {
                    SwitchRecordTextAt(query, 1, current);
                    take(next->first, next->second, current);
                    ++next;
                }
            }
            query.Reset();
            // A full batch may have cut the scan short: 4096 rows ending at day 43900 with lastDay
            // 44000 go on from 43901. A shorter batch ends the scan.
            from = read == BatchRecords && lastRead < lastDay ? std::optional<int64_t>(lastRead + 1) : std::nullopt;
        }
        for (; next != end; ++next)
            take(next->first, next->second, none);
    }
}

} // namespace

void TrailReplay::Take(const AuditRowBytes& row)
{
    if (!row.accountSetId || !row.day)
        return;
    const RecordKey key{*row.accountSetId, *row.day};
    // A record's steps mostly follow each other: its place is looked up when the record changes.
    if (FKnown == FState.end() || FKnown->first != key)
        FKnown = FState.find(key);
    // A key's first row has nothing to continue: its before text is taken as the starting state.
    if (FKnown != FState.end() && FKnown->second != row.before)
        FMismatches.append(QStringLiteral("第 %1 行：账套 %2 在 %3 的切换记录在此前被改动过（轨迹为“%4”，此行之前为“%5”）")
                               .arg(row.id)
                               .arg(key.first)
                               .arg(OleDate::DayText(key.second), Text(FKnown->second), Text(row.before)));
    // Only a _ZX method answered with code 0 may change the record.
    if ((!IsExecution(row.method) || row.code != 0) && row.before != row.after)
        FMismatches.append(QStringLiteral("第 %1 行：%2 应答 %3，却改动了切换记录").arg(row.id).arg(Text(row.method)).arg(row.code));
    // The replay goes on from this row's own after text even when its before text did not fit, so
    // rows that continue from it do not report the same break again.
    if (FKnown == FState.end())
        FKnown = FState.emplace(key, std::string(row.after)).first;
    else
        FKnown->second.assign(row.after);
}

QStringList TrailReplay::Finish(Storage& db)
{
    ForEachCurrentRecord(db, FState, [&](const RecordKey& key, const std::string& expected, const std::string& current) {
        if (current != expected)
            FMismatches.append(QStringLiteral("账套 %1 在 %2 的切换记录为“%3”，轨迹回放为“%4”")
                                   .arg(key.first)
                                   .arg(OleDate::DayText(key.second), QString::fromStdString(current), QString::fromStdString(expected)));
    });
    FState.clear();
    // clear() has invalidated the iterator, and Take compares it with end() first.
    FKnown = FState.end();
    return std::move(FMismatches);
}

} // namespace vqserver
