// The sibling library of the module: server dictionaries and the server's date, reached
// through the server connection that the host installed in the host library.
#include "ServerConnection.h"
#include "SiblingLibrary.h"
#include "vqDateUtils.h"

#include <QDateTime>
#include <QStringDecoder>
#include <QStringList>

#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

namespace {

double LocalDateTime()
{
    return QDateTimeToOleDate(QDateTime::currentDateTime());
}

QList<DictionaryItem> ReadDictionary(const QString& name)
{
    IServerConnection* connection = ServerConnection();
    if (!connection)
        return {};
    try {
        return connection->Dictionary(name);
    } catch (...) {
        // Nothing may leave a C function; a failed request is an empty dictionary.
        return {};
    }
}

// The dictionary name of GBK bytes; nothing when they are not GBK, since a name read with
// replacement characters could match another dictionary.
std::optional<QString> NameFromGbk(const char* name)
{
    QStringDecoder decoder("GBK");
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(QByteArrayView(name));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

}  // namespace

// The entries are added after those the lists hold.
extern "C" Q_DECL_EXPORT int32_t FillDictionaryToItems(const char* name, QStringList* codes,
                                                      QStringList* captions)
{
    if (!name)
        return 0;
    const std::optional<QString> dictionary = NameFromGbk(name);
    if (!dictionary)
        return 0;
    const QList<DictionaryItem> items = ReadDictionary(*dictionary);
    for (const DictionaryItem& item : items) {
        if (codes)
            codes->append(item.code);
        if (captions)
            captions->append(item.caption);
    }
    return static_cast<int32_t>(std::min<qsizetype>(items.size(), std::numeric_limits<int32_t>::max()));
}

// The server's date and time; the local clock when no connection is installed or the server
// does not answer.
extern "C" Q_DECL_EXPORT double GetDatabaseDate()
{
    IServerConnection* connection = ServerConnection();
    if (!connection)
        return LocalDateTime();
    try {
        return connection->DatabaseDate();
    } catch (...) {
        return LocalDateTime();
    }
}

static_assert(std::is_same_v<decltype(&FillDictionaryToItems), TFillDictionaryToItems>);
static_assert(std::is_same_v<decltype(&GetDatabaseDate), TGetDatabaseDate>);
