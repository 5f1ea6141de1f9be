#pragma once
// The account system parameters and the table of parameters kept enciphered. A value is
// stored in the form it travels in: plain, or (modes 1 and 2) Base64 of its SM4 ciphertext.
// Mode 1 is keyed with a user id's decimal text, so the server re-keys such a value for the
// user who asks; mode 2 with the installation's key setting.
#include "Statement.h"
#include "Storage.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace vqserver {

// The parameter that holds the switch date in force ("yyyy-MM-dd"), empty when none.
inline QString SwitchDateParam()
{
    return QStringLiteral("LCCP_ZGXGFLHSQHRQ");
}

// The longest parameter code.
constexpr int MaxParamCodeLength = 64;
// The longest parameter value the server takes, in characters.
constexpr int MaxParamValueLength = 255;
// The longest form a value is stored and answered in: a value of MaxParamValueLength
// characters enciphered (GBK takes at most two bytes a character, zero-filled to whole 16-byte
// blocks, then Base64). The answer's VC_CSZ is declared this wide, so every value reads back.
constexpr int MaxStoredParamLength = ((2 * MaxParamValueLength / 16 + 1) * 16 + 2) / 3 * 4;

struct EncryptedParam {
    QString code;
    int mode = 0;
};

class AccountParams {
public:
    explicit AccountParams(Storage& db) : FDb(db) {}

    // 0 when the parameter is not listed as enciphered.
    int EncryptionMode(const QString& code);
    QList<EncryptedParam> EncryptionTable();
    // The caller holds a write transaction.
    void SetEncryptionMode(const QString& code, int mode);

    // The value as `askingUser` receives it: the stored value, or `defaultValue` when there is
    // none, enciphered the way the table says (mode 1 for that user). Refuses with
    // KeyUnavailable when the mode-2 key is needed and not available.
    QString ValueFor(int64_t accountSetId, const QString& code, const QString& defaultValue, int64_t askingUser);
    // The plain value, or `defaultValue` when there is none.
    QString PlainValue(int64_t accountSetId, const QString& code, const QString& defaultValue = QString());
    // Stores `plainValue`, enciphered when the table says so (mode 1 keyed with
    // `settingUser`). An empty value is stored empty. Refuses (BadRequest) a value longer than
    // MaxParamValueLength or with a character XML cannot carry. The caller holds a write
    // transaction.
    void Set(int64_t accountSetId, const QString& code, const QString& plainValue, int64_t settingUser);

private:
    struct Stored {
        QString value;
        int64_t keyUser = 0;
    };
    bool Find(int64_t accountSetId, const QString& code, Stored* stored);
    static int CheckedMode(const Statement& query, const QString& code);
    QString Encipher(const QString& plain, int mode, int64_t keyUser);
    QString Decipher(const QString& stored, int mode, int64_t keyUser, const QString& code);

    Storage& FDb;
};

} // namespace vqserver
