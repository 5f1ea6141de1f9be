/*
 * Turns a parameter value into Base64 SM4 text and back. Encipher takes the text through ToGbk,
 * zero filling and Process to Base64; Decipher runs the steps backwards and cuts the filling off.
 * Both check the key text first and give nothing as soon as a checked step fails.
 */
#include "ParamValueCipher.h"

#include "SM4EcbCipher.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <openssl/crypto.h>

#include <limits>

namespace ParamValueCipher {

namespace {

// Key bytes that are wiped when they go out of scope.
struct ScopedKey {
    SM4Key bytes;
    ~ScopedKey() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

// A leading zero byte counts as empty too, because SM4KeyFromText stops at the first one.
bool HasKey(const QByteArray& keyText)
{
    // An empty key text would mean the all-zero key, which nobody chooses on purpose.
    return !keyText.isEmpty() && keyText.front() != '\0';
}

std::optional<QByteArray> Process(const QByteArray& blocks, const QByteArray& keyText,
                                  SM4EcbCipher::Direction direction)
{
    // The cipher takes a 32-bit length, so a larger size must be refused before the cast below.
    if (blocks.size() > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    const ScopedKey key{SM4KeyFromText(keyText.constData())};
    SM4EcbCipher cipher(key.bytes, direction);
    QByteArray output(blocks.size(), Qt::Uninitialized);
    if (!cipher.Process(reinterpret_cast<const unsigned char*>(blocks.constData()),
                        static_cast<std::int32_t>(blocks.size()), reinterpret_cast<unsigned char*>(output.data())))
        return std::nullopt;
    return output;
}

std::optional<QByteArray> ToGbk(const QString& text)
{
    QStringEncoder encoder("GBK");
    if (!encoder.isValid())
        return std::nullopt;
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}

} // namespace

std::optional<QString> Encipher(const QString& plain, const QByteArray& keyText)
{
    // Decipher cuts at the first zero byte, so a zero inside the value would lose the rest of it.
    if (!HasKey(keyText) || plain.contains(QChar(u'\0')))
        return std::nullopt;
    std::optional<QByteArray> bytes = ToGbk(plain);
    if (!bytes)
        return std::nullopt;
    // Rounds up to whole blocks: 16 bytes give 1, 17 give 1 + 1 = 2, and an empty value still
    // gives 0 + 1 = 1.
    const qsizetype blocks = bytes->size() / SM4BlockSize + (bytes->size() % SM4BlockSize != 0 || bytes->isEmpty());
    bytes->resize(blocks * SM4BlockSize, '\0');
    const std::optional<QByteArray> cipher = Process(*bytes, keyText, SM4EcbCipher::Direction::Encipher);
    if (!cipher)
        return std::nullopt;
    return QString::fromLatin1(cipher->toBase64());
}

std::optional<QString> Decipher(const QString& base64, const QByteArray& keyText)
{
    if (!HasKey(keyText))
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || (*decoded).isEmpty() || (*decoded).size() % SM4BlockSize != 0)
        return std::nullopt;
    std::optional<QByteArray> plain = Process(*decoded, keyText, SM4EcbCipher::Direction::Decipher);
    if (!plain)
        return std::nullopt;
    // A value that filled its last block exactly has no zero byte, so end is -1 and everything is
    // kept.
    const qsizetype end = plain->indexOf('\0');
    if (end >= 0)
        plain->truncate(end);
    QStringDecoder decoder("GBK");
    return decoder.decode(*plain);
}

} // namespace ParamValueCipher
