#pragma once
// The chain of the audit trail: each row's chain value is the SHA-256, in lower-case hex, of
// the previous row's chain value and the row's own fields, each written as "-" for none or
// "BYTES:TEXT," (its length in UTF-8 bytes, a colon, the text, a comma; numbers in decimal).
// The database sets it as it adds the row; the checker here recomputes it, so that a row
// changed, removed or slipped in later, even by the database's owner, breaks the chain from
// there on. The first chained row's previous value is the number of rows before it: the rows
// of a trail written before the chain, which are not chained.
#include "AuditRow.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace vqserver {

// The chain value of `row` after a row whose chain value (or, for the first chained row, the
// number of unchained rows before it) is `previous`.
QString TrailChainValue(const QString& previous, const AuditRow& row);

struct ChainCheck {
    bool holds = true;
    std::optional<int64_t> brokenAt;   // the first row where the chain breaks
    QString problem;                   // what is wrong there, one line
    int64_t chainedRows = 0;           // checked and agreeing, before any break
    int64_t notChainedRows = 0;        // written before the chain, ahead of its first row
    std::optional<int64_t> headRow;    // the last chained row, when the chain holds
    QString headValue;                 // and its chain value
};

// Checks the rows of the whole trail as they come, in order.
class TrailChainChecker {
public:
    void Take(const AuditRow& row);
    const ChainCheck& Result() const { return FResult; }

private:
    void Break(int64_t row, const QString& problem);

    ChainCheck FResult;
    std::optional<int64_t> FLastId;
    QString FLastValue;
};

// "链值核对：…", one line: the chain holds over so many rows (and so many before it are not
// chained), or where it breaks and why.
QString ChainCheckText(const ChainCheck& check);

} // namespace vqserver
