// Base64 decoding that skips every character outside the standard alphabet, checked on its
// own and against Qt's non-strict decoder, which follows the same rule.
#include "Base64Text.h"
#include "CryptoTestSupport.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

struct DecodeCase {
    const char* name;
    const char* text;  // UTF-8
    // Lower-case digits, as QByteArray::toHex writes them.
    const char* expectedHex;
};

class Base64Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Base64Decode, shouldDecodeSkippingOthers)
{
    const QString text = QString::fromUtf8(GetParam().text);
    EXPECT_EQ(DecodeBase64SkippingOthers(text).toHex(), QByteArray(GetParam().expectedHex));
}

// In "YQ==YWJj" the fill signs are skipped and do not end a group. The six letters left carry 36
// bits, which give the four bytes 61 06 16 26 and four bits that are dropped. A single "Y" has six
// bits, too few for a byte.
INSTANTIATE_TEST_SUITE_P(
    Texts, Base64Decode,
    ::testing::Values(DecodeCase{"empty", "", ""}, DecodeCase{"wholeGroup", "YWJj", "616263"},
                      DecodeCase{"filledLastGroup", "YWJjZA==", "61626364"},
                      DecodeCase{"unfilledLastGroup", "YWJjZA", "61626364"},
                      DecodeCase{"oneCharacterGivesNothing", "Y", ""},
                      DecodeCase{"twoCharactersGiveOneByte", "YW", "61"},
                      DecodeCase{"threeCharactersGiveTwoBytes", "YWJ", "6162"},
                      DecodeCase{"lineBreaksAndBlanks", " YW\r\nJj\tZA\n==\n", "61626364"},
                      DecodeCase{"fillingInsideIsSkipped", "YQ==YWJj", "61061626"},
                      DecodeCase{"nonLatinCharactersSkipped", "Y中WJ文j", "616263"},
                      DecodeCase{"topOfTheAlphabet", "+/+/", "fbffbf"},
                      DecodeCase{"urlAlphabetIsNotStandard", "-_-_", ""},
                      DecodeCase{"noAlphabetCharacter", "!*?.,;:", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Random texts over the alphabet, "=", blanks, signs and non-Latin characters.
QString RandomText(QRandomGenerator& random)
{
    static const QString pool = QStringLiteral("ABCXYZabcxyz0189+/= \r\n\t-_*.中é\u00ff\u0100");
    QString text;
    // The upper bound is excluded, so lengths run from 0 to 79 and empty texts occur too.
    const int length = random.bounded(0, 80);
    for (int i = 0; i < length; ++i)
        text.append(pool.at(random.bounded(pool.size())));
    return text;
}

TEST(Base64DecodeAgainstQt, shouldAgreeWithQtsNonStrictDecoder)
{
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    QRandomGenerator random(20191201);
    for (int i = 0; i < 5000; ++i) {
        const QString text = RandomText(random);
        // toLatin1 turns characters beyond Latin-1 into "?", which is outside the alphabet, so Qt
        // skips them just as the decoder skips the originals.
        ASSERT_EQ(DecodeBase64SkippingOthers(text).toHex(), QByteArray::fromBase64(text.toLatin1()).toHex())
            << "text: " << text.toStdString();
    }
}

TEST(Base64DecodeAgainstQt, shouldDecodeWhatQtEncodes)
{
    QRandomGenerator random(32907);
    // Sizes 0 to 99 cover the three remainders by 3, and so encoded texts that end with no, two or
    // one "=".
    for (int size = 0; size < 100; ++size) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (char& b : bytes)
            b = static_cast<char>(random.bounded(256));
        ASSERT_EQ(DecodeBase64SkippingOthers(QString::fromLatin1(bytes.toBase64())), bytes) << "size " << size;
    }
}

} // namespace
