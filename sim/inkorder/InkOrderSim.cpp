// Stand-in for the ink-order program (the driver value "DepExe"): records
// how it was started (command line and argument file, byte for byte), and,
// as its settings ask, holds the printer's ordering mutex for a while or asks
// the monitor library for the ink-order dialog as the real program does
// through PrSorvinPopUp. It answers message boxes itself and opens no
// address: both are recorded. See README.md.
#include "CmdLineParams.h"
#include "InkOrderLaunch.h"
#include "InkOrderSimLog.h"
#include "SystemCalls.h"
#include "TempFile.h"
#include <string>

namespace {

std::wstring g_logPath;
DWORD g_messageAnswer = IDOK;

std::string Escaped(const std::wstring& text)
{
    return EscapeInkOrderSimText(text.c_str(), text.size());
}

void LogEvent(const std::wstring& event)
{
    AppendInkOrderSimLog(g_logPath,
                         "event pid=" + std::to_string(GetCurrentProcessId()) + " " + Escaped(event) + "\n");
}

HINSTANCE WINAPI RecordShellExecute(HWND, LPCWSTR, LPCWSTR file, LPCWSTR, LPCWSTR, INT)
{
    LogEvent(std::wstring(L"shell=") + (file ? file : L""));
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}

int WINAPI AnswerMessageBox(HWND, LPCWSTR text, LPCWSTR caption, UINT)
{
    LogEvent(std::wstring(L"message=") + (text ? text : L"") + L"|" + (caption ? caption : L""));
    return static_cast<int>(g_messageAnswer);
}

// The value of the command line's first /FU token; empty when none.
std::wstring ArgFileOf(LPCWSTR commandLine)
{
    CCmdLineParams tokens;
    tokens.m_str = commandLine;
    WCHAR key[kCmdValueChars], value[kCmdValueChars];
    for (int i = 0; tokens.GetToken(i, key, value) >= 0; ++i) {
        if (lstrcmpiW(key, L"FU") == 0)
            return value;
    }
    return std::wstring();
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    WCHAR self[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring program(self);
    const std::wstring fileName = program.substr(program.find_last_of(L'\\') + 1);
    g_logPath = GetInkOrderSimString(fileName, kInkOrderSimLogValue);
    if (g_logPath.empty())
        g_logPath = InkOrderSimDefaultLogPath(program);
    g_messageAnswer = GetInkOrderSimDword(fileName, kInkOrderSimAnswerValue, IDOK);
    SystemCalls().pfnShellExecuteW = RecordShellExecute;
    SystemCalls().pfnMessageBoxW = AnswerMessageBox;

    // The start: the argument file is read before the options are taken,
    // which deletes it as the package's programs do.
    const LPCWSTR commandLine = GetCommandLineW();
    const std::wstring argFile = ArgFileOf(commandLine);
    std::wstring argPath;
    long long argBytes = -1;
    std::wstring argText;
    if (!argFile.empty()) {
        CTempFile file;
        const BYTE* content = nullptr;
        bool read = file.Read(argFile.c_str(), &content);
        if (!read) {
            WCHAR folder[MAX_PATH];
            GetTempFolder(folder);
            read = file.Read((std::wstring(folder) + argFile).c_str(), &content);
        }
        if (read) {
            argPath = file.GetName();
            argBytes = file.GetContentSize();
            argText.assign(reinterpret_cast<const wchar_t*>(content), file.GetContentSize() / sizeof(wchar_t));
        }
    }
    std::string record = "record pid=" + std::to_string(GetCurrentProcessId()) + "\n";
    record += "program=" + Escaped(program) + "\n";
    record += "command=" + Escaped(commandLine) + "\n";
    record += "argfile=" + Escaped(argFile) + "\n";
    record += "argpath=" + Escaped(argPath) + "\n";
    record += "argbytes=" + std::to_string(argBytes) + "\n";
    if (argBytes >= 0)
        record += "argtext=" + Escaped(argText) + "\n";
    record += "end\n";
    AppendInkOrderSimLog(g_logPath, record);

    CCmdLineParams options;
    options.m_str = commandLine;
    options.Parse();

    const DWORD holdMs = GetInkOrderSimDword(fileName, kInkOrderSimHoldValue, 0);
    if (holdMs > 0) {
        const CWideString name = InkOrderMutexNameOfPrinter(options.m_szPrinterName, program.c_str());
        HANDLE mutex = name.IsEmpty() ? nullptr : CreateMutexW(nullptr, FALSE, name);
        LogEvent(std::wstring(L"mutex=") + static_cast<LPCWSTR>(name) + (mutex ? L"" : L" (not made)"));
        Sleep(holdMs);
        if (mutex)
            CloseHandle(mutex);
    }
    if (GetInkOrderSimDword(fileName, kInkOrderSimCallBackValue, 0) == 1) {
        const SorvinPopUpParam param = {options.m_szT, options.m_szL, options.m_szN, options.m_szIC};
        LogEvent(L"callback");
        SorvinPopUpBackEnd(options.m_szPrinterName, options.m_szDriverName, options.m_szPortName,
                           options.m_szModelID, &param);
    }
    LogEvent(L"done");
    return static_cast<int>(GetInkOrderSimDword(fileName, kInkOrderSimExitCodeValue, 0));
}
