/*
 * Holds the slot table and the lookups over it. ZunaFindSlot walks the rows in slot order until
 * the end row's -1 bit, and ZunaSlotBit maps a slot back to its bit. ZunaLogoOutcome and
 * IsGenuineZunaLogo are the two genuine-cartridge tests, used by the status check and the
 * chip-data check respectively.
 */
#include "ZunaSlots.h"
#include <cwchar>

const ZunaSlotEntry ZunaSlotTable[] = {
    {0x1, 0, 0}, {0x2, 1, 1}, {0x4, 2, 2}, {0x8, 3, 3}, {-1, -2, 0},
};

const wchar_t kZunaGenuineLogoShort[] = L"TORVA";
const wchar_t kZunaGenuineLogoLong[] = L"TORVA INKS";

namespace {

// Bit i of a logo result: slot i's chip failed its logo check.
const int kLogoErrorMasks[kZunaSlotCount] = {0x1, 0x2, 0x4, 0x8};

} // namespace

int ZunaSlotMaskOfRcCode(int rcCode)
{
    // For example, 0 gives 0xF, 6 gives 0x6, 0x25 gives 0x5 and 0x10 gives 0.
    return rcCode == 0 ? kZunaAllSlots : (rcCode & kZunaRcSlotMask);
}

const ZunaSlotEntry* ZunaFindSlot(int slotMask)
{
    for (const ZunaSlotEntry* row = ZunaSlotTable; row->nBit != -1; ++row) {
        if (slotMask & row->nBit)
            return row;
    }
    return nullptr;
}

int ZunaSlotBit(int slot)
{
    for (const ZunaSlotEntry* row = ZunaSlotTable; row->nBit != -1; ++row) {
        if (row->nSlot == slot)
            return row->nBit;
    }
    return 0;
}

int ZunaLogoOutcome(int logoResult, int slotMask)
{
    int outcome = 0;
    for (int slot = 0; slot < kZunaSlotCount; ++slot) {
        // For example, logo result 0x9 with slot mask 0x3 gives 0x1, because slot 3's error bit
        // lies outside the mask.
        if ((logoResult & kLogoErrorMasks[slot]) && (slotMask & ZunaSlotBit(slot)))
            outcome |= 1 << slot;
    }
    return outcome;
}

bool IsGenuineZunaLogo(LPCWSTR text)
{
    // A null text is never genuine, and the comparison is exact and case-sensitive.
    return text && (std::wcscmp(text, kZunaGenuineLogoShort) == 0 || std::wcscmp(text, kZunaGenuineLogoLong) == 0);
}
