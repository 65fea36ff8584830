/*
 * Picks the language section of the model data file and reads keys from it. Each public call
 * builds a CLanguageList that reads the whole [Language] section into a heap block and frees it on
 * return, so nothing is kept between calls. FindLanguageSection chooses by language id alone.
 * GetLanguageSection also requires the entry's ResDll file to exist beside the model data file,
 * and GetLanguageValue reads a key from the section GetLanguageSection picks.
 */
#include "LanguageSection.h"
#include "DriverFiles.h"
#include "SystemCalls.h"

namespace {

const LANGID kEnglishUnitedStates = 1033;
const DWORD kPrimaryEnglish = 9;
const wchar_t kLanguageSection[] = L"Language";
const wchar_t kResDllKey[] = L"ResDll";

// Characters that are not hex digits are skipped. More than eight digits wrap in the DWORD, so
// only the low 32 bits of the value remain.
DWORD HexRange(LPCWSTR text, LPCWSTR end)
{
    DWORD number = 0;
    for (; text < end; ++text) {
        if (*text >= L'0' && *text <= L'9')
            number = number * 16 + (*text - L'0');
        else if (*text >= L'A' && *text <= L'F')
            number = number * 16 + (*text - L'A' + 10);
        else if (*text >= L'a' && *text <= L'f')
            number = number * 16 + (*text - L'a' + 10);
    }
    return number;
}

// The [Language] section read whole: entries "name=primary,sub", each ended
// by a NUL, the list by a second one. Owns its heap block.
class CLanguageList
{
public:
    ~CLanguageList()
    {
        if (m_entries)
            HeapFree(GetProcessHeap(), 0, m_entries);
    }

    // 0; kLanguageFailed when the section is missing or empty; kLanguageNoMemory.
    int Read(LPCWSTR modelFile)
    {
        // The buffer doubles from 1024 to 0x100000 characters, and each pass frees the block of
        // the pass before. A section still cut at the largest size fails.
        for (DWORD chars = 1024; chars <= 0x100000; chars *= 2) {
            if (m_entries)
                HeapFree(GetProcessHeap(), 0, m_entries);
            m_entries = static_cast<LPWSTR>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, chars * sizeof(WCHAR)));
            if (!m_entries)
                return kLanguageNoMemory;
            const DWORD length = GetPrivateProfileSectionW(kLanguageSection, m_entries, chars, modelFile);
            if (length == 0)
                return kLanguageFailed;
            // GetPrivateProfileSectionW returns chars - 2 when the section did not fit, so only a
            // shorter length means the whole list was read.
            if (length < chars - 2)
                return 0;
        }
        return kLanguageFailed;
    }

    LPCWSTR First() const { return m_entries && m_entries[0] ? m_entries : nullptr; }
    static LPCWSTR Next(LPCWSTR entry)
    {
        entry += lstrlenW(entry) + 1;
        return *entry ? entry : nullptr;
    }

    // MatchLanguageEntry: the entry chosen for language.
    LPCWSTR Match(LANGID language) const
    {
        LPCWSTR samePrimary = nullptr;
        LPCWSTR english = nullptr;
        for (LPCWSTR entry = First(); entry; entry = Next(entry)) {
            DWORD primary, sub;
            ParseEntry(entry, &primary, &sub);
            // A LANGID keeps the primary language in its low 10 bits and the sublanguage above
            // them. For example, 1033 is 0x409, which gives primary 9 and sub 1, so "English=9,1"
            // matches exactly.
            if (primary == (language & 0x3FFu) && sub == static_cast<DWORD>(language >> 10))
                return entry;
            if (!samePrimary && primary == (language & 0x3FFu))
                samePrimary = entry;
            if (!english && primary == kPrimaryEnglish)
                english = entry;
        }
        // The first entry is the last resort, so a non-empty list always yields an entry.
        return samePrimary ? samePrimary : english ? english : First();
    }

    // "name=primary,sub": primary up to the first comma, sub up to a further one.
    static void ParseEntry(LPCWSTR entry, DWORD* primary, DWORD* sub)
    {
        *primary = *sub = 0;
        // An entry without '=' reads as primary 0 and sub 0.
        LPCWSTR value = wcschr(entry, L'=');
        if (!value)
            return;
        ++value;
        LPCWSTR end = value + lstrlenW(value);
        LPCWSTR comma = wcschr(value, L',');
        *primary = HexRange(value, comma ? comma : end);
        if (!comma)
            return;
        // The sublanguage stops at a further comma, so "x=9,1,extra" gives sub 1.
        LPCWSTR subEnd = wcschr(comma + 1, L',');
        *sub = HexRange(comma + 1, subEnd ? subEnd : end);
    }

private:
    LPWSTR m_entries = nullptr; // owned, process heap
};

int NameLength(LPCWSTR entry)
{
    LPCWSTR equals = wcschr(entry, L'=');
    // The name is the text before '=', or the whole entry when there is no '='.
    return equals ? static_cast<int>(equals - entry) : lstrlenW(entry);
}

