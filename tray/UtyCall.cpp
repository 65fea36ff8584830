#include "UtyCall.h"
#include "NamedObject.h"
#include "SettingsReaders.h"
#include "TraceScope.h"
#include "TrayLog.h"
#include "UtilityFunctions.h"
#include "Utilities.h"
#include <process.h>
#include <cwchar>

const wchar_t kUtyCallSemaphorePrefix[] = L"IKW_UtyCall_OBJ_";

namespace {

// The utility library's functions by the id after "/U". Only the marked ones
// are called; the others are known by name only.
struct UtilityFunction
{
    int id;
    const char* exportName;
    bool called;
    const wchar_t* enterLog;
    const wchar_t* exitLog;
};
const UtilityFunction kUtilityFunctions[] = {
    {1, "UtPrintNozzleTestPatternW", true, L"Enter pfPrintNozzleW", L"Exit pfPrintNozzleW"},
    {2, "UtCleanHeadW", true, L"Enter pfCleaningW", L"Exit pfCleaningW"},
    {3, "UtAlignGapW", true, L"Enter pfAlignGapW", L"Exit pfAlignGapW"},
    {4, "WndInkReplacementW", false, nullptr, nullptr},
    {5, "UtInkReplacementW", false, nullptr, nullptr},
    {6, "UtSetupW", false, nullptr, nullptr},
    {7, "UtAbsInkRepW", false, nullptr, nullptr},
    {8, "UtSetupfromIkwW", false, nullptr, nullptr},
    {9, "UtAlignCutterW", false, nullptr, nullptr},
    {10, "UtCleanCutterW", false, nullptr, nullptr},
    {11, "UtAutoCleanHeadW", true, L"Enter pfAutoCleanHeadW", L"Exit pfAutoCleanHeadW"},
    {12, "UtSetupAutoCleanHeadW", false, nullptr, nullptr},
    {13, "WndMaintenanceTankReplacementW", false, nullptr, nullptr},
};

const UtilityFunction* FindUtilityFunction(int id)
{
    for (const UtilityFunction& function : kUtilityFunctions)
        if (function.id == id)
            return &function;
    return nullptr;
}

// What separates the library from the utility id in a "Menu" value.
const wchar_t kUtilityIdMark[] = L" /U";

bool IsEmptyText(LPCWSTR text)
{
    return !text || !text[0];
}

// The library of a "Menu" value as a full path: a full path as it is, a bare
// file name in the install folder; anything else (a relative path, which the
// current folder or the search order would resolve) is refused.
bool LibraryPath(LPWSTR out, LPCWSTR named, LPCWSTR installFolder)
{
    out[0] = L'\0';
    if (IsAbsolutePath(named)) {
        lstrcpyW(out, named);
        return true;
    }
    if (IsEmptyText(installFolder) || !CDriverFiles::IsPlainFileName(named) ||
        lstrlenW(installFolder) + lstrlenW(named) >= kPathChars)
        return false;
    lstrcpyW(out, installFolder);
    lstrcatW(out, named);
    return true;
}

} // namespace

CUtyCall::~CUtyCall()
{
    if (m_hThread)
        CloseHandle(m_hThread);
    if (m_hSemaphore)
        CloseHandle(m_hSemaphore);
}

int CUtyCall::IsUtyCallMenu(LPCWSTR driver, LPCWSTR printer, LPCWSTR modelId, LPCWSTR menuValue)
{
    AppendLog(L"CUtyCall::IsUtyCallMenu");
    if (IsEmptyText(driver) || IsEmptyText(modelId) || IsEmptyText(menuValue))
        return 0;
    // The model data file as the frame finds it, fall-back included.
    WCHAR datName[kPathChars];
    if (!GetProfilePath(datName, kPathChars, driver, modelId, printer))
        datName[0] = L'\0';
    AppendLogPair(L"CUtyCall::IsUtyCallMenu : csDatName", datName);
    if (!datName[0])
        return 0;
    WCHAR utility[kPathChars] = L"";
    GetPrivateProfileStringW(modelId, L"UTILITY", L"", utility, kPathChars, datName);
    return utility[0] && wcsstr(menuValue, utility) ? 1 : 0;
}

void CUtyCall::GiveBack()
{
    if (m_hSemaphore)
        ReleaseSemaphore(m_hSemaphore, 1, nullptr);
}

