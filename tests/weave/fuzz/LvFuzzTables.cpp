// Construction from fuzzed model tables: lvres with words changed, tables cut
// short or grown, then a small job through the instance. Nothing may crash,
// hang or read outside a table.
#include <cstdint>
#include <utility>
#include <vector>

#include "LvFuzzInput.h"
#include "LvFuzzJob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CLvFuzzInput in(data, size);
    CLvTableSet tables = LvFuzzModelTables();
    const std::vector<std::pair<uint16_t, uint16_t>> keys = tables.Keys();
    // Edits: {table, operation, word index, value}, as many as the first byte says.
    const int edits = 1 + in.Byte() % 8;
    for (int e = 0; e < edits; ++e) {
        const auto key = keys[in.Byte() % keys.size()];
        const std::vector<uint8_t>* found = tables.Find(key.first, key.second);
        if (!found)
            continue; // removed by an earlier edit
        std::vector<uint8_t> bytes = *found;
        const uint8_t op = in.Byte();
        const uint16_t at = in.Word();
        int16_t value = static_cast<int16_t>(in.Word());
        if (op < 200) {
            // A word anywhere; half of the edits are small values, the kind the
            // rows hold (codes, counts, ids).
            if (op >= 100)
                value = static_cast<int16_t>(value % 8 - 4);
            const size_t words = bytes.size() / 2;
            if (words) {
                bytes[2 * (at % words)] = static_cast<uint8_t>(value);
                bytes[2 * (at % words) + 1] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
            }
        } else if (op < 220) {
            bytes.resize(bytes.size() > at ? at : bytes.size());
        } else if (op < 240) {
            for (int i = 0; i < at % 64; ++i) {
                bytes.push_back(static_cast<uint8_t>(value));
                bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8));
            }
        } else {
            tables.Remove(key.first, key.second);
            continue;
        }
        tables.SetBytes(key.first, key.second, std::move(bytes));
    }
    LvRunFuzzJob(in, &tables, false);
    return 0;
}
