// Enciphered parameter values: GBK bytes filled with zero bytes to whole blocks, SM4-ECB,
// Base64. Known answers were made with the openssl command-line tool
// (openssl enc -sm4-ecb -nopad -K <key hex>) over zero-filled plain bytes.
#include "CryptoTestSupport.h"
#include "ParamValueCipher.h"
#include "SM4EcbCipher.h"

#include <gtest/gtest.h>

namespace {

// Checks the enciphering of parameter values from three sides: against known cipher texts, by
// looking at the filled plain bytes, and by round trips through Encipher and Decipher. PlainBlocks
// undoes just the Base64 and SM4 steps, so the zero fill and the GBK bytes, which Decipher removes
// or converts back, stay visible. Both operations return an optional that is empty when the input
// is refused, and the last two suites list such inputs.
const QByteArray Mode2Key = "1234567890abcdef";
// "2019-12-01" and 6 zero bytes under Mode2Key.
const QString DateCipher = QStringLiteral("AQGNmXTu/CAbPoZaal3P7Q==");
// The GBK bytes of "切换" and 12 zero bytes under Mode2Key.
const QString ChineseCipher = QStringLiteral("qw13ISVwFIBwG+yO2Yg1DQ==");
// The first block of "abc" and 29 zero bytes under the key text "42" (a user id).
const QString AbcBlockForUser42 = QStringLiteral("y6oxwiiIPjHQmxFnMHdizw==");

// The zero-filled plain bytes under the cipher text.
QByteArray PlainBlocks(const QString& base64, const QByteArray& keyText)
{
    QByteArray bytes = QByteArray::fromBase64(base64.toLatin1());
    SM4EcbCipher cipher(SM4KeyFromText(keyText.constData()), SM4EcbCipher::Direction::Decipher);
    const auto data = reinterpret_cast<unsigned char*>(bytes.data());
    // Works in place. The text returned on failure has 18 bytes, which is no multiple of 16, so it
    // cannot equal an expected run of whole blocks.
    if (!cipher.Process(data, static_cast<std::int32_t>(bytes.size()), data))
        return "<not whole blocks>";
    return bytes;
}

TEST(ParamValueEncipher, shouldGiveTheKnownCipherTexts)
{
    EXPECT_EQ(ParamValueCipher::Encipher(QStringLiteral("2019-12-01"), Mode2Key), DateCipher);
    EXPECT_EQ(ParamValueCipher::Encipher(QStringLiteral("切换"), Mode2Key), ChineseCipher);
    // Three bytes fill up to one block of 16, so this one block is the whole result. The key text
    // "42" becomes the bytes 34 32 followed by 14 zero bytes.
    EXPECT_EQ(ParamValueCipher::Encipher(QStringLiteral("abc"), "42"), AbcBlockForUser42);
}

TEST(ParamValueEncipher, shouldFillTheValueWithZeroBytesToWholeBlocks)
{
    // Lengths 3 and 16 take one block and 17 takes two, so a value that fills its block gets no
    // extra one. The empty value still takes a whole block of zero bytes.
    for (const auto& [plain, blocks] : {std::pair{QStringLiteral("abc"), 1}, std::pair{QString(16, u'x'), 1},
                                        std::pair{QString(17, u'x'), 2}, std::pair{QString(), 1}}) {
        // A refused value turns into an empty text and so into no bytes, which fails against the
        // 16 or 32 expected.
        const QString cipher = ParamValueCipher::Encipher(plain, Mode2Key).value_or(QString());
        QByteArray expected = plain.toLatin1();
        expected.resize(blocks * SM4BlockSize, '\0');
        EXPECT_EQ(PlainBlocks(cipher, Mode2Key), expected) << plain.toStdString();
    }
}

TEST(ParamValueEncipher, shouldWriteChineseValuesAsGbk)
{
    const QString cipher = ParamValueCipher::Encipher(QStringLiteral("托管账户"), Mode2Key).value_or(QString());
    // Four characters make 8 bytes in GBK, two each, and left(8) cuts off the 8 zero bytes of
    // fill; UTF-8 would need 12.
    EXPECT_EQ(PlainBlocks(cipher, Mode2Key).left(8).toHex(), "cdd0b9dcd5cbbba7");
}

struct RoundTripCase {
    const char* name;
    QString plain;
};

class ParamValueRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(ParamValueRoundTrip, shouldDecipherBackToThePlainText)
{
    const std::optional<QString> cipher = ParamValueCipher::Encipher(GetParam().plain, Mode2Key);
    ASSERT_TRUE(cipher.has_value());
    // The replacement text keeps a refused cipher text apart from the empty plain text, which is a
    // valid result here.
    EXPECT_EQ(ParamValueCipher::Decipher(*cipher, Mode2Key).value_or("<nothing>"), GetParam().plain);
}

// Lengths 15, 16 and 17 lie around the block border, and the eight Chinese characters fill exactly
// 16 bytes in GBK.
INSTANTIATE_TEST_SUITE_P(
    Values, ParamValueRoundTrip,
    ::testing::Values(RoundTripCase{"empty", QString()}, RoundTripCase{"date", QStringLiteral("2019-12-01")},
                      RoundTripCase{"fifteenBytes", QStringLiteral("abcdefghijklmno")},
                      RoundTripCase{"sixteenBytes", QStringLiteral("abcdefghijklmnop")},
                      RoundTripCase{"seventeenBytes", QStringLiteral("abcdefghijklmnopq")},
                      RoundTripCase{"chinese", QStringLiteral("资管新规切换日期")},
                      RoundTripCase{"oneKibibyte", QString(1024, QChar(u'x'))}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    // The input text: plain for the Encipher cases, cipher text for the Decipher cases that reuse
    // this type.
    QString plain;
    QByteArray keyText;
};

class ParamValueEncipherRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ParamValueEncipherRefused, shouldGiveNothing)
{
    EXPECT_FALSE(ParamValueCipher::Encipher(GetParam().plain, GetParam().keyText).has_value());
}

// A key text ends at its first zero byte, so "\0k" is as good as empty; its length is passed
// because a C string would lose the rest. A zero character in the value would look like fill. A
// character that GBK lacks is refused, not replaced. The literal is split before "b" so that the
// letter is not read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Refusals, ParamValueEncipherRefused,
    ::testing::Values(RefusedCase{"emptyKeyText", QStringLiteral("2019-12-01"), QByteArray()},
                      RefusedCase{"keyTextStartingWithZeroByte", QStringLiteral("2019-12-01"), QByteArray("\0k", 2)},
                      RefusedCase{"zeroCharacterInPlain", QStringLiteral("ab") + QChar(u'\0') + QStringLiteral("c"),
                                  Mode2Key},
                      RefusedCase{"characterOutsideGbk", QString::fromUtf8("a\xF0\x9F\x98\x80" "b"), Mode2Key}),
    [](const auto& info) { return std::string(info.param.name); });

class ParamValueDecipherRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ParamValueDecipherRefused, shouldGiveNothing)
{
    EXPECT_FALSE(ParamValueCipher::Decipher(GetParam().plain, GetParam().keyText).has_value());
}

// The date contains "-", which standard Base64 does not have. The 20 characters of the last case
// decode to 15 bytes, one short of a block. Empty text is refused because even an empty value
// enciphers to one block.
INSTANTIATE_TEST_SUITE_P(
    Refusals, ParamValueDecipherRefused,
    ::testing::Values(RefusedCase{"emptyKeyText", DateCipher, QByteArray()},
                      RefusedCase{"emptyText", QString(), Mode2Key},
                      RefusedCase{"notBase64", QStringLiteral("2019-12-01"), Mode2Key},
                      RefusedCase{"notWholeBlocks", QStringLiteral("AQGNmXTu/CAbPoZaal3P"), Mode2Key}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
