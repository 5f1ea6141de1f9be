#include "TrailChain.h"

#include "Sha256.h"

#include <QByteArray>
#include <QStringEncoder>

#include <charconv>
#include <iterator>

namespace vqserver {

namespace {

// The encoding the chain value is the SHA-256 of: each field as its UTF-8 byte length, a
// colon, its bytes and a comma, or "-" for none. Built in buffers kept from row to row: the
// check runs it for every row of the trail.
class ChainInput {
public:
    QByteArrayView Of(QStringView previous, const AuditRow& row)
    {
        FBytes.clear();
        Append(previous);
        Append(row.id);
        Append(row.when);
        Append(row.userId);
        Append(row.accountSetId);
        Append(row.day);
        Append(row.method);
        Append(int64_t{row.code});
        Append(row.message);
        Append(row.before);
        Append(row.after);
        return FBytes;
    }

private:
    void Append(QStringView text)
    {
        FText.resize(FEncoder.requiredSpace(text.size()));
        char* end = FEncoder.appendToBuffer(FText.data(), text);
        AppendBytes(QByteArrayView(FText.constData(), end - FText.constData()));
    }
    void Append(int64_t number)
    {
        char digits[24];
        const auto written = std::to_chars(std::begin(digits), std::end(digits), number);
        AppendBytes(QByteArrayView(digits, written.ptr - digits));
    }
    void Append(std::optional<int64_t> number)
    {
        if (number)
            Append(*number);
        else
            FBytes += '-';
    }
    void AppendBytes(QByteArrayView bytes)
    {
        char digits[24];
        const auto written = std::to_chars(std::begin(digits), std::end(digits), bytes.size());
        FBytes.append(digits, written.ptr - digits).append(':').append(bytes).append(',');
    }

    QStringEncoder FEncoder{QStringEncoder::Utf8};
    QByteArray FText;
    QByteArray FBytes;
};

QByteArray ChainValueHex(QStringView previous, const AuditRow& row)
{
    thread_local ChainInput input;
    return Sha256Hex(input.Of(previous, row));
}

// Whether the row's stored chain value is the one its fields and `previous` give.
bool ChainValueFits(QStringView previous, const AuditRow& row)
{
    return QLatin1StringView(ChainValueHex(previous, row)) == row.chain;
}

} // namespace

QString TrailChainValue(const QString& previous, const AuditRow& row)
{
    return QString::fromLatin1(ChainValueHex(previous, row));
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
        if (!ChainValueFits(QString::number(chain.notChainedRows), row))
            return Break(row, QStringLiteral("链的首行与其前 %1 行未入链的行对不上：此行或其前的行被改动、删去或添加过")
                                  .arg(chain.notChainedRows));
    } else if (row.chain.isEmpty()) {
        return Break(row, QStringLiteral("此行没有链值：它是后来添加的"));
    } else if (!ChainValueFits(chain.lastValue, row)) {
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
