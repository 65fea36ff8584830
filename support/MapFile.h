#pragma once
// The shared map file: a named, page-file-backed file mapping of one record per
// printer in which the status window, the monitoring settings dialog and the
// tray program register their window handles, so that a second instance of
// the same kind, in any process, finds the live one and steps back.
//
// The record layout and the mapping name are shared with other processes and
// must not change. The 64-bit and 32-bit builds use different records under
// the same name; a mapping whose size is not this build's is never walked.
// There is no lock: every operation reads and writes the records in place, and
// every walk is bounded by the records the mapping really holds, never only by
// the end marker.
#include "WideString.h"
#include <windows.h>
#include <cstddef>

// The window slot a caller registers in.
enum MapWindowKind : int
{
    MapKindSettings = 0,    // monitoring settings dialog
    MapKindStatus = 1,      // status window
    MapKindStatusOther = 2, // shares the status window's slot
    MapKindTray = 3,        // tray program
};

// Results of CheckMapPrinter and MultiExecuteCheck.
enum MapCheckResult : int
{
    MapCheckStored = 0, // my window is stored in the printer's record
    MapCheckLive = 1,   // a live window of my kind is stored (or the kind is not 0 to 3)
    MapCheckFailed = 2, // the map cannot be used, the name cannot be stored, or the map is full
};

// Record characters (with the terminator) and the special first characters.
constexpr int kMapNameChars = 520;
constexpr WCHAR kMapEndMarker = 0x00FF; // no record from here on is in use
constexpr WCHAR kMapFreeRecord = 0;
constexpr int kMapRecordCount = 500;

#pragma pack(push, 2)
// Record of the 64-bit build (1066 bytes, 533,000-byte mapping).
struct MapPrinterEntry64
{
    WCHAR szPrinter[kMapNameChars]; // the printer (or port) name
    WORD wReserved;
    UINT64 hStatusWnd;   // kinds 1 and 2
    UINT64 hSettingsWnd; // kind 0
    UINT64 hTrayWnd;     // kind 3
};
// Record of the 32-bit build (1054 bytes, 527,000-byte mapping).
struct MapPrinterEntry32
{
    WCHAR szPrinter[kMapNameChars];
    WORD wReserved;
    UINT32 hStatusWnd;
    UINT32 hSettingsWnd;
    UINT32 hTrayWnd;
};
#pragma pack(pop)

static_assert(sizeof(MapPrinterEntry64) == 1066, "64-bit map record");
static_assert(offsetof(MapPrinterEntry64, wReserved) == 1040, "64-bit map record");
static_assert(offsetof(MapPrinterEntry64, hStatusWnd) == 1042, "64-bit map record");
static_assert(offsetof(MapPrinterEntry64, hSettingsWnd) == 1050, "64-bit map record");
static_assert(offsetof(MapPrinterEntry64, hTrayWnd) == 1058, "64-bit map record");
static_assert(sizeof(MapPrinterEntry32) == 1054, "32-bit map record");
static_assert(offsetof(MapPrinterEntry32, wReserved) == 1040, "32-bit map record");
static_assert(offsetof(MapPrinterEntry32, hStatusWnd) == 1042, "32-bit map record");
static_assert(offsetof(MapPrinterEntry32, hSettingsWnd) == 1046, "32-bit map record");
static_assert(offsetof(MapPrinterEntry32, hTrayWnd) == 1050, "32-bit map record");

// Where a layout keeps its parts: what the walks use.
struct MapLayout
{
    DWORD recordBytes;
    DWORD mappingBytes;
    DWORD handleBytes;
    DWORD slotOffset[3]; // status window, settings dialog, tray program
};

constexpr MapLayout kMapLayout64 = {sizeof(MapPrinterEntry64),
                                    kMapRecordCount * sizeof(MapPrinterEntry64),
                                    sizeof(UINT64),
                                    {offsetof(MapPrinterEntry64, hStatusWnd), offsetof(MapPrinterEntry64, hSettingsWnd),
                                     offsetof(MapPrinterEntry64, hTrayWnd)}};
