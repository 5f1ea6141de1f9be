#pragma once
// How an enciphered parameter value is kept: the value's GBK bytes filled with zero bytes to
// whole 16-byte blocks (at least one), SM4-ECB under the key of a key text (SM4KeyFromText),
// written as Base64. The server writes values so; the module's deciphering reads them.
#include <QByteArray>
#include <QString>

#include <optional>

namespace ParamValueCipher {

// Base64 of the ciphertext of `plain`; nothing when the key text is empty, or when the value
// holds a zero character or a character that GBK cannot write.
std::optional<QString> Encipher(const QString& plain, const QByteArray& keyText);

// The plain value of a Base64 ciphertext that Encipher wrote; nothing when the text is not
// strict Base64 of a whole number of blocks, or the key text is empty.
std::optional<QString> Decipher(const QString& base64, const QByteArray& keyText);

} // namespace ParamValueCipher
