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
    if (!FLastId) {
        if (row.chain.isEmpty()) {
            ++FResult.notChainedRows;
            return;
        }
        if (row.chain != TrailChainValue(QString::number(FResult.notChainedRows), row))
            return Break(row.id, QStringLiteral("链的首行与其前 %1 行未入链的行对不上：此行或其前的行被改动、删去或添加过")
                                     .arg(FResult.notChainedRows));
    } else if (row.chain.isEmpty()) {
        return Break(row.id, QStringLiteral("此行没有链值：它是后来添加的"));
    } else if (row.id != *FLastId + 1) {
        return Break(row.id, QStringLiteral("第 %1 行之后少了 %2 行").arg(*FLastId).arg(row.id - *FLastId - 1));
    } else if (row.chain != TrailChainValue(FLastValue, row)) {
        return Break(row.id, QStringLiteral("链值不符：此行被改动过，或是添加的，或其前一行被删去"));
    }
    ++FResult.chainedRows;
    FLastId = row.id;
    FLastValue = row.chain;
    FResult.headRow = row.id;
    FResult.headValue = row.chain;
}

void TrailChainChecker::Break(int64_t row, const QString& problem)
{
    FResult.holds = false;
    FResult.brokenAt = row;
    FResult.problem = problem;
    FResult.headRow.reset();
    FResult.headValue.clear();
}

QString ChainCheckText(const ChainCheck& check)
{
    if (!check.holds)
        return QStringLiteral("链值核对：链在第 %1 行断开：%2").arg(*check.brokenAt).arg(check.problem);
    QString text = QStringLiteral("链值核对：%1 行链值相连一致").arg(check.chainedRows);
    if (check.notChainedRows > 0)
        text += QStringLiteral("；其前 %1 行写于链值之前，未入链").arg(check.notChainedRows);
    return text;
}

} // namespace vqserver
