#include "vqPwd.h"

#include "Base64Text.h"
#include "sm_api.h"

#include <QStringDecoder>

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

namespace {

bool IsAscii(QByteArrayView bytes)
{
    // Eight bytes at a time: any byte from 0x80 up sets one of the high bits.
    std::uint64_t seen = 0;
    qsizetype i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        seen |= word;
    }
    for (; i < bytes.size(); ++i)
        seen |= static_cast<unsigned char>(bytes[i]);
    return (seen & 0x8080808080808080u) == 0;
}

// GBK agrees with ASCII below 0x80, so the usual plain values (dates, codes) skip the codec.
QString FromGbk(QByteArrayView bytes)
{
    if (IsAscii(bytes))
        return QString::fromLatin1(bytes);
    QStringDecoder decoder("GBK");
    return decoder(bytes);
}

// The deciphered plain bytes, or nothing when `text` is not the Base64 of whole cipher blocks.
std::optional<QByteArray> DecipherBase64(const QString& text, const QByteArray& keyText)
{
    const QByteArray cipher = DecodeBase64SkippingOthers(text);
    // The server enciphers whole blocks only; anything else was never enciphered, and
    // deciphering it would report garbage as the value.
    if (cipher.isEmpty() || cipher.size() % SM4BlockSize != 0
        || cipher.size() > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    const auto length = static_cast<std::int32_t>(cipher.size());
    QByteArray plain(length, Qt::Uninitialized);
    if (SM4Decrypt(reinterpret_cast<const unsigned char*>(cipher.constData()), length,
                   reinterpret_cast<unsigned char*>(plain.data()), keyText.constData())
        != SM4Ok)
        return std::nullopt;
    const qsizetype end = plain.indexOf('\0');
    if (end >= 0)
        plain.truncate(end);
    return plain;
}

} // namespace

bool DecryptText(const QString& text, QString& plain, const QByteArray& keyText)
{
    plain = text;
    try {
        const std::optional<QByteArray> bytes = DecipherBase64(text, keyText);
        if (!bytes)
            return false;
        plain = FromGbk(*bytes);
        return true;
    } catch (const std::bad_alloc&) {
        plain = text;
        return false;
    }
}
