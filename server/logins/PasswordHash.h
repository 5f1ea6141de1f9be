#pragma once
// Users' passwords, stored only as Argon2id hashes (libsodium's crypto_pwhash_str): the
// encoded string carries its own salt and cost, so hashes made at different costs verify
// alike and a cost can be raised later without touching stored ones.
#include <QByteArray>

#include <cstddef>
#include <string>

namespace vqserver::PasswordHash {

// The work one hash costs: passes over memory and the memory itself.
struct Cost {
    unsigned long long opsLimit;
    size_t memLimit;
};

// The default for stored passwords: libsodium's "interactive" level, 2 passes over 64 MiB
// (about 0.1 s on one core of a desktop machine).
Cost Interactive();
// 3 passes over 256 MiB, for servers that log in few users.
Cost Moderate();
// libsodium's minimum (1 pass over 8 KiB): only for tests, where the cost does not matter.
Cost Minimum();

// The encoded hash of the password; throws std::runtime_error when there is not memory
// enough for the cost.
std::string Hash(const QByteArray& password, Cost cost);
// True when the password matches the encoded hash; false for a hash that is not one.
bool Verify(const std::string& encoded, const QByteArray& password);

} // namespace vqserver::PasswordHash
