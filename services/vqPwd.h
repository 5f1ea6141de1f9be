#pragma once
// Parameter values that the server keeps enciphered: Base64 text of an SM4-ECB ciphertext
// of the value, filled with zero bytes to whole blocks. Plain values are 8-bit (GBK) texts.
#include "vqServicesGlobal.h"

#include <QByteArray>
#include <QString>

// Deciphers the Base64 text `text` with the key of `keyText` (an 8-bit text, see
// SM4KeyFromText) into `plain`: the deciphered bytes up to the first zero byte. Base64 uses
// the standard alphabet; every character outside it is skipped. Answers True when deciphering
// took place; on False `plain` is `text` unchanged. False when the text holds no Base64 data,
// when the decoded bytes are not a positive whole number of 16-byte blocks (a value that was
// never enciphered), when the key text is empty, or when the deciphered bytes are no
// zero-filled text: a byte other than zero after the first zero byte, or text bytes that are
// not GBK or hold a control character other than tab, CR and LF (the key is not the one the
// value was enciphered with).
VQ_SERVICES_EXPORT bool DecryptText(const QString& text, QString& plain, const QByteArray& keyText);

// How deciphering a text ended.
enum class DecipherOutcome {
    Deciphered,     // the plain text
    NoCipherText,   // nothing to decipher: no Base64 of whole blocks, or no key text
    NotText,        // the deciphered bytes are no zero-filled text: the key does not fit the value
};
struct DecipheredText {
    DecipherOutcome outcome;
    QString plain;   // the text unchanged unless deciphered
};
// DecryptText with the reason of a failure.
VQ_SERVICES_EXPORT DecipheredText DecipherText(const QString& text, const QByteArray& keyText);
