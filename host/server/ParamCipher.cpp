/*
 * Turns a text into Base64 ciphertext and back. Encipher goes from text to GBK bytes, zero-filled
 * blocks, SM4 and Base64, and Decipher takes the same steps in reverse; both use Sm4Ecb, which
 * derives the key from the key text on each call. A step that fails yields nullopt, which the
 * callers pass on.
 */
#include "ParamCipher.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <openssl/evp.h>

#include <memory>

namespace vqserver::ParamCipher {

namespace {

// Both the SM4 block and its key have this length.
constexpr int BlockSize = 16;

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

} // namespace

std::optional<QByteArray> Sm4Ecb(const QByteArray& input, const QByteArray& keyText, bool encipher)
{
    // OpenSSL's padding is switched off below, so whole blocks are required here.
    if (input.isEmpty() || input.size() % BlockSize != 0)
        return std::nullopt;
    const QByteArray key = KeyFromText(keyText);
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    if (!context
        || EVP_CipherInit_ex(context.get(), EVP_sm4_ecb(), nullptr,
                             reinterpret_cast<const unsigned char*>(key.constData()), nullptr, encipher ? 1 : 0)
               != 1
        || EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1)
        return std::nullopt;
    QByteArray output(input.size(), '\0');
    int written = 0;
    int finalWritten = 0;
    if (EVP_CipherUpdate(context.get(), reinterpret_cast<unsigned char*>(output.data()), &written,
                         reinterpret_cast<const unsigned char*>(input.constData()), static_cast<int>(input.size()))
            != 1
        || EVP_CipherFinal_ex(context.get(), reinterpret_cast<unsigned char*>(output.data()) + written, &finalWritten)
               != 1
        || written + finalWritten != input.size())
        return std::nullopt;
    return output;
}

namespace {

std::optional<QByteArray> ToGbk(const QString& text)
{
    // Decipher cuts at the first zero byte, so a text with a zero inside would come back
    // shortened.
    if (text.contains(QChar(0)))
        return std::nullopt;
    QStringEncoder encoder("GBK");
    if (!encoder.isValid())
        return std::nullopt;
    // The declared type matters: the encoding runs when the result is converted to QByteArray, and
    // hasError tells nothing before that.
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}

QString FromGbk(const QByteArray& bytes)
{
    QStringDecoder decoder("GBK");
    return decoder.decode(bytes);
}

} // namespace

QByteArray KeyFromText(const QByteArray& keyText)
{
    QByteArray key(BlockSize, '\0');
    // A key text of 3 bytes leaves 13 zeros behind it, and of 20 bytes only the first 16 count.
    for (int i = 0; i < BlockSize && i < keyText.size() && keyText[i] != '\0'; ++i)
        key[i] = keyText[i];
    return key;
}

std::optional<QString> Encipher(const QString& plain, const QByteArray& keyText)
{
    std::optional<QByteArray> bytes = ToGbk(plain);
    if (!bytes)
        return std::nullopt;
    // The bracket adds one block for a remainder or an empty value: 0 and 16 bytes give 1 block,
    // 17 give 2.
    const qsizetype blocks = bytes->size() / BlockSize + (bytes->size() % BlockSize != 0 || bytes->isEmpty());
    bytes->resize(blocks * BlockSize, '\0');
    const std::optional<QByteArray> cipher = Sm4Ecb(*bytes, keyText, true);
    if (!cipher)
        return std::nullopt;
    return QString::fromLatin1(cipher->toBase64());
}

std::optional<QString> Decipher(const QString& base64, const QByteArray& keyText)
{
    // Without the abort option Qt would skip invalid characters and decode the rest.
    const auto decoded = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    std::optional<QByteArray> plain = Sm4Ecb(*decoded, keyText, false);
    if (!plain)
        return std::nullopt;
    // A value that fills its blocks exactly has no zero byte and is kept whole.
    const qsizetype end = plain->indexOf('\0');
    if (end >= 0)
        plain->truncate(end);
    return FromGbk(*plain);
}

} // namespace vqserver::ParamCipher
