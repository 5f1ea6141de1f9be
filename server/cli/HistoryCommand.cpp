// vqserver history: the audit trail as a table that fits a terminal (or as tab-separated
// values for tools), with its two checks: it replays to the switch records, and its chains
// (one per account set) hold.
#include "AdminCommands_p.h"
#include "CommandLine.h"
#include "KeptChainHeads.h"
#include "RecordTable.h"

#include "AuditTrail.h"
#include "BusinessServer.h"
#include "OpenStorage.h"
#include "ServerDates.h"
#include "Statement.h"
#include "StorageLocation.h"

#include <map>

namespace vqserver::Commands {

namespace {

constexpr int TerminalLineWidth = 160;

const QStringList Fields{QStringLiteral("l_id"),      QStringLiteral("vc_when"),    QStringLiteral("l_user"),
                         QStringLiteral("l_ztbh"),    QStringLiteral("d_qhrq"),     QStringLiteral("vc_method"),
                         QStringLiteral("l_code"),    QStringLiteral("vc_message"), QStringLiteral("vc_before"),
                         QStringLiteral("vc_after")};
// vc_message, vc_before and vc_after wrap to fit the line.
const std::vector<int> WrappedColumns{7, 8, 9};

// The rows that are shown: of those days (of vc_when, UTC, as shown) and that user.
struct HistoryFilter {
    std::optional<QString> from;   // "yyyy-MM-dd"
    std::optional<QString> to;
    std::optional<int64_t> userId;

    bool Shows(const AuditRow& row) const
    {
        const QString day = row.when.left(10);
        return (!from || day >= *from) && (!to || day <= *to) && (!userId || row.userId == *userId);
    }
};

std::map<int64_t, QString> UserNames(Storage& db)
{
    std::map<int64_t, QString> names;
    Statement& query = db.Prepare("SELECT l_id, vc_name FROM users");
    while (query.Step())
        names[query.Int64(0)] = query.Text(1);
    query.Reset();
    return names;
}

// The user a login names, or the user of that id; empty when neither exists.
std::optional<int64_t> FindUser(Storage& db, const QString& loginOrId)
{
    if (const std::optional<int64_t> user =
            db.Prepare("SELECT l_user FROM user_logins WHERE vc_login = ?1").Bind(1, loginOrId).ScalarInt64())
        return user;
    const std::optional<int64_t> id = ParseId(loginOrId);
    if (id && db.Prepare("SELECT COUNT(*) FROM users WHERE l_id = ?1").Bind(1, *id).ScalarInt64().value_or(0) > 0)
        return id;
    return std::nullopt;
}

QString OptionalNumber(std::optional<int64_t> value)
{
    return value ? QString::number(*value) : QString();
}

QStringList TableCells(const AuditRow& row, const std::map<int64_t, QString>& names)
{
    const auto name = names.find(row.userId);
    const QString user =
        name == names.end() ? QString::number(row.userId) : QStringLiteral("%1 %2").arg(row.userId).arg(name->second);
    return {QString::number(row.id), row.when, user, OptionalNumber(row.accountSetId),
            row.day ? OleDate::DayText(*row.day) : QString(), row.method, QString::number(row.code),
            row.message.section(u'\n', 0, 0), row.before, row.after};
}

// A field of a tab-separated line: backslash, tab, line feed and carriage return escaped.
QString TsvField(const QString& text)
{
    QString field;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\': field += QStringLiteral("\\\\"); break;
        case u'\t': field += QStringLiteral("\\t"); break;
        case u'\n': field += QStringLiteral("\\n"); break;
        case u'\r': field += QStringLiteral("\\r"); break;
        default: field += c;
        }
    }
    return field;
}

QString TsvLine(const QStringList& fields)
{
    QStringList escaped;
    for (const QString& field : fields)
        escaped.append(TsvField(field));
    return escaped.join(u'\t') + u'\n';
}

QStringList TsvFields(const AuditRow& row, const std::map<int64_t, QString>& names)
{
    const auto name = names.find(row.userId);
    return {QString::number(row.id), row.when, QString::number(row.userId),
            name == names.end() ? QString() : name->second, OptionalNumber(row.accountSetId),
            row.day ? OleDate::DayText(*row.day) : QString(), row.method, QString::number(row.code), row.message,
            row.before, row.after, row.chain};
}

const QStringList TsvHeader{QStringLiteral("l_id"),      QStringLiteral("vc_when"),   QStringLiteral("l_user"),
                            QStringLiteral("vc_name"),   QStringLiteral("l_ztbh"),    QStringLiteral("d_qhrq"),
                            QStringLiteral("vc_method"), QStringLiteral("l_code"),    QStringLiteral("vc_message"),
                            QStringLiteral("vc_before"), QStringLiteral("vc_after"),  QStringLiteral("vc_chain")};

// What the two checks found, and the kept heads' check when heads were given.
struct HistoryChecks {
    qsizetype replayedRows = 0;
    QStringList mismatches;
    ChainCheck chain;
    QStringList headsChanged;   // one line for each kept head whose row no longer has its value
};

// Each kept head's row must still have the value kept: the chain hashes every row of its set
// before it, so the set's trail up to there is as it was.
QStringList ChangedHeads(AuditTrail& trail, const QList<ChainHead>& kept)
{
    QStringList lines;
    for (const ChainHead& head : kept) {
        const QString now = trail.ChainValueOf(head.row);
        if (now == head.value)
            continue;
        lines.append(now.isEmpty()
                         ? QStringLiteral("链头核对：%1的链头第 %2 行已不在链中").arg(ChainName(head.accountSetId)).arg(head.row)
                         : QStringLiteral("链头核对：%1的链头第 %2 行的链值已不是所记的值，为 %3")
                               .arg(ChainName(head.accountSetId))
                               .arg(head.row)
                               .arg(now));
    }
    return lines;
}

