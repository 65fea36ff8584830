/*
 * Works out which generation of the bidirectional library a printer's driver uses, and answers two
 * questions that depend on it. The constructor copies the names, turning null into empty, and
 * judges the generation at once. Generation and IsMonitoringAllowed therefore read a value fixed
 * when the object was made. IsSharedPort does not use the generation; it only walks the request
 * router's machine key. The judgement prefers the driver's version value and falls back to the
 * file name in the driver's "QBAPI32" value.
 */
#include "CheckBid.h"
#include "InstallScript.h"
#include "RegistryKey.h"
#include "SKeeperControl.h"
#include "SettingsReaders.h"
#include "TraceScope.h"

const wchar_t kRequestRouterKey[] = L"Software\\Torva\\QBPrinter\\QBRequestRouter";
const wchar_t kSKeeperKey[] = L"Software\\Torva\\QBPrinter\\SKeeper";
const wchar_t kSKeeper2Key[] = L"Software\\Torva\\QBPrinter\\SKeeper2";
const wchar_t kSKeeper4Key[] = L"Software\\Torva\\QBPrinter4\\SKeeper4";

namespace {

// Longest router value name read, and the bytes of its data.
constexpr DWORD kRouterNameChars = 16;
// The data buffer in IsSharedPort holds 32 wide characters plus one more for the terminator added
// there. A longer value fails with ERROR_MORE_DATA and is skipped as no match.
constexpr DWORD kRouterDataBytes = 64;

bool IsDigit(WCHAR c)
{
    return c >= L'0' && c <= L'9';
}

// "QBP" followed by two digits, five characters in all.
bool IsRouterPortName(LPCWSTR name)
{
    // wcsstr finds "QBP" anywhere, but the length of 5 and the digits at 3 and 4 leave room for it
    // only at the start. For example, "QBP07" passes, while "QBPX7" and "QBP123" fail.
    return lstrlenW(name) == 5 && wcsstr(name, L"QBP") && IsDigit(name[3]) && IsDigit(name[4]);
}

DWORD AllowMonitoringOf(LPCWSTR key)
{
    CRegistryKey k(HKEY_LOCAL_MACHINE, key, false, KEY_READ);
    // A key that cannot be opened reads as 0, which means not allowed; a missing value also gives
    // 0 through the default passed.
    return k.IsOpen() ? k.GetDword(L"AllowMonitoring", 0) : 0;
}

} // namespace

CCheckBid::CCheckBid(LPCWSTR driver, LPCWSTR printer)
    : m_strDriverName(driver ? driver : L""), m_strPrinterName(printer ? printer : L"")
{
    AppendLogPair(L"CCheckBid::CCheckBid : lpDriverName", m_strDriverName);
    AppendLogPair(L"CCheckBid::CCheckBid : lpPrinterName", m_strPrinterName);
    // The stored copies are passed, so a null name given to the constructor arrives here as an
    // empty text and the generation stays 1.
    JudgementBiDirectionalModule(m_strDriverName, m_strPrinterName);
}

void CCheckBid::JudgementBiDirectionalModule(LPCWSTR driver, LPCWSTR printer)
{
    m_nVersion = 1;
    if (!driver || !driver[0] || !printer || !printer[0])
        return;
    const DWORD version = GetQbApiVersion(driver, printer);
    AppendLogQbApiVersion(static_cast<int>(version));
    if (version != 0) {
        // A non-zero version value decides alone. For example, 7 gives 4, 3 gives 3, 2 gives 2,
        // and 1 gives 1.
        m_nVersion = version >= 4 ? 4 : version == 3 ? 3 : version == 2 ? 2 : 1;
        return;
    }
    const CWideString file = InstallScriptGetString(printer, CWideString(kDriverKeyPrefix) + driver, L"QBAPI32");
    if (file.IsEmpty())
        return;
    // The newest generation is tested first, so a file name containing both "QBAPI4" and "QBAPI3"
    // counts as 4.
    if (wcsstr(file, L"QBAPI4"))
        m_nVersion = 4;
    else if (wcsstr(file, L"QBAPI3"))
        m_nVersion = 3;
    else if (wcsstr(file, L"QBAPI2"))
        m_nVersion = 2;
}

BOOL CCheckBid::IsSharedPort() const
{
    CRegistryKey router(HKEY_LOCAL_MACHINE, kRequestRouterKey, false, KEY_READ);
    if (!router.IsOpen())
        return FALSE;
    for (DWORD index = 0;; ++index) {
        WCHAR name[kRouterNameChars + 1] = L"";
        DWORD nameChars = kRouterNameChars + 1;
        // name and nameChars are fresh for each index because RegEnumValueW overwrites the count;
        // a name of up to 16 characters fits.
        const LONG result = RegEnumValueW(router.Handle(), index, name, &nameChars, nullptr, nullptr, nullptr, nullptr);
        // A longer name is no port value; the walk goes on past it.
        if (result == ERROR_MORE_DATA)
            continue;
        // Any other failure, including ERROR_NO_MORE_ITEMS at the end, or an empty name ends the
        // walk with FALSE.
        if (result != ERROR_SUCCESS || !name[0])
            break;
        if (!IsRouterPortName(name))
            continue;
        // Read with room for a terminator of our own: the data need not end in one.
        WCHAR data[kRouterDataBytes / sizeof(WCHAR) + 1] = L"";
        DWORD bytes = kRouterDataBytes;
        DWORD type = 0;
        if (RegQueryValueExW(router.Handle(), name, nullptr, &type, reinterpret_cast<LPBYTE>(data), &bytes) !=
                ERROR_SUCCESS ||
            (type != REG_SZ && type != REG_EXPAND_SZ))
            continue;
        // bytes is what was read, at most 64, so the index is at most 32 and the extra element
        // takes the terminator. For example, "SHARE" stored with its terminator is 12 bytes, which
        // gives index 6.
        data[bytes / sizeof(WCHAR)] = L'\0';
        if (CompareStringOrdinal(data, -1, L"SHARE", -1, TRUE) == CSTR_EQUAL)
            return TRUE;
    }
    return FALSE;
}

BOOL CCheckBid::IsMonitoringAllowed() const
{
    switch (m_nVersion) {
    case 4: {
        CSKeeperControl control;
        if (control.Initialize(m_strDriverName, m_strPrinterName)) {
            DWORD state = 0;
            // If Check leaves state untouched it stays 0, which is not allowed. The machine key is
            // read only when the control library cannot be initialised.
            control.Check(&state);
            return state == 1 || state == 2;
        }
        return AllowMonitoringOf(kSKeeper4Key) != 0;
    }
    case 3:
        return FALSE;
    case 2:
        return AllowMonitoringOf(kSKeeper2Key) != 0;
    default: {
        // Generation 1, and any value other than 2, 3 and 4, only needs the key to exist; none of
        // its values are read.
        CRegistryKey key(HKEY_LOCAL_MACHINE, kSKeeperKey, false, KEY_READ);
        return key.IsOpen();
    }
    }
}
