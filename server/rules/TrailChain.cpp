#include "TrailChain.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace vqserver {

namespace {

void AppendField(QByteArray& bytes, const std::optional<QString>& value)
{
    if (!value) {
        bytes += '-';
        return;
    }
    const QByteArray text = value->toUtf8();
    bytes += QByteArray::number(text.size());
    bytes += ':';
    bytes += text;
    bytes += ',';
}

std::optional<QString> Number(std::optional<int64_t> value)
{
    return value ? std::optional<QString>(QString::number(*value)) : std::nullopt;
}

} // namespace

QString TrailChainValue(const QString& previous, const AuditRow& row)
{
    QByteArray bytes;
    AppendField(bytes, previous);
    AppendField(bytes, QString::number(row.id));
    AppendField(bytes, row.when);
    AppendField(bytes, QString::number(row.userId));
    AppendField(bytes, Number(row.accountSetId));
    AppendField(bytes, Number(row.day));
    AppendField(bytes, row.method);
    AppendField(bytes, QString::number(row.code));
    AppendField(bytes, row.message);
    AppendField(bytes, row.before);
    AppendField(bytes, row.after);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

void TrailChainChecker::Take(const AuditRow& row)
{
    if (!FResult.holds)
        return;
    SetChain& chain = FChains[row.accountSetId];
    if (!chain.firstRow)
        chain.firstRow = row.id;
    if (!chain.lastRow) {
        if (row.chain.isEmpty()) {
            ++chain.notChainedRows;
            ++FResult.notChainedRows;
            return;
        }
        if (row.chain != TrailChainValue(QString::number(chain.notChainedRows), row))
            return Break(row, QStringLiteral("链的首行与其前 %1 行未入链的行对不上：此行或其前的行被改动、删去或添加过")
                                  .arg(chain.notChainedRows));
    } else if (row.chain.isEmpty()) {
        return Break(row, QStringLiteral("此行没有链值：它是后来添加的"));
    } else if (row.chain != TrailChainValue(chain.lastValue, row)) {
        return Break(row, QStringLiteral("链值不符：此行被改动过，或是添加的，或同一链中它的前一行被删去"));
    }
    ++FResult.chainedRows;
    chain.lastRow = row.id;
    chain.lastValue = row.chain;
}

ChainCheck TrailChainChecker::Result() const
{
    ChainCheck result = FResult;
    if (!result.holds)
        return result;
    // When the trail was first chained, the last row of every chain got its value: rows before
    // a chain's first chained row are older than the chain, but a chain with no chained row at
    // all was never there then, and was added by hand since.
    for (const auto& [accountSetId, chain] : FChains)
        if (!chain.lastRow && (!result.brokenAt || *chain.firstRow < *result.brokenAt)) {
            result.holds = false;
            result.brokenAt = chain.firstRow;
            result.brokenAccountSet = accountSetId;
            result.problem = QStringLiteral("此链没有一行有链值：链值启用时每条链的末行都已入链，这些行是后来添加的");
        }
    if (!result.holds)
        return result;
    for (const auto& [accountSetId, chain] : FChains)
        result.heads.append(ChainHead{accountSetId, *chain.lastRow, chain.lastValue});
    return result;
}

void TrailChainChecker::Break(const AuditRow& row, const QString& problem)
{
    FResult.holds = false;
    FResult.brokenAt = row.id;
    FResult.brokenAccountSet = row.accountSetId;
    FResult.problem = problem;
    FChains.clear();
}

QString ChainName(const std::optional<int64_t>& accountSetId)
{
    return accountSetId ? QStringLiteral("账套 %1 ").arg(*accountSetId) : QStringLiteral("无账套的行");
}

QString ChainCheckText(const ChainCheck& check)
{
    if (!check.holds)
        return QStringLiteral("链值核对：%1的链在第 %2 行断开：%3")
            .arg(ChainName(check.brokenAccountSet))
            .arg(*check.brokenAt)
            .arg(check.problem);
    QString text = QStringLiteral("链值核对：%1 条链共 %2 行链值相连一致").arg(check.heads.size()).arg(check.chainedRows);
    if (check.notChainedRows > 0)
        text += QStringLiteral("；其前 %1 行写于链值之前，未入链").arg(check.notChainedRows);
    return text;
}

} // namespace vqserver
