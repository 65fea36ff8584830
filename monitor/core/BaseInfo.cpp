#include "BaseInfo.h"
#include "DriverRegMode.h"
#include "DriverFiles.h"
#include "SettingsReaders.h"
#include "TargetEntry.h"
#include "TraceScope.h"
#include <initializer_list>
#include <type_traits>

bool CBaseInfo::s_bProcessEnding = false;

namespace {

bool IsGiven(LPCWSTR text)
{
    return text && text[0];
}

} // namespace

bool CBaseInfo::FitsPathBuffer(LPCWSTR text)
{
    return !text || lstrlenW(text) < kPathChars;
}

CBaseInfo::~CBaseInfo()
{
    if (m_bRegModeOn && !s_bProcessEnding)
        DisableDriverRegModule();
    m_bRegModeOn = false;
}

void CBaseInfo::EndDriverRegMode()
{
    if (m_bRegModeOn)
        DisableDriverRegModule();
    m_bRegModeOn = false;
}

int CBaseInfo::SetPrinterInformation(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId, LPCWSTR dataFile,
                                     LPCWSTR resourceLibrary, BOOL* created)
{
    CTraceScope trace(L"CBaseInfo::SetPrinterInformation");
    // Every field is set or cleared on every return: nothing of the printer
    // named before stays beside this one's names.
    ClearFields();
    if (created)
        *created = FALSE;
    // A refused call keeps the registry mode of the last good one until the
    // next good one or the object's end.
    if (!IsGiven(printer) || !IsGiven(driver) || !IsGiven(port) || !IsGiven(modelId)) {
        trace.Write(L"ERROR : printer, driver, port or model ID missing\n");
        return -1;
    }
    for (LPCWSTR text : {printer, driver, port, modelId, dataFile, resourceLibrary}) {
        if (!FitsPathBuffer(text)) {
            trace.Write(L"ERROR : name or path too long\n");
            return -1;
        }
    }
    PrinterName = printer;
    DriverName = driver;
    PortName = port;
    ModelID = modelId;

    // One enable at a time: a later call may name another driver, whose
    // library then takes the place of the earlier one.
    EndDriverRegMode();
    const int mode = EnableDriverRegModule(kDriverRegByDriver, DriverName);
    if (mode < 0) {
        trace.Write(L"ERROR : the driver's registry-access library cannot be loaded\n");
        return -1;
    }
    m_bRegModeOn = mode > 0;

    IsEnablePrnInfo = 0;
    WCHAR path[MAX_PATH] = L"";
    if (IsGiven(dataFile))
        DatFileName = dataFile;
    else if (GetProfilePath(path, MAX_PATH, DriverName, ModelID, PrinterName) && path[0])
        DatFileName = path;
    trace.Write(L"ProfileName : %s\n", static_cast<LPCWSTR>(DatFileName));

    // The caller's library is the one to use whatever else is found.
    path[0] = L'\0';
    if (IsGiven(resourceLibrary))
        ResourceName = resourceLibrary;
    else if (!DatFileName.IsEmpty() && GetResDllPath(path, DriverName, ModelID, PrinterName))
        ResourceName = path;

    path[0] = L'\0';
    InstallPath = GetInstallPath(path, MAX_PATH, DriverName, ModelID, PrinterName) ? path : L"";
    IkwDriverKey = CWideString(kDriverKeyPrefix) + DriverName;

    WCHAR keyPath[kPathChars] = L"";
    if (DatFileName.IsEmpty()) {
        // Without the model's data the per-user entry is not made (its
        // defaults come from there); one that exists is still the printer's.
        const bool byPort = PrinterName.IsEmpty();
        if (FindTargetEntry(byPort ? PortName : PrinterName, byPort, keyPath, kPathChars) == 0)
            CurrentUserKey = keyPath;
        trace.Write(L"no model data file: CurrentUserKey : %s\n", static_cast<LPCWSTR>(CurrentUserKey));
        return 0;
    }
    if (!ResourceName.IsEmpty())
        IsEnablePrnInfo = 1;

    path[0] = L'\0';
    BmpResName = GetBmpDllPath(path, DriverName, ModelID, PrinterName) ? path : L"";
    trace.Write(L"BmpResName : %s\n", static_cast<LPCWSTR>(BmpResName));

    bool made = false;
    FindOrCreateTargetEntry(PrinterName, PortName, ModelID, nullptr, keyPath, &made);
    CurrentUserKey = keyPath;
    if (created)
        *created = made ? TRUE : FALSE;
    trace.Write(L"CurrentUserKey : %s\n", static_cast<LPCWSTR>(CurrentUserKey));
    trace.Write(L"InstallPath : %s\n", static_cast<LPCWSTR>(InstallPath));
    trace.Write(L"IkwDriverKey : %s\n", static_cast<LPCWSTR>(IkwDriverKey));

    WCHAR utility[MAX_PATH] = L"";
    GetPrivateProfileStringW(ModelID, L"UTILITY", L"", utility, MAX_PATH, DatFileName);
    // A library is loaded by its full path or not at all: without an install
    // folder the bare name would be searched for, and without a name the
    // folder is no library.
    if (!InstallPath.IsEmpty() && utility[0]) {
        UtilityDllName = InstallPath;
        const int length = UtilityDllName.GetLength();
        if (static_cast<LPCWSTR>(UtilityDllName)[length - 1] != L'\\')
            UtilityDllName += L"\\";
        UtilityDllName += utility;
    }
    trace.Write(L"UtilityDllName : %s\n", static_cast<LPCWSTR>(UtilityDllName));
    return IsEnablePrnInfo;
}

void CBaseInfo::ClearFields()
{
    for (CWideString* field : {&PrinterName, &DriverName, &PortName, &ModelID, &DatFileName, &ResourceName, &BmpResName,
                               &CurrentUserKey, &InstallPath, &IkwDriverKey, &UtilityDllName})
        field->Empty();
    IsEnablePrnInfo = -1;
}

namespace {

// The fields in one order for saving and restoring.
template <class Info, class Action>
void ForEachName(Info& info, Action action)
{
    using Name = std::conditional_t<std::is_const_v<Info>, const CWideString, CWideString>;
    Name* names[] = {&info.PrinterName, &info.DriverName,   &info.PortName,      &info.ModelID,
                     &info.DatFileName, &info.ResourceName, &info.BmpResName,    &info.CurrentUserKey,
                     &info.InstallPath, &info.IkwDriverKey, &info.UtilityDllName};
    for (int i = 0; i < 11; ++i)
        action(i, *names[i]);
}

} // namespace

void CBaseInfo::Save(SavedState& state) const
{
    ForEachName(*this, [&state](int i, const CWideString& name) { state.names[i] = name; });
    state.isEnablePrnInfo = IsEnablePrnInfo;
    state.regModeOn = m_bRegModeOn;
}

void CBaseInfo::Restore(const SavedState& state)
{
    ForEachName(*this, [&state](int i, CWideString& name) { name = state.names[i]; });
    IsEnablePrnInfo = state.isEnablePrnInfo;
    if (m_bRegModeOn && !state.regModeOn) {
        DisableDriverRegModule();
        m_bRegModeOn = false;
    } else if (!m_bRegModeOn && state.regModeOn) {
        m_bRegModeOn = EnableDriverRegModule(kDriverRegByDriver, DriverName) > 0;
    }
}
