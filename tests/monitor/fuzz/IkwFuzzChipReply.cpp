// The printer's "@BDC PS" replies: a chip's data ("ii") into the record of a
// slot chosen by the first byte, and the remaining-ink values ("IR").
#include "ChipReplies.h"
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 0x10000)
        return 0;
    // Mostly a slot of the four, now and then a wrong one.
    const int slot = data[0] < 0xF0 ? data[0] & 3 : static_cast<int8_t>(data[0]);
    const BYTE* reply = data + 1;
    const int length = static_cast<int>(size - 1);
    ZunaChipInfo records[kZunaSlotCount];
    int step = -1;
    const int parsed = ParseChipDataReply(reply, length, records, slot, &step);
    if ((parsed != 1 && parsed != -1) || step < 0 || step > 7 || (parsed == 1 && step != 0))
        std::abort();
    if (slot >= 0 && slot < kZunaSlotCount && records[slot].strLogo.GetLength() > length)
        std::abort();
    for (int other = 0; other < kZunaSlotCount; ++other)
        if (other != slot && (records[other].bFormatVersion != 0xFF || !records[other].strLogo.IsEmpty()))
            std::abort(); // only the slot's record is written
    int first = -1, second = -1;
    const int ir = ParseIRReply(reply, length, &first, &second);
    if (ir < -1 || ir > 1 || (ir == 1 && (first < 0 || first > 0xFFFF || second < 0 || second > 0xFFFF)))
        std::abort();
    ParseIRReply(reply, length, nullptr, nullptr);
    return 0;
}