constexpr MapLayout kMapLayout32 = {sizeof(MapPrinterEntry32),
                                    kMapRecordCount * sizeof(MapPrinterEntry32),
                                    sizeof(UINT32),
                                    {offsetof(MapPrinterEntry32, hStatusWnd), offsetof(MapPrinterEntry32, hSettingsWnd),
                                     offsetof(MapPrinterEntry32, hTrayWnd)}};
static_assert(kMapLayout64.mappingBytes == 533000, "64-bit map size");
static_assert(kMapLayout32.mappingBytes == 527000, "32-bit map size");

#ifdef _WIN64
typedef MapPrinterEntry64 MapPrinterEntry;
constexpr MapLayout kMapLayout = kMapLayout64;
#else
typedef MapPrinterEntry32 MapPrinterEntry;
constexpr MapLayout kMapLayout = kMapLayout32;
#endif

// The map name when the driver names none.
extern const wchar_t kDefaultMapFileName[];

// The records of one view of a map in the given layout. Does not own the view.
class CMapRecords
{
public:
    // Holds at most the 500 records that viewBytes covers whole.
    CMapRecords(BYTE* view, SIZE_T viewBytes, const MapLayout& layout);

    // CheckMapPrinter's walk: finds or claims the record of name and stores
    // mine in kind's slot. live (may be null) gets the live window on
    // MapCheckLive, else null.
    int Check(LPCWSTR name, int kind, HWND mine, HWND* live);
    // ReleaseMapPrinter's walk.
    void Release(LPCWSTR name, int kind);
    // Writes the end marker into record 0 unless a record is already there.
    void MarkNew();

    int Count() const { return m_count; }
    // Stored handle of a slot (0 to 2) of record index, for tests and checks.
    UINT64 Slot(int index, int slot) const;
    // The record's name, cut to the record; empty when it has no terminator.
    CWideString Name(int index) const;

private:
    BYTE* Record(int index) const { return m_view + static_cast<SIZE_T>(index) * m_layout.recordBytes; }
    volatile WCHAR* First(int index) const { return reinterpret_cast<volatile WCHAR*>(Record(index)); }
    bool NameEquals(int index, LPCWSTR name) const;
    void SetSlot(int index, int slot, UINT64 value);
    int Find(LPCWSTR name) const;
    int Claim(LPCWSTR name, int slot, HWND mine);

    BYTE* m_view;
    int m_count;
    MapLayout m_layout;
};

// The driver value "MapFileName" of the printer's driver into name, a buffer
// of kPathChars characters; its length. 0, with name empty, when the printer
// or its driver cannot be had, the value is missing or empty, or it does not
// fit.
int ReadMapFileNameValue(LPCWSTR printer, LPWSTR name);
// The map's name into name (kPathChars characters): the driver value, else
// kDefaultMapFileName; its length (0 only for a null buffer).
int GetMapFileName(LPCWSTR printer, LPWSTR name);

// Creates the map of this name (end marker in record 0) or opens the existing
// one; null when it can be neither created nor viewed.
HANDLE CreateMapFile(LPCWSTR mapName);

// Finds or claims the record of name (printer, or port when there is no
// printer name) and registers mine as kind; see MapCheckResult. live (may be
// null) gets the live window on MapCheckLive, else null. On MapCheckFailed
// the mapping is closed and set to null.
int CheckMapPrinter(HANDLE& mapping, LPCWSTR name, int kind, HWND mine, HWND* live);

// Opens or creates the map of the printer's driver, then CheckMapPrinter on
// the printer's name (or the port's, when the printer's is empty). *mapping
// gets the handle, which the caller keeps open while its window lives.
// MapCheckFailed when mapping is null or no map name is known; MapCheckStored
// with a null handle when the map can be neither created nor viewed.
int MultiExecuteCheck(LPCWSTR printer, LPCWSTR port, int kind, HWND mine, HWND* live, HANDLE* mapping);

// Clears kind's slot in the printer's (or port's) record and frees the record
// when no slot holds a window any more.
void ReleaseMapPrinter(HANDLE mapping, LPCWSTR printer, LPCWSTR port, int kind);
