/*
 * Changes parameters, their encryption modes and the database date directly, without going through
 * the named business methods. Names are checked and upper-cased first; the work then runs in one
 * write transaction, and a refusal thrown inside it undoes the whole change and reaches the
 * caller.
 */
#include "ServerAdmin.h"

#include "AccountParams.h"
#include "Directory.h"
#include "ReplyCodes.h"
#include "Statement.h"

#include <QRegularExpression>

#include <utility>
#include <vector>

namespace vqserver::ServerAdmin {

namespace {

QString CheckedCode(const QString& name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    if (!identifier.match(name).hasMatch())
        Refuse(ReplyCode::BadRequest, QStringLiteral("参数名“%1”无效：只能由字母、数字和下划线组成").arg(name));
    // Stored codes are compared exactly when values are looked up, so one spelling is needed for
    // "fee_rate" and "FEE_RATE" to mean the same parameter.
    return name.toUpper();
}

struct StoredParam {
    int64_t accountSetId;
    int64_t keyUser;
};

// Collects the rows before returning, so the caller can rewrite the table without a query still
// running over it.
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

} // namespace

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

void SetEncryptionMode(BusinessServer& server, const QString& name, int mode)
{
    const QString code = CheckedCode(name);
    if (mode < 0 || mode > 2)
        Refuse(ReplyCode::BadRequest, QStringLiteral("加密方式只能是 0、1 或 2"));
    server.InWriteTransaction([&] {
        AccountParams params(server.Database());
        // Each stored value is read under its old mode and written back under the new one.
        std::vector<std::pair<StoredParam, QString>> plain;
        // All values must be deciphered before the list changes, because PlainValue takes the mode
        // from it. One value that cannot be deciphered refuses the whole change.
        for (const StoredParam& stored : StoredValues(server.Database(), code))
            plain.emplace_back(stored, params.PlainValue(stored.accountSetId, code));
        // Mode 0 is kept as the absence of a row.
        if (mode == 0)
            server.Database().Prepare("DELETE FROM param_encryption WHERE vc_csdm = ?1").Bind(1, code).Run();
        else
            params.SetEncryptionMode(code, mode);
        // Set now finds the new mode. Going from 1 to 2, a value of user 7 was read with "7" and
        // is written under the key setting, with 7 kept as its key user.
        for (const auto& [stored, value] : plain)
            params.Set(stored.accountSetId, code, value, stored.keyUser);
    });
}

void SetDatabaseDate(BusinessServer& server, std::optional<double> dayNumber)
{
    server.InWriteTransaction([&] { Directory(server.Database()).SetFixedDatabaseDate(dayNumber); });
}

} // namespace vqserver::ServerAdmin
