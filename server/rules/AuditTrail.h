#pragma once
// The audit trail: one row for every switch step, check and execution alike, appended in the
// step's own transaction: when, which user, account set, switch date, method, answer code and
// message, and the switch record before and after. The tables refuse UPDATE and DELETE; the
// database numbers, dates and chains each row as it adds it after the last of its account set
// (TrailChain.h).
// The trail replays: starting from each record's state before its first step and applying the
// steps in order gives the switch records as they are.
#include "AuditRow.h"
#include "Storage.h"
#include "TrailChain.h"
#include "TrailReplay.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace vqserver {


class AuditTrail {
public:
    explicit AuditTrail(Storage& db) : FDb(db) {}

    // The switch record of the account set and day as the trail keeps it; empty when none.
    QString RecordText(int64_t accountSetId, int64_t day);
    // Inside the step's write transaction. The row's id, time and chain value are the
    // database's: those of `row` are not used.
    void Append(const AuditRow& row);
    // In order; all account sets, or one.
    QList<AuditRow> Rows(std::optional<int64_t> accountSetId = std::nullopt);
    // The same, one row at a time as they are read, none kept: a trail of any length reads in
    // the memory of one row.
    void ForEachRow(std::optional<int64_t> accountSetId, const std::function<void(const AuditRow&)>& take);
    // The same with the engine's bytes, no Qt strings made: for the checks and the history.
    void ForEachRowBytes(std::optional<int64_t> accountSetId, const std::function<void(const AuditRowBytes&)>& take);
    // What does not agree between the trail and the switch records, one line each; empty when
    // the trail replays to the records. Reads the trail as a stream: it keeps one text per switch
    // record, whatever the trail's length.
    QStringList ReplayMismatches(std::optional<int64_t> accountSetId = std::nullopt);
    // Whether the chains of the whole trail (with no argument), or the chain of one account set,
    // hold, and where the first breaks; read as a stream, one account set's rows only for one.
    ChainCheck CheckChain(std::optional<int64_t> accountSetId = std::nullopt);
    // The chain value row `id` has now; empty when there is no such row or it is not chained.
    QString ChainValueOf(int64_t id);

private:
    Storage& FDb;
};

} // namespace vqserver
