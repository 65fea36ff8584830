#pragma once
// The parsers of the printer's "@BDC PS" replies: a cartridge chip's data
// ("ii"), which the ink information dialog and the chip checks read, and the
// remaining-ink values ("IR"), which the status window reads. Replies are
// outside input: every read is bounded by the reply's length.
#include "WideString.h"
#include "ZunaSlots.h"
#include <windows.h>

// The parsed chip data of one slot. ResetZunaChipInfo gives the values of a
// slot whose chip has not answered.
struct ZunaChipInfo
{
    BYTE bFormatVersion = 0xFF;   // "II:"/"ii:"; 0: the chip carries no logo text to test
    BYTE bProductionYear = 0xFF;  // "PDY:"
    BYTE bProductionMonth = 0xFF; // "PDM:"
    WORD wIC1 = 0xFFFF;           // "IC1:", first ink code of the cartridge
    WORD wIC2 = 0xFFFF;           // "IC2:", second ink code
    BYTE bIK1 = 0xFF;             // "IK1:"
    BYTE bIK2 = 0xFF;             // "IK2:"
    CWideString strLogo;          // "LOG:"
};
void ResetZunaChipInfo(ZunaChipInfo& info);

// Parses an "ii" reply into records[slot] (slot 0 to 3; the record is reset
// first once the reply's head was recognised): 1 parsed, -1 rejected. When
// failedStep is given it receives the step that rejected a recognised reply
// (1 to 7), else 0.
int ParseChipDataReply(const BYTE* reply, int length, ZunaChipInfo* records, int slot, int* failedStep = nullptr);
// Parses an "IR" reply: 1 with both values, 0 when the reply is of another
// kind or a value is "NAVL" or "BUSY", -1 when it is malformed. The values
// are written once they were read (either may be null).
int ParseIRReply(const BYTE* reply, int length, int* value1, int* value2);
