#pragma once
// The per-user record keys in which the stand-in libraries note their calls
// for the tests: HKEY_CURRENT_USER\<root>\<name>, with every backslash of the
// name (a network printer's) written as '_'.
#include <windows.h>
#include <string>

// Creates or opens the record key; null on failure (the caller closes it).
inline HKEY CreateStandInRecord(LPCWSTR root, LPCWSTR name)
{
    std::wstring subkey = name ? name : L"";
    for (wchar_t& c : subkey)
        if (c == L'\\')
            c = L'_';
    const std::wstring path = std::wstring(root) + L"\\" + subkey;
    HKEY record = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &record, nullptr) !=
        ERROR_SUCCESS)
        return nullptr;
    return record;
}

// A text value; nothing for a null text.
inline void SetRecordText(HKEY key, LPCWSTR name, LPCWSTR text)
{
    if (text)
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                       static_cast<DWORD>((lstrlenW(text) + 1) * sizeof(WCHAR)));
}

inline DWORD GetRecordNumber(HKEY key, LPCWSTR name, DWORD fallback)
{
    DWORD value = 0, size = sizeof(value), type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return fallback;
    return value;
}

inline void SetRecordNumber(HKEY key, LPCWSTR name, DWORD value)
{
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}
