#pragma once
// The 64-bit finaliser that spreads a key's bits over the whole word, so that hash tables
// indexed by the low bits stay even for keys that differ only in their high bits (spread
// ids, day numbers, doubles).
#include <cstdint>

inline uint64_t HashMix(uint64_t x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}
