#pragma once
// A resource library of the driver (language resource library, bitmap
// library...) loaded by its full path for the life of an export, window or
// program. No function of it is called; resources are read by id from Get().
//
// The language resource library also serves as the process's default string
// module (CWideString::LoadString) while it is loaded. Libraries used for
// strings form a stack: freeing one puts back the module that was the
// default before it, so no later string load reads a freed module, whatever
// order the libraries are freed in.
#include "UniqueHandle.h"
#include <windows.h>

class CResourceLibrary
{
public:
    CResourceLibrary() = default;
    // Free().
    ~CResourceLibrary();
    CResourceLibrary(const CResourceLibrary&) = delete;
    CResourceLibrary& operator=(const CResourceLibrary&) = delete;

    // LoadLibraryW of path; frees what this object held first. False, with
    // the last error of the load, when it does not load (null or empty path:
    // ERROR_INVALID_PARAMETER).
    bool Load(LPCWSTR path);
    // The driver's language resource library (GetResDllPath: install folder
    // + "ResDll" of the language section), which then becomes the default
    // string module until it is freed. False, holding nothing, when there is
    // no such library or it does not load (ERROR_FILE_NOT_FOUND when the
    // model data names none).
    bool LoadLanguageLibrary(LPCWSTR driver, LPCWSTR modelId, LPCWSTR printer);
    // The driver's bitmap library (GetBmpDllPath: install folder + "BmpDll"
    // of the model's section). False as above.
    bool LoadBitmapLibrary(LPCWSTR driver, LPCWSTR modelId, LPCWSTR printer);

    // Makes the held library the default string module until it is freed or
    // detached. Nothing when none is held or it already serves.
    void UseForStrings();
    // Gives up the default string module (as described above), then frees
    // the library. Nothing when none is held.
    void Free();

    // Takes ownership of module (freeing what was held first); it does not
    // serve strings until UseForStrings.
    void Attach(HMODULE module);
    // Gives up the default string module and hands the library to the
    // caller, who frees it.
    HMODULE Detach();

    // The library (owned), null when none is loaded.
    HMODULE Get() const { return m_module.Get(); }
    bool IsLoaded() const { return m_module.IsValid(); }
    // True while the library is on the stack of string modules.
    bool ServesStrings() const { return m_servesStrings; }

private:
    void WithdrawFromStrings();

    CModuleHandle m_module;
    bool m_servesStrings = false;
    HMODULE m_previousDefault = nullptr;  // the default this library replaced, not owned
    CResourceLibrary* m_pOlder = nullptr; // stack neighbours, not owned
    CResourceLibrary* m_pNewer = nullptr;
};
