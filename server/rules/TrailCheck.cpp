#include "TrailCheck.h"

namespace vqserver {

namespace {

// The answer's message carries this many differences at most; the rest are counted.
constexpr qsizetype ShownDifferences = 5;

} // namespace

QStringList TrailDifferences(AuditTrail& trail, int64_t accountSetId, const std::function<void(const AuditRow&)>& take)
{
    // Every check of the trail adds what it finds here, after the replay that reads the rows.
    QStringList differences = trail.ReplayMismatches(accountSetId, take);
    return differences;
}

QString TrailCheckLine(const QStringList& differences)
{
    if (differences.isEmpty())
        return QStringLiteral("轨迹核对：一致");
    QString line = QStringLiteral("轨迹核对：不一致（%1 处）：%2")
                       .arg(differences.size())
                       .arg(differences.first(std::min(differences.size(), ShownDifferences)).join(QStringLiteral("；")));
    if (differences.size() > ShownDifferences)
        line += QStringLiteral("；……");
    return line;
}

} // namespace vqserver
