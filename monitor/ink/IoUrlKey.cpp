/*
 * Opens the ordering service's machine-wide key of a driver, first directly and, when that fails,
 * through CHklmRegistryKey. The readers then use whichever key opened, preferring the direct one,
 * and return the caller's default when neither did.
 */
#include "IoUrlKey.h"
#include <new>

CWideString IoUrlKeyPath(LPCWSTR driver)
{
    if (!driver || !driver[0])
        return CWideString();
    return CWideString(L"Software\\Torva\\") + driver + L" IO_URL";
}

CIoUrlKey::CIoUrlKey(LPCWSTR driver)
{
    const CWideString path = IoUrlKeyPath(driver);
    if (path.IsEmpty())
        return;
    if (!m_direct.Open(HKEY_LOCAL_MACHINE, path, KEY_READ))
        m_library.reset(new (std::nothrow) CHklmRegistryKey(path));
}

CIoUrlKey::~CIoUrlKey() = default;

const CRegistryKey* CIoUrlKey::Opened() const
{
    if (m_direct.IsOpen())
        return &m_direct;
    if (m_library && m_library->IsOpen())
        return m_library.get();
    return nullptr;
}

bool CIoUrlKey::IsOpen() const
{
    return Opened() != nullptr;
}

bool CIoUrlKey::IsThroughLibrary() const
{
    return !m_direct.IsOpen() && m_library && m_library->IsOpen() && m_library->IsThroughLibrary();
}

CWideString CIoUrlKey::QueryString(LPCWSTR name, LPCWSTR defaultText, DWORD sizeHint) const
{
    const CRegistryKey* key = Opened();
    // A null default text gives an empty string.
    return key ? key->QueryString(name, defaultText, sizeHint) : CWideString(defaultText ? defaultText : L"");
}

DWORD CIoUrlKey::GetDword(LPCWSTR name, DWORD defaultValue) const
{
    const CRegistryKey* key = Opened();
    return key ? key->GetDword(name, defaultValue) : defaultValue;
}
