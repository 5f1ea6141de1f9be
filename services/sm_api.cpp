#include "sm_api.h"

#include <openssl/crypto.h>

#include <limits>

namespace {

// Key bytes that are wiped when they go out of scope.
struct ScopedKey {
    SM4Key bytes;
    ~ScopedKey() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

} // namespace

std::int32_t SM4Decrypt(const unsigned char* input, std::int32_t length, unsigned char* output,
                        const char* keyText)
{
    // An empty key text would mean the all-zero key, which nobody chooses on purpose.
    if (input == nullptr || output == nullptr || keyText == nullptr || keyText[0] == '\0')
        return SM4MissingArgument;
    if (length < 0 || length % SM4BlockSize != 0)
        return SM4NotWholeBlocks;
    if (length == 0)
        return SM4Ok;
    const ScopedKey key{SM4KeyFromText(keyText)};
    SM4EcbCipher cipher(key.bytes, SM4EcbCipher::Direction::Decipher);
    if (!cipher.Process(input, length, output))
        return SM4CipherFailed;
    return SM4Ok;
}

std::int32_t RoundUp16(std::int32_t n)
{
    if (n == 0)
        return SM4BlockSize;
    if (n > 0 && n % SM4BlockSize == 0)
        return n;
    constexpr std::int32_t largest = std::numeric_limits<std::int32_t>::max() / SM4BlockSize * SM4BlockSize;
    if (n > largest)
        return -1;
    // The multiple of 16 at or below n, then one block up; worked out without adding to n
    // first, since the lengths near either end have no room beyond them.
    std::int32_t blocks = n / SM4BlockSize;
    if (n % SM4BlockSize != 0 && n < 0)
        --blocks;
    return blocks * SM4BlockSize + SM4BlockSize;
}
