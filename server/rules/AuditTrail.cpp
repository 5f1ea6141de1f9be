#include "AuditTrail.h"

#include "ServerDates.h"
#include "Statement.h"
#include "TrailRecordText.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace vqserver {

namespace {

// A text column that mostly holds what it held a row before (the trail's methods, messages and
// records): its text is made again only when its bytes change.
class RepeatedText {
public:
    // Sets `text`, which holds this column's text of the row before, to `bytes` as text.
    void Read(std::string_view bytes, QString& text)
    {
        if (FRead && bytes == FBytes)
            return;
        Keep(bytes);
        text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    // The same, sharing `otherText`, the text `other` read of this row, when the bytes are the same.
    void Read(std::string_view bytes, QString& text, const RepeatedText& other, const QString& otherText)
    {
        if (FRead && bytes == FBytes)
            return;
        Keep(bytes);
        text = bytes == other.FBytes ? otherText : QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }

private:
    void Keep(std::string_view bytes)
    {
        FBytes.assign(bytes);
        FRead = true;
    }

    std::string FBytes;
    bool FRead = false;
};

std::string_view BytesAt(const Statement& query, int column)
{
    int length = 0;
    const char* utf8 = query.Utf8(column, &length);
    return utf8 ? std::string_view(utf8, static_cast<size_t>(length)) : std::string_view();
}

} // namespace

QString AuditTrail::RecordText(int64_t accountSetId, int64_t day)
{
    Statement& query = FDb.Prepare("SELECT l_drzwwc, l_lccpqhpzwc, l_qhwc, l_cxwc, vc_maker, d_sjc FROM switch_records "
                                   "WHERE l_ztbh = ?1 AND d_qhrq = ?2");
    query.Bind(1, accountSetId).Bind(2, day);
    if (!query.Step())
        return {};
    const std::string text = SwitchRecordTextAt(query, 0);
    query.Reset();
    return QString::fromStdString(text);
}

void AuditTrail::Append(const AuditRow& row)
{
    Statement& insert = FDb.Prepare(
        "INSERT INTO audit_trail(l_user, l_ztbh, d_qhrq, vc_method, l_code, vc_message, vc_before, vc_after) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    insert.Bind(1, row.userId);
    if (row.accountSetId)
        insert.Bind(2, *row.accountSetId);
    if (row.day)
        insert.Bind(3, *row.day);
    insert.Bind(4, row.method).Bind(5, row.code).Bind(6, row.message).Bind(7, row.before).Bind(8, row.after);
    insert.Run();
}

void AuditTrail::ForEachRowBytes(std::optional<int64_t> accountSetId, const std::function<void(const AuditRowBytes&)>& take)
{
    // In batches after the last row read, by the row number's index: an engine that hands a
    // query's whole answer at once (libpq) holds one batch, never the trail. The caller's read
    // transaction keeps the batches one snapshot.
    // One account set's rows come by its index (l_ztbh, l_id), not from a scan of every set's.
    constexpr int64_t BatchRows = 4096;
    Statement& query = accountSetId
        ? FDb.Prepare("SELECT l_id, vc_when, l_user, l_ztbh, d_qhrq, vc_method, l_code, vc_message, vc_before, vc_after, "
                      "vc_chain FROM audit_trail WHERE l_ztbh = ?1 AND l_id > ?2 ORDER BY l_id LIMIT ?3")
        : FDb.Prepare("SELECT l_id, vc_when, l_user, l_ztbh, d_qhrq, vc_method, l_code, vc_message, vc_before, vc_after, "
                      "vc_chain FROM audit_trail WHERE l_id > ?1 ORDER BY l_id LIMIT ?2");
    // The set's query binds it first; the others follow.
    const int afterLast = accountSetId ? 2 : 1;
    AuditRowBytes row;
    std::optional<int64_t> last;
    for (int64_t read = BatchRows; read == BatchRows;) {
        read = 0;
        if (accountSetId)
            query.Bind(1, *accountSetId);
        query.Bind(afterLast, last.value_or(std::numeric_limits<int64_t>::min())).Bind(afterLast + 1, BatchRows);
        while (query.Step()) {
            ++read;
            row.id = query.Int64(0);
            row.when = BytesAt(query, 1);
            row.userId = query.Int64(2);
            row.accountSetId = query.IsNull(3) ? std::nullopt : std::optional<int64_t>(query.Int64(3));
            row.day = query.IsNull(4) ? std::nullopt : std::optional<int64_t>(query.Int64(4));
            row.method = BytesAt(query, 5);
            row.code = query.Int(6);
            row.message = BytesAt(query, 7);
            row.before = BytesAt(query, 8);
            row.after = BytesAt(query, 9);
            row.chain = BytesAt(query, 10);
            last = row.id;
            take(row);
        }
        query.Reset();
    }
}

void AuditTrail::ForEachRow(std::optional<int64_t> accountSetId, const std::function<void(const AuditRow&)>& take)
{
    AuditRow row;
    RepeatedText method;
    RepeatedText message;
    RepeatedText before;
    RepeatedText after;
    ForEachRowBytes(accountSetId, [&](const AuditRowBytes& bytes) {
        row.id = bytes.id;
        row.when = QString::fromUtf8(bytes.when.data(), static_cast<qsizetype>(bytes.when.size()));
        row.userId = bytes.userId;
        row.accountSetId = bytes.accountSetId;
        row.day = bytes.day;
        method.Read(bytes.method, row.method);
        row.code = bytes.code;
        message.Read(bytes.message, row.message);
        before.Read(bytes.before, row.before);
        // A check leaves the record as it found it.
        after.Read(bytes.after, row.after, before, row.before);
        row.chain = QString::fromUtf8(bytes.chain.data(), static_cast<qsizetype>(bytes.chain.size()));
        take(row);
    });
}

QList<AuditRow> AuditTrail::Rows(std::optional<int64_t> accountSetId)
{
    QList<AuditRow> rows;
    ForEachRow(accountSetId, [&rows](const AuditRow& row) { rows.append(row); });
    return rows;
}

QStringList AuditTrail::ReplayMismatches(std::optional<int64_t> accountSetId)
{
    TrailReplay replay;
    ForEachRowBytes(accountSetId, [&replay](const AuditRowBytes& row) { replay.Take(row); });
    return replay.Finish(FDb);
}

ChainCheck AuditTrail::CheckChain(std::optional<int64_t> accountSetId)
{
    TrailChainChecker checker;
    ForEachRowBytes(accountSetId, [&checker](const AuditRowBytes& row) { checker.Take(row); });
    return checker.Result();
}

QString AuditTrail::ChainValueOf(int64_t id)
{
    return FDb.Prepare("SELECT vc_chain FROM audit_trail WHERE l_id = ?1").Bind(1, id).ScalarText().value_or(QString());
}

} // namespace vqserver
