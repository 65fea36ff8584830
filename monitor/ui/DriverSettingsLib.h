#pragma once
// The driver maker's driver-settings library (tvset64.dll, 32-bit builds
// tvset32.dll), bound for one help request, and the look-up of the printer's
// help file. The library is loaded only by full path from the driver's
// install folder; none of its functions is called except, at release, the
// closing of a settings handle and device context the binding holds.
#include "DriverSettingsFunctions.h"
#include "ObjectBase.h"
#include "UniqueHandle.h"
#include "WideString.h"

// The HTML help topic of a dialog control in the help file that
// GetHelpFile gives: "<help file>::HTML\0X<context, 4 hex digits>.htm>"
// followed by the help window type. The backslash before "0X" is a
// character of the topic path (the page "0X<context>.htm" in the folder
// "HTML" of the help file), never an end of the text.
CWideString MakeHelpTopic(LPCWSTR helpFile, DWORD contextId, LPCWSTR windowType);

class CDriverSettingsLib : public CObjectBase
{
public:
    // Stores the names (null counts as empty) and binds the library from the
    // install folder; IsUsable() tells whether it loaded with every function.
    CDriverSettingsLib(LPCWSTR driver, LPCWSTR modelId, LPCWSTR printer, LPCWSTR port);
    // Releases everything (see Release).
    ~CDriverSettingsLib() override;
    CDriverSettingsLib(const CDriverSettingsLib&) = delete;
    CDriverSettingsLib& operator=(const CDriverSettingsLib&) = delete;

    int IsUsable() const { return m_bUsable; }
    // The printer's help file into out (kPathChars characters): the file
    // that the driver data file's key named by the model data file's
    // language value "VifHelpFile" gives, in the install folder; else the
    // help file of the printer's driver. 1 with the path; 0, out empty, when
    // there is none or it does not fit. Works whether or not the library is
    // usable; modelFile may be null.
    int GetHelpFile(LPWSTR out, LPCWSTR modelFile);
    // TVDM_Close of the held settings handle: 0 without the function, 1
    // without a handle, else its result.
    int Close();

    // The library's file name in this build.
    static const wchar_t kLibraryName[];
    HMODULE GetModule() const { return m_hModule.Get(); }

private:
    // Binds the twelve functions by name in order; 0 at the first missing one.
    int Bind();
    // Deletes a held device context, closes a held settings handle, frees
    // the library.
    void Release();

    int m_bUsable;
    DriverSettingsFunctions m_functions;
    // Owned, but closed by the library's own functions (TVDM_DeleteDC,
    // TVDM_Close) before the library goes (Release): no owner type of their
    // own, as their close needs the library bound.
    HANDLE m_hSettings;
    HDC m_hDC;
    CWideString m_strDriver;
    CWideString m_strModelId;
    CWideString m_strPrinter;
    CWideString m_strPort;
    CModuleHandle m_hModule;
};
