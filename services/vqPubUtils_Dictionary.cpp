#include "vqPubUtils.h"

#include "LibProcAddress.h"
#include "SiblingLibrary.h"
#include "Vqiniutils.h"
#include "vqDateUtils.h"

#include <QDateTime>
#include <QStringEncoder>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

bool IsAccountSetDictionary(const QString& name)
{
    return name == QStringLiteral("用户账套") || name == QStringLiteral("基金账套")
        || name == QStringLiteral("管理账套");
}

// Puts each entry's code in front of its caption. Only positions both lists hold are
// rewritten, whatever count the sibling library answered.
void ShowKeysInCaptions(int count, const QStringList& codes, QStringList& captions)
{
    const qsizetype rewritten = std::min({qsizetype(count), codes.size(), captions.size()});
    for (qsizetype i = 0; i < rewritten; ++i)
        captions[i] = codes[i] + u'_' + captions[i];
}

// The name as the sibling library reads it: zero-terminated GBK. Nothing when a character
// cannot be written so, or is a zero character that would end the text early: no dictionary
// has such a name, and a cut or substituted one could match another dictionary.
std::optional<QByteArray> NameAsGbk(const QString& name)
{
    if (name.contains(QChar(u'\0')))
        return std::nullopt;
    QStringEncoder encoder("GBK");
    if (!encoder.isValid())
        return std::nullopt;
    QByteArray bytes = encoder.encode(name);
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}

int FillDictionaryWith(const QString& name, QStringList* codes, QStringList* captions,
                       std::optional<bool> showKey)
{
    const auto fill = reinterpret_cast<TFillDictionaryToItems>(
        GetLibProcAddress(QString::fromLatin1(SiblingLibraryName), QString::fromLatin1(FillDictionaryToItemsName)));
    if (!fill)
        return 0;
    const std::optional<QByteArray> gbkName = NameAsGbk(name);
    if (!gbkName)
        return 0;
    const int count = fill(gbkName->constData(), codes, captions);
    if (count > 0 && showKey.value_or(IsAccountSetDictionary(name)) && codes && captions)
        ShowKeysInCaptions(count, *codes, *captions);
    return count;
}

}  // namespace

int FillDictionary(const QString& name, QStringList* codes, QStringList* captions)
{
    return FillDictionaryWith(name, codes, captions, std::nullopt);
}

int FillDictionary(const QString& name, QStringList* codes, QStringList* captions, bool showKey)
{
    return FillDictionaryWith(name, codes, captions, showKey);
}

double CurrentAccountDate()
{
    int step = 0;
    ReadIniValue(IniFilenameFor(HostExecutablePath()), QStringLiteral("SysInfo"),
                 QStringLiteral("AccountDateStep"), step);
    return std::trunc(DatabaseDate() + step);
}

double DatabaseDate()
{
    const auto databaseDate = reinterpret_cast<TGetDatabaseDate>(
        GetLibProcAddress(QString::fromLatin1(SiblingLibraryName), QString::fromLatin1(GetDatabaseDateName)));
    if (databaseDate)
        return databaseDate();
    return QDateTimeToOleDate(QDateTime::currentDateTime());
}
