#include "vqPubUtils.h"
#include "vqPubUtils_p.h"

#include "BusinessMethod.h"
#include "ParamKeySetting.h"
#include "MessageBoxService.h"
#include "XmlToRecordSet.h"
#include "vqMsgBox.h"
#include "vqPwd.h"

#include <QHash>
#include <QScopedValueRollback>

#include <memory>
#include <optional>

namespace {

constexpr char16_t ParamMethod[] = u"Get_Account_SysParam";
constexpr char16_t EncryptionTableMethod[] = u"Get_SysParam_Encrypt";
constexpr char16_t ParamBoxCaption[] = u"获取参数";
// This parameter is never looked up in the table of encrypted parameters.
constexpr char16_t UnencryptedParam[] = u"QYGMSF";

constexpr quint8 UserKeyMode = 1;
constexpr quint8 KeySettingMode = 2;

// Encryption modes by case-folded parameter code.
using ModeTable = QHash<QString, quint8>;

// The process-wide state of parameter deciphering, alive until the module is unloaded.
struct EncryptedParamsState {
    std::optional<ModeTable> modes;   // nothing until a load succeeded
    bool loading = false;
    bool keySettingReported = false;
    bool keyMismatchReported = false;
};

EncryptedParamsState& State()
{
    static EncryptedParamsState state;
    return state;
}

QString AsciiUpper(const QString& text)
{
    QString upper = text;
    for (QChar& c : upper)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    return upper;
}

// The text as it may stand inside a double-quoted XML attribute.
QString XmlAttributeEscaped(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': escaped += u"&amp;"; break;
        case u'<': escaped += u"&lt;"; break;
        case u'>': escaped += u"&gt;"; break;
        case u'"': escaped += u"&quot;"; break;
        case u'\'': escaped += u"&apos;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

// Sent as wide text, so that no character of a name or default is lost to the code page.
QString ParamRequest(int accountSetId, const QString& name, const QString& defaultValue)
{
    return QStringLiteral(R"(<Param FundID="%1" Param="%2" Default="%3" Desc=""/>)")
        .arg(QString::number(accountSetId), XmlAttributeEscaped(AsciiUpper(name)),
             XmlAttributeEscaped(defaultValue));
}

// What a parameter answer holds: the first field of its first record as text, nothing
// when it holds no data or no record, or, when its data is no record set, the reason.
struct ParamAnswerText {
    std::optional<QString> value;
    QString unreadable;
};

ParamAnswerText FirstFieldText(const QByteArray& data)
{
    // A server may say "not set" with a success that carries no data at all: that is an
    // answer without a record, not one that cannot be read.
    if (data.isEmpty())
        return {};
    QString reason;
    const std::shared_ptr<Recordset> records = XmlToRecordSet(data, &reason);
    if (!records)
        return {std::nullopt, reason.isEmpty() ? QStringLiteral("应答不是记录集") : reason};
    if (records->RecordCount() <= 0)
        return {};
    return {records->Fields()[0].Value().ToString(), QString()};
}

// A mode text read as a whole number (0 when it is not one), kept to its lowest 8 bits.
quint8 ModeOfText(const QString& text)
{
    bool isNumber = false;
    const int mode = text.toInt(&isNumber);
    return isNumber ? static_cast<quint8>(mode & 0xFF) : 0;
}

void ShowEncryptionTableFailure(const QString& text)
{
    vqMsgBox(text, QString(), MB_OK);
}

// The modes the server lists, or nothing (after telling the user) when they could not be had.
// Errors raised while the records are read pass to the caller, and nothing is kept.
std::optional<ModeTable> RequestEncryptionTable()
{
    QByteArray data;
    QString message;
    if (BussinessMethod(QString::fromUtf16(EncryptionTableMethod), QString(), data, message) < 0) {
        ShowEncryptionTableFailure(message);
        return std::nullopt;
    }
    QString reason;
    const std::shared_ptr<Recordset> records = XmlToRecordSet(data, &reason);
    if (!records) {
        ShowEncryptionTableFailure(QStringLiteral("加密参数表无法读取：%1").arg(reason));
        return std::nullopt;
    }
    ModeTable modes;
    if (records->RecordCount() <= 0)
        return modes;
    const RecordsetFields fields = records->Fields();
    for (records->MoveFirst(); !records->Eof(); records->MoveNext()) {
        const QString code = fields[QStringLiteral("VC_CSDM")].Value().ToString().toCaseFolded();
        const quint8 mode = ModeOfText(fields[QStringLiteral("L_JMFS")].Value().ToString());
        if (!modes.contains(code))   // the first entry of a code counts
            modes.insert(code, mode);
    }
    return modes;
}

std::optional<quint8> EncryptionModeOf(const QString& name)
{
    const std::optional<ModeTable>& modes = State().modes;
    if (!modes)
        return std::nullopt;
    const auto entry = modes->constFind(name.toCaseFolded());
    if (entry == modes->constEnd())
        return std::nullopt;
    return *entry;
}

// A setting that cannot be read is reported once: the parameters are read again at every
// refresh of the workspace, and one box is enough to send someone to fix the setting.
void ReportKeySettingOnce(const QString& error)
{
    EncryptedParamsState& state = State();
    if (state.keySettingReported)
        return;
    state.keySettingReported = true;
    vqMsgBox(QStringLiteral("加密参数无法解密，解密密钥的设置有误：%1").arg(error),
             QString::fromUtf16(ParamBoxCaption), MB_ICONEXCLAMATION | MB_OK);
}

// A key that does not fit the server's values is reported once, for the same reason as an
// unreadable setting: one box is enough to send someone to fix the key.
void ReportKeyMismatchOnce()
{
    EncryptedParamsState& state = State();
    if (state.keyMismatchReported)
        return;
    state.keyMismatchReported = true;
    vqMsgBox(QStringLiteral("加密参数无法解密：解密密钥与服务器加密参数所用的密钥不一致，"
                            "参数值按服务器给出的原样使用。"),
             QString::fromUtf16(ParamBoxCaption), MB_ICONEXCLAMATION | MB_OK);
}

// Deciphers TEXT with KEYTEXT into VALUE; on failure VALUE is TEXT as it came.
bool DecryptWithKey(const QString& text, const QByteArray& keyText, QString& value)
{
    DecipheredText result = DecipherText(text, keyText);
    if (result.outcome == DecipherOutcome::NotText)
        ReportKeyMismatchOnce();
    value = std::move(result.plain);
    return result.outcome == DecipherOutcome::Deciphered;
}

// The key text of mode 2; empty when the setting could not be read.
QByteArray KeySettingText()
{
    const ParamKey setting = ReadParamKey();
    if (!setting.error.isEmpty())
        ReportKeySettingOnce(setting.error);
    return setting.key;
}

}  // namespace

int GetAccountSysParam(int accountSetId, const QString& name, const QString& defaultValue, QString& value)
{
    const QString request = ParamRequest(accountSetId, name, defaultValue);
    value = defaultValue;
    QByteArray data;
    QString message;
    const int code = BussinessMethod(QString::fromUtf16(ParamMethod), request, data, message);
    if (code < 0) {
        if (!message.isEmpty())
            vqMsgBox(message, QString::fromUtf16(ParamBoxCaption), MB_ICONEXCLAMATION | MB_OK);
        return code;
    }
    ParamAnswerText answered = FirstFieldText(data);
    // A success whose data is there but cannot be read is no answer: taking the default for
    // the value would pass a failure off as the server's word.
    if (!answered.unreadable.isEmpty()) {
        vqMsgBox(QStringLiteral("参数 %1 的应答无法读取：%2").arg(AsciiUpper(name), answered.unreadable),
                 QString::fromUtf16(ParamBoxCaption), MB_ICONEXCLAMATION | MB_OK);
        return ParamAnswerUnreadable;
    }
    if (answered.value)
        value = std::move(*answered.value);
    // The default goes through here too: the server may give an enciphered default.
    if (LoadEncryptedParams(name)) {
        if (const std::optional<quint8> mode = EncryptionModeOf(name)) {
            // On failure the value stays as the server gave it.
            QString plain;
            DecryptParamValue(value, *mode, plain);
            value = plain;
        }
    }
    return code;
}

QString AccountSysParam(int accountSetId, const QString& name, const QString& defaultValue)
{
    QString value;
    GetAccountSysParam(accountSetId, name, defaultValue, value);
    return value;
}

bool LoadEncryptedParams(const QString& name)
{
    if (name == QString::fromUtf16(UnencryptedParam))
        return false;
    EncryptedParamsState& state = State();
    // While a load is under way (its failure box may run an event loop that reads parameters),
    // other reads go on with what is known rather than start a second load.
    if (state.modes || state.loading)
        return true;
    const QScopedValueRollback<bool> loading(state.loading, true);
    // A failed load is not kept, so the next read tries again.
    state.modes = RequestEncryptionTable();
    return true;
}

bool DecryptParamValue(const QString& text, quint8 mode, QString& value)
{
    switch (mode) {
    case UserKeyMode:
        return DecryptWithKey(text, QByteArray::number(CurrentUserID()), value);
    case KeySettingMode:
        // An empty key text never deciphers: DecipherText refuses it and leaves the text.
        return DecryptWithKey(text, KeySettingText(), value);
    default:
        value = text;
        return true;
    }
}

void ResetEncryptedParamsForTests()
{
    State() = EncryptedParamsState{};
}
