/*
 * Decodes Base64 in one pass over UTF-16 text, using a lookup table built at compile time.
 * Complete groups of four alphabet characters are written three bytes at once; other input goes
 * character by character through a small bit buffer.
 */
#include "Base64Text.h"

#include <array>
#include <cstdint>

namespace {

constexpr signed char Skip = -1;

constexpr std::array<signed char, 128> MakeAlphabet()
{
    std::array<signed char, 128> values{};
    values.fill(Skip);
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    return values;
}

constexpr std::array<signed char, 128> Alphabet = MakeAlphabet();

int ValueOf(char16_t c)
{
    // Codes from 128 up lie outside the table and are skipped as well.
    return c < Alphabet.size() ? Alphabet[c] : Skip;
}

} // namespace

QByteArray DecodeBase64SkippingOthers(QStringView text)
{
    // An upper bound, cut to size at the end: 7 characters reserve 1 * 3 + 3 = 6 bytes and fill at
    // most 5.
    QByteArray bytes(text.size() / 4 * 3 + 3, Qt::Uninitialized);
    char* out = bytes.data();
    const char16_t* in = text.utf16();
    const char16_t* const end = in + text.size();
    std::uint32_t pending = 0;  // bits read but not yet written
    int pendingBits = 0;
    while (in < end) {
        // Whole groups of four alphabet characters, the usual case, go three bytes at a time.
        if (pendingBits == 0 && end - in >= 4 && (in[0] | in[1] | in[2] | in[3]) < Alphabet.size()) {
            // The OR of the four codes is below 128 only if each one is, so these lookups stay in
            // range.
            const int a = Alphabet[in[0]], b = Alphabet[in[1]], c = Alphabet[in[2]], d = Alphabet[in[3]];
            // Skip is negative, so one such character makes the OR negative. Nothing has been
            // consumed yet, and the slower path takes the first character.
            if ((a | b | c | d) >= 0) {
                const std::uint32_t group = std::uint32_t(a) << 18 | std::uint32_t(b) << 12 | std::uint32_t(c) << 6
                                            | std::uint32_t(d);
                *out++ = static_cast<char>(group >> 16);
                *out++ = static_cast<char>(group >> 8);
                *out++ = static_cast<char>(group);
                in += 4;
                continue;
            }
        }
        const int value = ValueOf(*in++);
        if (value == Skip)
            continue;
        pending = pending << 6 | std::uint32_t(value);
        pendingBits += 6;
        if (pendingBits >= 8) {
            // For "QQ==" the two values 16 give 1040 in 12 bits; shifted right by 4 that is 65,
            // the byte "A", and the 4 bits left are 0.
            pendingBits -= 8;
            *out++ = static_cast<char>(pending >> pendingBits);
            pending &= (1u << pendingBits) - 1;
        }
    }
    bytes.truncate(out - bytes.constData());
    return bytes;
}
