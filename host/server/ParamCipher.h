#pragma once
// How the server keeps a parameter value enciphered: the value's GBK bytes filled with zero
// bytes to whole 16-byte blocks (at least one), SM4-ECB under the key made from a key text
// (its bytes up to the first zero byte, at most 16, zero-filled), written as Base64.
#include <QByteArray>
#include <QString>

#include <optional>

namespace vqserver::ParamCipher {

// SM4-ECB over whole 16-byte blocks, no padding; nullopt for an empty or partial block.
std::optional<QByteArray> Sm4Ecb(const QByteArray& blocks, const QByteArray& keyText, bool encipher);
// The 16-byte SM4 key of a key text.
QByteArray KeyFromText(const QByteArray& keyText);
// Base64 of the ciphertext; nullopt when the value has a zero character or a character that
// GBK cannot write.
std::optional<QString> Encipher(const QString& plain, const QByteArray& keyText);
// The plain value of a Base64 ciphertext; nullopt when the text is no whole number of blocks.
std::optional<QString> Decipher(const QString& base64, const QByteArray& keyText);

} // namespace vqserver::ParamCipher
