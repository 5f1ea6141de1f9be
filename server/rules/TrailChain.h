#pragma once
// The chains of the audit trail, one per account set (the rows without one form a chain of
// their own): each row's chain value is the SHA-256, in lower-case hex, of the chain value of
// the last row before it of the same account set and the row's own fields, each written as "-"
// for none or "BYTES:TEXT," (its length in UTF-8 bytes, a colon, the text, a comma; numbers in
// decimal). The database sets it as it adds the row; the checker here recomputes it, so that
// a row changed, removed or slipped in later, even by the database's owner, breaks its set's
// chain from there on. A set's first chained row takes as previous value the number of the
// set's rows before it: those of a trail written before the chain, which are not chained.
// One chain per set, not one for the whole trail: steps on different account sets commit side
// by side, and a set's trail is checked by reading that set's rows only.
#include "AuditRow.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace vqserver {

// The chain value of `row` after a row whose chain value (or, for the first chained row of
// its set, the number of the set's unchained rows before it) is `previous`.
QString TrailChainValue(const QString& previous, const AuditRow& row);

// The last row of one chain and its value: what an auditor keeps to check later that the
// chain only grew.
struct ChainHead {
    std::optional<int64_t> accountSetId;   // empty: the chain of the rows without an account set
    int64_t row = 0;
    QString value;
};

struct ChainCheck {
    bool holds = true;
    std::optional<int64_t> brokenAt;   // the first row where a chain breaks
    std::optional<int64_t> brokenAccountSet;   // and the account set of that row's chain
    QString problem;                   // what is wrong there, one line
    int64_t chainedRows = 0;           // checked and agreeing, before any break
    int64_t notChainedRows = 0;        // written before the chain, ahead of their set's first chained row
    QList<ChainHead> heads;            // when the chains hold: each chain's last row, by account set
};

// Checks the rows of the trail, or of one account set, as they come, in order.
class TrailChainChecker {
public:
    // The row as the engine keeps its texts (UTF-8, no Qt strings made).
    void Take(const AuditRowBytes& row);
    ChainCheck Result() const;

private:
    struct SetChain {
        int64_t notChainedRows = 0;
        std::optional<int64_t> firstRow;  // the first row read
        std::optional<int64_t> lastRow;   // the last chained row read
        std::string lastValue;
    };

    void Break(const AuditRowBytes& row, const QString& problem);

    ChainCheck FResult;
    std::map<std::optional<int64_t>, SetChain> FChains;
};

// "账套 12" or "无账套的行": the chain's name in the check's lines.
QString ChainName(const std::optional<int64_t>& accountSetId);

// "链值核对：…", one line: the chains hold over so many rows (and so many before them are not
// chained), or where one breaks and why.
QString ChainCheckText(const ChainCheck& check);

} // namespace vqserver
