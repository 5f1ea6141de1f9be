#include "TrailChain.h"

#include "Sha256.h"

#include <QByteArray>

#include <array>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <iterator>

namespace vqserver {

namespace {

// The encoding the chain value is the SHA-256 of: each field as its UTF-8 byte length, a
// colon, its bytes and a comma, or "-" for none. Built in a buffer kept from row to row: the
// check runs it for every row of the trail.
class ChainInput {
public:
    QByteArrayView Of(std::string_view previous, const AuditRowBytes& row)
    {
        // Room for every text, and for each field's length, number, colon and comma.
        constexpr size_t FieldRoom = 2 * 24 + 2;
        const size_t room = previous.size() + row.when.size() + row.method.size() + row.message.size() + row.before.size()
            + row.after.size() + 11 * FieldRoom;
        if (FBytes.size() < room)
            FBytes.resize(std::max(room, 2 * FBytes.size()));
        FAt = FBytes.data();
        AppendBytes(previous);
        Append(row.id);
        AppendBytes(row.when);
        Append(row.userId);
        Append(row.accountSetId);
        Append(row.day);
        AppendBytes(row.method);
        Append(int64_t{row.code});
        AppendBytes(row.message);
        AppendBytes(row.before);
        AppendBytes(row.after);
        return QByteArrayView(FBytes.data(), static_cast<qsizetype>(FAt - FBytes.data()));
    }

private:
    void Append(int64_t number)
    {
        char digits[24];
        const auto written = std::to_chars(std::begin(digits), std::end(digits), number);
        AppendBytes(std::string_view(digits, static_cast<size_t>(written.ptr - digits)));
    }
    void Append(std::optional<int64_t> number)
    {
        if (number)
            Append(*number);
        else
            *FAt++ = '-';
    }
    void AppendBytes(std::string_view bytes)
    {
        FAt = std::to_chars(FAt, FAt + 24, bytes.size()).ptr;
        *FAt++ = ':';
        if (!bytes.empty())
            std::memcpy(FAt, bytes.data(), bytes.size());
        FAt += bytes.size();
        *FAt++ = ',';
    }

    // Written in place: the buffer keeps its room from row to row, and Of makes room first.
    std::string FBytes;
    char* FAt = nullptr;
};

std::array<char, 64> ChainValueHex(std::string_view previous, const AuditRowBytes& row)
{
    thread_local ChainInput input;
    return Sha256HexDigits(input.Of(previous, row));
}

// Whether the row's stored chain value is the one its fields and `previous` give.
bool ChainValueFits(std::string_view previous, const AuditRowBytes& row)
{
    const std::array<char, 64> hex = ChainValueHex(previous, row);
    return row.chain == std::string_view(hex.data(), hex.size());
}

// A row's texts as UTF-8, kept while its bytes are looked at.
struct Utf8Row {
    explicit Utf8Row(const AuditRow& row)
        : when(row.when.toUtf8()), method(row.method.toUtf8()), message(row.message.toUtf8()), before(row.before.toUtf8()),
          after(row.after.toUtf8()), chain(row.chain.toUtf8())
    {
        bytes.id = row.id;
        bytes.when = View(when);
        bytes.userId = row.userId;
        bytes.accountSetId = row.accountSetId;
        bytes.day = row.day;
        bytes.method = View(method);
        bytes.code = row.code;
        bytes.message = View(message);
        bytes.before = View(before);
        bytes.after = View(after);
        bytes.chain = View(chain);
    }
    static std::string_view View(const QByteArray& text) { return std::string_view(text.constData(), static_cast<size_t>(text.size())); }

    QByteArray when, method, message, before, after, chain;
    AuditRowBytes bytes;
};

} // namespace

QString TrailChainValue(const QString& previous, const AuditRow& row)
{
    const QByteArray previousBytes = previous.toUtf8();
    const std::array<char, 64> hex = ChainValueHex(Utf8Row::View(previousBytes), Utf8Row(row).bytes);
    return QString::fromLatin1(hex.data(), static_cast<qsizetype>(hex.size()));
}

void TrailChainChecker::Take(const AuditRowBytes& row)
{
    if (!FResult.holds)
        return;
    SetChain& chain = FChains[row.accountSetId];
    if (!chain.firstRow)
        chain.firstRow = row.id;
    if (!chain.lastRow) {
        if (row.chain.empty()) {
            ++chain.notChainedRows;
            ++FResult.notChainedRows;
            return;
        }
        if (!ChainValueFits(std::to_string(chain.notChainedRows), row))
            return Break(row, QStringLiteral("链的首行与其前 %1 行未入链的行对不上：此行或其前的行被改动、删去或添加过")
                                  .arg(chain.notChainedRows));
    } else if (row.chain.empty()) {
        return Break(row, QStringLiteral("此行没有链值：它是后来添加的"));
    } else if (!ChainValueFits(chain.lastValue, row)) {
        return Break(row, QStringLiteral("链值不符：此行被改动过，或是添加的，或同一链中它的前一行被删去"));
    }
    ++FResult.chainedRows;
    chain.lastRow = row.id;
    chain.lastValue.assign(row.chain);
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
        result.heads.append(ChainHead{accountSetId, *chain.lastRow, QString::fromUtf8(chain.lastValue)});
    return result;
}

void TrailChainChecker::Break(const AuditRowBytes& row, const QString& problem)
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
