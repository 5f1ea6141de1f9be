/*
 * Keeps account parameters in the database, enciphered according to a mode listed for each
 * parameter. Set enciphers a plain value and writes it with the id of the user who set it;
 * PlainValue undoes this, and ValueFor answers a text keyed for the asking user. They look the
 * mode up at the time of the call, so a change of mode must come with a rewrite of the stored
 * values.
 */
#include "AccountParams.h"

#include "ParamValueCipher.h"
#include "ParamKeySetting.h"
#include "ReplyCodes.h"
#include "Statement.h"

namespace vqserver {

namespace {

// The mode 1 key text is the user id in decimal: user 1024 gives "1024".
QByteArray UserKeyText(int64_t userId)
{
    return QByteArray::number(static_cast<qlonglong>(userId));
}

// Refuses when no key can be read, so nothing is enciphered under an empty key.
QByteArray ModeTwoKey()
{
    const ParamKey key = ReadParamKey();
    if (!key.Ok())
        Refuse(ReplyCode::KeyUnavailable, QStringLiteral("参数密钥不可用：%1").arg(key.error));
    return key.key;
}

} // namespace

int AccountParams::EncryptionMode(const QString& code)
{
    // A parameter that is not listed has mode 0, which leaves its value plain.
    return static_cast<int>(FDb.Prepare("SELECT l_jmfs FROM param_encryption WHERE vc_csdm = ?1 COLLATE NOCASE")
                                .Bind(1, code)
                                .ScalarInt64()
                                .value_or(0));
}

QList<EncryptedParam> AccountParams::EncryptionTable()
{
    QList<EncryptedParam> table;
    Statement& query = FDb.Prepare("SELECT vc_csdm, l_jmfs FROM param_encryption ORDER BY vc_csdm");
    while (query.Step())
        table.append({query.Text(0), query.Int(1)});
    return table;
}

void AccountParams::SetEncryptionMode(const QString& code, int mode)
{
    FDb.Prepare("INSERT INTO param_encryption(vc_csdm, l_jmfs) VALUES (?1, ?2) "
                "ON CONFLICT(vc_csdm) DO UPDATE SET l_jmfs = excluded.l_jmfs")
        .Bind(1, code)
        .Bind(2, mode)
        .Run();
}

bool AccountParams::Find(int64_t accountSetId, const QString& code, Stored* stored)
{
    Statement& query =
        FDb.Prepare("SELECT vc_csz, l_keyuser FROM account_params WHERE l_ztbh = ?1 AND vc_csdm = ?2");
    query.Bind(1, accountSetId).Bind(2, code);
    if (!query.Step())
        return false;
    stored->value = query.Text(0);
    // A row without a key user counts as user 0.
    stored->keyUser = query.IsNull(1) ? 0 : query.Int64(1);
    query.Reset();
    return true;
}

QString AccountParams::Encipher(const QString& plain, int mode, int64_t keyUser)
{
    // An empty value stays empty in either mode; Decipher makes the same test, so the two agree on
    // which texts are plain.
    if (plain.isEmpty() || (mode != 1 && mode != 2))
        return plain;
    const std::optional<QString> cipher =
        ParamValueCipher::Encipher(plain, mode == 1 ? UserKeyText(keyUser) : ModeTwoKey());
    if (!cipher)
        Refuse(ReplyCode::BadRequest, QStringLiteral("参数值含有无法加密的字符（零字符或GBK之外的字符）"));
    return *cipher;
}

QString AccountParams::Decipher(const QString& stored, int mode, int64_t keyUser, const QString& code)
{
    if (stored.isEmpty() || (mode != 1 && mode != 2))
        return stored;
    const std::optional<QString> plain =
        ParamValueCipher::Decipher(stored, mode == 1 ? UserKeyText(keyUser) : ModeTwoKey());
    if (!plain)
        Refuse(ReplyCode::ServerFault, QStringLiteral("参数 %1 的存储值不是有效的密文").arg(code));
    return *plain;
}

QString AccountParams::ValueFor(int64_t accountSetId, const QString& code, const QString& defaultValue,
                                int64_t askingUser)
{
    const int mode = EncryptionMode(code);
    Stored stored;
    if (!Find(accountSetId, code, &stored))
        return Encipher(defaultValue, mode, askingUser);
    // A mode 1 text is keyed to the user who stored it. If user 7 stored it and user 9 asks, it is
    // deciphered with "7" and enciphered with "9" for the answer; the row stays as it is. Mode 2
    // has one key for all users, so its text goes out as stored.
    if (mode == 1 && stored.keyUser != askingUser)
        return Encipher(Decipher(stored.value, mode, stored.keyUser, code), mode, askingUser);
    return stored.value;
}

QString AccountParams::PlainValue(int64_t accountSetId, const QString& code, const QString& defaultValue)
{
    Stored stored;
    if (!Find(accountSetId, code, &stored))
        return defaultValue;
    return Decipher(stored.value, EncryptionMode(code), stored.keyUser, code);
}

void AccountParams::Set(int64_t accountSetId, const QString& code, const QString& plainValue, int64_t settingUser)
{
    const int mode = EncryptionMode(code);
    // The setting user is written whatever the mode, because a later change to mode 1 needs an id
    // to key the value with.
    FDb.Prepare("INSERT INTO account_params(l_ztbh, vc_csdm, vc_csz, l_keyuser) VALUES (?1, ?2, ?3, ?4) "
                "ON CONFLICT(l_ztbh, vc_csdm) DO UPDATE SET vc_csz = excluded.vc_csz, "
                "l_keyuser = excluded.l_keyuser")
        .Bind(1, accountSetId)
        .Bind(2, code)
        .Bind(3, Encipher(plainValue, mode, settingUser))
        .Bind(4, settingUser)
        .Run();
}

} // namespace vqserver
