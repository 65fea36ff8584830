#pragma once
// The records that the ink exports take from their callers, for the ink
// side that fills and reads them. The public header of the exports declares
// them word for word under the same guard (a test compares the two), so that
// a caller needs that header alone.
#include <windows.h>

#ifndef IKW_EXPORT_RECORDS
#define IKW_EXPORT_RECORDS
// PrCheckGenuineCartridgeA/W: the result record, filled on success only.
struct GenuineResult
{
    DWORD dwLogoError;     // 1: at least one cartridge is flagged (its chip failed the logo check)
    DWORD dwWarningResult; // 1: no warning, or the user went on; 2: the user cancelled the warning
};

#pragma pack(push, 1)
// One cartridge slot of the detail record.
struct GenuineDetailEntry
{
    BYTE bInkCode;     // low byte of the status reply's ink code of the slot
    BYTE bColorCode;   // low byte of its colour code
    WORD wZero;        // 0
    DWORD dwLogoError; // 1: this slot is flagged
};
// The detail record in the caller's buffer: 44 bytes (40 in a 32-bit
// process), packed; pEntries points at entries of this same buffer.
struct GenuineDetail
{
    DWORD dwCount; // always 4
    GenuineDetailEntry* pEntries;
    GenuineDetailEntry entries[4];
};
#pragma pack(pop)

// PrSorvinPopUp: the ink-order dialog's parameters.
struct SorvinPopUpParam
{
    LPCWSTR mode;       // "MENU", "AUTO20", "AUTO10", "AUTO05" or "AUTO00"
    LPCWSTR inkRemain;  // remaining levels, two characters per ink
    LPCWSTR notifyCode; // colour notification codes, two decimal digits per ink
    LPCWSTR inkCode;    // ink codes, two decimal digits per ink
};
#endif // IKW_EXPORT_RECORDS
