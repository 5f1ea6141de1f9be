#pragma once
// One row of the audit trail: one switch step, check or execution, as the database keeps it.
#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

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

// The same row with its texts as the engine keeps them, UTF-8, without making Qt strings of
// them: what the checks and the history read, row after row. The texts are views, valid only
// while the row is handed on.
struct AuditRowBytes {
    int64_t id = 0;
    std::string_view when;
    int64_t userId = 0;
    std::optional<int64_t> accountSetId;
    std::optional<int64_t> day;
    std::string_view method;
    int code = 0;
    std::string_view message;
    std::string_view before;
    std::string_view after;
    std::string_view chain;
};

} // namespace vqserver
