// "Quorvantelix_list": the switch records of one account set.
#include "BusinessMethods_p.h"
#include "RequestText.h"
#include "Statement.h"

#include "RecordsetBuilder.h"

#include <limits>
#include <utility>
#include <vector>

namespace vqserver {

namespace {

// Column positions of the answer, in the order of the query.
enum ListColumn { Id, AccountSetId, SwitchDay, DayComplete, VouchersDone, Switched, Undone, Maker, ChangedAt };

// The fields must stand in the order of ListColumn and of the SELECT list, because one index
// serves for the query column and for the cell of the row.
void DeclareColumns(RecordsetBuilder& builder)
{
    builder.AddField(QStringLiteral("l_id"), adInteger, 0, 0, 0, false);
    builder.AddField(QStringLiteral("l_ztbh"), adInteger);
    builder.AddField(QStringLiteral("d_qhrq"), adDate);
    builder.AddField(QStringLiteral("l_drzwwc"), adInteger);
    builder.AddField(QStringLiteral("l_lccpqhpzwc"), adInteger);
    builder.AddField(QStringLiteral("l_qhwc"), adInteger);
    builder.AddField(QStringLiteral("l_cxwc"), adInteger);
    builder.AddField(QStringLiteral("VC_MAKER"), adVarWChar, 0, 0, 32);
    builder.AddField(QStringLiteral("d_sjc"), adDate);
}

// The makers are a handful of user ids, so each text is made once and shared.
class MakerTexts {
public:
    // Compares the raw bytes first, so a maker seen before costs no new decoding. The reference
    // points into FTexts, which may move when it grows, so it must be used before the next call.
    const QString& Text(const char* utf8, int length)
    {
        const QByteArrayView bytes(utf8, length);
        for (const auto& [known, text] : FTexts)
            if (bytes == known)
                return text;
        // The key is a copy of the bytes, since the statement's own are valid only until its next
        // step.
        FTexts.emplace_back(QByteArray(utf8, length), QString::fromUtf8(bytes));
        return FTexts.back().second;
    }

private:
    std::vector<std::pair<QByteArray, QString>> FTexts;
};

} // namespace

void ListSwitchRecords(MethodContext& context)
{
    const RequestText request(context.request, "Params");
    const int64_t accountSetId = request.Integer("FundID", 1, std::numeric_limits<int32_t>::max());
    // The value of Verify is not used: the answer is the same for 0 and 1.
    request.Integer("Verify", 0, 1);
    // Must come before the query, so that a user who may not see the account set gets no records
    // of it.
    context.directory.RequireVisible(context.userId, accountSetId);

    RecordsetBuilder builder;
    DeclareColumns(builder);
    Statement& query = context.db.Prepare(
        "SELECT l_id, l_ztbh, d_qhrq, l_drzwwc, l_lccpqhpzwc, l_qhwc, l_cxwc, vc_maker, d_sjc "
        "FROM switch_records WHERE l_ztbh = ?1 ORDER BY d_qhrq");
    query.Bind(1, accountSetId);
    MakerTexts makers;
    // One row of values, refilled by moves for every record.
    std::vector<Variant> row(ChangedAt + 1);
    while (query.Step()) {
        row[Id] = Variant(query.Int64(Id));
        row[AccountSetId] = Variant(query.Int64(AccountSetId));
        // The day is stored as a whole number and becomes a date at midnight: 45292 is 2024-01-01.
        row[SwitchDay] = Variant::FromDateTime(static_cast<double>(query.Int64(SwitchDay)));
        // Every cell is assigned again for each record, so nothing is carried over from the row
        // before.
        for (const int flag : {DayComplete, VouchersDone, Switched, Undone})
            row[flag] = Variant(query.Int64(flag));
        int length = 0;
        const char* maker = query.Utf8(Maker, &length);
        row[Maker] = Variant(makers.Text(maker, length));
        // A missing change time is answered as null; as the number 0 it would read as 1899-12-30.
        row[ChangedAt] = query.IsNull(ChangedAt) ? Variant::Null() : Variant::FromDateTime(query.Double(ChangedAt));
        builder.AppendRow(row);
    }
    context.reply.records = builder.Finish();
}

} // namespace vqserver
