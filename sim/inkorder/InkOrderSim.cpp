// Stand-in for the ink-order program (the driver value "DepExe"): records
// how it was started (command line and argument file, byte for byte), and,
// as its settings ask, holds the printer's ordering mutex for a while or asks
// the monitor library for the ink-order dialog as the real program does
// through PrSorvinPopUp. It answers message boxes itself and opens no
// address: both are recorded. See README.md.
#include "CmdLineParams.h"
#include "InkOrderLaunch.h"
#include "InkOrderSim.h"
#include "SystemCalls.h"
#include <string>

namespace {

std::wstring g_logPath;
DWORD g_messageAnswer = IDOK;

HINSTANCE WINAPI RecordShellExecute(HWND, LPCWSTR, LPCWSTR file, LPCWSTR, LPCWSTR, INT)
{
    AppendRecorderEvent(g_logPath, std::wstring(L"shell=") + (file ? file : L""));
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}

int WINAPI AnswerMessageBox(HWND, LPCWSTR text, LPCWSTR caption, UINT)
{
    AppendRecorderEvent(g_logPath, std::wstring(L"message=") + (text ? text : L"") + L"|" + (caption ? caption : L""));
    return static_cast<int>(g_messageAnswer);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    // The start is recorded as the recording program records it; the
    // argument file is read before the options are taken, which deletes it
    // as the package's programs do.
    const RecorderRecord record = RecordOwnStart();
    const std::wstring& program = record.program;
    const std::wstring settings = RecorderSettingsName(program);
    g_logPath = RecorderLogPath(settings, program);
    g_messageAnswer = GetRecorderDword(settings, kInkOrderSimAnswerValue, IDOK);
    SystemCalls().pfnShellExecuteW = RecordShellExecute;
    SystemCalls().pfnMessageBoxW = AnswerMessageBox;
    AppendRecorderLog(g_logPath, FormatRecorderRecord(record));

    CCmdLineParams options;
    options.m_str = record.command.c_str();
    options.Parse();

    const DWORD holdMs = GetRecorderDword(settings, kInkOrderSimHoldValue, 0);
    if (holdMs > 0) {
        const CWideString name = InkOrderMutexNameOfPrinter(options.m_szPrinterName, program.c_str());
        HANDLE mutex = name.IsEmpty() ? nullptr : CreateMutexW(nullptr, FALSE, name);
        AppendRecorderEvent(g_logPath,
                            std::wstring(L"mutex=") + static_cast<LPCWSTR>(name) + (mutex ? L"" : L" (not made)"));
        Sleep(holdMs);
        if (mutex)
            CloseHandle(mutex);
    }
    if (GetRecorderDword(settings, kInkOrderSimCallBackValue, 0) == 1) {
        const SorvinPopUpParam param = {options.m_szT, options.m_szL, options.m_szN, options.m_szIC};
        AppendRecorderEvent(g_logPath, L"callback");
        SorvinPopUpBackEnd(options.m_szPrinterName, options.m_szDriverName, options.m_szPortName, options.m_szModelID,
                           &param);
    }
    AppendRecorderEvent(g_logPath, L"done");
    return static_cast<int>(GetRecorderDword(settings, kRecorderExitCodeValue, 0));
}
