#pragma once
// Whether an account set's audit trail holds: what the history method's answer says above the
// rows, read in the same transaction as the rows.
#include "AuditTrail.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace vqserver {

// What does not hold in the trail of the account set, one line each; empty when all holds.
// Each row read on the way is handed to `take`, so that the trail is read once.
QStringList TrailDifferences(AuditTrail& trail, int64_t accountSetId, const std::function<void(const AuditRow&)>& take);

// "轨迹核对：一致", or how many things differ and the first of them.
QString TrailCheckLine(const QStringList& differences);

} // namespace vqserver
