// The shared SM4-ECB wrapper: the standard's worked example both ways, block by block, and
// the key-text rule.
#include "CryptoTestSupport.h"
#include "SM4EcbCipher.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Runs the SM4-ECB wrapper on the standard's worked example and checks how it treats lengths, null
// input and key texts. StandardKey supplies the example's key, and Iterate feeds a block through
// one cipher object as often as asked, in either direction, so the single and the millionfold
// examples share the same path. The use tests then cover several blocks in one call and refused
// calls, and the last suite covers SM4KeyFromText.
SM4Key StandardKey()
{
    const std::vector<unsigned char> bytes = FromHex(StandardKeyHex);
    SM4Key key{};
    std::memcpy(key.data(), bytes.data(), key.size());
    return key;
}

std::vector<unsigned char> Iterate(SM4EcbCipher::Direction direction, const char* startHex, int times)
{
    SM4EcbCipher cipher(StandardKey(), direction);
    EXPECT_TRUE(cipher.IsValid());
    std::vector<unsigned char> block = FromHex(startHex);
    for (int i = 0; i < times; ++i) {
        // Input and output are the same buffer, so each result is the next input. A failure is
        // recorded once and ends the loop instead of being repeated up to a million times.
        if (!cipher.Process(block.data(), SM4BlockSize, block.data())) {
            ADD_FAILURE() << "cipher failed at iteration " << i;
            break;
        }
    }
    return block;
}

TEST(SM4EcbCipherStandard, shouldEncipherTheWorkedExample)
{
    EXPECT_EQ(ToHex(Iterate(SM4EcbCipher::Direction::Encipher, StandardPlainHex, 1)), StandardCipherHex);
}

TEST(SM4EcbCipherStandard, shouldDecipherTheWorkedExampleBack)
{
    EXPECT_EQ(ToHex(Iterate(SM4EcbCipher::Direction::Decipher, StandardCipherHex, 1)), StandardPlainHex);
}

TEST(SM4EcbCipherStandard, shouldEncipherTheBlockAMillionTimes)
{
    // The million calls share one cipher object, so anything carried over from call to call would
    // spoil the known result.
    EXPECT_EQ(ToHex(Iterate(SM4EcbCipher::Direction::Encipher, StandardPlainHex, 1'000'000)), StandardMillionCipherHex);
}

TEST(SM4EcbCipherStandard, shouldDecipherTheMillionfoldBlockBack)
{
    EXPECT_EQ(ToHex(Iterate(SM4EcbCipher::Direction::Decipher, StandardMillionCipherHex, 1'000'000)), StandardPlainHex);
}

TEST(SM4EcbCipherUse, shouldDecipherEveryBlockByItself)
{
    // Given two equal cipher blocks, ECB gives two equal plain blocks.
    std::vector<unsigned char> twice = FromHex("681edf34d206965e86b3e94f536e4246"
                                               "681edf34d206965e86b3e94f536e4246");
    SM4EcbCipher cipher(StandardKey(), SM4EcbCipher::Direction::Decipher);
    // Filled with 0xEE so that output bytes that were not written would show up in the comparison.
    std::vector<unsigned char> plain(twice.size(), 0xEE);
    ASSERT_TRUE(cipher.Process(twice.data(), 32, plain.data()));
    EXPECT_EQ(ToHex(plain), QString::fromLatin1(StandardPlainHex) + QString::fromLatin1(StandardPlainHex));
}

TEST(SM4EcbCipherUse, shouldRefuseLengthsThatAreNotWholeBlocks)
{
    SM4EcbCipher cipher(SM4Key{}, SM4EcbCipher::Direction::Encipher);
    std::vector<unsigned char> block(32, 0);
    // 20 leaves a rest of 4 bytes. -16 is a multiple of 16 and needs a check of its own, and a
    // null input is refused even with a good length. The final call shows that refusals leave the
    // cipher usable.
    EXPECT_FALSE(cipher.Process(block.data(), 20, block.data()));
    EXPECT_FALSE(cipher.Process(block.data(), -16, block.data()));
    EXPECT_FALSE(cipher.Process(nullptr, 16, block.data()));
    EXPECT_TRUE(cipher.Process(block.data(), 32, block.data()));
}

struct KeyTextCase {
    const char* name;
    // Ends at its first zero byte like any C string, and may be null.
    const char* keyText;
    const char* keyHex;
};

class SM4KeyText : public ::testing::TestWithParam<KeyTextCase> {};

TEST_P(SM4KeyText, shouldMakeTheCipherKey)
{
    const SM4Key key = SM4KeyFromText(GetParam().keyText);
    EXPECT_EQ(ToHex({key.begin(), key.end()}), GetParam().keyHex);
}

// The characters' bytes are the key: "12345" gives 31 to 35 and then 11 zero bytes. Longer texts
// are cut, so the twenty characters give the same key as their first sixteen, and "ab\0cd" counts
// as "ab".
INSTANTIATE_TEST_SUITE_P(
    Rule, SM4KeyText,
    ::testing::Values(
        KeyTextCase{"fiveCharactersThenZeros", "12345", "31323334350000000000000000000000"},
        KeyTextCase{"sixteenCharacters", "1234567890abcdef", "31323334353637383930616263646566"},
        KeyTextCase{"twentyCharactersCutAfterSixteen", "1234567890abcdefGHIJ", "31323334353637383930616263646566"},
        KeyTextCase{"stopsAtTheFirstZeroByte", "ab\0cd", "61620000000000000000000000000000"},
        KeyTextCase{"emptyIsAllZero", "", "00000000000000000000000000000000"},
        KeyTextCase{"missingIsAllZero", nullptr, "00000000000000000000000000000000"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
