/*
 * Reads a driver's install script, a sectioned text file named in the driver data file, and keeps
 * the REGPATH and REGENTER lines of its Install section as a table of registry values. Loading
 * locates the driver files, builds the script path, scans lines with CInstallScriptReader, splits
 * them with SplitInstallScriptFields and parses the fields into CInstallScriptTable. A lookup maps
 * a key path to a REGPATH name, then that name and a value name to a REGENTER entry.
 * CInstallScriptValues loads its table once, on its first valid query.
 */
#include "InstallScript.h"
#include "DriverFiles.h"
#include "SystemCalls.h"
#include "UniqueHandle.h"
#include <new>

const wchar_t kInstallScriptKey[] = L"SADatI";

namespace {

const wchar_t kInstallSection[] = L"Install";
const wchar_t kMachineRoot[] = L"HKEY_LOCAL_MACHINE\\";
// Fields of a REGENTER line: path name, value name, data and the kinds.
const int kMaxFields = 32;
// Counts every Load attempt, successful or not.
LONG g_nScriptReads = 0;

bool EqualNoCase(LPCWSTR left, LPCWSTR right)
{
    return CompareStringOrdinal(left, -1, right, -1, TRUE) == CSTR_EQUAL;
}

bool ContainsNoCase(LPCWSTR text, LPCWSTR word)
{
    const int wordLength = lstrlenW(word);
    for (int at = 0, length = lstrlenW(text); at + wordLength <= length; ++at)
        if (CompareStringOrdinal(text + at, wordLength, word, wordLength, TRUE) == CSTR_EQUAL)
            return true;
    return false;
}

// A lone quote is not a quoted field; two quotes make an empty one.
bool IsQuoted(const CWideString& field)
{
    const int length = field.GetLength();
    return length >= 2 && field[0] == L'"' && field[length - 1] == L'"';
}

void Trim(CWideString& text)
{
    text.TrimLeft();
    text.TrimRight();
}

// "0x" or "0X" and hexadecimal digits, or an optionally signed decimal
// number; nothing else may follow. Saturates at the signed 32-bit range.
bool ParseNumber(LPCWSTR text, LONG* value)
{
    int base = 10;
    bool negative = false;
    // A hexadecimal number takes no sign, and a sign rules out the prefix: "-0x10" fails on the
    // 'x'.
    if (text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
        base = 16;
        text += 2;
    } else if (text[0] == L'-' || text[0] == L'+') {
        negative = text[0] == L'-';
        ++text;
    }
    // A bare sign or prefix has no digits and fails.
    if (!*text)
        return false;
    LONGLONG number = 0;
    for (; *text; ++text) {
        int digit;
        if (*text >= L'0' && *text <= L'9')
            digit = *text - L'0';
        else if (base == 16 && *text >= L'a' && *text <= L'f')
            digit = *text - L'a' + 10;
        else if (base == 16 && *text >= L'A' && *text <= L'F')
            digit = *text - L'A' + 10;
        else
            return false;
        // Accumulation stops once the magnitude passes 2^31, so later digits cannot overflow
        // LONGLONG, though they are still checked. Example: "99999999999" stops growing and clamps
        // to 2147483647; with a leading '-' it clamps to -2147483648.
        if (number <= 0x80000000LL)
            number = number * base + digit;
    }
    if (negative)
        number = -number;
    if (number > 0x7FFFFFFFLL)
        number = 0x7FFFFFFFLL;
    if (number < -0x80000000LL)
        number = -0x80000000LL;
    *value = static_cast<LONG>(number);
    return true;
}

CWideString SystemFolder()
{
    WCHAR folder[kPathChars];
    const UINT length = GetSystemDirectoryW(folder, kPathChars);
    // Empty when the call fails or the folder does not fit the buffer; callers treat empty text as
    // no value.
    return length && length < static_cast<UINT>(kPathChars) ? CWideString(folder) : CWideString();
}

// The text of REG_SZ data: a folder alone, a folder in capitals followed by
// '+' and a quoted text, or a quoted text.
CWideString DataText(const CWideString& data, LPCWSTR driverDir)
{
    // A bare folder word matches in any case, but the '+' forms below are compared
    // case-sensitively over their 10 characters, so only capitals take that branch.
    if (EqualNoCase(data, L"DRIVERDIR"))
        return CWideString(driverDir);
    if (EqualNoCase(data, L"SYSTEMDIR"))
        return SystemFolder();
    const bool driverDirPlus = !wcsncmp(data, L"DRIVERDIR+", 10);
    if (driverDirPlus || !wcsncmp(data, L"SYSTEMDIR+", 10)) {
        // Example: with driverDir C:\Drv, the data DRIVERDIR+ "\a.dll" gives the quoted rest, the
        // tail \a.dll and the result C:\Drv\a.dll; no separator is inserted between folder and
        // tail.
        CWideString rest = data.Mid(10);
        Trim(rest);
        if (!IsQuoted(rest))
            return CWideString();
        CWideString tail = UnquoteField(rest);
        Trim(tail);
        const CWideString folder = driverDirPlus ? CWideString(driverDir) : SystemFolder();
        // An empty folder gives an empty result rather than the bare tail, and ParseData then
        // rejects the entry.
        return folder.IsEmpty() ? folder : folder + tail;
    }
    // An unquoted field that is neither form gives empty text.
    return UnquoteField(data);
}

// Data field: REG_SZ when quoted or naming a folder, else REG_DWORD. False
// when it gives no text or no number.
bool ParseData(const CWideString& data, LPCWSTR driverDir, RegEnterEntry& entry)
{
    // The folder words are looked for anywhere and in any case, so a field like driverdir+"x" is
    // taken as text, matches no form in DataText and the entry is dropped.
    if (IsQuoted(data) || ContainsNoCase(data, L"DRIVERDIR") || ContainsNoCase(data, L"SYSTEMDIR")) {
        entry.type = REG_SZ;
        entry.text = DataText(data, driverDir);
        return !entry.text.IsEmpty();
    }
    entry.type = REG_DWORD;
    // Everything else must parse whole as a number.
    return ParseNumber(data, &entry.number);
}

bool KindApplies(LPCWSTR kind)
{
#ifdef _WIN64
    const bool build64 = true;
#else
    const bool build64 = false;
#endif
    if (EqualNoCase(kind, L"ALL"))
        return true;
    if (EqualNoCase(kind, L"BUILD64"))
        return build64;
    if (EqualNoCase(kind, L"BUILD32"))
        return !build64;
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    // Version kinds need the running system's version; when it cannot be read, none of them
    // applies.
    if (!SystemCalls().pfnGetVersionExW(&version))
        return false;
    const bool nt = version.dwPlatformId == VER_PLATFORM_WIN32_NT;
    const DWORD major = version.dwMajorVersion;
    if (EqualNoCase(kind, L"WIN9X"))
        return version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
    if (EqualNoCase(kind, L"WINNT"))
        return nt;
    if (EqualNoCase(kind, L"WINNT40"))
        return nt && major == 4;
    if (EqualNoCase(kind, L"WIN2000"))
        return nt && major >= 5;
    // NT 5.1 and later, but not 5.0.
    if (EqualNoCase(kind, L"WIN2KLATER"))
        return nt && ((major == 5 && version.dwMinorVersion >= 1) || major >= 6);
    // An unknown kind never applies.
    return false;
}

// Kinds are fields 3 on, up to the first empty one; none listed: always.
bool KindsApply(const CWideString* fields, int count)
{
    // Kinds are alternatives: the entry applies when any listed kind does.
    if (count <= 3 || fields[3].IsEmpty())
        return true;
    for (int i = 3; i < count && !fields[i].IsEmpty(); ++i)
        if (KindApplies(fields[i]))
            return true;
    return false;
}

void ReadRegPaths(CInstallScriptReader& reader, CInstallScriptTable& table)
{
    CWideString value;
    CWideString fields[kMaxFields];
    while (reader.NextValue(L"REGPATH", value)) {
        const int count = SplitInstallScriptFields(value, fields, kMaxFields);
        // A REGPATH line needs a name and a path: name, "HKEY_LOCAL_MACHINE\key".
        if (count < 2 || fields[0].IsEmpty())
            continue;
        const CWideString path = UnquoteField(fields[1]);
        LPCWSTR root = wcsstr(path, kMachineRoot);
        // The root is matched case-sensitively anywhere in the path and must be followed by a key;
        // ARRAYSIZE counts the terminator, hence the -1. Example: "HKEY_LOCAL_MACHINE\Software\X"
        // stores the key path Software\X.
        if (!root || !root[ARRAYSIZE(kMachineRoot) - 1])
            continue;
        auto* entry = new (std::nothrow) RegPathEntry;
        // An entry that cannot be allocated is skipped; reading goes on.
        if (!entry)
            continue;
        entry->name = fields[0];
        entry->keyPath = root + ARRAYSIZE(kMachineRoot) - 1;
        table.AddRegPath(entry);
    }
}

void ReadRegEnters(CInstallScriptReader& reader, CInstallScriptTable& table, LPCWSTR driverDir)
{
    CWideString value;
    CWideString fields[kMaxFields];
    while (reader.NextValue(L"REGENTER", value)) {
        const int count = SplitInstallScriptFields(value, fields, kMaxFields);
        // Fields are path name, quoted value name, data, then kinds; lines whose kinds do not
        // apply to this build and system are skipped.
        if (count < 3 || fields[0].IsEmpty() || fields[2].IsEmpty() || !KindsApply(fields, count))
            continue;
        RegEnterEntry parsed;
        parsed.pathName = fields[0];
        parsed.valueName = UnquoteField(fields[1]);
        // The value name must be quoted and non-empty.
        if (parsed.valueName.IsEmpty() || !ParseData(fields[2], driverDir, parsed))
            continue;
        auto* entry = new (std::nothrow) RegEnterEntry(parsed);
        if (entry)
            table.AddRegEnter(entry);
    }
}

// The script named by the driver data file, in the driver folder. Only an
// absolute folder: the script decides which libraries get loaded, so it is
// never looked for relative to the current folder.
bool ScriptPath(LPCWSTR folder, LPCWSTR dataFile, LPWSTR path)
{
    // Relative folders are refused before the script name is even read.
    if (!IsAbsolutePath(folder))
        return false;
    // Two characters beyond the maximum let an over-long name show: the call truncates to the
    // buffer size minus one, so such a name returns a length above kInstallScriptNameMax and is
    // rejected.
    WCHAR name[kInstallScriptNameMax + 2] = {};
    const DWORD length =
        GetPrivateProfileStringW(kDriverInfoSection, kInstallScriptKey, L"", name, ARRAYSIZE(name), dataFile);
    if (length == 0 || length > static_cast<DWORD>(kInstallScriptNameMax) || !CDriverFiles::IsPlainFileName(name))
        return false;
    return JoinPath(path, folder, name);
}

bool LoadFromDriverFiles(CInstallScriptTable& table, LPCWSTR folder, LPCWSTR dataFile)
{
    WCHAR path[kPathChars];
    CInstallScriptReader reader;
    // The Install section must exist; its REGPATH lines are read first.
    if (!ScriptPath(folder, dataFile, path) || !reader.Load(path) || !reader.FindSection(kInstallSection))
        return false;
    ReadRegPaths(reader, table);
    // ReadRegPaths consumed the section up to its end, so the section is found again from the top
    // before REGENTER lines are read; without REGPATH entries no value could ever be found, so
    // loading stops.
    if (!table.RegPathCount() || !folder[0] || !reader.FindSection(kInstallSection))
        return false;
    ReadRegEnters(reader, table, folder);
    // A table counts as loaded only with at least one value.
    return table.RegEnterCount() > 0;
}

const RegEnterEntry* FindValue(CInstallScriptTable& table, LPCWSTR keyPath, LPCWSTR valueName)
{
    if (!keyPath || !valueName)
        return nullptr;
    // The key path selects a REGPATH name, and that name with the value name selects a REGENTER
    // entry.
    const RegPathEntry* path = table.FindRegPath(keyPath);
    return path ? table.FindRegEnter(path->name, valueName) : nullptr;
}

bool IsEmptyText(LPCWSTR text)
{
    return !text || !text[0];
}

bool FindFiles(LPCWSTR name, bool byDriver, LPWSTR folder, LPWSTR dataFile)
{
    return byDriver ? FindDriverFilesByName(name, kInstallScriptFileRules, folder, dataFile)
                    : FindDriverFiles(name, kInstallScriptFileRules, folder, dataFile);
}

bool LoadTable(CInstallScriptTable& table, LPCWSTR name, bool byDriver)
{
    table.Empty();
    WCHAR folder[kPathChars], dataFile[kPathChars];
    // The table is emptied before loading and after a failure, so it is never left half-filled.
    if (FindFiles(name, byDriver, folder, dataFile) && LoadFromDriverFiles(table, folder, dataFile))
        return true;
    table.Empty();
    return false;
}

void DeleteRegPath(void* item)
{
    delete static_cast<RegPathEntry*>(item);
}

void DeleteRegEnter(void* item)
{
    delete static_cast<RegEnterEntry*>(item);
}

} // namespace

