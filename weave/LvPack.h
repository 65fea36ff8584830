// Run-length coding of a raster row (header h 0-127: h + 1 literal bytes;
// 0x81-0xFF: one byte repeated 257 - h times).
#pragma once
#include <cstdint>

// Codes n bytes of source into dest (room for n + n / 8 + 64 bytes) with the
// model's threshold t: |t| is the shortest run coded as a run; t > 0 starts
// literal blocks with |t| bytes. With write false only counts. Returns the
// coded length.
int32_t LvPackRow(const uint8_t* source, uint8_t* dest, int32_t n, bool write, int8_t threshold);
