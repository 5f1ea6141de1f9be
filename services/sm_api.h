#pragma once
// Deciphering of whole 16-byte SM4-ECB blocks keyed by an 8-bit key text, and the whole-block
// length. The cipher and the key-text rule are the shared wrapper's (SM4EcbCipher.h); the
// module only deciphers.
#include "vqServicesGlobal.h"

#include "SM4EcbCipher.h"

#include <cstdint>

// Results of SM4Decrypt.
inline constexpr std::int32_t SM4Ok = 0;
inline constexpr std::int32_t SM4MissingArgument = -1;   // input, output or key text missing or empty
inline constexpr std::int32_t SM4NotWholeBlocks = -2;    // length negative or not a multiple of 16
inline constexpr std::int32_t SM4CipherFailed = -3;      // the cipher library refused the work

// Deciphers length bytes of input into output (a separate buffer of the same length) with the
// key of keyText (SM4KeyFromText). A length of 0 deciphers nothing and answers SM4Ok.
VQ_SERVICES_EXPORT std::int32_t SM4Decrypt(const unsigned char* input, std::int32_t length,
                                           unsigned char* output, const char* keyText);

// The whole-block length of n bytes: 16 for 0, n for a positive multiple of 16, otherwise the
// next multiple of 16 above n (0 for -5 and for -16). -1 only when that length is too large
// for a 32-bit length.
VQ_SERVICES_EXPORT std::int32_t RoundUp16(std::int32_t n);
