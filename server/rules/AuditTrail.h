#pragma once
// The audit trail: one row for every switch step, check and execution alike, appended in the
// step's own transaction: when, which user, account set, switch date, method, answer code and
// message, and the switch record before and after. The tables refuse UPDATE and DELETE. The
// trail replays: starting from each record's state before its first step and applying the
// steps in order gives the switch records as they are.
#include "Storage.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace vqserver {

struct AuditRow {
    int64_t id = 0;
    QString when;                        // ISO 8601, UTC, milliseconds
    int64_t userId = 0;
    std::optional<int64_t> accountSetId; // empty when the request named none that could be read
    std::optional<int64_t> day;          // the switch date, an OLE day number
    QString method;
    int code = 0;
    QString message;
    QString before;                      // the switch record as text; empty when there was none
    QString after;
};

class AuditTrail {
public:
    explicit AuditTrail(Storage& db) : FDb(db) {}

    // The switch record of the account set and day as the trail keeps it; empty when none.
    QString RecordText(int64_t accountSetId, int64_t day);
    // Inside the step's write transaction.
    void Append(const AuditRow& row);
    // In order; all account sets, or one.
    QList<AuditRow> Rows(std::optional<int64_t> accountSetId = std::nullopt);
    // The same, one row at a time as they are read, none kept: a trail of any length reads in
    // the memory of one row.
    void ForEachRow(std::optional<int64_t> accountSetId, const std::function<void(const AuditRow&)>& take);
    // What does not agree between the trail and the switch records, one line each; empty when
    // the trail replays to the records. Reads the trail as a stream: it keeps one text per switch
    // record, whatever the trail's length.
    QStringList ReplayMismatches(std::optional<int64_t> accountSetId = std::nullopt);
    // The same, handing each row to `take` as it is read: a caller that shows the trail and
    // checks it reads it once.
    QStringList ReplayMismatches(std::optional<int64_t> accountSetId, const std::function<void(const AuditRow&)>& take);

private:
    Storage& FDb;
};

} // namespace vqserver
