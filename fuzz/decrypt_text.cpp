// Fuzz target: deciphering parameter values. The first byte gives the key text's length, the
// key text's bytes follow, the rest is the text, read once byte for byte (Latin-1) and once
// as UTF-8. DecryptText never fails but by answering False, and False leaves the text as it
// came. A plain text that came out, enciphered again with the same key, deciphers to itself.
#include "FuzzSupport.h"

#include "ParamValueCipher.h"
#include "vqPwd.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>

namespace {

void CheckDecrypt(const QString& text, const QByteArray& keyText)
{
    QString plain = QStringLiteral("\u0001not set");
    const bool deciphered = DecryptText(text, plain, keyText);
    if (!deciphered) {
        FUZZ_CHECK(plain == text, "False leaves the text as it came");
        return;
    }
    FUZZ_CHECK(!keyText.isEmpty(), "nothing is deciphered without a key text");
    FUZZ_CHECK(!plain.contains(QChar(0)), "the plain text ends at the first zero byte");

    // Callers decipher in place: the same variable in and out.
    QString inPlace = text;
    FUZZ_CHECK(DecryptText(inPlace, inPlace, keyText) && inPlace == plain, "deciphering in place gives the same text");

    const std::optional<QString> again = ParamValueCipher::Encipher(plain, keyText);
    if (!again)
        return;
    QString back;
    FUZZ_CHECK(DecryptText(*again, back, keyText), "a value enciphered again deciphers");
    FUZZ_CHECK(back == plain, "a value enciphered again deciphers to itself");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t keyLength = std::min<size_t>(data[0], size - 1);
    const QByteArray keyText(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(keyLength));
    const char* rest = reinterpret_cast<const char*>(data + 1 + keyLength);
    const qsizetype restLength = static_cast<qsizetype>(size - 1 - keyLength);

    CheckDecrypt(QString::fromLatin1(rest, restLength), keyText);
    CheckDecrypt(QString::fromUtf8(rest, restLength), keyText);
    return 0;
}
