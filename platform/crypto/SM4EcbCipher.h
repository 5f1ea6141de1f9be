#pragma once
// SM4 in electronic-code-book mode over whole 16-byte blocks, and the cipher key of an 8-bit
// key text. The cipher is OpenSSL's (EVP, SM4-ECB, no padding). The server enciphers
// parameter values with it and the module deciphers them with it, so both always agree.
#include <array>
#include <cstdint>

struct evp_cipher_ctx_st;

inline constexpr int SM4BlockSize = 16;

// A 128-bit SM4 cipher key.
using SM4Key = std::array<unsigned char, SM4BlockSize>;

// The cipher key of a key text: its bytes up to the first zero byte, at most 16, then zero
// bytes up to 16. A missing text gives the all-zero key.
SM4Key SM4KeyFromText(const char* keyText);

// One SM4-ECB cipher with a fixed key and direction, for many calls (the key schedule is
// made once and wiped when the cipher goes).
class SM4EcbCipher {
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