// Each list is given the deleter for its own entry type.
CInstallScriptTable::CInstallScriptTable() : m_regPaths(DeleteRegPath), m_regEnters(DeleteRegEnter) {}

CInstallScriptTable::~CInstallScriptTable()
{
    Empty();
}

void CInstallScriptTable::Empty()
{
    {
        // Each list is cleared under its own lock; the two locks are never held at once.
        CScopedLock lock(m_regPathLock);
        m_regPaths.RemoveAll();
    }
    CScopedLock lock(m_regEnterLock);
    m_regEnters.RemoveAll();
}

bool CInstallScriptTable::AddRegPath(RegPathEntry* entry)
{
    if (!entry)
        return false;
    CScopedLock lock(m_regPathLock);
    return m_regPaths.AddTail(entry);
}

bool CInstallScriptTable::AddRegEnter(RegEnterEntry* entry)
{
    if (!entry)
        return false;
    CScopedLock lock(m_regEnterLock);
    const auto* last = static_cast<const RegEnterEntry*>(m_regEnters.GetTail());
    // A repeat of the last entry's path and value name (compared case-sensitively) replaces it, so
    // of adjacent duplicates the later wins; duplicates further apart are all kept and lookups
    // find the first.
    if (last && !wcscmp(last->pathName, entry->pathName) && !wcscmp(last->valueName, entry->valueName))
        m_regEnters.RemoveTail();
    return m_regEnters.AddTail(entry);
}

