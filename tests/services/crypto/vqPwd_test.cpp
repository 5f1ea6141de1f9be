// Parameter values: Base64 text of SM4 cipher text in, plain text out. Known answers were made with the openssl command-line tool
// (openssl enc -sm4-ecb -nopad -K <key hex>) over zero-filled plain bytes.
#include "CryptoTestSupport.h"
#include "SM4EcbCipher.h"
#include "vqPwd.h"

#include <gtest/gtest.h>

#include <QStringEncoder>

#include <cctype>
#include <random>
#include <string>

namespace {

const QByteArray Mode2Key = "1234567890abcdef";
// "abc" and 29 zero bytes under Mode2Key: 32 bytes of cipher text.
const QString AbcCipher = QStringLiteral("nCeiql8cetpyquuX/hfUyPCbU4BeZOGb0DKrq+SRBO4=");
// "abc" and 29 zero bytes under the key text "42" (a user id).
const QString AbcCipherForUser42 = QStringLiteral("y6oxwiiIPjHQmxFnMHdiz3VLI91YeU/KjbuuHRtKg8Y=");
// The GBK bytes of "切换" and 12 zero bytes under Mode2Key.
const QString ChineseCipher = QStringLiteral("qw13ISVwFIBwG+yO2Yg1DQ==");
// "abcdefghijklmnop", a whole block without any zero byte, under Mode2Key.
const QString FullBlockCipher = QStringLiteral("i7jPMDpwPL9rK/nSVxeAjA==");

// Flattens one call into "True:plain" or "False:plain".
QString Decrypt(const QString& text, const QByteArray& keyText)
{
    QString plain = QStringLiteral("<not set>");
    const bool ok = DecryptText(text, plain, keyText);
    return (ok ? QStringLiteral("True:") : QStringLiteral("False:")) + plain;
}

QString Base64OfFirstBytes(const QString& base64, int count)
{
    return QString::fromLatin1(QByteArray::fromBase64(base64.toLatin1()).left(count).toBase64());
}

TEST(DecryptText, shouldGiveThePlainTextUpToTheFirstZeroByte)
{
    ASSERT_EQ(QByteArray::fromBase64(AbcCipher.toLatin1()).size(), 32);
    EXPECT_EQ(Decrypt(AbcCipher, Mode2Key), "True:abc");
}

TEST(DecryptText, shouldAllowThePlainTextToBeTheTextItself)
{
    // Callers decipher a value in place: the same variable goes in and comes out.
    QString value = AbcCipher;
    EXPECT_TRUE(DecryptText(value, value, Mode2Key));
    EXPECT_EQ(value, "abc");
    QString plainValue = QStringLiteral("2019-12-01");
    EXPECT_FALSE(DecryptText(plainValue, plainValue, Mode2Key));
    EXPECT_EQ(plainValue, "2019-12-01");
}

TEST(DecryptText, shouldDecipherWithAUserIdAsKeyText)
{
    EXPECT_EQ(Decrypt(AbcCipherForUser42, "42"), "True:abc");
}

TEST(DecryptText, shouldGiveAllBytesWhenThereIsNoZeroByte)
{
    EXPECT_EQ(Decrypt(FullBlockCipher, Mode2Key), "True:abcdefghijklmnop");
}

TEST(DecryptText, shouldReadThePlainBytesAsGbk)
{
    EXPECT_EQ(Decrypt(ChineseCipher, Mode2Key), QStringLiteral("True:切换"));
}

TEST(DecryptText, shouldSkipEveryCharacterOutsideTheAlphabet)
{
    // Given the cipher text broken into lines, with blanks, stray signs and non-Latin text.
    const QString noisy = QStringLiteral("nCei ql8c\r\netpy*quuX\n/hfU-yPCb U4Be\tZOGb.0DKr中q+SR\nBO4=\n");
    EXPECT_EQ(Decrypt(noisy, Mode2Key), "True:abc");
}

// The Base64 of the whole blocks BLOCKS enciphered as they are, under Mode2Key.
QString CipherOfBlocks(QByteArray blocks)
{
    EXPECT_EQ(blocks.size() % SM4BlockSize, 0);
    SM4EcbCipher cipher(SM4KeyFromText(Mode2Key.constData()), SM4EcbCipher::Direction::Encipher);
    const auto data = reinterpret_cast<unsigned char*>(blocks.data());
    EXPECT_TRUE(cipher.Process(data, static_cast<std::int32_t>(blocks.size()), data));
    return QString::fromLatin1(blocks.toBase64());
}

// The Base64 of PLAIN's bytes filled with zero bytes to whole blocks, under Mode2Key: plain
// bytes of any kind, including those no text holds.
QString CipherOfBytes(QByteArray plain)
{
    plain.resize((plain.size() / SM4BlockSize + 1) * SM4BlockSize, '\0');
    return CipherOfBlocks(plain);
}

struct PlainBytesCase {
    const char* name;
    QByteArray plain;
    const char* expected;   // nullptr: False, the text unchanged
};

class DecryptTextPlainBytes : public ::testing::TestWithParam<PlainBytesCase> {};

TEST_P(DecryptTextPlainBytes, shouldAnswerTrueOnlyForText)
{
    const QString text = CipherOfBytes(GetParam().plain);
    const QString expected = GetParam().expected ? QStringLiteral("True:") + QString::fromUtf8(GetParam().expected)
                                                 : QStringLiteral("False:") + text;
    EXPECT_EQ(Decrypt(text, Mode2Key), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, DecryptTextPlainBytes,
    ::testing::Values(PlainBytesCase{"tabCrAndLfAreText", "a\tb\r\nc", "a\tb\r\nc"},
                      PlainBytesCase{"chineseGbk", "\xc7\xd0\xbb\xbb", "切换"},
                      PlainBytesCase{"euroSignOfTheCodePage", "\x80" "5", "€5"},
                      PlainBytesCase{"nothingBeforeTheZeroByte", "", ""},
                      PlainBytesCase{"controlCharacter", "ab\x01" "c", nullptr},
                      PlainBytesCase{"escape", "\x1b[0m", nullptr},
                      PlainBytesCase{"delete", "ab\x7f", nullptr},
                      PlainBytesCase{"leadByteWithoutTrailByte", "ab\xc7", nullptr},
                      PlainBytesCase{"byteThatGbkNeverUses", "ab\xff" "cd", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// TEXT followed by zero bytes up to SIZE bytes.
QByteArray Filled(QByteArray text, qsizetype size)
{
    text.resize(size, '\0');
    return text;
}

struct ZeroFillCase {
    const char* name;
    QByteArray blocks;      // the plain bytes, whole blocks
    const char* expected;   // nullptr: the key does not fit, False with the text unchanged
};

void PrintTo(const ZeroFillCase& c, std::ostream* out)
{
    *out << c.name;
}

// Flattens one DecipherText call into "Deciphered:plain", "NotText:plain" or
// "NoCipherText:plain".
QString Decipher(const QString& text, const QByteArray& keyText)
{
    const DecipheredText result = DecipherText(text, keyText);
    switch (result.outcome) {
    case DecipherOutcome::Deciphered: return QStringLiteral("Deciphered:") + result.plain;
    case DecipherOutcome::NotText: return QStringLiteral("NotText:") + result.plain;
    case DecipherOutcome::NoCipherText: return QStringLiteral("NoCipherText:") + result.plain;
    }
    return QStringLiteral("?");
}

class DecryptTextZeroFill : public ::testing::TestWithParam<ZeroFillCase> {};

TEST_P(DecryptTextZeroFill, shouldTakeOnlyTextFollowedByZeroBytesAsTheValue)
{
    const ZeroFillCase& c = GetParam();
    ASSERT_EQ(c.blocks.size() % SM4BlockSize, 0) << c.blocks.toHex().toStdString();
    const QString text = CipherOfBlocks(c.blocks);

    // A value that is not zero-filled text counts as one whose key does not fit (NotText),
    // which the parameter reader tells the user of.
    const QString expected = c.expected ? QStringLiteral("Deciphered:") + QString::fromUtf8(c.expected)
                                        : QStringLiteral("NotText:") + text;
    EXPECT_EQ(Decipher(text, Mode2Key), expected);
    EXPECT_EQ(Decrypt(text, Mode2Key), c.expected ? QStringLiteral("True:") + QString::fromUtf8(c.expected)
                                                  : QStringLiteral("False:") + text);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, DecryptTextZeroFill,
    ::testing::Values(ZeroFillCase{"oneBlockValueZeroFilled", Filled("2019-12-01", 16), "2019-12-01"},
                      ZeroFillCase{"onlyTheLastByteZero", Filled("abcdefghijklmno", 16), "abcdefghijklmno"},
                      ZeroFillCase{"onlyZeroBytes", Filled("", 16), ""},
                      ZeroFillCase{"twoBlocksZeroFilled", Filled("abcdefghijklmnopq", 32), "abcdefghijklmnopq"},
                      ZeroFillCase{"byteAfterTheFill", Filled("abc", 15) + "x", nullptr},
                      ZeroFillCase{"byteRightAfterTheFirstZero", Filled(QByteArray("abc\0x", 5), 16), nullptr},
                      ZeroFillCase{"emptyTextWithByteAfter", Filled("", 15) + "\x01", nullptr},
                      ZeroFillCase{"emptyTextWithTextAfter", Filled(QByteArray("\0" "2019-12-01", 11), 16), nullptr},
                      ZeroFillCase{"fillBrokenInTheSecondBlock", Filled(Filled("abc", 16) + "d", 32), nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

class DecryptTextWrongKey : public ::testing::TestWithParam<const char*> {};

TEST_P(DecryptTextWrongKey, shouldAnswerFalseWithTheTextAsItCame)
{
    // Under another key the blocks decipher to random bytes, which are no text.
    EXPECT_EQ(Decrypt(AbcCipher, GetParam()), QStringLiteral("False:") + AbcCipher);
    EXPECT_EQ(Decrypt(ChineseCipher, GetParam()), QStringLiteral("False:") + ChineseCipher);
}

INSTANTIATE_TEST_SUITE_P(Keys, DecryptTextWrongKey,
                         ::testing::Values("wrong key text", "1234567890abcdeX", "42", "K3y-Setting_0016"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name;
                             for (const char* c = info.param; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(DecryptTextUnderWrongKeys, shouldRarelyTakeAWrongKeyForAValueShorterThanItsBlock)
{
    // Given a one-block value as the server stores it, and many wrong keys of 16 bytes each,
    // drawn with a fixed seed so that every run tries the same keys.
    const QString text = CipherOfBytes("2019-12-01");
    std::mt19937 random(20191201);
    constexpr int keys = 2000;
    int accepted = 0;
    int empty = 0;
    int shorterThanTheBlock = 0;

    for (int i = 0; i < keys; ++i) {
        QByteArray keyText(SM4BlockSize, '\0');
        for (char& b : keyText)
            b = static_cast<char>(1 + random() % 255);
        if (keyText == Mode2Key)
            continue;
        QString plain;
        if (!DecryptText(text, plain, keyText))
            continue;
        ++accepted;
        empty += plain.isEmpty() ? 1 : 0;
        QStringEncoder gbk("GBK");
        shorterThanTheBlock += QByteArray(gbk.encode(plain)).size() < SM4BlockSize ? 1 : 0;
    }

    // Then no wrong key reads as an empty value ("none set"), and one that gives a value
    // shorter than the block, zero-filled by chance, is rare. A wrong key under which all 16
    // bytes happen to be text is not caught: a value of 16 bytes rightly gives such a block.
    EXPECT_EQ(empty, 0) << accepted << " of " << keys << " wrong keys accepted";
    EXPECT_LT(shorterThanTheBlock, keys / 200) << accepted << " of " << keys << " wrong keys accepted";
}

struct DecodedLengthCase {
    const char* name;
    int decodedLength;
    const char* expected;  // nullptr: False, the text unchanged
};

class DecryptTextDecodedLength : public ::testing::TestWithParam<DecodedLengthCase> {};

TEST_P(DecryptTextDecodedLength, shouldDecipherOnlyWholeBlocks)
{
    const QString text = Base64OfFirstBytes(AbcCipher, GetParam().decodedLength);
    ASSERT_EQ(QByteArray::fromBase64(text.toLatin1()).size(), GetParam().decodedLength);
    const QString expected = GetParam().expected ? QString::fromUtf8(GetParam().expected)
                                                 : QStringLiteral("False:") + text;
    EXPECT_EQ(Decrypt(text, Mode2Key), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, DecryptTextDecodedLength,
    ::testing::Values(DecodedLengthCase{"none", 0, nullptr}, DecodedLengthCase{"six", 6, nullptr},
                      DecodedLengthCase{"oneBlock", 16, "True:abc"},
                      DecodedLengthCase{"seventeen", 17, nullptr},
                      DecodedLengthCase{"twoBlocks", 32, "True:abc"}),
    [](const auto& info) { return std::string(info.param.name); });

struct UnchangedCase {
    const char* name;
    const char* text;
    QByteArray keyText;
};

class DecryptTextUnchanged : public ::testing::TestWithParam<UnchangedCase> {};

TEST_P(DecryptTextUnchanged, shouldAnswerFalseWithTheTextAsItCame)
{
    const QString text = QString::fromUtf8(GetParam().text);
    EXPECT_EQ(Decrypt(text, GetParam().keyText), QStringLiteral("False:") + text);
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, DecryptTextUnchanged,
    ::testing::Values(UnchangedCase{"emptyText", "", Mode2Key},
                      UnchangedCase{"noBase64Character", "!!-- ** \r\n", Mode2Key},
                      UnchangedCase{"onlyFilling", "====", Mode2Key},
                      UnchangedCase{"onlyChinese", "切换日期", Mode2Key},
                      UnchangedCase{"singleCharacter", "Q", Mode2Key},
                      UnchangedCase{"truncatedGroup", "YWJ", Mode2Key},
                      UnchangedCase{"truncatedCipherText", "nCeiql8cetpyquuX/hfUyPCbU4BeZOGb0DKrq+SRBO", Mode2Key},
                      UnchangedCase{"plainDateNeverEnciphered", "2019-12-01", Mode2Key},
                      UnchangedCase{"plainCodeNeverEnciphered", "LCCP", Mode2Key},
                      UnchangedCase{"emptyKeyText", "nCeiql8cetpyquuX/hfUyPCbU4BeZOGb0DKrq+SRBO4=", QByteArray()},
                      UnchangedCase{"keyTextStartingWithZeroByte", "nCeiql8cetpyquuX/hfUyPCbU4BeZOGb0DKrq+SRBO4=",
                                    QByteArray("\0abc", 4)}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
