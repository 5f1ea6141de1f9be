// The SM4 deciphering unit: the standard's worked example, the key-text rule as deciphering
// sees it, the buffer routine's results and the whole-block length.
#include "CryptoTestSupport.h"
#include "sm_api.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Returns the output of a call that is expected to succeed, so the input must be whole blocks and
// the key text not empty. The output starts as 0xEE bytes, so bytes the routine left alone would
// show in the comparison. The routine gets no key length and has to rely on the terminating zero.
std::vector<unsigned char> Apply(std::int32_t (*routine)(const unsigned char*, std::int32_t, unsigned char*, const char*),
                                 const std::vector<unsigned char>& input, const QByteArray& keyText)
{
    std::vector<unsigned char> output(input.size(), 0xEE);
    EXPECT_EQ(routine(input.data(), static_cast<std::int32_t>(input.size()), output.data(), keyText.constData()), SM4Ok);
    return output;
}

TEST(SM4Standard, shouldDecipherTheWorkedExampleBack)
{
    EXPECT_EQ(ToHex(Apply(SM4Decrypt, FromHex(StandardCipherHex), StandardKeyText())), StandardPlainHex);
}

TEST(SM4Standard, shouldDecipherEveryBlockByItself)
{
    // Given two equal cipher blocks, ECB gives two equal plain blocks.
    const std::vector<unsigned char> twice = FromHex("681edf34d206965e86b3e94f536e4246"
                                                     "681edf34d206965e86b3e94f536e4246");
    // A mode that chains blocks would give a different second half here, since the second block
    // would depend on the first.
    EXPECT_EQ(ToHex(Apply(SM4Decrypt, twice, StandardKeyText())),
              QString::fromLatin1(StandardPlainHex) + QString::fromLatin1(StandardPlainHex));
}

TEST(SM4KeyTextUse, shouldDecipherWithOnlyTheFirstSixteenCharacters)
{
    const std::vector<unsigned char> cipher = FromHex(StandardCipherHex);
    // Both keys begin with "1234567890abcdef"; the extra "GHIJ" must make no difference to the
    // result.
    EXPECT_EQ(ToHex(Apply(SM4Decrypt, cipher, "1234567890abcdefGHIJ")),
              ToHex(Apply(SM4Decrypt, cipher, "1234567890abcdef")));
}

TEST(SM4KeyTextUse, shouldDecipherAShortKeyAsItsZeroFilledKey)
{
    // Given the key bytes "12345" and eleven zero bytes, set up directly.
    SM4Key key{'1', '2', '3', '4', '5'};
    SM4EcbCipher direct(key, SM4EcbCipher::Direction::Decipher);
    std::vector<unsigned char> expected = FromHex(StandardCipherHex);
    // Deciphers in place, with one buffer as input and output. The assertion is fatal because the
    // comparison below means nothing without this result.
    ASSERT_TRUE(direct.Process(expected.data(), SM4BlockSize, expected.data()));
    EXPECT_EQ(ToHex(Apply(SM4Decrypt, FromHex(StandardCipherHex), "12345")), ToHex(expected));
}

// One call of SM4Decrypt with arguments that may be missing.
struct ResultCase {
    const char* name;
    // When false, a null pointer is passed in place of the buffer.
    bool withInput;
    bool withOutput;
    const char* keyText;
    std::int32_t length;
    std::int32_t expected;
};

class SM4DecryptResult : public ::testing::TestWithParam<ResultCase> {};

TEST_P(SM4DecryptResult, shouldAnswer)
{
    const ResultCase& c = GetParam();
    // Both buffers hold 64 bytes whatever length the case states, which is enough for the longest
    // case and leaves room to notice writes past the stated length.
    std::vector<unsigned char> input(64, 0x5A);
    std::vector<unsigned char> output(64, 0xEE);
    EXPECT_EQ(SM4Decrypt(c.withInput ? input.data() : nullptr, c.length, c.withOutput ? output.data() : nullptr,
                         c.keyText),
              c.expected);
    // A refused call must write nothing, so all 64 bytes are then expected to be 0xEE still. For
    // the one-block case 16 bytes may change and the other 48 must not.
    const std::size_t written = c.expected == SM4Ok ? static_cast<std::size_t>(c.length) : 0;
    const std::vector<unsigned char> untouched(64 - written, 0xEE);
    EXPECT_EQ(std::vector<unsigned char>(output.begin() + written, output.end()), untouched);
    // With length 0 both vectors would be empty and therefore equal, so the check for a change
    // applies only when something was written.
    if (written > 0) {
        EXPECT_NE(std::vector<unsigned char>(output.begin(), output.begin() + written),
                  std::vector<unsigned char>(written, 0xEE));
    }
}

