#pragma once
// SM4 block cipher in electronic-code-book mode over whole 16-byte blocks, keyed by an 8-bit
// key text. The cipher itself is OpenSSL's (EVP, SM4-ECB, no padding); this unit adds the
// key-text rule, the buffer routines and the whole-block length.
#include "vqServicesGlobal.h"

#include <array>
#include <cstdint>

struct evp_cipher_ctx_st;

inline constexpr int SM4BlockSize = 16;

// A 128-bit SM4 cipher key.
using SM4Key = std::array<unsigned char, SM4BlockSize>;

// The cipher key of a key text: its bytes up to the first zero byte, at most 16, then zero
// bytes up to 16. A missing text gives the all-zero key.
VQ_SERVICES_EXPORT SM4Key SM4KeyFromText(const char* keyText);

// Results of SM4Decrypt and SM4Encrypt.
inline constexpr std::int32_t SM4Ok = 0;
inline constexpr std::int32_t SM4MissingArgument = -1;   // input, output or key text missing or empty
inline constexpr std::int32_t SM4NotWholeBlocks = -2;    // length negative or not a multiple of 16
inline constexpr std::int32_t SM4CipherFailed = -3;      // the cipher library refused the work

// Deciphers length bytes of input into output (a separate buffer of the same length) with the
// key of keyText. A length of 0 deciphers nothing and answers SM4Ok.
VQ_SERVICES_EXPORT std::int32_t SM4Decrypt(const unsigned char* input, std::int32_t length,
                                           unsigned char* output, const char* keyText);

// Enciphers length bytes of input into output, the counterpart of SM4Decrypt with the same
// results; used by whoever stores values for SM4Decrypt to read.
VQ_SERVICES_EXPORT std::int32_t SM4Encrypt(const unsigned char* input, std::int32_t length,
                                           unsigned char* output, const char* keyText);

// The whole-block length of n bytes: 16 for 0, n for a positive multiple of 16, otherwise the
// next multiple of 16 above n. -1 when no such length exists (n negative, or too large for a
// 32-bit length).
VQ_SERVICES_EXPORT std::int32_t RoundUp16(std::int32_t n);

// One SM4-ECB cipher with a fixed key and direction, for many calls (the key schedule is
// made once).
class VQ_SERVICES_EXPORT SM4EcbCipher {
public:
    enum class Direction { Encipher, Decipher };

    SM4EcbCipher(const SM4Key& key, Direction direction);
    ~SM4EcbCipher();
    SM4EcbCipher(const SM4EcbCipher&) = delete;
    SM4EcbCipher& operator=(const SM4EcbCipher&) = delete;

    // False when the cipher library could not set the cipher up.
    bool IsValid() const;

    // Processes length bytes (a non-negative multiple of 16) of input into output; input and
    // output may be the same buffer. False on failure or a length that is not whole blocks.
    bool Process(const unsigned char* input, std::int32_t length, unsigned char* output);

private:
    evp_cipher_ctx_st* m_ctx = nullptr;
};
