#include "vqPwd.h"

#include "Base64Text.h"
#include "sm_api.h"

#include <QStringDecoder>

#include <cstdint>
#include <limits>
#include <new>
#include <optional>

namespace {

enum class ByteKind { Ascii, NotText, Wide };

// Whether the bytes are plain ASCII text, hold an ASCII control character that no text value
// carries, or hold bytes from 0x80 up that the GBK decoder must judge. Tab, CR and LF are
// text.
ByteKind KindOf(QByteArrayView bytes)
{
    bool wide = false;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80)
            wide = true;
        else if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b == 0x7F)
            return ByteKind::NotText;
    }
    return wide ? ByteKind::Wide : ByteKind::Ascii;
}

// Whether the bytes are whole GBK characters: single bytes up to 0x80 (the euro sign), or a
// lead byte 0x81-0xFE followed by a trail byte 0x40-0xFE other than 0x7F. The codec itself
// drops a lone lead byte or a 0xFF without a word.
bool IsWholeGbk(QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead <= 0x80)
            continue;
        if (lead == 0xFF || i + 1 == bytes.size())
            return false;
        const auto trail = static_cast<unsigned char>(bytes[++i]);
        if (trail < 0x40 || trail == 0x7F || trail == 0xFF)
            return false;
    }
    return true;
}

bool HoldsControlCharacter(const QString& text)
{
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control && c != u'\t' && c != u'\n' && c != u'\r')
            return true;
    return false;
}

// The text of the plain bytes, or nothing when they are not GBK text.
std::optional<QString> TextOfGbk(QByteArrayView bytes)
{
    switch (KindOf(bytes)) {
    case ByteKind::Ascii:
        // GBK agrees with ASCII below 0x80, so the usual plain values (dates, codes) skip the
        // codec.
        return QString::fromLatin1(bytes);
    case ByteKind::NotText:
        return std::nullopt;
    case ByteKind::Wide:
        break;
    }
    if (!IsWholeGbk(bytes))
        return std::nullopt;
    QStringDecoder decoder("GBK");
    QString text = decoder(bytes);
    if (decoder.hasError() || HoldsControlCharacter(text))
        return std::nullopt;
    return text;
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
    return plain;
}

// The text bytes of deciphered plain bytes: those before the first zero byte (all of them when
// there is none), or nothing when a byte other than zero follows the first zero byte. The
// server fills a value with zero bytes to whole blocks, so anything else after the text is
// the mark of a key other than the value's.
std::optional<QByteArrayView> ZeroFilledTextBytes(QByteArrayView plain)
{
    const qsizetype end = plain.indexOf('\0');
    if (end < 0)
        return plain;
    for (qsizetype i = end + 1; i < plain.size(); ++i)
        if (plain[i] != '\0')
            return std::nullopt;
    return plain.first(end);
}

} // namespace

DecipheredText DecipherText(const QString& text, const QByteArray& keyText)
{
    try {
        const std::optional<QByteArray> bytes = DecipherBase64(text, keyText);
        if (!bytes)
            return {DecipherOutcome::NoCipherText, text};
        // Under a key other than the one it was enciphered with, a value deciphers to random
        // bytes, and taking them for the value would be a failure reported as success. Random
        // bytes are seldom text followed by zero bytes only: for a one-block value a wrong key
        // passes with a zero byte in the block about once in 6,000, and as an empty value
        // ("none set") practically never (all 16 bytes zero). About 3 wrong keys in 100 still
        // pass: those under which the block deciphers to 16 bytes of GBK text without a zero
        // byte, which is what a value of exactly 16 bytes rightly deciphers to.
        const std::optional<QByteArrayView> textBytes = ZeroFilledTextBytes(*bytes);
        std::optional<QString> plain = textBytes ? TextOfGbk(*textBytes) : std::nullopt;
        if (!plain)
            return {DecipherOutcome::NotText, text};
        return {DecipherOutcome::Deciphered, std::move(*plain)};
    } catch (const std::bad_alloc&) {
        return {DecipherOutcome::NoCipherText, text};
    }
}

bool DecryptText(const QString& text, QString& plain, const QByteArray& keyText)
{
    DecipheredText result = DecipherText(text, keyText);
    plain = std::move(result.plain);
    return result.outcome == DecipherOutcome::Deciphered;
}