void CUtyCall::StartUtyCall(LPCWSTR printer, LPCWSTR menuValue, LPCWSTR installFolder)
{
    AppendLog(L"CUtyCall::StartUtyCall");
    const CWideString name = MakeObjectName(kUtyCallSemaphorePrefix, printer);
    AppendLogPair(L"Semaphore name", name);
    if (!m_hSemaphore) {
        // Opens the semaphore when another process made it first.
        m_hSemaphore = CreateSemaphoreW(nullptr, 1, 1, name);
        if (!m_hSemaphore) {
            AppendLogNumber(L"CreateSemaphore error", static_cast<int>(GetLastError()));
            return;
        }
    }
    if (WaitForSingleObject(m_hSemaphore, 0) != WAIT_OBJECT_0) {
        AppendLog(L"Utility executing");
        return;
    }
    // From here on the semaphore is held: every way out gives it back.
    LPCWSTR mark = menuValue ? wcsstr(menuValue, kUtilityIdMark) : nullptr;
    if (!printer || lstrlenW(printer) >= kPathChars || !mark || mark - menuValue >= kPathChars) {
        GiveBack();
        return;
    }
    lstrcpyW(m_szPrinter, printer);
    WCHAR named[kPathChars];
    lstrcpynW(named, menuValue, static_cast<int>(mark - menuValue) + 1);
    if (!LibraryPath(m_szLibrary, named, installFolder)) {
        AppendLogPair(L"Not a full path", named);
        GiveBack();
        return;
    }
    m_nUtilityId = _wtoi(mark + lstrlenW(kUtilityIdMark));
    AppendLogPair(L"Library", m_szLibrary);
    AppendLogNumber(L"Utility id", m_nUtilityId);
    if (m_hThread)
        CloseHandle(m_hThread);
    m_hThread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ThreadProc, this, 0, nullptr));
    if (!m_hThread) {
        AppendLog(L"Error _beginthreadex");
        GiveBack();
    }
}

unsigned __stdcall CUtyCall::ThreadProc(void* param)
{
    static_cast<CUtyCall*>(param)->UtyCallMain();
    return 0;
}

void CUtyCall::UtyCallMain()
{
    AppendLog(L"CUtyCall::UtyCallMain");
    const HMODULE library = LoadLibraryW(m_szLibrary);
    if (!library) {
        GiveBack();
        AppendLog(L"Error LoadLibrary");
        return;
    }
    const UtilityFunction* function = FindUtilityFunction(m_nUtilityId);
    if (function && function->called) {
        const auto call = GetExportAs<PFN_UtMaintenanceW>(library, function->exportName);
        AppendLog(function->enterLog);
        if (call)
            call(m_szPrinter, m_szText4, m_szText1, m_szText2);
        AppendLog(function->exitLog);
    } else {
        AppendLog(L"default");
    }
    FreeLibrary(library);
    GiveBack();
    AppendLog(L"Exit CUtyCall::UtyCallMain");
}

bool CUtyCall::CheckUtyCall()
{
    AppendLog(L"CUtyCall::CheckUtyCall");
    if (m_hSemaphore && WaitForSingleObject(m_hSemaphore, 0) == WAIT_TIMEOUT) {
        AppendLog(L"Utility executing");
        return true;
    }
    GiveBack();
    AppendLog(L"Utility not executing");
    return false;
}

void CUtyCall::WaitUtyCall()
{
    AppendLog(L"CUtyCall::CheckUtyCall");
    // Without a worker of this program no call of its own ever ran.
    if (!m_hSemaphore || !m_hThread)
        return;
    // The worker gives the count back when the library's function returns;
    // the user is working with that function meanwhile, so there is no time
    // limit. The lower index wins when both are signalled: a free semaphore
    // is taken (and given back) before the worker's end is looked at.
    const HANDLE handles[2] = {m_hSemaphore, m_hThread};
    const DWORD count = 2;
    for (;;) {
        const DWORD result = MsgWaitForMultipleObjects(count, handles, FALSE, INFINITE, QS_SENDMESSAGE);
        if (result == WAIT_OBJECT_0) {
            GiveBack();
            return;
        }
        if (result != WAIT_OBJECT_0 + count) {
            // This program's worker has ended (the count is another
            // process's now), or the wait failed.
            return;
        }
        // Handles what other threads sent; posted messages stay queued.
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}
