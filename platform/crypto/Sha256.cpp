/*
 * Hashes bytes with SHA-256 through one OpenSSL context per thread and writes the digest as 64
 * lower-case hex digits. Sha256HexDigits does the work; Sha256Hex copies its array into a
 * QByteArray. A failure of the library raises std::runtime_error instead of giving a value.
 */
#include "Sha256.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace {

// The algorithm is fetched once and a context kept per thread: OpenSSL's one-call digest
// looks the algorithm up again on every call, which costs more than hashing a short text.
struct Sha256Context {
    Sha256Context() : algorithm(EVP_MD_fetch(nullptr, "SHA256", nullptr)), context(EVP_MD_CTX_new())
    {
        if (!algorithm || !context)
            throw std::runtime_error("SHA-256 is not available");
    }
    ~Sha256Context()
    {
        EVP_MD_CTX_free(context);
        EVP_MD_free(algorithm);
    }
    // The raw handles have one owner; a copy would free them twice.
    Sha256Context(const Sha256Context&) = delete;
    Sha256Context& operator=(const Sha256Context&) = delete;

    EVP_MD* algorithm;
    EVP_MD_CTX* context;
};

} // namespace

std::array<char, 64> Sha256HexDigits(QByteArrayView bytes)
{
    thread_local Sha256Context sha;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // Init resets the context, so nothing of the thread's previous text enters this digest.
    if (EVP_DigestInit_ex(sha.context, sha.algorithm, nullptr) != 1
        || EVP_DigestUpdate(sha.context, bytes.data(), static_cast<size_t>(bytes.size())) != 1
        || EVP_DigestFinal_ex(sha.context, digest, &size) != 1)
        throw std::runtime_error("SHA-256 failed");
    // Only 32 bytes make the loop below fill exactly the 64 characters of the array.
    if (size != 32)
        throw std::runtime_error("SHA-256 gave a digest of another size");
    static constexpr char Digits[] = "0123456789abcdef";
    std::array<char, 64> hex;
    for (unsigned int i = 0; i < size; ++i) {
        // High half first: 0xAF gives 'a', then 'f'.
        hex[2 * i] = Digits[digest[i] >> 4];
        hex[2 * i + 1] = Digits[digest[i] & 0xF];
    }
    return hex;
}

QByteArray Sha256Hex(QByteArrayView bytes)
{
    const std::array<char, 64> hex = Sha256HexDigits(bytes);
    return QByteArray(hex.data(), static_cast<qsizetype>(hex.size()));
}
