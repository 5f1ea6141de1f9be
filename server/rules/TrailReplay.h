#pragma once
// The replay of the audit trail: starting from each switch record's state before its first
// step and applying the steps in order must give the switch records as they are. Rows are
// taken as they are read (on any one thread), and the records compared at the end in the
// read's own transaction; one text is kept per switch record, whatever the trail's length.
#include "AuditRow.h"
#include "Storage.h"

#include <QStringList>

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace vqserver {

class TrailReplay {
public:
    TrailReplay() = default;
    TrailReplay(const TrailReplay&) = delete;
    TrailReplay& operator=(const TrailReplay&) = delete;

    void Take(const AuditRowBytes& row);
    // What does not agree, one line each; empty when the trail replays to the records.
    QStringList Finish(Storage& db);

private:
    // An account set and a switch date, and what the trail's replay leaves of their record.
    using RecordKey = std::pair<int64_t, int64_t>;
    using ReplayedRecords = std::map<RecordKey, std::string>;

    ReplayedRecords FState;
    ReplayedRecords::iterator FKnown = FState.end();
    QStringList FMismatches;
};

} // namespace vqserver