// The entry's name into out; kLanguageTooSmall with the bytes needed when it
// does not fit.
int CopyEntryName(LPWSTR out, DWORD* size, LPCWSTR entry)
{
    const int length = NameLength(entry);
    // The size counts the terminator in bytes. For example, "English" needs (7 + 1) * 2 = 16.
    const DWORD needed = (length + 1) * sizeof(WCHAR);
    if (needed > *size) {
        *size = needed;
        return kLanguageTooSmall;
    }
    lstrcpynW(out, entry, length + 1);
    return 0;
}

// ResDllExists: the section's "ResDll" names a file in the model data file's
// folder. A model data file without a folder has none: never the current one.
bool ResDllExists(LPCWSTR modelFile, LPCWSTR entry)
{
    WCHAR section[kPathChars];
    const int length = NameLength(entry);
    // The name also serves as the section name, so an empty one or one too long for the buffer
    // counts as no library.
    if (length == 0 || length >= kPathChars)
        return false;
    lstrcpynW(section, entry, length + 1);
    WCHAR name[kPathChars];
    const DWORD nameLength = GetPrivateProfileStringW(section, kResDllKey, L"", name, kPathChars, modelFile);
    LPCWSTR slash = wcsrchr(modelFile, L'\\');
    // A library name that fills the buffer may have been cut, so it is rejected rather than
    // joined.
    if (nameLength == 0 || nameLength >= static_cast<DWORD>(kPathChars - 1) || !slash ||
        slash - modelFile >= kPathChars)
        return false;
    WCHAR folder[kPathChars], path[kPathChars];
    // The count includes the terminator, so the copy stops just before the last backslash.
    lstrcpynW(folder, modelFile, static_cast<int>(slash - modelFile) + 1);
    return JoinPath(path, folder, name) && FileExists(path);
}

// FindExistingResDllSection: the first entry whose library exists.
LPCWSTR FindExistingResDllSection(const CLanguageList& list, LPCWSTR modelFile)
{
    for (LPCWSTR entry = list.First(); entry; entry = CLanguageList::Next(entry))
        if (ResDllExists(modelFile, entry))
            return entry;
    return nullptr;
}

bool UsableBuffer(LPCWSTR out, DWORD size)
{
    return out && size >= 2 * sizeof(WCHAR);
}

// Checks the arguments, empties out and reads [Language]: 0 or a failure code.
int ReadLanguageList(CLanguageList& list, LPWSTR out, DWORD size, LPCWSTR modelFile)
{
    // The size is in bytes and must hold at least two characters. out is emptied before the read,
    // so it stays empty on every failure that follows.
    if (!UsableBuffer(out, size) || !modelFile)
        return kLanguageFailed;
    out[0] = L'\0';
    return list.Read(modelFile);
}

} // namespace

DWORD HexToNumber(LPCWSTR text)
{
    return text ? HexRange(text, text + lstrlenW(text)) : 0;
}

int FindLanguageSection(LPWSTR out, DWORD* size, LPCWSTR modelFile, LANGID language)
{
    CLanguageList list;
    // A null size fails without touching out.
    const int read = size ? ReadLanguageList(list, out, *size, modelFile) : kLanguageFailed;
    return read < 0 ? read : CopyEntryName(out, size, list.Match(language));
}

int GetLanguageSection(LPWSTR out, DWORD size, LPCWSTR modelFile)
{
    CLanguageList list;
    const int read = ReadLanguageList(list, out, size, modelFile);
    if (read < 0)
        return read;
    // The match is tried with the user's default language first. Each fallback is taken only when
    // the earlier choice has no existing library.
    LPCWSTR entry = list.Match(SystemCalls().pfnGetUserDefaultLangID());
    if (!ResDllExists(modelFile, entry)) {
        entry = list.Match(kEnglishUnitedStates);
        if (!ResDllExists(modelFile, entry))
            entry = FindExistingResDllSection(list, modelFile);
    }
    if (!entry)
        return kLanguageFailed;
    return CopyEntryName(out, &size, entry);
}

int GetLanguageValue(LPCWSTR key, LPWSTR out, DWORD size, LPCWSTR modelFile)
{
    if (!key || !UsableBuffer(out, size) || !modelFile)
        return kLanguageFailed;
    out[0] = L'\0';
    WCHAR section[kPathChars];
    // sizeof gives bytes, which is the unit GetLanguageSection expects.
    if (GetLanguageSection(section, sizeof(section), modelFile) < 0)
        return kLanguageFailed;
    // An odd byte count rounds down to whole characters.
    const DWORD chars = size / sizeof(WCHAR);
    const DWORD length = GetPrivateProfileStringW(section, key, L"", out, chars, modelFile);
    // GetPrivateProfileStringW returns 0 both for a missing key and for an empty value, so both
    // give kLanguageNoValue.
    if (length == 0)
        return kLanguageNoValue;
    // A value that fills the buffer may have been cut.
    if (length >= chars - 1) {
        out[0] = L'\0';
        return kLanguageFailed;
    }
    return 0;
}

int GetLanguageResDll(LPWSTR out, DWORD size, LPCWSTR modelFile)
{
    return GetLanguageValue(kResDllKey, out, size, modelFile);
}