int CInstallScriptTable::RegPathCount()
{
    CScopedLock lock(m_regPathLock);
    return m_regPaths.GetCount();
}

int CInstallScriptTable::RegEnterCount()
{
    CScopedLock lock(m_regEnterLock);
    return m_regEnters.GetCount();
}

const RegPathEntry* CInstallScriptTable::FindRegPath(LPCWSTR keyPath)
{
    CScopedLock lock(m_regPathLock);
    for (CPtrList::Position at = m_regPaths.GetHeadPosition(); at;) {
        const auto* entry = static_cast<const RegPathEntry*>(m_regPaths.GetNext(at));
        // Compared in any case; the first matching entry wins.
        if (EqualNoCase(entry->keyPath, keyPath))
            return entry;
    }
    return nullptr;
}

const RegEnterEntry* CInstallScriptTable::FindRegEnter(LPCWSTR pathName, LPCWSTR valueName)
{
    CScopedLock lock(m_regEnterLock);
    for (CPtrList::Position at = m_regEnters.GetHeadPosition(); at;) {
        const auto* entry = static_cast<const RegEnterEntry*>(m_regEnters.GetNext(at));
        if (EqualNoCase(entry->pathName, pathName) && EqualNoCase(entry->valueName, valueName))
            return entry;
    }
    return nullptr;
}

