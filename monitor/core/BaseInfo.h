#pragma once
// The printer that the library's exports work for: names given by the
// caller and the paths and keys found from them. One global instance,
// refilled by every export that takes names.
#include "ObjectBase.h"
#include "WideString.h"

class CBaseInfo : public CObjectBase
{
public:
    CBaseInfo() = default;
    // Ends the driver registry mode that SetPrinterInformation switched on
    // (not when the process is ending: then no other library is called).
    ~CBaseInfo() override;
    CBaseInfo(const CBaseInfo&) = delete;
    CBaseInfo& operator=(const CBaseInfo&) = delete;

    // Fills the object for a printer; -1 when a name is missing or longer
    // than the system's name and path buffers take (FitsPathBuffer), or the
    // driver's registry-access library is not available, 0 when the model
    // data file or resource library is not known, 1 when both are. Every
    // field is set or cleared on every return, so nothing of the printer
    // named before stays. A resource library or model data file the caller
    // names is the one kept. Without a model data file the fields it gives
    // (bitmap and utility libraries) are empty and no per-user entry is made
    // (an existing one is kept). created (optional) tells whether the
    // printer's per-user entry was made now.
    int SetPrinterInformation(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId, LPCWSTR dataFile,
                              LPCWSTR resourceLibrary, BOOL* created = nullptr);

    // Ends this object's enable of the driver registry mode (an export that
    // must leave the mode as it found it); the names stay. Nothing when the
    // mode was not enabled here.
    void EndDriverRegMode();

    CWideString PrinterName;
    CWideString DriverName;
    CWideString PortName;
    CWideString ModelID;
    CWideString DatFileName;
    CWideString ResourceName;
    CWideString BmpResName;
    CWideString CurrentUserKey; // below HKEY_CURRENT_USER; empty when there is no entry
    CWideString InstallPath;    // with a trailing backslash, or empty
    CWideString IkwDriverKey;
    CWideString UtilityDllName;
    int IsEnablePrnInfo = -1; // -1 not set or failed, 0 names set, 1 resource library known too

    static void SetProcessEnding(bool ending) { s_bProcessEnding = ending; }
    // True for a null text or one shorter than kPathChars: what the spooler,
    // the registry and the profile readers are given. Longer names are
    // refused before they reach the system (a profile read of a path of
    // thousands of characters does not return).
    static bool FitsPathBuffer(LPCWSTR text);

    // What SetPrinterInformation fills, with this object's enable of the
    // driver registry mode: for a call that fills the object for a printer of
    // its own and must put the caller's printer back afterwards.
    struct SavedState
    {
        CWideString names[11];
        int isEnablePrnInfo = -1;
        bool regModeOn = false;
    };
    void Save(SavedState& state) const;
    // Puts the fields back and this object's enable of the mode as it was
    // (an enable in force keeps the library it has loaded).
    void Restore(const SavedState& state);

private:
    void ClearFields();

    // This object's one enable of the driver registry mode.
    bool m_bRegModeOn = false;
    static bool s_bProcessEnding;
};

extern CBaseInfo g_BaseInfo;
