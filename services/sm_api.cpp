#include "sm_api.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <limits>
#include <memory>

namespace {

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// Key bytes that are wiped when they go out of scope.
struct ScopedKey {
    SM4Key bytes;
    ~ScopedKey() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

bool IsWholeBlocks(std::int32_t length)
{
    return length >= 0 && length % SM4BlockSize == 0;
}

std::int32_t RunCipher(const unsigned char* input, std::int32_t length, unsigned char* output,
                       const char* keyText, SM4EcbCipher::Direction direction)
{
    // An empty key text would mean the all-zero key, which nobody chooses on purpose.
    if (input == nullptr || output == nullptr || keyText == nullptr || keyText[0] == '\0')
        return SM4MissingArgument;
    if (!IsWholeBlocks(length))
        return SM4NotWholeBlocks;
    if (length == 0)
        return SM4Ok;
    const ScopedKey key{SM4KeyFromText(keyText)};
    SM4EcbCipher cipher(key.bytes, direction);
    if (!cipher.Process(input, length, output))
        return SM4CipherFailed;
    return SM4Ok;
}

} // namespace

SM4Key SM4KeyFromText(const char* keyText)
{
    SM4Key key{};
    if (keyText == nullptr)
        return key;
    for (std::size_t i = 0; i < key.size() && keyText[i] != '\0'; ++i)
        key[i] = static_cast<unsigned char>(keyText[i]);
    return key;
}

std::int32_t SM4Decrypt(const unsigned char* input, std::int32_t length, unsigned char* output,
                        const char* keyText)
{
    return RunCipher(input, length, output, keyText, SM4EcbCipher::Direction::Decipher);
}

std::int32_t SM4Encrypt(const unsigned char* input, std::int32_t length, unsigned char* output,
                        const char* keyText)
{
    return RunCipher(input, length, output, keyText, SM4EcbCipher::Direction::Encipher);
}

std::int32_t RoundUp16(std::int32_t n)
{
    constexpr std::int32_t largest = std::numeric_limits<std::int32_t>::max() / SM4BlockSize * SM4BlockSize;
    if (n < 0 || n > largest)
        return -1;
    if (n == 0)
        return SM4BlockSize;
    // Rounded up without adding to n first: the largest lengths have no room above them.
    return (n - 1) / SM4BlockSize * SM4BlockSize + SM4BlockSize;
}

SM4EcbCipher::SM4EcbCipher(const SM4Key& key, Direction direction)
{
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return;
    const int encipher = direction == Direction::Encipher ? 1 : 0;
    if (EVP_CipherInit_ex(ctx.get(), EVP_sm4_ecb(), nullptr, key.data(), nullptr, encipher) != 1)
        return;
    // ECB over whole blocks: nothing is added or removed.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    m_ctx = ctx.release();
}

SM4EcbCipher::~SM4EcbCipher()
{
    // Also wipes the key schedule.
    EVP_CIPHER_CTX_free(m_ctx);
}

bool SM4EcbCipher::IsValid() const
{
    return m_ctx != nullptr;
}

bool SM4EcbCipher::Process(const unsigned char* input, std::int32_t length, unsigned char* output)
{
    if (!IsValid() || input == nullptr || output == nullptr || !IsWholeBlocks(length))
        return false;
    if (length == 0)
        return true;
    int written = 0;
    // With whole blocks and no padding, ECB keeps no state between calls, so one context
    // serves any number of them.
    if (EVP_CipherUpdate(m_ctx, output, &written, input, length) != 1)
        return false;
    return written == length;
}
