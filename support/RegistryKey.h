#pragma once
// Registry key objects: an open key with typed value access, enumeration and
// tree deletion (CRegistryKey), and a machine-wide key that reads through the
// driver's registry-access library while the driver registry mode is on
// (CHklmRegistryKey). No operation throws; reads fall back to the caller's
// default, writes and deletions answer false. One thread uses a key at a time.
#include "UniqueHandle.h"
#include "WideString.h"
#include <windows.h>

class CRegistryKey
{
public:
    CRegistryKey();
    // Opens (or, with create, creates) root\subkey. Access 0 means KEY_ALL_ACCESS
    // when creating and KEY_READ when opening. IsOpen() tells the outcome.
    CRegistryKey(HKEY root, LPCWSTR subkey, bool create, REGSAM access = 0);
    virtual ~CRegistryKey();
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    // Creates or opens the key (non-volatile, no class). True only when the
    // key was newly created; an existing key is opened and answers false.
    bool Create(HKEY root, LPCWSTR subkey, REGSAM access);
    // Opens the key; returns and keeps the success.
    bool Open(HKEY root, LPCWSTR subkey, REGSAM access);
    virtual void Close();

    bool IsOpen() const { return m_bOpen != 0; }
    HKEY Handle() const { return m_hKey.Get(); }
    REGSAM Access() const { return m_samAccess; }

    // Name of subkey (value) number index, up to 256 characters; empty when the
    // key is closed or the index is past the end.
    CWideString EnumKey(DWORD index) const;
    CWideString EnumValue(DWORD index) const;
    // The REG_SZ data of value number index, its name (up to 255 characters)
    // in name. Both empty when the key is closed, the index is past the end or
    // the value cannot be read; a value that is not a REG_SZ of at most 255
    // characters gives its name with empty data, so a walk can go on past it.
    CWideString EnumValueData(DWORD index, CWideString& name) const;

    // Deletes subkey with everything below it, deepest first. Refuses (false)
    // an empty or malformed path, and any path that would delete a hive or a
    // key directly below one (such as "Software").
    bool DeleteKeyTree(LPCWSTR subkey);
    // Deletes every subkey of this key with everything below it (the key and
    // its values stay); stops at the first that cannot be deleted. True when
    // none is left.
    bool DeleteSubkeys();

    // The value's text, or defaultText when the key is closed or the value is
    // missing or cannot be read whole. With sizeHint the read takes at most
    // that many bytes; without one the size is asked first (and again when the
    // value grows before the data is read). The value type is not checked.
    virtual CWideString QueryString(LPCWSTR name, LPCWSTR defaultText, DWORD sizeHint = 0) const;
    // REG_SZ with the text and its terminator (null writes an empty text).
    bool SetString(LPCWSTR name, LPCWSTR text);
    // A 4-byte value, or defaultValue when it is missing or not 4 bytes long.
    virtual DWORD GetDword(LPCWSTR name, DWORD defaultValue) const;
    DWORD GetDwordOrInvalid(LPCWSTR name) const { return GetDword(name, 0xFFFFFFFF); }
    bool SetDword(LPCWSTR name, DWORD value);

    // Byte size of the binary value "Status" (0 when missing).
    DWORD GetStatusSize() const;
    // A new block (free with delete[]) holding the value "Status", its byte size
    // in *size; null, with *size 0, when the key is closed or the value missing
    // or empty.
    BYTE* GetStatusBlock(DWORD* size = nullptr) const;

    // A value query: RegQueryValueExW or the registry-access library's.
    typedef LONG (*ValueQueryProc)(HKEY key, LPCWSTR name, LPBYTE data, LPDWORD size);

protected:
    static CWideString ReadString(ValueQueryProc query, HKEY key, LPCWSTR name, LPCWSTR defaultText, DWORD sizeHint);
    static DWORD ReadDword(ValueQueryProc query, HKEY key, LPCWSTR name, DWORD defaultValue);
    // The handle for the registry functions; null when the key is not a
    // registry handle (opened through the library).
    virtual HKEY RegistryHandle() const { return m_hKey.Get(); }
    // Takes key, opened from root and subkey, as this object's open key.
    void SetOpened(HKEY key, REGSAM access, HKEY root, LPCWSTR subkey);

    // Empty when closed. A key opened through the driver's library is not a
    // registry handle: its Close takes it out of here before closing it.
    CRegKeyHandle m_hKey;
    DWORD m_bOpen = 0;      // 1 while the key is open
    REGSAM m_samAccess = 0; // the access the key was opened with
    // Keys between the hive and this key; -1 when not known.
    int m_depth = -1;
};

// A key under HKEY_LOCAL_MACHINE. Opened while the driver registry mode is on,
// it is opened, read and closed through the driver's registry-access library
// and holds that library loaded until it is closed, whatever the mode is by
// then; opened while the mode is off it uses the registry. Only QueryString,
// GetDword and Close work on a key opened through the library.
class CHklmRegistryKey : public CRegistryKey
{
public:
    // Access 0 means KEY_READ; the tray program always opens with KEY_READ.
    explicit CHklmRegistryKey(LPCWSTR subkey, REGSAM access = 0);
    ~CHklmRegistryKey() override;

    void Close() override;
    CWideString QueryString(LPCWSTR name, LPCWSTR defaultText, DWORD sizeHint = 0) const override;
    // 0 when the key is closed or the value missing.
    DWORD GetDword(LPCWSTR name) const { return GetDword(name, 0); }
    DWORD GetDword(LPCWSTR name, DWORD defaultValue) const override;

    bool IsThroughLibrary() const { return m_bThroughLibrary; }

protected:
    HKEY RegistryHandle() const override { return m_bThroughLibrary ? nullptr : m_hKey.Get(); }

private:
    bool m_bThroughLibrary = false;
};
