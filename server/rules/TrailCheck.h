#pragma once
// Whether an account set's audit trail holds: what the history method's answer says above the
// rows, read in the same transaction as the rows.
#include "AuditTrail.h"
#include "TrailChain.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace vqserver {

// What the check of an account set's trail found.
struct TrailCheck {
    QStringList differences;       // what does not hold, one line each; empty when all holds
    int64_t notChainedRows = 0;    // rows written before the trail was chained
};

// Replays the trail of the account set against its switch records and checks its chain, in one
// read: each row read on the way is handed to `take`, in order, on a thread of its own (which
// must not use the database). `db` is the trail's database.
TrailCheck CheckTrail(AuditTrail& trail, Storage& db, int64_t accountSetId, const std::function<void(const AuditRowBytes&)>& take);

// "轨迹核对：一致" (saying how many rows are older than the chain, if any), or how many things
// differ and the first of them.
QString TrailCheckLine(const TrailCheck& check);

} // namespace vqserver
