/*
 * Hashes and checks passwords with libsodium's crypto_pwhash_str functions. Hash and Verify each
 * start the library through InitSodium first, and the string Hash returns is all that Verify needs
 * besides the password.
 */
#include "PasswordHash.h"

#include <sodium.h>

#include <stdexcept>

namespace vqserver::PasswordHash {

namespace {

void InitSodium()
{
    // The static runs sodium_init once, even when threads arrive together; a failure is kept, so
    // later calls throw too.
    static const int ready = sodium_init();
    if (ready < 0)
        throw std::runtime_error("libsodium cannot be initialised");
}

} // namespace

Cost Interactive()
{
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

Cost Moderate()
{
    return {crypto_pwhash_OPSLIMIT_MODERATE, crypto_pwhash_MEMLIMIT_MODERATE};
}

Cost Minimum()
{
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

std::string Hash(const QByteArray& password, Cost cost)
{
    InitSodium();
    char encoded[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(encoded, password.constData(), static_cast<unsigned long long>(password.size()),
                              cost.opsLimit, cost.memLimit, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        throw std::runtime_error("not memory enough to hash the password");
    return std::string(encoded);
}

bool Verify(const std::string& encoded, const QByteArray& password)
{
    InitSodium();
    // crypto_pwhash_STRBYTES counts the closing zero, so a string this long cannot come from Hash.
    if (encoded.size() >= crypto_pwhash_STRBYTES)
        return false;
    return crypto_pwhash_str_verify(encoded.c_str(), password.constData(),
                                    static_cast<unsigned long long>(password.size()))
        == 0;
}

} // namespace vqserver::PasswordHash
