/*
 * Answers permission and lookup questions with fresh queries on the shared Storage, caching
 * nothing, so each answer reflects the transaction the caller is in. A row in grants makes an
 * account set visible to a user, and the bits in that row decide which switch steps the user may
 * run. The Require methods build on the plain lookups and turn a missing answer into a refusal.
 * The database date is one settings row whose absence means the clock.
 */
#include "Directory.h"

#include "ServerDates.h"
#include "ReplyCodes.h"
#include "Statement.h"

namespace vqserver {

namespace {
constexpr const char* DatabaseDateKey = "database_date";
}

std::optional<QString> Directory::UserName(int64_t userId)
{
    return FDb.Prepare("SELECT vc_name FROM users WHERE l_id = ?1").Bind(1, userId).ScalarText();
}

std::optional<AccountSet> Directory::FindAccountSet(int64_t accountSetId)
{
    Statement& query = FDb.Prepare("SELECT vc_name, l_kind FROM account_sets WHERE l_ztbh = ?1");
    query.Bind(1, accountSetId);
    if (!query.Step())
        return std::nullopt;
    // The fields are taken out before the reset, which ends a query that was stepped only once.
    AccountSet found{accountSetId, query.Text(0), static_cast<AccountSetKind>(query.Int(1))};
    query.Reset();
    return found;
}

std::optional<int> Directory::Grant(int64_t userId, int64_t accountSetId)
{
    const std::optional<int64_t> bits =
        FDb.Prepare("SELECT l_bits FROM grants WHERE l_user = ?1 AND l_ztbh = ?2")
            .Bind(1, userId)
            .Bind(2, accountSetId)
            .ScalarInt64();
    // No row and a row with bits 0 differ: the first hides the account set, the second shows it
    // but permits no step.
    if (!bits)
        return std::nullopt;
    return static_cast<int>(*bits);
}

AccountSet Directory::RequireVisible(int64_t userId, int64_t accountSetId)
{
    std::optional<AccountSet> accountSet = FindAccountSet(accountSetId);
    // Existence is tested first, so an unknown account set answers NotFound rather than NoRight.
    // Refuse throws, which is why the dereference at the end is valid.
    if (!accountSet)
        Refuse(ReplyCode::NotFound, QStringLiteral("账套 %1 不存在").arg(accountSetId));
    if (!Grant(userId, accountSetId))
        Refuse(ReplyCode::NoRight, QStringLiteral("用户 %1 无权访问账套 %2")
                                       .arg(UserName(userId).value_or(QString::number(userId)))
                                       .arg(accountSetId));
    return *accountSet;
}

AccountSet Directory::RequireGrant(int64_t userId, int64_t accountSetId, int bit, const QString& stepName)
{
    AccountSet accountSet = RequireVisible(userId, accountSetId);
    // With bits 5 (DayComplete and Undo), asking for Confirm gives 5 & 2 = 0 and is refused, while
    // Undo gives 5 & 4 = 4 and passes.
    if ((Grant(userId, accountSetId).value_or(0) & bit) == 0)
        Refuse(ReplyCode::NoRight, QStringLiteral("用户 %1 没有账套 %2（%3）的“%4”权限")
                                       .arg(UserName(userId).value_or(QString::number(userId)))
                                       .arg(accountSetId)
                                       .arg(accountSet.name, stepName));
    return accountSet;
}

QList<DirectoryItem> Directory::Dictionary(const QString& name, int64_t userId)
{
    // The user list ignores `userId`; the account set dictionaries depend on it.
    if (name == QStringLiteral("用户列表"))
        return UserItems();
    if (name == QStringLiteral("用户账套"))
        return AccountSetItems(userId, std::nullopt);
    if (name == QStringLiteral("基金账套"))
        return AccountSetItems(userId, AccountSetKind::Fund);
    if (name == QStringLiteral("管理账套"))
        return AccountSetItems(userId, AccountSetKind::Management);
    return {};
}

QList<DirectoryItem> Directory::UserItems()
{
    QList<DirectoryItem> items;
    Statement& query = FDb.Prepare("SELECT l_id, vc_name FROM users ORDER BY l_id");
    while (query.Step())
        items.append({QString::number(query.Int64(0)), query.Text(1)});
    return items;
}

QList<DirectoryItem> Directory::AccountSetItems(int64_t userId, std::optional<AccountSetKind> kind)
{
    // Kind 0 stands for "any kind", so one statement serves the three dictionaries.
    Statement& query = FDb.Prepare(
        "SELECT a.l_ztbh, a.vc_name FROM account_sets a JOIN grants g ON g.l_ztbh = a.l_ztbh "
        "WHERE g.l_user = ?1 AND (?2 = 0 OR a.l_kind = ?2) ORDER BY a.l_ztbh");
    // For Management ?2 is 2, so only rows with l_kind 2 pass; 0 is free to mean no filter because
    // the enum starts at 1.
    query.Bind(1, userId).Bind(2, kind ? static_cast<int>(*kind) : 0);
    QList<DirectoryItem> items;
    while (query.Step())
        items.append({QString::number(query.Int64(0)), query.Text(1)});
    return items;
}

std::optional<double> Directory::FixedDatabaseDate()
{
    const std::optional<QString> text =
        FDb.Prepare("SELECT vc_value FROM settings WHERE vc_key = ?1")
            .Bind(1, QString::fromLatin1(DatabaseDateKey))
            .ScalarText();
    if (!text)
        return std::nullopt;
    return OleDate::Parse(*text);
}

double Directory::DatabaseDate()
{
    return FixedDatabaseDate().value_or(OleDate::Now());
}

void Directory::SetFixedDatabaseDate(std::optional<double> dayNumber)
{
    // Deleting the row is what brings the clock back, since DatabaseDate falls back to it when no
    // row is found.
    if (!dayNumber) {
        FDb.Prepare("DELETE FROM settings WHERE vc_key = ?1").Bind(1, QString::fromLatin1(DatabaseDateKey)).Run();
        return;
    }
    const QString text = OleDate::ToDateTime(*dayNumber).toString(Qt::ISODate);
    // The upsert keeps one row for the key, so fixing a second date replaces the first.
    FDb.Prepare("INSERT INTO settings(vc_key, vc_value) VALUES (?1, ?2) "
                "ON CONFLICT(vc_key) DO UPDATE SET vc_value = excluded.vc_value")
        .Bind(1, QString::fromLatin1(DatabaseDateKey))
        .Bind(2, text)
        .Run();
}

} // namespace vqserver
