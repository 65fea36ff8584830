// The run-length coder as its rule reads, step by step (every run measured at
// every byte): the reference the engine's fast coder must match byte for byte.
#pragma once
#include <cstdint>
#include <vector>

// Codes row s of n bytes directly from the rule, with no shortcuts. Runs of at least |threshold|
// equal bytes, capped at 128, become a repeat header and the byte. Other bytes gather into literal
// blocks of at most 127 bytes, each headed by its count − 1. A tail shorter than |threshold|
// becomes one literal block.
inline std::vector<uint8_t> LvPackReference(const uint8_t* s, int32_t n, int8_t threshold)
{
    auto runAt = [&](int32_t pos) {
        int32_t run = 1;
        while (run < 128 && pos + run < n && s[pos + run] == s[pos])
            ++run;
        return run;
    };
    const int32_t minRun = threshold < 0 ? -threshold : threshold;
    std::vector<uint8_t> d;
    int32_t pos = 0, remembered = 0;
    auto literal = [&](int32_t from, int32_t count) {
        d.push_back(static_cast<uint8_t>(count - 1));
        d.insert(d.end(), s + from, s + from + count);
    };
    while (pos < n) {
        if (n - pos < minRun) {
            literal(pos, n - pos);
            break;
        }
        const int32_t run = remembered > 0 ? remembered : runAt(pos);
        remembered = 0;
        if (run >= minRun) {
            // A run of 128 gives 0x81 and a run of 2 gives 0xFF. At threshold 0 or 1 a run of one
            // gives 256, which truncates to 0 and decodes as a one-byte literal.
            d.push_back(static_cast<uint8_t>(257 - run));
            d.push_back(s[pos]);
            pos += run;
            continue;
        }
        // A positive threshold opens each literal block with |threshold| bytes, even if they hold
        // a short run. A negative one opens it with only the short run found here.
        int32_t block = threshold > 0 ? minRun : run;
        if (block > 127)
            block = 127;
        while (pos + block < n) {
            const int32_t next = runAt(pos + block);
            if (next >= minRun) {
                remembered = next;
                break;
            }
            // A run that would push the block past 127 bytes is split at the cap, and its
            // remainder is carried as the run at the next position.
            if (block + next > 127) {
                remembered = next - (127 - block);
                block = 127;
                break;
            }
            block += next;
        }
        literal(pos, block);
        pos += block;
    }
    return d;
}
