// The run-length coder: any row at any threshold codes as the rule reads
// (step by step, the reference) into the bound the engine allocates (an exact-size block, so the sanitizer sees a byte past
// it), counting gives the same length, and decoding gives the row back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "LvFuzzInput.h"
#include "LvPack.h"
#include "LvPackReference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int8_t threshold = static_cast<int8_t>(data[0]);
    const int32_t n = static_cast<int32_t>(size - 1);
    const uint8_t* row = data + 1;
    const size_t bound = static_cast<size_t>(LvPackBound(n, threshold));
    uint8_t* out = static_cast<uint8_t*>(std::malloc(bound ? bound : 1));
    const int32_t coded = LvPackRow(row, out, n, true, threshold);
    if (coded != LvPackRow(row, nullptr, n, false, threshold) || coded < 0 || static_cast<size_t>(coded) > bound)
        std::abort();
    // Byte for byte what the rule as it reads gives.
    const std::vector<uint8_t> expected = LvPackReference(row, n, threshold);
    if (expected.size() != static_cast<size_t>(coded) ||
        (coded > 0 && std::memcmp(expected.data(), out, expected.size())))
        std::abort();
    std::vector<uint8_t> back;
    for (int32_t i = 0; i < coded;) {
        const int h = out[i++];
        if (h < 128) {
            if (i + h + 1 > coded)
                std::abort();
            back.insert(back.end(), out + i, out + i + h + 1);
            i += h + 1;
        } else if (h > 128) {
            if (i >= coded)
                std::abort();
            back.insert(back.end(), static_cast<size_t>(257 - h), out[i++]);
        } else {
            std::abort(); // 0x80 is never written
        }
    }
    if (back.size() != static_cast<size_t>(n) || (n > 0 && std::memcmp(back.data(), row, back.size()) != 0))
        std::abort();
    std::free(out);
    return 0;
}
