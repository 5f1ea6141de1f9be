#pragma once
// One row of the audit trail: one switch step, check or execution, as the database keeps it.
#include <QString>

#include <cstdint>
#include <optional>

namespace vqserver {

struct AuditRow {
    int64_t id = 0;                      // one past the row before, set by the database
    QString when;                        // ISO 8601, UTC, milliseconds; the database clock
    int64_t userId = 0;
    std::optional<int64_t> accountSetId; // empty when the request named none that could be read
    std::optional<int64_t> day;          // the switch date, an OLE day number
    QString method;
    int code = 0;
    QString message;
    QString before;                      // the switch record as text; empty when there was none
    QString after;
    QString chain;                       // the chain value, hex; empty for a row written before the chain
};

} // namespace vqserver