bool CInstallScriptReader::Load(LPCWSTR path)
{
    // Counted before any failure can return.
    InterlockedIncrement(&g_nScriptReads);
    m_text.Empty();
    m_position = 0;
    const CKernelHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    LARGE_INTEGER size = {};
    bool loaded = false;
    // The text must stay addressable by int positions.
    if (GetFileSizeEx(file.Get(), &size) && size.QuadPart > 0 && size.QuadPart < 0x10000000) {
        const DWORD bytes = static_cast<DWORD>(size.QuadPart);
        auto* raw = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, bytes));
        // One wide character per byte; the text buffer is asked for only when the raw buffer was
        // had.
        LPWSTR text = raw ? m_text.GetBuffer(static_cast<int>(bytes)) : nullptr;
        DWORD read = 0;
        // A short read counts as a failure.
        if (text && ReadFile(file.Get(), raw, bytes, &read, nullptr) && read == bytes) {
            // Bytes are characters of their own: 0x80 to 0xFF become 0xFF80 to 0xFFFF.
            for (DWORD i = 0; i < bytes; ++i)
                text[i] = static_cast<WCHAR>(static_cast<SHORT>(static_cast<signed char>(raw[i])));
            // The terminator goes just past the last converted byte.
            text[bytes] = L'\0';
            loaded = true;
        }
        if (text)
            m_text.ReleaseBuffer();
        if (raw)
            HeapFree(GetProcessHeap(), 0, raw);
    }
    if (!loaded)
        m_text.Empty();
    // A text that ends up empty also counts as a failure.
    return loaded && !m_text.IsEmpty();
}

