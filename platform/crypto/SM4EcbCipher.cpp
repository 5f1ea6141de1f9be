#include "SM4EcbCipher.h"

#include <openssl/evp.h>

#include <memory>

namespace {

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

bool IsWholeBlocks(std::int32_t length)
{
    return length >= 0 && length % SM4BlockSize == 0;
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

SM4EcbCipher::SM4EcbCipher(const SM4Key& key, Direction direction)
{
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return;
    const int encipher = direction == Direction::Encipher ? 1 : 0;
    if (EVP_CipherInit_ex(ctx.get(), EVP_sm4_ecb(), nullptr, key.data(), nullptr, encipher) != 1)
        return;
    // ECB over whole blocks: nothing is added or removed.
    if (EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1)
        return;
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
