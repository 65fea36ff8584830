#pragma once
// Display names of ink cartridges: a name from the language resource library
// followed directly by the cartridge's type text, which the printer driver's
// data file gives per colour in its [InkInfo] section. CInkNameInfo maps the
// four cartridge slots of a status buffer onto those names. Objects live on
// the stack for one look-up or one dialog.
#include "HeapString.h"
#include "ObjectBase.h"
#include "WideString.h"

// Colour index: position of a cartridge colour in [InkInfo] (one key each,
// "BK" to "OR"); other indexes read nothing.
enum ECartridgeColor
{
    kCartridgeBK = 0,
    kCartridgeCL,
    kCartridgeCY,
    kCartridgeMA,
    kCartridgeYE,
    kCartridgeLC,
    kCartridgeLM,
    kCartridgeDY,
    kCartridgePK,
    kCartridgeLK,
    kCartridgeMK,
    kCartridgeRD,
    kCartridgeBL,
    kCartridgeLLK,
    kCartridgeCB,
    kCartridgeOR,
    kCartridgeColorCount, // also the colour index of the tables' end rows
};

// The key of a colour index in [InkInfo]; null outside the table.
LPCWSTR InkInfoKey(int colorIndex);

// A cartridge slot's name row. Each table has one row per slot 0 to 3 and
// ends with a row whose slot is -1.
struct CartridgeNameEntry
{
    UINT uStringId;   // the cartridge's name in the language resource library
    UINT uColorIndex; // ECartridgeColor
    WORD wInkCode;    // the status buffer's cartridge ink code of the slot
    WORD wZero;
    int nSlot; // -1 ends the table
};
extern const CartridgeNameEntry CartridgeTypeNameTable[];     // names followed by the type text
extern const CartridgeNameEntry CartridgeVerticalNameTable[]; // the ink-order features read their ids
extern const CartridgeNameEntry CartridgeDetailNameTable[];   // names in the detail message
// The first row of a table for the slot whose ink code is inkCode (any ink
// code when inkCode is negative); null when none.
const CartridgeNameEntry* FindCartridgeName(const CartridgeNameEntry* table, int slot, int inkCode = -1);

// Buffers of the [InkInfo] texts and the names, terminator included.
constexpr int kInkInfoChars = 128;

class CPrnInkInfo : public CObjectBase
{
public:
    // module: whose string table holds the names; null reads them from
    // ResourceModule() as it is at each look-up.
    explicit CPrnInkInfo(HMODULE module = nullptr);
    // Frees the result text.
    ~CPrnInkInfo() override;
    CPrnInkInfo(const CPrnInkInfo&) = delete;
    CPrnInkInfo& operator=(const CPrnInkInfo&) = delete;

    // The name of string nameId followed by the printer's type text of the
    // colour; owned by this object and valid until the next call on it or its
    // destruction. Null (the previous text kept) when the printer's data file,
    // the name or the type text cannot be had.
    LPCWSTR GetCardridgeTypeNum(LPCWSTR printer, UINT nameId, int colorIndex);
    // The string into a buffer of kInkInfoChars; 1 when it is not empty.
    int GetCardridgeTypeName(UINT id, LPWSTR buffer) const;

    // The [InkInfo] value of the colour in the data file into a buffer of
    // kInkInfoChars; 1 when the key exists and is not empty.
    static int GetInkInfoValue(LPCWSTR dataFile, int colorIndex, LPWSTR buffer);
    // The same from the printer's driver data file; buffer untouched on failure.
    static int GetVifInkInfo(LPCWSTR printer, int colorIndex, LPWSTR buffer);
    // GetVifInkInfo with every "/" turned into a line break ("\r\n"). 0 when
    // the value cannot be read, or when the broken text does not fit (the
    // buffer then holds it cut, terminated in its last character).
    static int GetVifInkInfoVertical(LPCWSTR printer, int colorIndex, LPWSTR buffer);

private:
    HMODULE m_hModule;            // not owned; null: ResourceModule()
    CHeapString m_result; // the last joined name
};

class CInkNameInfo : public CPrnInkInfo
{
public:
    // printer may be null (then every look-up gives an empty name).
    CInkNameInfo(LPCWSTR printer, HMODULE module);
    ~CInkNameInfo() override;

    // The name of a slot (CartridgeTypeNameTable) followed by its type text;
    // empty when they cannot be had. 0, out untouched, for a slot without row.
    int GetCartridgeTypeNum(int slot, CWideString& out);
    // The type text of a slot with the ink code, one word per line
    // (CartridgeVerticalNameTable); empty when it cannot be read or does not
    // fit. 0, out untouched, when no row has both.
    int GetInkNameVertical(int inkCode, int slot, CWideString& out);

private:
    CWideString m_strPrinter;
};
