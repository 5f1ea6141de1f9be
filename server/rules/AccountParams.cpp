/*
 * Reads and writes the parameter values of an account set, whose stored form depends on a mode
 * listed in param_encryption: modes 1 and 2 are enciphered, others pass through unchanged. Set
 * enciphers on the way in, PlainValue deciphers, and ValueFor answers in the enciphered form
 * itself. The user id stored beside a value is its key in mode 1, so the two have to be written
 * together.
 */
#include "AccountParams.h"

#include "ParamValueCipher.h"
#include "ParamKeySetting.h"
#include "ReplyCodes.h"
#include "Statement.h"
#include "StoredText.h"

#include <limits>

namespace vqserver {

namespace {

QByteArray UserKeyText(int64_t userId)
{
    // The key is the id's decimal digits, so user 1024 gives the four bytes "1024".
    return QByteArray::number(static_cast<qlonglong>(userId));
}

QByteArray ModeTwoKey()
{
    // Reached only when a value that is not empty is processed in mode 2, so the other modes work
    // without a configured key.
    const ParamKey key = ReadParamKey();
    if (!key.Ok())
        Refuse(ReplyCode::KeyUnavailable, QStringLiteral("参数密钥不可用：%1").arg(key.error));
    return key.key;
}

} // namespace

int AccountParams::EncryptionMode(const QString& code)
{
    // Both sides are upper-cased, so the case of the code does not matter to the lookup.
    Statement& query = FDb.Prepare("SELECT l_jmfs FROM param_encryption WHERE UPPER(vc_csdm) = UPPER(?1)");
    query.Bind(1, code);
    if (!query.Step())
        return 0;
    const int mode = CheckedMode(query, code);
    // Only now, because Reset gives up the row that CheckedMode reads from.
    query.Reset();
    return mode;
}

// The mode in the first column of `query`.
int AccountParams::CheckedMode(const Statement& query, const QString& code)
{
    // The range is checked before narrowing: 4294967297 would otherwise wrap to 1 and pass for a
    // real mode.
    const std::optional<int64_t> mode = query.ExactInt64(0);
    if (!mode || *mode < std::numeric_limits<int>::min() || *mode > std::numeric_limits<int>::max())
        StoredText::RefuseDamaged("param_encryption", QStringLiteral("vc_csdm=%1").arg(code), "l_jmfs",
                                  QStringLiteral("不是整数"));
    return static_cast<int>(*mode);
}

QList<EncryptedParam> AccountParams::EncryptionTable()
{
    QList<EncryptedParam> table;
    // The mode is selected first because CheckedMode reads column 0.
    Statement& query = FDb.Prepare("SELECT l_jmfs, vc_csdm FROM param_encryption ORDER BY vc_csdm");
    while (query.Step()) {
        const QString code = query.Text(1);
        StoredText::RequireReadable(code, "param_encryption", QStringLiteral("vc_csdm=%1").arg(code), "vc_csdm",
                                    MaxParamCodeLength);
        table.append({code, CheckedMode(query, code)});
    }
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
    const QString row = QStringLiteral("l_ztbh=%1, vc_csdm=%2").arg(accountSetId).arg(code);
    const std::optional<int64_t> keyUser = query.ExactInt64(1);
    // NULL is allowed and becomes key user 0 below; a value that is there but is no exact integer
    // counts as damage.
    if (!query.IsNull(1) && !keyUser)
        StoredText::RefuseDamaged("account_params", row, "l_keyuser", QStringLiteral("不是用户编号"));
    stored->value = query.Text(0);
    stored->keyUser = keyUser.value_or(0);
    // The texts are copied by now, and resetting before the last check means a refusal there
    // leaves no row open.
    query.Reset();
    StoredText::RequireReadable(stored->value, "account_params", row, "vc_csz", MaxStoredParamLength);
    return true;
}

QString AccountParams::Encipher(const QString& plain, int mode, int64_t keyUser)
{
    // Empty stays empty in each mode, and Decipher mirrors this, so an empty value never needs a
    // key.
    if (plain.isEmpty() || (mode != 1 && mode != 2))
        return plain;
    const std::optional<QString> cipher =
        ParamValueCipher::Encipher(plain, mode == 1 ? UserKeyText(keyUser) : ModeTwoKey());
    if (!cipher)
        Refuse(ReplyCode::BadRequest, QStringLiteral("参数值含有无法加密的字符（零字符或GBK之外的字符）"));
    // A value of 255 two-byte characters takes 510 bytes, 512 in whole blocks and 684 characters
    // in Base64, which is exactly the limit. The check matters for the default that ValueFor
    // passes in, whose length is not checked there.
    if (cipher->size() > MaxStoredParamLength)
        Refuse(ReplyCode::BadRequest, QStringLiteral("参数值加密后长 %1 个字符，超过最多的 %2 个")
                                          .arg(cipher->size())
                                          .arg(MaxStoredParamLength));
    return *cipher;
}

QString AccountParams::Decipher(const QString& stored, int mode, int64_t keyUser, const QString& code)
{
    if (stored.isEmpty() || (mode != 1 && mode != 2))
        return stored;
    const QByteArray key = mode == 1 ? UserKeyText(keyUser) : ModeTwoKey();
    const std::optional<QString> plain = ParamValueCipher::Decipher(stored, key);
    if (!plain)
        Refuse(ReplyCode::ServerFault, QStringLiteral("参数 %1 的存储值不是有效的密文").arg(code));
    // Deciphered bytes that are no GBK text decode to replacement characters, which no
    // re-keying for another user could write back: such a stored value is damaged.
    const std::optional<QString> again = ParamValueCipher::Encipher(*plain, key);
    // The plain texts are compared, not the ciphertexts, so a stored form that differs from the
    // fresh one still passes when both decipher alike.
    if (!again || ParamValueCipher::Decipher(*again, key) != plain)
        Refuse(ReplyCode::ServerFault, QStringLiteral("参数 %1 的存储值解密后不是有效的文本").arg(code));
    return *plain;
}

QString AccountParams::ValueFor(int64_t accountSetId, const QString& code, const QString& defaultValue,
                                int64_t askingUser)
{
    const int mode = EncryptionMode(code);
    Stored stored;
    if (!Find(accountSetId, code, &stored))
        return Encipher(defaultValue, mode, askingUser);
    // A mode 1 value stored by user 7 and asked for by user 9 is deciphered with "7" and
    // enciphered with "9". In the other cases the stored text already has the right form and goes
    // out without being deciphered.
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
    // The limit applies to the plain characters, so it is checked before enciphering lengthens the
    // value.
    StoredText::Require(plainValue, QStringLiteral("参数 %1 的值").arg(code), MaxParamValueLength);
    const int mode = EncryptionMode(code);
    // The user id is replaced along with the value, as the old id would no longer decipher it in
    // mode 1. Encipher can refuse while the values are bound, which is before Run writes anything.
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