// Writes the rows the filter shows, in one read of the trail for tab-separated values, two
// (to measure the columns, then to write them) for the table; answers how many rows of the
// account set there are in all.
qsizetype WriteRows(AuditTrail& trail, const AdminInvocation& call, std::optional<int64_t> accountSet,
                    const HistoryFilter& filter, const std::map<int64_t, QString>& names)
{
    qsizetype all = 0;
    if (call.options.tsv) {
        call.out << TsvLine(TsvHeader);
        trail.ForEachRow(accountSet, [&](const AuditRow& row) {
            ++all;
            if (filter.Shows(row))
                call.out << TsvLine(TsvFields(row, names));
        });
        return all;
    }
    TextTableWriter table(Fields);
    qsizetype shown = 0;
    trail.ForEachRow(accountSet, [&](const AuditRow& row) {
        if (filter.Shows(row)) {
            table.Measure(TableCells(row, names));
            ++shown;
        }
    });
    table.FitTo(TerminalLineWidth, WrappedColumns);
    call.out << table.Header();
    trail.ForEachRow(accountSet, [&](const AuditRow& row) {
        ++all;
        if (filter.Shows(row))
            call.out << table.Row(TableCells(row, names));
    });
    call.out << table.End(shown);
    return all;
}

// Prints the checks; answers whether all agree.
bool ReportChecks(const HistoryChecks& checks, const std::optional<QList<ChainHead>>& kept, QTextStream& out)
{
    if (checks.mismatches.isEmpty())
        out << QStringLiteral("回放核对：%1 行轨迹与切换记录一致\n").arg(checks.replayedRows);
    else
        out << QStringLiteral("回放核对：轨迹与切换记录不一致：\n") << checks.mismatches.join(u'\n') << '\n';
    out << ChainCheckText(checks.chain) << '\n';
    if (kept) {
        if (checks.headsChanged.isEmpty())
            out << QStringLiteral("链头核对：所记 %1 个链头的链值都与所记一致\n").arg(kept->size());
        else
            out << checks.headsChanged.join(u'\n') << '\n';
    }
    return checks.mismatches.isEmpty() && checks.chain.holds && checks.headsChanged.isEmpty();
}

// history --head: the last chained row of each chain (of one account set's, when it is named)
// and its value, once the chains are found whole.
int PrintHeads(const AdminInvocation& call, BusinessServer& server, std::optional<int64_t> accountSet)
{
    ChainCheck chain;
    server.InReadTransaction([&] { chain = AuditTrail(server.Database()).CheckChain(accountSet); });
    if (!chain.holds) {
        call.err << ChainCheckText(chain) << '\n';
        return AdminExit::Refused;
    }
    if (chain.heads.isEmpty()) {
        call.err << "vqserver: the audit trail has no chained row yet\n";
        return AdminExit::Error;
    }
    for (const ChainHead& head : chain.heads)
        call.out << ChainHeadLine(head) << '\n';
    return AdminExit::Ok;
}

} // namespace

int History(const AdminInvocation& call)
{
    std::optional<int64_t> accountSet;
    if (call.arguments.size() > 1) {
        accountSet = ParseId(call.arguments[1]);
        if (!accountSet) {
            call.err << "vqserver: the account set must be a positive whole number\n";
            return AdminExit::Error;
        }
    }
    const AdminOptions& options = call.options;
    if (options.head && (options.from || options.to || options.userText || options.tsv || options.sinceHead)) {
        call.err << "vqserver: history --head takes the database and an account set, nothing more\n";
        return AdminExit::Error;
    }
    std::optional<QList<ChainHead>> kept;
    if (options.sinceHead) {
        QString error;
        kept = ReadKeptChainHeads(*options.sinceHead, error);
        if (!kept) {
            call.err << "vqserver: " << error << '\n';
            return AdminExit::Error;
        }
    }
    BusinessServer server(OpenStorage(DatabaseLocation(call)));
    if (options.head)
        return PrintHeads(call, server, accountSet);
    HistoryFilter filter;
    if (options.from)
        filter.from = options.from->toString(Qt::ISODate);
    if (options.to)
        filter.to = options.to->toString(Qt::ISODate);
    HistoryChecks checks;
    bool unknownUser = false;
    // One snapshot for every read: memory stays flat however long the trail is.
    server.InReadTransaction([&] {
        Storage& db = server.Database();
        if (options.userText) {
            filter.userId = FindUser(db, *options.userText);
            if (!filter.userId) {
                unknownUser = true;
                return;
            }
        }
        AuditTrail trail(db);
        checks.replayedRows = WriteRows(trail, call, accountSet, filter, UserNames(db));
        checks.mismatches = trail.ReplayMismatches(accountSet);
        checks.chain = trail.CheckChain(accountSet);
        if (kept)
            checks.headsChanged = ChangedHeads(trail, *kept);
    });
    if (unknownUser) {
        call.err << "vqserver: no login or user " << ShownWord(*options.userText) << '\n';
        return AdminExit::Error;
    }
    // Tab-separated values stay alone on the output, for the tools that read them.
    return ReportChecks(checks, kept, options.tsv ? call.err : call.out) ? AdminExit::Ok
                                                                                      : AdminExit::Refused;
}

} // namespace vqserver::Commands
