#include "MapFile.h"
#include "DriverFiles.h"
#include "InstallScript.h"
#include "SettingsReaders.h"
#include "TraceScope.h"
#include "UniqueHandle.h"

const wchar_t kDefaultMapFileName[] = L"IkwV5MapFile_Ink";

namespace {

// First character of a record while its claimer is still writing it: neither
// free nor the end marker, and no printer name starts with it.
constexpr WCHAR kMapClaiming = 0xFFFF;
// Bytes from the reserved field to the end of a record: zeroed on claiming.
constexpr DWORD kSlotAreaOffset = kMapNameChars * sizeof(WCHAR);

// Compare-and-swap on a record's first character: other processes walk the
// records while this one writes them.
WCHAR SwapFirst(volatile WCHAR* first, WCHAR value, WCHAR expected)
{
    return static_cast<WCHAR>(InterlockedCompareExchange16(reinterpret_cast<volatile SHORT*>(first),
                                                           static_cast<SHORT>(value), static_cast<SHORT>(expected)));
}

// Publishes a record's first character after everything written before it.
void SetFirst(volatile WCHAR* first, WCHAR value)
{
    WCHAR current = *first;
    for (WCHAR seen; (seen = SwapFirst(first, value, current)) != current;)
        current = seen;
}

// Slot of a kind (index into MapLayout::slotOffset), -1 for no kind.
int SlotOfKind(int kind)
{
    switch (kind) {
    case MapKindStatus:
    case MapKindStatusOther:
        return 0;
    case MapKindSettings:
        return 1;
    case MapKindTray:
        return 2;
    default:
        return -1;
    }
}

// A name a record can hold: not empty, at most kMapNameChars - 1 characters,
// and not starting like a free, end-marker or half-written record.
bool IsStorableName(LPCWSTR name)
{
    if (!name || name[0] == kMapFreeRecord || name[0] == kMapEndMarker || name[0] == kMapClaiming)
        return false;
    return wcsnlen(name, kMapNameChars) < static_cast<size_t>(kMapNameChars);
}

HWND ToWindow(UINT64 value, DWORD handleBytes)
{
    // 32-bit handles widen the way the system widens them (sign extension).
    if (handleBytes == sizeof(UINT32))
        return static_cast<HWND>(LongToHandle(static_cast<LONG>(static_cast<UINT32>(value))));
    return reinterpret_cast<HWND>(static_cast<ULONG_PTR>(value));
}

UINT64 FromWindow(HWND window)
{
    return static_cast<UINT64>(reinterpret_cast<ULONG_PTR>(window));
}

// A whole view of a map, unmapped on destruction. Only a mapping of this
// build's size is taken: a smaller one would be walked past its end, and one
// of the other build's layout would be misread and overwritten.
class CMapView
{
public:
    explicit CMapView(HANDLE mapping)
    {
        if (!mapping)
            return;
        m_view.Reset(MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
        MEMORY_BASIC_INFORMATION region = {};
        if (!m_view || !VirtualQuery(m_view.Get(), &region, sizeof(region)) || region.RegionSize != OwnViewBytes())
            m_view.Reset();
        else
            m_size = region.RegionSize;
    }
    CMapView(const CMapView&) = delete;
    CMapView& operator=(const CMapView&) = delete;

    BYTE* Bytes() const { return static_cast<BYTE*>(m_view.Get()); }
    SIZE_T Size() const { return m_size; }

private:
    // The mapping size of this build in whole pages, as a view of it spans.
    static SIZE_T OwnViewBytes()
    {
        SYSTEM_INFO system = {};
        GetSystemInfo(&system);
        const SIZE_T page = system.dwPageSize ? system.dwPageSize : 4096;
        return (kMapLayout.mappingBytes + page - 1) / page * page;
    }

    CMappedView m_view;
    SIZE_T m_size = 0;
};

} // namespace

CMapRecords::CMapRecords(BYTE* view, SIZE_T viewBytes, const MapLayout& layout)
    : m_view(view), m_count(0), m_layout(layout)
{
    if (view && layout.recordBytes) {
        const SIZE_T whole = viewBytes / layout.recordBytes;
        m_count = static_cast<int>(whole < kMapRecordCount ? whole : kMapRecordCount);
    }
}

UINT64 CMapRecords::Slot(int index, int slot) const
{
    UINT64 value = 0;
    CopyMemory(&value, Record(index) + m_layout.slotOffset[slot], m_layout.handleBytes);
    return value;
}

void CMapRecords::SetSlot(int index, int slot, UINT64 value)
{
    CopyMemory(Record(index) + m_layout.slotOffset[slot], &value, m_layout.handleBytes);
}

CWideString CMapRecords::Name(int index) const
{
    // Copied first: another process may be writing the record, and a name
    // without its terminator must not run on into the record's handles.
    WCHAR name[kMapNameChars];
    CopyMemory(name, Record(index), sizeof(name));
    const size_t length = wcsnlen(name, kMapNameChars);
    CWideString text;
    if (length < static_cast<size_t>(kMapNameChars))
        text.AssignChars(name, static_cast<int>(length));
    return text;
}

bool CMapRecords::NameEquals(int index, LPCWSTR name) const
{
    const CWideString stored = Name(index);
    return !stored.IsEmpty() && lstrcmpiW(stored, name) == 0;
}

int CMapRecords::Find(LPCWSTR name) const
{
    for (int index = 0; index < m_count; ++index) {
        const WCHAR first = *First(index);
        if (first == kMapEndMarker)
            break;
        if (first != kMapFreeRecord && first != kMapClaiming && NameEquals(index, name))
            return index;
    }
    return -1;
}

int CMapRecords::Claim(LPCWSTR name, int slot, HWND mine)
{
    for (int index = 0; index < m_count; ++index) {
        const WCHAR first = *First(index);
        bool claimed = false;
        if (first == kMapFreeRecord) {
            claimed = SwapFirst(First(index), kMapClaiming, kMapFreeRecord) == kMapFreeRecord;
        } else if (first == kMapEndMarker) {
            // The end marker moves on only while its successor lies inside the map.
            if (index + 1 >= m_count)
                return -1;
            // Marked ahead first, so a walker never meets a record past the end unmarked.
            SwapFirst(First(index + 1), kMapEndMarker, kMapFreeRecord);
            claimed = SwapFirst(First(index), kMapClaiming, kMapEndMarker) == kMapEndMarker;
        }
        if (!claimed)
            continue; // in use, or another process was quicker
        BYTE* record = Record(index);
        const int length = lstrlenW(name);
        CopyMemory(record + sizeof(WCHAR), name + 1, length * sizeof(WCHAR));
        ZeroMemory(record + kSlotAreaOffset, m_layout.recordBytes - kSlotAreaOffset);
        SetSlot(index, slot, FromWindow(mine));
        // Visible to the others only when complete.
        SetFirst(First(index), name[0]);
        return index;
    }
    return -1;
}

int CMapRecords::Check(LPCWSTR name, int kind, HWND mine, HWND* live)
{
    if (live)
        *live = nullptr;
    const int slot = SlotOfKind(kind);
    if (slot < 0)
        return MapCheckLive;
    if (!m_count || !IsStorableName(name))
        return MapCheckFailed;
    const int index = Find(name);
    if (index < 0)
        return Claim(name, slot, mine) < 0 ? MapCheckFailed : MapCheckStored;
    const HWND stored = ToWindow(Slot(index, slot), m_layout.handleBytes);
    if (stored && IsWindow(stored)) {
        if (live)
            *live = stored;
        return MapCheckLive;
    }
    SetSlot(index, slot, FromWindow(mine));
    return MapCheckStored;
}

void CMapRecords::Release(LPCWSTR name, int kind)
{
    const int slot = SlotOfKind(kind);
    if (slot < 0 || !IsStorableName(name))
        return;
    const int index = Find(name);
    if (index < 0)
        return;
    // The slot is cleared before the record is freed: once free, another
    // process may claim the record and fill its slots.
    SetSlot(index, slot, 0);
    if (!Slot(index, 0) && !Slot(index, 1) && !Slot(index, 2))
        SetFirst(First(index), kMapFreeRecord);
}

void CMapRecords::MarkNew()
{
    if (m_count)
        SwapFirst(First(0), kMapEndMarker, kMapFreeRecord);
}

int ReadMapFileNameValue(LPCWSTR printer, LPWSTR name)
{
    if (!name)
        return 0;
    name[0] = 0;
    WCHAR driver[kPathChars];
    if (!GetPrinterDriverName(printer, driver))
        return 0;
    WCHAR keyPath[kPathChars];
    if (lstrlenW(kDriverKeyPrefix) + lstrlenW(driver) >= kPathChars)
        return 0;
    lstrcpyW(keyPath, kDriverKeyPrefix);
    lstrcatW(keyPath, driver);
    const CWideString value = InstallScriptGetString(printer, keyPath, L"MapFileName");
    // A cut name would be another map.
    if (value.IsEmpty() || value.GetLength() >= kPathChars)
        return 0;
    lstrcpyW(name, value);
    return value.GetLength();
}

int GetMapFileName(LPCWSTR printer, LPWSTR name)
{
    if (!name)
        return 0;
    const int length = ReadMapFileNameValue(printer, name);
    if (length)
        return length;
    lstrcpyW(name, kDefaultMapFileName);
    return lstrlenW(name);
}

HANDLE CreateMapFile(LPCWSTR mapName)
{
    CTraceScope trace(L"CreateMapFile");
    if (!mapName || !mapName[0])
        return nullptr;
    SetLastError(ERROR_SUCCESS);
    CKernelHandle mapping(
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kMapLayout.mappingBytes, mapName));
    if (!mapping) {
        trace.Write(L"CreateFileMapping failed : %u\n", GetLastError());
        return nullptr;
    }
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    CMapView view(mapping.Get());
    if (!view.Bytes()) {
        trace.Write(L"map cannot be viewed\n");
        return nullptr;
    }
    if (!existed)
        CMapRecords(view.Bytes(), view.Size(), kMapLayout).MarkNew();
    return mapping.Release();
}

