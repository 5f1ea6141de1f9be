// "Quorvantelix_list": the switch records of one account set.
#include "BusinessMethods_p.h"
#include "RequestText.h"
#include "ServerDates.h"
#include "Statement.h"
#include "StoredText.h"

#include "RecordsetBuilder.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace vqserver {

namespace {

constexpr int MakerWidth = 32;

// Column positions of the answer, in the order of the query.
enum ListColumn { Id, AccountSetId, SwitchDay, DayComplete, VouchersDone, Switched, Undone, Maker, ChangedAt };

void DeclareColumns(RecordsetBuilder& builder)
{
    builder.AddField(QStringLiteral("l_id"), adInteger, 0, 0, 0, false);
    builder.AddField(QStringLiteral("l_ztbh"), adInteger);
    builder.AddField(QStringLiteral("d_qhrq"), adDate);
    builder.AddField(QStringLiteral("l_drzwwc"), adInteger);
    builder.AddField(QStringLiteral("l_lccpqhpzwc"), adInteger);
    builder.AddField(QStringLiteral("l_qhwc"), adInteger);
    builder.AddField(QStringLiteral("l_cxwc"), adInteger);
    builder.AddField(QStringLiteral("VC_MAKER"), adVarWChar, 0, 0, MakerWidth);
    builder.AddField(QStringLiteral("d_sjc"), adDate);
}

// Reads the columns of one switch record and refuses, naming the row and the field, a value a
// damaged database holds that the answer would otherwise show changed (a text in a date column
// read as 1899-12-30, a flag "x" read as not done).
class CheckedRecord {
public:
    explicit CheckedRecord(const Statement& query) : FQuery(query) {}

    QString Row() const { return QStringLiteral("l_id=%1").arg(FQuery.Int64(Id)); }

    int64_t Day(int column, const char* field) const
    {
        const std::optional<int64_t> day = FQuery.ExactInt64(column);
        if (!day || *day < OleDate::FirstDay || *day > OleDate::LastDay)
            Damaged(column, field, "不是有效的日期");
        return *day;
    }
    int64_t Flag(int column, const char* field) const
    {
        const std::optional<int64_t> flag = FQuery.ExactInt64(column);
        if (!flag || (*flag != 0 && *flag != 1))
            Damaged(column, field, "不是 0 或 1");
        return *flag;
    }
    // A date and time, or null.
    std::optional<double> Moment(int column, const char* field) const
    {
        if (FQuery.IsNull(column))
            return std::nullopt;
        const std::optional<double> moment = FQuery.ExactDouble(column);
        if (!moment || !std::isfinite(*moment) || *moment < OleDate::FirstDay || *moment >= OleDate::LastDay + 1)
            Damaged(column, field, "不是有效的日期时间");
        return moment;
    }
    void Text(const char* utf8, int length, const char* field, int width) const
    {
        if (!QByteArrayView(utf8, length).isValidUtf8())
            StoredText::RefuseDamaged("switch_records", Row(), field, QStringLiteral("不是有效的 UTF-8 文本"));
        StoredText::RequireReadable(QString::fromUtf8(utf8, length), "switch_records", Row(), field, width);
    }

private:
    [[noreturn]] void Damaged(int column, const char* field, const char* why) const
    {
        QString shown = FQuery.IsNull(column) ? QStringLiteral("NULL") : FQuery.Text(column).left(24);
        for (QChar& c : shown)
            if (StoredText::FirstUncarriable(QStringView(&c, 1)) == 0)
                c = QChar::ReplacementCharacter;
        StoredText::RefuseDamaged("switch_records", Row(), field,
                                  QStringLiteral("%1（存储值：%2）").arg(QString::fromUtf8(why), shown));
    }

    const Statement& FQuery;
};

// The makers are a handful of user ids, so each text is made once and shared.
class MakerTexts {
public:
    // `check` runs once for each new text.
    template <typename Check>
    const QString& Text(const char* utf8, int length, Check check)
    {
        const QByteArrayView bytes(utf8, length);
        for (const auto& [known, text] : FTexts)
            if (bytes == known)
                return text;
        check();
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
    request.Integer("Verify", 0, 1);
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
    const CheckedRecord record(query);
    static constexpr std::pair<ListColumn, const char*> Flags[] = {
        {DayComplete, "l_drzwwc"}, {VouchersDone, "l_lccpqhpzwc"}, {Switched, "l_qhwc"}, {Undone, "l_cxwc"}};
    while (query.Step()) {
        row[Id] = Variant(query.Int64(Id));
        row[AccountSetId] = Variant(query.Int64(AccountSetId));
        row[SwitchDay] = Variant::FromDateTime(static_cast<double>(record.Day(SwitchDay, "d_qhrq")));
        for (const auto& [flag, field] : Flags)
            row[flag] = Variant(record.Flag(flag, field));
        int length = 0;
        const char* maker = query.Utf8(Maker, &length);
        const QString& makerText = makers.Text(maker, length, [&] { record.Text(maker, length, "vc_maker", MakerWidth); });
        row[Maker] = Variant(makerText);
        const std::optional<double> changedAt = record.Moment(ChangedAt, "d_sjc");
        row[ChangedAt] = changedAt ? Variant::FromDateTime(*changedAt) : Variant::Null();
        builder.AppendRow(row);
    }
    context.reply.records = builder.Finish();
}

} // namespace vqserver
