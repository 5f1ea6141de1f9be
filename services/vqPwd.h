#pragma once
// Parameter values that the server keeps enciphered: Base64 text of an SM4-ECB ciphertext
// of the value, filled with zero bytes to whole blocks. Plain values are 8-bit (GBK) texts.
#include "vqServicesGlobal.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Deciphers the Base64 text `text` with the key of `keyText` (an 8-bit text, see
// SM4KeyFromText) into `plain`: the deciphered bytes up to the first zero byte. Base64 uses
// the standard alphabet; every character outside it is skipped. Answers True when deciphering
// took place; on False `plain` is `text` unchanged. False when the text holds no Base64 data,
// when the decoded bytes are not a positive whole number of 16-byte blocks (a value that was
// never enciphered), or when the key text is empty.
VQ_SERVICES_EXPORT bool DecryptText(const QString& text, QString& plain, const QByteArray& keyText);

// Enciphers `plain` the way DecryptText reads it back: its GBK bytes filled with zero bytes to
// whole blocks (at least one), SM4-ECB, Base64. Nothing when the key text is empty, or when
// the plain text holds a zero character or a character that GBK cannot write.
VQ_SERVICES_EXPORT std::optional<QString> EncryptText(const QString& plain, const QByteArray& keyText);
