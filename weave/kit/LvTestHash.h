// A mixing hash for the page patterns of the weave tests and the benchmark
// (the same one wherever pages are drawn, so a pattern reads alike everywhere).
#pragma once
#include <cstdint>

inline uint32_t LvTestHash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352d;
    x ^= x >> 15;
    x *= 0x846ca68b;
    return x ^ (x >> 16);
}