// The cases also fix the order of the checks: a null input with length 17 answers
// SM4MissingArgument, not SM4NotWholeBlocks. Length -16 is refused although it divides by 16,
// while 0 is accepted and writes nothing.
INSTANTIATE_TEST_SUITE_P(
    Arguments, SM4DecryptResult,
    ::testing::Values(ResultCase{"missingInput", false, true, "key", 16, SM4MissingArgument},
                      ResultCase{"missingOutput", true, false, "key", 16, SM4MissingArgument},
                      ResultCase{"missingKeyText", true, true, nullptr, 16, SM4MissingArgument},
                      ResultCase{"emptyKeyTextCountsAsMissing", true, true, "", 16, SM4MissingArgument},
                      ResultCase{"missingBeforeLength", false, true, "key", 17, SM4MissingArgument},
                      ResultCase{"lengthSeventeen", true, true, "key", 17, SM4NotWholeBlocks},
                      ResultCase{"lengthFifteen", true, true, "key", 15, SM4NotWholeBlocks},
                      ResultCase{"negativeLength", true, true, "key", -16, SM4NotWholeBlocks},
                      ResultCase{"lengthZeroDeciphersNothing", true, true, "key", 0, SM4Ok},
                      ResultCase{"oneBlock", true, true, "key", 16, SM4Ok},
                      ResultCase{"fourBlocks", true, true, "key", 64, SM4Ok}),
    [](const auto& info) { return std::string(info.param.name); });

struct RoundUpCase {
    const char* name;
    std::int32_t n;
    // An expected -1 marks a length whose rounded value does not fit; it cannot be mistaken for a
    // length, as the other results are multiples of 16.
    std::int32_t expected;
};

class RoundUp16Table : public ::testing::TestWithParam<RoundUpCase> {};

TEST_P(RoundUp16Table, shouldGiveTheWholeBlockLength)
{
    EXPECT_EQ(RoundUp16(GetParam().n), GetParam().expected);
}

// Positive lengths go up to the next multiple of 16 and stay if they are one already: 17 gives 32,
// 32 stays 32. Zero is the exception and gives a full block. Negative numbers move to the next
// multiple strictly above them, so -16 gives 0 and -32 gives -16. The largest multiple that fits
// is 2147483632; one more would need 2147483648, beyond the 32-bit range, and gives -1.
INSTANTIATE_TEST_SUITE_P(
    Lengths, RoundUp16Table,
    ::testing::Values(RoundUpCase{"zeroIsOneBlock", 0, 16}, RoundUpCase{"one", 1, 16},
                      RoundUpCase{"fifteen", 15, 16}, RoundUpCase{"sixteen", 16, 16},
                      RoundUpCase{"seventeen", 17, 32}, RoundUpCase{"thirtyTwo", 32, 32},
                      RoundUpCase{"thirtyThree", 33, 48},
                      RoundUpCase{"largestWholeBlockLength", 2147483632, 2147483632},
                      RoundUpCase{"tooLargeToRoundUp", 2147483633, -1},
                      RoundUpCase{"minusOne", -1, 0}, RoundUpCase{"minusFive", -5, 0},
                      RoundUpCase{"minusSixteen", -16, 0}, RoundUpCase{"minusSeventeen", -17, -16},
                      RoundUpCase{"minusThirtyTwo", -32, -16},
                      RoundUpCase{"smallest", std::numeric_limits<std::int32_t>::min(), -2147483632},
                      RoundUpCase{"largest", std::numeric_limits<std::int32_t>::max(), -1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
