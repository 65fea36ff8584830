// Run-length coding of a raster row (header h 0-127: h + 1 literal bytes;
// 0x81-0xFF: one byte repeated 257 - h times).
#pragma once
#include <cstdint>

// Bytes a coded row of n bytes can take with threshold t: n + n / 8 + 64 when
// |t| is 3 or more; with |t| below 3 a two-byte run or a one-byte literal block
// may stand for each single byte, so up to twice the row.
int64_t LvPackBound(int64_t n, int8_t threshold);

// Codes n bytes of source into dest (room for LvPackBound(n, t) bytes) with the
// model's threshold t: |t| is the shortest run coded as a run; t > 0 starts
// literal blocks with |t| bytes. With write false only counts. Returns the
// coded length.
int32_t LvPackRow(const uint8_t* source, uint8_t* dest, int32_t n, bool write, int8_t threshold);
