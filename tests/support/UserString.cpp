/*
 * Records whether the per-user value exists and what it holds when built, and on destruction
 * writes that text back, or deletes the value if there was none before.
 */
#include "UserString.h"
#include "RegistryKey.h"

CUserString::CUserString(LPCWSTR key, LPCWSTR name) : m_key(key), m_name(name)
{
    CRegistryKey k(HKEY_CURRENT_USER, key, false, KEY_READ);
    // The presence check passes no buffer, so an existing value that holds an empty string still
    // counts as had.
    m_had = k.IsOpen() && RegQueryValueExW(k.Handle(), name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    if (m_had)
        m_old = static_cast<LPCWSTR>(k.QueryString(name, L""));
}

CUserString::~CUserString()
{
    Set(m_had ? m_old.c_str() : nullptr);
}

void CUserString::Set(LPCWSTR value)
{
    // Opened with create set, so Set works even when the key did not exist before.
    CRegistryKey k(HKEY_CURRENT_USER, m_key.c_str(), true);
    if (value)
        k.SetString(m_name.c_str(), value);
    else
        RegDeleteValueW(k.Handle(), m_name.c_str());
}