bool CInstallScriptReader::NextLine(CWideString& line)
{
    const int length = m_text.GetLength();
    while (m_position < length) {
        LPCWSTR start = static_cast<LPCWSTR>(m_text) + m_position;
        LPCWSTR end = wcschr(start, L'\n');
        // The last line may lack a newline; it then runs to the end of the text.
        const int count = end ? static_cast<int>(end - start) : length - m_position;
        // Moves past the newline; after a last line without one the position passes the length,
        // which ends later calls.
        m_position += count + 1;
        int kept = 0;
        // A ';' starts a comment wherever it stands, even inside quotes, so no field can contain
        // one.
        while (kept < count && start[kept] != L';')
            ++kept;
        line.AssignChars(start, kept);
        Trim(line);
        // Blank and comment-only lines are skipped.
        if (!line.IsEmpty())
            return true;
    }
    return false;
}

bool CInstallScriptReader::FindSection(LPCWSTR section)
{
    // Always searches from the top, and leaves the position just after the first matching header.
    m_position = 0;
    const CWideString header = CWideString(L"[") + section + L"]";
    CWideString line;
    while (NextLine(line))
        if (EqualNoCase(line, header))
            return true;
    return false;
}

bool CInstallScriptReader::NextValue(LPCWSTR key, CWideString& value)
{
    CWideString line;
    while (NextLine(line)) {
        const int length = line.GetLength();
        // NextLine returns only non-empty lines, so both ends can be indexed.
        if (line[0] == L'[' && line[length - 1] == L']') {
            // The section ends here; later calls stay at its end.
            m_position = m_text.GetLength();
            return false;
        }
        LPCWSTR equals = wcschr(line, L'=');
        // Lines without '=' are skipped.
        if (!equals)
            continue;
        CWideString name = line.Left(static_cast<int>(equals - static_cast<LPCWSTR>(line)));
        value = equals + 1;
        Trim(name);
        Trim(value);
        // Keys match in any case; lines with an empty name or value, or with another key, are
        // passed over.
        if (!name.IsEmpty() && !value.IsEmpty() && EqualNoCase(name, key))
            return true;
    }
    return false;
}

int SplitInstallScriptFields(LPCWSTR value, CWideString* fields, int maxFields)
{
    // Each field is gathered in one scratch buffer as long as the whole
    // value and copied out once, so the work grows with the value's length.
    CWideString scratch;
    // A field is never longer than the whole value, so this buffer is large enough for any field.
    const LPWSTR field = scratch.GetBuffer(lstrlenW(value));
    if (!field)
        return 0;
    int count = 0;
    int used = 0;
    bool quoted = false;
    for (LPCWSTR c = value;; ++c) {
        // Commas split fields only outside quotes; the end of the text closes the last field, so
        // an empty value still yields one empty field.
        if (!*c || (*c == L',' && !quoted)) {
            // Fields beyond maxFields are dropped, and the count stops at maxFields.
            if (count < maxFields) {
                fields[count].AssignChars(field, used);
                Trim(fields[count]);
                ++count;
            }
            used = 0;
            if (!*c)
                return count;
            continue;
        }
        // Inside quotes a doubled quote stands for one. Example: "x,""y""" is kept whole as
        // "x,"y"" with its outer quotes, which UnquoteField later strips to x,"y".
        if (*c == L'"' && quoted && c[1] == L'"') {
            field[used++] = L'"';
            ++c;
            continue;
        }
        if (*c == L'"')
            quoted = !quoted;
        // Quote characters stay in the field; only the doubling is undone.
        field[used++] = *c;
    }
}