int CheckMapPrinter(HANDLE& mapping, LPCWSTR name, int kind, HWND mine, HWND* live)
{
    CTraceScope trace(L"CheckMapPrinter");
    if (live)
        *live = nullptr;
    int result = MapCheckFailed;
    {
        CMapView view(mapping);
        if (view.Bytes())
            result = CMapRecords(view.Bytes(), view.Size(), kMapLayout).Check(name, kind, mine, live);
    }
    trace.Write(L"result : %d\n", result);
    if (result == MapCheckFailed) {
        // The caller's handle is closed here.
        const CKernelHandle failed(mapping);
        mapping = nullptr;
    }
    return result;
}

int MultiExecuteCheck(LPCWSTR printer, LPCWSTR port, int kind, HWND mine, HWND* live, HANDLE* mapping)
{
    CTraceScope trace(L"MultiExecuteCheck");
    if (live)
        *live = nullptr;
    if (!mapping)
        return MapCheckFailed;
    *mapping = nullptr;
    WCHAR mapName[kPathChars];
    if (!GetMapFileName(printer, mapName))
        return MapCheckFailed;
    trace.Write(L"MapName : %s\n", mapName);
    HANDLE created = CreateMapFile(mapName);
    // Without a map the window goes on alone.
    if (!created)
        return MapCheckStored;
    const LPCWSTR name = printer && printer[0] ? printer : port;
    const int result = CheckMapPrinter(created, name, kind, mine, live);
    *mapping = created;
    return result;
}

void ReleaseMapPrinter(HANDLE mapping, LPCWSTR printer, LPCWSTR port, int kind)
{
    CTraceScope trace(L"ReleaseMapPrinter");
    const LPCWSTR name = printer && printer[0] ? printer : port;
    CMapView view(mapping);
    if (view.Bytes())
        CMapRecords(view.Bytes(), view.Size(), kMapLayout).Release(name, kind);
}
