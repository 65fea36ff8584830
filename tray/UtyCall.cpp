#include "UtyCall.h"
#include "NamedObject.h"
#include "SettingsReaders.h"
#include "TraceScope.h"
#include "TrayLog.h"
#include "UtilityFunctions.h"
#include "Utilities.h"
#include <new>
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

// One call on its worker: loads the library, calls the function and gives
// the semaphore back. It works on copies and a semaphore handle of its own.
class CUtyCallWork : public CWorkerTask
{
public:
    WCHAR szText1[kPathChars] = L"";   // always empty
    WCHAR szText2[kPathChars] = L"";   // always empty
    WCHAR szPrinter[kPathChars] = L""; // printer of the call
    WCHAR szText4[kPathChars] = L"";   // always empty
    WCHAR szLibrary[kPathChars] = L""; // full path of the utility library
    int nUtilityId = 0;                // the number after "/U"
    CKernelHandle hSemaphore;          // held from the start of the call

private:
    ~CUtyCallWork() override = default;
    void Run() override;
};

void CUtyCallWork::Run()
{
    AppendLog(L"CUtyCall::UtyCallMain");
    CModuleHandle library(LoadLibraryW(szLibrary));
    if (!library) {
        ReleaseSemaphore(hSemaphore.Get(), 1, nullptr);
        AppendLog(L"Error LoadLibrary");
        return;
    }
    const UtilityFunction* function = FindUtilityFunction(nUtilityId);
    if (function && function->called) {
        const auto call = GetExportAs<PFN_UtMaintenanceW>(library.Get(), function->exportName);
        AppendLog(function->enterLog);
        if (call)
            call(szPrinter, szText4, szText1, szText2);
        AppendLog(function->exitLog);
    } else {
        AppendLog(L"default");
    }
    // Freed before the semaphore is given back: the call is over only then.
    library.Reset();
    ReleaseSemaphore(hSemaphore.Get(), 1, nullptr);
    AppendLog(L"Exit CUtyCall::UtyCallMain");
}

} // namespace

CUtyCall::~CUtyCall() = default;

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
        ReleaseSemaphore(m_hSemaphore.Get(), 1, nullptr);
}

void CUtyCall::StartUtyCall(LPCWSTR printer, LPCWSTR menuValue, LPCWSTR installFolder)
{
    AppendLog(L"CUtyCall::StartUtyCall");
    const CWideString name = MakeObjectName(kUtyCallSemaphorePrefix, printer);
    AppendLogPair(L"Semaphore name", name);
    if (!m_hSemaphore) {
        // Opens the semaphore when another process made it first.
        m_hSemaphore.Reset(CreateSemaphoreW(nullptr, 1, 1, name));
        if (!m_hSemaphore) {
            AppendLogNumber(L"CreateSemaphore error", static_cast<int>(GetLastError()));
            return;
        }
    }
    if (WaitForSingleObject(m_hSemaphore.Get(), 0) != WAIT_OBJECT_0) {
        AppendLog(L"Utility executing");
        return;
    }
    // From here on the semaphore is held: every way out gives it back.
    LPCWSTR mark = menuValue ? wcsstr(menuValue, kUtilityIdMark) : nullptr;
    CUtyCallWork* work = new (std::nothrow) CUtyCallWork;
    if (!work || !printer || lstrlenW(printer) >= kPathChars || !mark || mark - menuValue >= kPathChars) {
        if (work)
            work->Release();
        GiveBack();
        return;
    }
    lstrcpyW(work->szPrinter, printer);
    WCHAR named[kPathChars];
    lstrcpynW(named, menuValue, static_cast<int>(mark - menuValue) + 1);
    if (!LibraryPath(work->szLibrary, named, installFolder)) {
        AppendLogPair(L"Not a full path", named);
        work->Release();
        GiveBack();
        return;
    }
    work->nUtilityId = _wtoi(mark + lstrlenW(kUtilityIdMark));
    AppendLogPair(L"Library", work->szLibrary);
    AppendLogNumber(L"Utility id", work->nUtilityId);
    // The last call's worker has given the semaphore back: it is done, or
    // about to be.
    m_worker.LetGo();
    const HANDLE process = GetCurrentProcess();
    HANDLE copy = nullptr;
    if (DuplicateHandle(process, m_hSemaphore.Get(), process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        work->hSemaphore.Reset(copy);
    if (!work->hSemaphore || !m_worker.Start(work)) {
        AppendLog(L"Error _beginthreadex");
        GiveBack();
    }
    work->Release();
}

bool CUtyCall::CheckUtyCall()
{
    AppendLog(L"CUtyCall::CheckUtyCall");
    if (m_hSemaphore && WaitForSingleObject(m_hSemaphore.Get(), 0) == WAIT_TIMEOUT) {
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
    if (!m_hSemaphore || !m_worker.HasThread())
        return;
    // The worker gives the count back when the library's function returns;
    // the user is working with that function meanwhile, so there is no time
    // limit. The lower index wins when both are signalled: a free semaphore
    // is taken (and given back) before the worker's end is looked at.
    const HANDLE handles[2] = {m_hSemaphore.Get(), m_worker.Thread()};
    if (WaitHandlingSentMessages(2, handles, INFINITE) == WAIT_OBJECT_0)
        GiveBack();
    // Otherwise this program's worker has ended (the count is another
    // process's now), or the wait failed.
}