CWideString UnquoteField(const CWideString& field)
{
    // An unquoted field gives empty text, not the field itself.
    return IsQuoted(field) ? field.Mid(1, field.GetLength() - 2) : CWideString();
}

bool GetInstallScriptPath(LPCWSTR printer, LPWSTR path)
{
    // Cleared first, so a failure to find the driver files leaves an empty path.
    path[0] = L'\0';
    WCHAR folder[kPathChars], dataFile[kPathChars];
    return FindFiles(printer, false, folder, dataFile) && ScriptPath(folder, dataFile, path);
}

bool GetInstallScriptPathByDriver(LPCWSTR driver, LPWSTR path)
{
    path[0] = L'\0';
    WCHAR folder[kPathChars], dataFile[kPathChars];
    return FindFiles(driver, true, folder, dataFile) && ScriptPath(folder, dataFile, path);
}

bool LoadInstallScriptByPrinter(CInstallScriptTable& table, LPCWSTR printer)
{
    return LoadTable(table, printer, false);
}

bool LoadInstallScriptByDriver(CInstallScriptTable& table, LPCWSTR driver)
{
    return LoadTable(table, driver, true);
}

CWideString LookupStringValue(CInstallScriptTable& table, LPCWSTR keyPath, LPCWSTR valueName)
{
    const RegEnterEntry* entry = FindValue(table, keyPath, valueName);
    // An entry of the other type counts as not found.
    return entry && entry->type == REG_SZ ? entry->text : CWideString();
}

LONG LookupDwordValue(CInstallScriptTable& table, LPCWSTR keyPath, LPCWSTR valueName)
{
    const RegEnterEntry* entry = FindValue(table, keyPath, valueName);
    // -1 stands for not found or not a number, and cannot be told apart from a stored -1.
    return entry && entry->type == REG_DWORD ? entry->number : -1;
}

LONG GetInstallScriptReadCount()
{
    return g_nScriptReads;
}

CInstallScriptValues::CInstallScriptValues(LPCWSTR name, bool byDriver)
    : m_strName(name ? name : L""), m_bByDriver(byDriver)
{
}

bool CInstallScriptValues::Ready(LPCWSTR keyPath, LPCWSTR valueName)
{
    // Empty names or keys answer not found without touching the file.
    if (m_strName.IsEmpty() || IsEmptyText(keyPath) || IsEmptyText(valueName))
        return false;
    if (!m_bRead) {
        // Marked read before loading, so a failed load is not retried by this object.
        m_bRead = true;
        m_bLoaded = LoadTable(m_table, m_strName, m_bByDriver);
    }
    return m_bLoaded;
}

CWideString CInstallScriptValues::GetString(LPCWSTR keyPath, LPCWSTR valueName)
{
    return Ready(keyPath, valueName) ? LookupStringValue(m_table, keyPath, valueName) : CWideString();
}

LONG CInstallScriptValues::GetDword(LPCWSTR keyPath, LPCWSTR valueName)
{
    return Ready(keyPath, valueName) ? LookupDwordValue(m_table, keyPath, valueName) : -1;
}

CWideString InstallScriptGetString(LPCWSTR printer, LPCWSTR keyPath, LPCWSTR valueName)
{
    // Each of these calls builds a fresh object, so every call finds, reads and parses the script
    // again.
    return CInstallScriptValues(printer, false).GetString(keyPath, valueName);
}

LONG InstallScriptGetDword(LPCWSTR printer, LPCWSTR keyPath, LPCWSTR valueName)
{
    return CInstallScriptValues(printer, false).GetDword(keyPath, valueName);
}

CWideString InstallScriptGetStringByDriver(LPCWSTR driver, LPCWSTR keyPath, LPCWSTR valueName)
{
    return CInstallScriptValues(driver, true).GetString(keyPath, valueName);
}

LONG InstallScriptGetDwordByDriver(LPCWSTR driver, LPCWSTR keyPath, LPCWSTR valueName)
{
    return CInstallScriptValues(driver, true).GetDword(keyPath, valueName);
}
