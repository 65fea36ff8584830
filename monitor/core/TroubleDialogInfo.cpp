// The trouble-shooting choice of a status object: a function of the printer's
// maintenance utility library, else a page of the resource library, else none.
// It runs at every status interpretation, so it never loads the communication
// library on its own, and it frees only its own reference of the utility
// library (a call that the status window or the tray program runs in it goes
// on).
#include "StatusInfo.h"
#include "PrinterContext.h"
#include "DriverFiles.h"
#include "LanguageSection.h"
#include "MonitorGlobals.h"
#include "QbApiChannel.h"
#include "TraceScope.h"
#include "UniqueHandle.h"
#include "UtilityFunctions.h"
#include "Utilities.h"

namespace {

// The channel whose mode bits tell a local printer from a network one.
const DWORD kLocalStatusChannel = 0x10000005;
const WORD kLocalStatusMode = 0x0003;

// True when the printer's channel kLocalStatusChannel is listed without the
// network bit. The channel list is asked through the process's binding only
// while another user holds it; otherwise the printer counts as not local.
bool IsLocalPrinter()
{
    if (!g_QbApiBase.AddUserIfHeld())
        return false;
    const bool byPort = CurrentBaseInfo().PrinterName.IsEmpty();
    CQbApiChannel channel(byPort ? kQbNameKindPort : kQbNameKindPrinter,
                          byPort ? CurrentBaseInfo().PortName : CurrentBaseInfo().PrinterName, kLocalStatusChannel,
                          kLocalStatusMode);
    // The channel is now a user of its own; its end frees the library when
    // it is the last.
    g_QbApiBase.DropUser();
    return channel.IsSelected() && !(channel.SelectedEntry().wMode & kQbModeNetwork);
}

// The utility library by its full path; null when there is none.
HMODULE LoadUtilityLibrary()
{
    const CWideString& path = CurrentBaseInfo().UtilityDllName;
    const int length = path.GetLength();
    // The path is the install folder followed by the model's "UTILITY" name:
    // without a name, or without a folder, there is nothing to load.
    if (length == 0 || static_cast<LPCWSTR>(path)[length - 1] == L'\\' || !IsAbsolutePath(path))
        return nullptr;
    return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

class CUtilityChoice
{
public:
    CUtilityChoice(HMODULE library, CTraceScope& trace, TroubleDialogInfo& info)
        : m_library(library), m_trace(trace), m_info(info)
    {
    }

    void Choose(int statusNo, bool local, WORD parameter)
    {
        if (local && statusNo == kStatusInkCharging && CurrentModelSettings().SetupUtility != 0) {
            m_trace.Write(L"Setup Utility\n");
            Offer("UtSetupfromIkwW", TROUBLESHOOT_TYPE_SETUP, 0);
        } else if (statusNo == kStatusPaperJam) {
            if (Supports(kUtSupportPaperJam, false)) {
                m_trace.Write(L"Paper Jam Window\n");
                Offer("WndMethodPaperJamW", TROUBLESHOOT_TYPE_PAPERJAM, 0);
            }
        } else if (!local || !Supports(kUtSupportInkUtility, true)) {
            m_trace.Write(L"Ink Replacement Window\n");
            Offer("WndInkReplacementW", TROUBLESHOOT_TYPE_WINDOW, parameter);
        } else {
            m_trace.Write(L"Ink Replacement Utility\n");
            Offer("UtInkReplacementW", TROUBLESHOOT_TYPE_UTILITY, 0);
        }
    }

private:
    // UtIsSupportTypeW's answer for the printer; missing: whenMissing.
    bool Supports(int type, bool whenMissing) const
    {
        const auto isSupported = GetExportAs<PFN_UtIsSupportTypeW>(m_library, "UtIsSupportTypeW");
        if (!isSupported)
            return whenMissing;
        return isSupported(CurrentBaseInfo().PrinterName, CurrentBaseInfo().DriverName, type) != 0;
    }

    void Offer(const char* function, DWORD type, WORD parameter)
    {
        if (!GetProcAddress(m_library, function))
            return;
        m_info.dwType = type;
        m_info.wParameter = parameter;
    }

    HMODULE m_library; // not owned
    CTraceScope& m_trace;
    TroubleDialogInfo& m_info;
};

} // namespace

void CStatusInfo::SetTroubleDialogInfo(const StatusInfoEntry& statusInfo, TroubleDialogInfo& info) const
{
    CTraceScope trace(L"CStatusInfo::SetTroubleDialogInfo");
    info = TroubleDialogInfo();
    CWideString key;
    key.Format(L"TSS%03d", statusInfo.nTroubleShootNo);
    WCHAR section[kPathChars];
    if (GetLanguageSection(section, sizeof(section), m_strDataFile) == 0 &&
        GetPrivateProfileIntW(section, key, 0, m_strDataFile) == 0) {
        trace.Write(L"CStatusInfo::SetTroubleDialogInfo GetCurLangInt() == 0\n");
        return;
    }

    if (statusInfo.nUtilityParam >= 0) {
        const bool local = IsLocalPrinter();
        CModuleHandle library(LoadUtilityLibrary());
        if (library) {
            CUtilityChoice(library.Get(), trace, info)
                .Choose(statusInfo.nStatusNo, local, static_cast<WORD>(statusInfo.nUtilityParam));
            library.Reset();
            if (info.dwType != TROUBLESHOOT_TYPE_NONE)
                return;
        }
    }

    const int page = kTroubleShootPageBase + statusInfo.nTroubleShootNo;
    const HRSRC resource = ResourceModule() && page >= 0 && page <= 0xFFFF
                               ? FindResourceW(ResourceModule(), MAKEINTRESOURCEW(page), RT_RCDATA)
                               : nullptr;
    if (resource) {
        info.dwType = TROUBLESHOOT_TYPE_PAGE;
        info.hResource = resource;
        return;
    }
    trace.Write(L"CStatusInfo::SetTroubleDialogInfo pTsInfo->dwType = 0 return\n");
}
