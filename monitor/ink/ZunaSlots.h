#pragma once
// What every cartridge-chip check compares with: the four cartridge slots and
// the bits that stand for them, the slots that a status reply's RC code
// selects, the test of the status reply's logo result, and the logo texts of
// genuine cartridges. The chip status checks, the ink information dialog, the
// genuine-cartridge check and the job-wait check all use this one unit, so a
// slot is selected the same way on every path.
//
// Slot bits: bit i (1 << i) stands for slot i, 0 to 3. An RC code is always
// read through kZunaRcSlotMask (its low four bits): bits above them stand for
// no slot, on every path.
#include <windows.h>

constexpr int kZunaSlotCount = 4;
// The bits of an RC code that stand for slots.
constexpr int kZunaRcSlotMask = 0x0F;
// Every slot.
constexpr int kZunaAllSlots = 0x0F;

// One row of the slot table: a slot-mask bit, its slot and the parameter of
// the slot's "ii" request (the slot index that CQbCmdChnl::RequestInkInfo
// takes). The table ends with the row {-1, -2, 0}.
struct ZunaSlotEntry
{
    int nBit;
    int nSlot;
    int nRequestParam;
};
extern const ZunaSlotEntry ZunaSlotTable[];

// The slots an RC code selects: every slot for 0, else the code's slot bits
// (0 when it holds none). An RC code of -1 (not in the reply) is the
// caller's to decide; this function treats it as any other code.
int ZunaSlotMaskOfRcCode(int rcCode);
// The first row of the slot table whose bit is in slotMask; null when none.
const ZunaSlotEntry* ZunaFindSlot(int slotMask);
// The slot-mask bit of slot 0 to 3; 0 for any other slot.
int ZunaSlotBit(int slot);

// The logo-result test: bit i of the outcome is set when the logo result
// flags slot i and slot i's bit is in slotMask. A logo result holds one bit
// per slot (bit i: the chip of slot i failed its logo check); its other bits
// mean nothing here. The caller handles -1 (no logo result in the reply).
int ZunaLogoOutcome(int logoResult, int slotMask);

// The logo texts that genuine cartridges' chips carry.
extern const wchar_t kZunaGenuineLogoShort[]; // 5 characters
extern const wchar_t kZunaGenuineLogoLong[];  // 10 characters
// True when text is one of them: the whole text, exact characters.
bool IsGenuineZunaLogo(LPCWSTR text);
