/*
 * Reads and changes the tables behind users, account sets, grants, account parameters and the list
 * of enciphered parameters. Functions that take a name, mode or bits check them first, and a
 * refusal there comes before a transaction is opened. Checks that depend on stored rows run inside
 * the same transaction as the read or write they guard, so their answer still holds when the
 * statement runs. Refusals leave through Refuse as exceptions, so code after a failed check does
 * not run. Every change of an encryption mode ends in ApplyEncryptionMode, which converts the
 * stored values together with the list.
 */
#include "ServerAdmin.h"

#include "AccountParams.h"
#include "Directory.h"
#include "ReplyCodes.h"
#include "Statement.h"
#include "StoredText.h"

#include <QRegularExpression>

#include <utility>
#include <vector>

namespace vqserver::ServerAdmin {

namespace {

// Returns the upper-cased name, so "tgh_zh" and "TGH_ZH" reach the same rows. Callers must use the
// returned text in their SQL, not the name they were given.
QString CheckedCode(const QString& name)
{
    // Anchoring makes the pattern cover the whole name; unanchored, "A-B" would pass because "A"
    // alone matches. An empty name and one of 65 characters both fail.
    static const QRegularExpression identifier(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_]{1,64}")));
    if (!identifier.match(name).hasMatch())
        Refuse(ReplyCode::BadRequest, QStringLiteral("参数名“%1”无效：只能由字母、数字和下划线组成").arg(name));
    return name.toUpper();
}

// Where one stored value belongs and which user it was stored for. The user has to survive a mode
// change, because mode 1 is keyed with that user's id.
struct StoredParam {
    int64_t accountSetId;
    int64_t keyUser;
};

// Collects all rows before returning, so the caller can rewrite account_params without a query
// still stepping through it. A NULL l_keyuser comes back as 0.
std::vector<StoredParam> StoredValues(Storage& db, const QString& code)
{
    Statement& query =
        db.Prepare("SELECT l_ztbh, COALESCE(l_keyuser, 0) FROM account_params WHERE vc_csdm = ?1");
    query.Bind(1, code);
    std::vector<StoredParam> found;
    while (query.Step())
        found.push_back({query.Int64(0), query.Int64(1)});
    return found;
}

// Lists or unlists `code`; each stored value is read under its old mode and written back
// under the new one. The caller holds a write transaction.
void ApplyEncryptionMode(Storage& db, const QString& code, int mode)
{
    AccountParams params(db);
    // All values are deciphered before the list changes, since the list decides how a stored text
    // is read. For example, a value on account set 12 stored by user 2 under mode 1 is read as
    // plain text here, the code is then listed under mode 2, and the loop at the end stores it
    // again for set 12 and user 2. Changing the list first would have the mode 1 text read as mode
    // 2.
    std::vector<std::pair<StoredParam, QString>> plain;
    for (const StoredParam& stored : StoredValues(db, code))
        plain.emplace_back(stored, params.PlainValue(stored.accountSetId, code));
    if (mode == 0)
        db.Prepare("DELETE FROM param_encryption WHERE vc_csdm = ?1").Bind(1, code).Run();
    else
        params.SetEncryptionMode(code, mode);
    // Set enciphers by the mode now listed, so this must follow the change above. With no stored
    // values, only the list changes.
    for (const auto& [stored, value] : plain)
        params.Set(stored.accountSetId, code, value, stored.keyUser);
}

QString CheckedName(const QString& name, const QString& what)
{
    StoredText::Require(name, what, MaxNameLength, true);
    return name.trimmed();
}

void RequireAccountSet(Directory& directory, int64_t id)
{
    if (!directory.FindAccountSet(id))
        Refuse(ReplyCode::NotFound, QStringLiteral("账套 %1 不存在").arg(id));
}

void RequireUser(Directory& directory, int64_t id)
{
    if (!directory.UserName(id))
        Refuse(ReplyCode::NotFound, QStringLiteral("用户 %1 不存在").arg(id));
}

// Accepts lowest to 2. Callers pass 1 where a parameter must end up listed, and 0 where unlisting
// is allowed.
void RequireMode(int mode, int lowest)
{
    if (mode < lowest || mode > 2)
        Refuse(ReplyCode::BadRequest, lowest == 0 ? QStringLiteral("加密方式只能是 0、1 或 2")
                                                  : QStringLiteral("加密方式只能是 1 或 2"));
}

} // namespace

QList<AccountSet> AccountSets(BusinessServer& server)
{
    QList<AccountSet> found;
    server.InReadTransaction([&] {
        Statement& query = server.Database().Prepare("SELECT l_ztbh, vc_name, l_kind FROM account_sets ORDER BY l_ztbh");
        while (query.Step())
            found.append({query.Int64(0), query.Text(1), static_cast<AccountSetKind>(query.Int(2))});
    });
    return found;
}

void AddAccountSet(BusinessServer& server, int64_t id, const QString& name, AccountSetKind kind)
{
    const QString checked = CheckedName(name, QStringLiteral("账套名称"));
    // The lookup and the insert share one write transaction, so no other writer can take the id
    // between them.
    server.InWriteTransaction([&] {
        if (Directory(server.Database()).FindAccountSet(id))
            Refuse(ReplyCode::BadRequest, QStringLiteral("账套 %1 已存在").arg(id));
        server.Database()
            .Prepare("INSERT INTO account_sets(l_ztbh, vc_name, l_kind) VALUES (?1, ?2, ?3)")
            .Bind(1, id)
            .Bind(2, checked)
            .Bind(3, static_cast<int>(kind))
            .Run();
    });
}

void ChangeAccountSet(BusinessServer& server, int64_t id, const std::optional<QString>& name,
                      std::optional<AccountSetKind> kind)
{
    const std::optional<QString> checked =
        name ? std::optional<QString>(CheckedName(*name, QStringLiteral("账套名称"))) : std::nullopt;
    server.InWriteTransaction([&] {
        Directory directory(server.Database());
        // An UPDATE that matches no row succeeds silently, so a missing id has to be refused
        // explicitly. This also holds when neither a name nor a kind is given.
        RequireAccountSet(directory, id);
        if (checked)
            server.Database().Prepare("UPDATE account_sets SET vc_name = ?2 WHERE l_ztbh = ?1").Bind(1, id).Bind(2, *checked).Run();
        if (kind)
            server.Database()
                .Prepare("UPDATE account_sets SET l_kind = ?2 WHERE l_ztbh = ?1")
                .Bind(1, id)
                .Bind(2, static_cast<int>(*kind))
                .Run();
    });
}

QList<UserEntry> Users(BusinessServer& server)
{
    QList<UserEntry> found;
    server.InReadTransaction([&] {
        Statement& query = server.Database().Prepare("SELECT l_id, vc_name FROM users ORDER BY l_id");
        while (query.Step())
            found.append({query.Int64(0), query.Text(1)});
    });
    return found;
}

void AddUser(BusinessServer& server, int64_t id, const QString& name)
{
    const QString checked = CheckedName(name, QStringLiteral("用户名"));
    server.InWriteTransaction([&] {
        if (Directory(server.Database()).UserName(id))
            Refuse(ReplyCode::BadRequest, QStringLiteral("用户 %1 已存在").arg(id));
        server.Database().Prepare("INSERT INTO users(l_id, vc_name) VALUES (?1, ?2)").Bind(1, id).Bind(2, checked).Run();
    });
}

void ChangeUser(BusinessServer& server, int64_t id, const QString& name)
{
    const QString checked = CheckedName(name, QStringLiteral("用户名"));
    server.InWriteTransaction([&] {
        Directory directory(server.Database());
        RequireUser(directory, id);
        server.Database().Prepare("UPDATE users SET vc_name = ?2 WHERE l_id = ?1").Bind(1, id).Bind(2, checked).Run();
    });
}

QList<GrantEntry> Grants(BusinessServer& server, std::optional<int64_t> accountSetId)
{
    QList<GrantEntry> found;
    server.InReadTransaction([&] {
        // Without this check an unknown account set would look like one with no grants. It also
        // means that an explicit 0 is looked up like any other id, while nullopt skips the lookup.
        if (accountSetId) {
            Directory directory(server.Database());
            RequireAccountSet(directory, *accountSetId);
        }
        // Account set 0 stands for "every account set", so one statement serves both lists.
        Statement& query = server.Database().Prepare(
            "SELECT g.l_user, u.vc_name, g.l_ztbh, a.vc_name, g.l_bits FROM grants g "
            "JOIN users u ON u.l_id = g.l_user JOIN account_sets a ON a.l_ztbh = g.l_ztbh "
            "WHERE ?1 = 0 OR g.l_ztbh = ?1 ORDER BY g.l_ztbh, g.l_user");
        query.Bind(1, accountSetId.value_or(0));
        while (query.Step())
            found.append({query.Int64(0), query.Text(1), query.Int64(2), query.Text(3), query.Int(4)});
    });
    return found;
}

// The bits add up: 5 is 1 + 4, day complete and undo without confirm. Zero still stores a row,
// whereas nullopt removes it.
void SetGrant(BusinessServer& server, int64_t userId, int64_t accountSetId, std::optional<int> bits)
{
    if (bits && (*bits < 0 || *bits > 7))
        Refuse(ReplyCode::BadRequest, QStringLiteral("权限位只能是 0 至 7（1 当日账务完成，2 确认切换，4 撤销切换）"));
    server.InWriteTransaction([&] {
        Directory directory(server.Database());
        RequireUser(directory, userId);
        RequireAccountSet(directory, accountSetId);
        // Taking away a grant that does not exist deletes nothing and is not an error, but the
        // user and the account set must both exist.
        if (!bits) {
            server.Database()
                .Prepare("DELETE FROM grants WHERE l_user = ?1 AND l_ztbh = ?2")
                .Bind(1, userId)
                .Bind(2, accountSetId)
                .Run();
            return;
        }
        // A second grant for the same user and account set replaces the old bits rather than
        // adding to them: 1 followed by 4 leaves 4, not 5.
        server.Database()
            .Prepare("INSERT INTO grants(l_user, l_ztbh, l_bits) VALUES (?1, ?2, ?3) "
                     "ON CONFLICT(l_user, l_ztbh) DO UPDATE SET l_bits = excluded.l_bits")
            .Bind(1, userId)
            .Bind(2, accountSetId)
            .Bind(3, *bits)
            .Run();
    });
}

QList<EncryptedParam> EncryptionTable(BusinessServer& server)
{
    QList<EncryptedParam> table;
    server.InReadTransaction([&] { table = AccountParams(server.Database()).EncryptionTable(); });
    return table;
}

void AddEncryption(BusinessServer& server, const QString& name, int mode)
{
    RequireMode(mode, 1);
    const QString code = CheckedCode(name);
    server.InWriteTransaction([&] {
        // Mode 0 means the code is not listed, so any other mode is a duplicate here.
        if (AccountParams(server.Database()).EncryptionMode(code) != 0)
            Refuse(ReplyCode::BadRequest, QStringLiteral("参数 %1 已在加密表中；要改变加密方式请用 change").arg(code));
        ApplyEncryptionMode(server.Database(), code, mode);
    });
}

void ChangeEncryption(BusinessServer& server, const QString& name, int mode)
{
    RequireMode(mode, 0);
    const QString code = CheckedCode(name);
    server.InWriteTransaction([&] {
        if (AccountParams(server.Database()).EncryptionMode(code) == 0)
            Refuse(ReplyCode::NotFound, QStringLiteral("参数 %1 不在加密表中").arg(code));
        ApplyEncryptionMode(server.Database(), code, mode);
    });
}

void SetParam(BusinessServer& server, int64_t accountSetId, const QString& name, const QString& value,
              int64_t userId)
{
    const QString code = CheckedCode(name);
    server.InWriteTransaction([&] {
        Directory directory(server.Database());
        if (!directory.FindAccountSet(accountSetId))
            Refuse(ReplyCode::NotFound, QStringLiteral("账套 %1 不存在").arg(accountSetId));
        if (!directory.UserName(userId))
            Refuse(ReplyCode::NotFound, QStringLiteral("用户 %1 不存在").arg(userId));
        AccountParams(server.Database()).Set(accountSetId, code, value, userId);
    });
}

// Unlike AddEncryption and ChangeEncryption, this takes a code whether or not it is listed.
void SetEncryptionMode(BusinessServer& server, const QString& name, int mode)
{
    const QString code = CheckedCode(name);
    RequireMode(mode, 0);
    server.InWriteTransaction([&] { ApplyEncryptionMode(server.Database(), code, mode); });
}

// The whole part is the day and the fraction the time: 43800 is 2019-12-01, and adding 9.5 / 24
// gives 09:30 that day.
void SetDatabaseDate(BusinessServer& server, std::optional<double> dayNumber)
{
    server.InWriteTransaction([&] { Directory(server.Database()).SetFixedDatabaseDate(dayNumber); });
}

} // namespace vqserver::ServerAdmin
