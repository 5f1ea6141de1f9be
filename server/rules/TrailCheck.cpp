#include "TrailCheck.h"

#include "AuditRowPipe.h"
#include "TrailReplay.h"

namespace vqserver {

namespace {

// The answer's message carries this many differences at most; the rest are counted.
constexpr qsizetype ShownDifferences = 5;

} // namespace

TrailCheck CheckTrail(AuditTrail& trail, Storage& db, int64_t accountSetId, const std::function<void(const AuditRowBytes&)>& take)
{
    TrailChainChecker chain;
    TrailReplay replay;
    // This thread reads; the chain, the replay and `take` each look at the rows on a thread of
    // their own.
    AuditRowPipe rows({[&chain](const AuditRowBytes& row) { chain.Take(row); },
                       [&replay](const AuditRowBytes& row) { replay.Take(row); }, take});
    trail.ForEachRowBytes(accountSetId, [&rows](const AuditRowBytes& row) { rows.Add(row); });
    rows.Finish();
    TrailCheck check;
    check.differences = replay.Finish(db);
    const ChainCheck chained = chain.Result();
    if (!chained.holds)
        check.differences.append(ChainCheckText(chained));
    check.notChainedRows = chained.notChainedRows;
    return check;
}

QString TrailCheckLine(const TrailCheck& check)
{
    const QStringList& differences = check.differences;
    if (differences.isEmpty())
        return check.notChainedRows > 0
            ? QStringLiteral("轨迹核对：一致（其前 %1 行写于链值之前，未入链）").arg(check.notChainedRows)
            : QStringLiteral("轨迹核对：一致");
    QString line = QStringLiteral("轨迹核对：不一致（%1 处）：%2")
                       .arg(differences.size())
                       .arg(differences.first(std::min(differences.size(), ShownDifferences)).join(QStringLiteral("；")));
    if (differences.size() > ShownDifferences)
        line += QStringLiteral("；……");
    return line;
}

} // namespace vqserver
