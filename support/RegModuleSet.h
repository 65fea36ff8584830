#pragma once
// Binding of the printer driver's registry-access library. The library is found
// through the printer's (or driver's) data file, loaded by its full path from the
// driver folder, and its two function tables are bound by ordinal. One library
// is loaded per process at a time.
#include "HeapString.h"
#include "UniqueHandle.h"
#include <windows.h>

// The library's three called functions (ordinals 4, 11 and 7), as it exports them.
typedef LONG(WINAPI* RegModOpenKeyProc)(HKEY root, LPCWSTR subkey, DWORD options, REGSAM access, PHKEY result);
typedef LONG(WINAPI* RegModQueryValueProc)(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                           LPDWORD size);
typedef LONG(WINAPI* RegModCloseKeyProc)(HKEY key);

// Answer of an operation whose function is not bound.
constexpr LONG kRegModuleUnbound = ERROR_INVALID_ACCESS; // 12

class CRegModuleBase
{
public:
    CRegModuleBase() = default;
    virtual ~CRegModuleBase();
    CRegModuleBase(const CRegModuleBase&) = delete;
    CRegModuleBase& operator=(const CRegModuleBase&) = delete;

    // Clears the table; frees the library when this object loaded it.
    virtual void Release() = 0;

    static bool IsLoaded() { return s_module != nullptr; }
    // The loaded library, null when none (owned by the object that loaded it).
    static HMODULE Module() { return s_module; }

protected:
    // Binds ordinals[i] into table[i]; the first missing ordinal clears the whole
    // table and fails.
    static bool BindTable(FARPROC* table, const WORD* ordinals, int count);
    void FreeIfLoadedHere();

    static HMODULE s_module; // the process's one library; m_loaded of the object that loaded it holds it
    CHeapString m_path;      // path this object loaded
    CModuleHandle m_loaded;  // s_module, when this object loaded it
};

// First function table (ordinals 2, 4, 6, 9, 11, 13, 15, 17, 19): open and query.
class CRegModuleLoader : public CRegModuleBase
{
public:
    ~CRegModuleLoader() override;
    // Loads the library of the printer's or driver's data file unless one is
    // loaded already, then binds table 1. True when a library is loaded, even
    // when the table could not be bound.
    bool LoadByPrinter(LPCWSTR printer);
    bool LoadByDriver(LPCWSTR driver);
    void Release() override;

    // The library's answers, passed through; 12 when unbound. On failure
    // *result and the buffer hold what the library left there.
    LONG OpenKey(LPCWSTR subkey, REGSAM access, PHKEY result) const;
    LONG QueryValue(HKEY key, LPCWSTR name, LPBYTE data, LPDWORD size) const;
    bool IsBound() const { return m_table[0] != nullptr; }

private:
    bool LoadPath(LPCWSTR path);
    // Loads path unless a library is loaded, then binds table 1.
    bool LoadAndBind(LPCWSTR path);

    FARPROC m_table[9] = {};
};

// Second function table (ordinals 1, 3, 5, 8, 10, 12, 14, 16, 18, 7, 20): close.
// Never loads the library itself.
class CRegModuleBinder : public CRegModuleBase
{
public:
    ~CRegModuleBinder() override;
    // Bind table 2 when a library is loaded; true when one is.
    bool BindByPrinter(LPCWSTR printer);
    bool BindByDriver(LPCWSTR driver);
    void Release() override;

    // False when close is not bound (the key is then left as it is).
    bool CloseKey(HKEY key) const;
    bool IsBound() const { return m_table[0] != nullptr; }

private:
    bool Bind();

    FARPROC m_table[11] = {};
};

// A binder and a loader: what the driver registry mode switches on and off.
class CRegModuleSet
{
public:
    virtual ~CRegModuleSet();

    enum class NameKind
    {
        Printer = 1,
        Driver = 2
    };
    // Loads and binds both tables; true when the library is loaded.
    bool Load(NameKind kind, LPCWSTR name);
    // Releases the binder, then the loader (which frees the library).
    void Release();

    LONG OpenKey(LPCWSTR subkey, REGSAM access, PHKEY result) const { return m_loader.OpenKey(subkey, access, result); }
    LONG QueryValue(HKEY key, LPCWSTR name, LPBYTE data, LPDWORD size) const
    {
        return m_loader.QueryValue(key, name, data, size);
    }
    bool CloseKey(HKEY key) const { return m_binder.CloseKey(key); }

private:
    CRegModuleBinder m_binder;
    CRegModuleLoader m_loader;
};

// Windows NT 5.0 or later, where drivers bring the library.
bool IsNT5OrLater();
