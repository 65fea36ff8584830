#include "RegistryKey.h"
#include "DriverRegMode.h"
#include <new>

namespace {

// Longest key and value names that enumeration answers.
constexpr DWORD kEnumNameChars = 256;
// Longest value name and text that EnumValueData answers.
constexpr DWORD kEnumValueDataChars = 255;
// How often a value that keeps growing between the size and the data call is
// asked again before the read gives up.
constexpr int kReadAttempts = 4;
// Largest value read whole (guards the size arithmetic below).
constexpr DWORD kMaxValueBytes = 0x7FFFFFF0;

LONG QueryRegistry(HKEY key, LPCWSTR name, LPBYTE data, LPDWORD size)
{
    return RegQueryValueExW(key, name, nullptr, nullptr, data, size);
}

bool IsPredefinedRoot(HKEY key)
{
    const ULONG_PTR value = reinterpret_cast<ULONG_PTR>(key);
    return value >= reinterpret_cast<ULONG_PTR>(HKEY_CLASSES_ROOT) &&
           value <= reinterpret_cast<ULONG_PTR>(HKEY_CURRENT_USER_LOCAL_SETTINGS);
}

// Keys in a path; -1 when a part of it is empty (leading, trailing or double
// backslash).
int CountPathParts(LPCWSTR path)
{
    if (!path || !path[0])
        return 0;
    int parts = 1;
    const WCHAR* start = path;
    for (const WCHAR* c = path;; ++c) {
        if (*c == L'\\' || *c == 0) {
            if (c == start)
                return -1;
            if (*c == 0)
                return parts;
            ++parts;
            start = c + 1;
        }
    }
}

// A value's bytes in a zeroed heap block with room for a wide terminator after
// them, even when the value has an odd number of bytes.
class CValueBlock
{
public:
    ~CValueBlock() { delete[] m_bytes; }

    bool Allocate(DWORD bytes)
    {
        delete[] m_bytes;
        m_size = 0;
        m_bytes = bytes <= kMaxValueBytes ? new (std::nothrow) BYTE[Capacity(bytes)]() : nullptr;
        return m_bytes != nullptr;
    }

    // Reads the value: into sizeHint bytes when given, else at the size the
    // query answers, asked again when the value grew in between.
    bool Read(CRegistryKey::ValueQueryProc query, HKEY key, LPCWSTR name, DWORD sizeHint)
    {
        for (int attempt = 0; attempt < (sizeHint ? 1 : kReadAttempts); ++attempt) {
            DWORD size = sizeHint;
            if (!sizeHint && query(key, name, nullptr, &size) != ERROR_SUCCESS)
                return false;
            if (!Allocate(size))
                return false;
            DWORD got = size;
            const LONG result = query(key, name, m_bytes, &got);
            if (result == ERROR_SUCCESS && got <= size) {
                m_size = got;
                // Nothing the query may have left beyond the value is kept.
                ZeroMemory(m_bytes + got, Capacity(size) - got);
                return true;
            }
            if (result != ERROR_MORE_DATA)
                return false;
        }
        return false;
    }

    const BYTE* Bytes() const { return m_bytes; }
    DWORD Size() const { return m_size; }
    // The bytes as text up to the first terminator; an odd last byte counts as
    // a character of its own.
    CWideString Text() const
    {
        const LPCWSTR chars = reinterpret_cast<LPCWSTR>(m_bytes);
        const DWORD count = (m_size + 1) / sizeof(WCHAR);
        DWORD length = 0;
        while (length < count && chars[length])
            ++length;
        CWideString text;
        text.AssignChars(chars, static_cast<int>(length));
        return text;
    }
    BYTE* Detach()
    {
        BYTE* bytes = m_bytes;
        m_bytes = nullptr;
        m_size = 0;
        return bytes;
    }

private:
    // The bytes rounded up to whole characters, plus the terminator.
    static size_t Capacity(DWORD bytes) { return (static_cast<size_t>(bytes) + 1) / 2 * 2 + sizeof(WCHAR); }

    BYTE* m_bytes = nullptr; // owned
    DWORD m_size = 0;
};

// Deletes parent\subkey after all its subkeys, deepest first.
bool DeleteTree(HKEY parent, LPCWSTR subkey, REGSAM access)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(parent, subkey, 0, access, &opened) != ERROR_SUCCESS)
        return false;
    CRegKeyHandle key(opened);
    for (;;) {
        WCHAR child[kEnumNameChars + 1] = {};
        DWORD length = ARRAYSIZE(child);
        if (RegEnumKeyExW(key.Get(), 0, child, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        if (!DeleteTree(key.Get(), child, access))
            return false;
    }
    // Closed before the key itself is deleted from its parent.
    key.Reset();
    return RegDeleteKeyW(parent, subkey) == ERROR_SUCCESS;
}

} // namespace

CRegistryKey::CRegistryKey() = default;

CRegistryKey::CRegistryKey(HKEY root, LPCWSTR subkey, bool create, REGSAM access)
{
    if (create)
        Create(root, subkey, access ? access : KEY_ALL_ACCESS);
    else
        Open(root, subkey, access ? access : KEY_READ);
}

CRegistryKey::~CRegistryKey()
{
    CRegistryKey::Close();
}

void CRegistryKey::SetOpened(HKEY key, REGSAM access, HKEY root, LPCWSTR subkey)
{
    m_hKey.Reset(key);
    m_bOpen = 1;
    m_samAccess = access;
    m_depth = IsPredefinedRoot(root) ? CountPathParts(subkey) : -1;
}

bool CRegistryKey::Create(HKEY root, LPCWSTR subkey, REGSAM access)
{
    Close();
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExW(root, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key, &disposition) !=
        ERROR_SUCCESS)
        return false;
    SetOpened(key, access, root, subkey);
    return disposition == REG_CREATED_NEW_KEY;
}

bool CRegistryKey::Open(HKEY root, LPCWSTR subkey, REGSAM access)
{
    Close();
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subkey, 0, access, &key) != ERROR_SUCCESS)
        return false;
    SetOpened(key, access, root, subkey);
    return true;
}

void CRegistryKey::Close()
{
    m_hKey.Reset();
    m_bOpen = 0;
    m_depth = -1;
}

CWideString CRegistryKey::EnumKey(DWORD index) const
{
    WCHAR name[kEnumNameChars + 1] = {};
    DWORD length = ARRAYSIZE(name);
    const HKEY key = RegistryHandle();
    if (!key || RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return CWideString();
    return CWideString(name);
}

CWideString CRegistryKey::EnumValue(DWORD index) const
{
    WCHAR name[kEnumNameChars + 1] = {};
    DWORD length = ARRAYSIZE(name);
    const HKEY key = RegistryHandle();
    if (!key || RegEnumValueW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return CWideString();
    return CWideString(name);
}

CWideString CRegistryKey::EnumValueData(DWORD index, CWideString& name) const
{
    name.Empty();
    const HKEY key = RegistryHandle();
    if (!key)
        return CWideString();
    WCHAR valueName[kEnumValueDataChars + 1] = {};
    DWORD nameLength = ARRAYSIZE(valueName);
    // One character more than the longest text: stored data need not end in a terminator.
    WCHAR data[kEnumValueDataChars + 2] = {};
    DWORD bytes = sizeof(data) - sizeof(WCHAR);
    DWORD type = REG_NONE;
    LONG result =
        RegEnumValueW(key, index, valueName, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data), &bytes);
    if (result == ERROR_MORE_DATA) {
        // The name alone, when only the data is too long.
        nameLength = ARRAYSIZE(valueName);
        result = RegEnumValueW(key, index, valueName, &nameLength, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_SUCCESS)
            name = valueName;
        return CWideString();
    }
    if (result != ERROR_SUCCESS)
        return CWideString();
    name = valueName;
    const DWORD length = static_cast<DWORD>(wcsnlen(data, bytes / sizeof(WCHAR)));
    if (type != REG_SZ || length > kEnumValueDataChars)
        return CWideString();
    CWideString text;
    text.AssignChars(data, static_cast<int>(length));
    return text;
}

bool CRegistryKey::DeleteKeyTree(LPCWSTR subkey)
{
    const HKEY key = RegistryHandle();
    const int parts = CountPathParts(subkey);
    // Never a hive, never a key directly below one, never this key itself.
    if (!key || parts <= 0 || m_depth < 0 || m_depth + parts < 2)
        return false;
    return DeleteTree(key, subkey, m_samAccess);
}

bool CRegistryKey::DeleteSubkeys()
{
    for (;;) {
        const CWideString subkey = EnumKey(0);
        if (subkey.IsEmpty())
            return true;
        if (!DeleteKeyTree(subkey))
            return false;
    }
}

CWideString CRegistryKey::ReadString(ValueQueryProc query, HKEY key, LPCWSTR name, LPCWSTR defaultText, DWORD sizeHint)
{
    CValueBlock value;
    if (!value.Read(query, key, name, sizeHint))
        return CWideString(defaultText);
    return value.Text();
}

DWORD CRegistryKey::ReadDword(ValueQueryProc query, HKEY key, LPCWSTR name, DWORD defaultValue)
{
    DWORD value = defaultValue;
    DWORD size = sizeof(value);
    // A shorter value would leave part of the default in the number.
    if (query(key, name, reinterpret_cast<LPBYTE>(&value), &size) != ERROR_SUCCESS || size != sizeof(value))
        return defaultValue;
    return value;
}

CWideString CRegistryKey::QueryString(LPCWSTR name, LPCWSTR defaultText, DWORD sizeHint) const
{
    const HKEY key = RegistryHandle();
    if (!key)
        return CWideString(defaultText);
    return ReadString(QueryRegistry, key, name, defaultText, sizeHint);
}

bool CRegistryKey::SetString(LPCWSTR name, LPCWSTR text)
{
    const HKEY key = RegistryHandle();
    if (!key)
        return false;
    const LPCWSTR value = text ? text : L"";
    const DWORD bytes = static_cast<DWORD>((lstrlenW(value) + 1) * sizeof(WCHAR));
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), bytes) == ERROR_SUCCESS;
}

DWORD CRegistryKey::GetDword(LPCWSTR name, DWORD defaultValue) const
{
    const HKEY key = RegistryHandle();
    if (!key)
        return defaultValue;
    return ReadDword(QueryRegistry, key, name, defaultValue);
}

bool CRegistryKey::SetDword(LPCWSTR name, DWORD value)
{
    const HKEY key = RegistryHandle();
    return key && RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) ==
                      ERROR_SUCCESS;
}

DWORD CRegistryKey::GetStatusSize() const
{
    const HKEY key = RegistryHandle();
    DWORD size = 0;
    if (!key || QueryRegistry(key, L"Status", nullptr, &size) != ERROR_SUCCESS)
        return 0;
    return size;
}

BYTE* CRegistryKey::GetStatusBlock(DWORD* size) const
{
    if (size)
        *size = 0;
    const HKEY key = RegistryHandle();
    CValueBlock value;
    if (!key || !value.Read(QueryRegistry, key, L"Status", 0) || value.Size() == 0)
        return nullptr;
    if (size)
        *size = value.Size();
    return value.Detach();
}

CHklmRegistryKey::CHklmRegistryKey(LPCWSTR subkey, REGSAM access)
{
    // The tray program only ever reads machine-wide keys.
    if (!access || IsHeapRegModuleSetInUse())
        access = KEY_READ;
    if (!AcquireDriverRegModule()) {
        Open(HKEY_LOCAL_MACHINE, subkey, access);
        return;
    }
    HKEY key = nullptr;
    if (RegModuleOpenKey(subkey, access, &key) != ERROR_SUCCESS || !key) {
        ReleaseDriverRegModule();
        return;
    }
    SetOpened(key, access, HKEY_LOCAL_MACHINE, subkey);
    m_bThroughLibrary = true;
}

CHklmRegistryKey::~CHklmRegistryKey()
{
    CHklmRegistryKey::Close();
}

void CHklmRegistryKey::Close()
{
    if (!m_bThroughLibrary) {
        CRegistryKey::Close();
        return;
    }
    RegModuleCloseKey(m_hKey.Release());
    m_bOpen = 0;
    m_bThroughLibrary = false;
    ReleaseDriverRegModule();
}

CWideString CHklmRegistryKey::QueryString(LPCWSTR name, LPCWSTR defaultText, DWORD sizeHint) const
{
    if (!m_bThroughLibrary)
        return CRegistryKey::QueryString(name, defaultText, sizeHint);
    return ReadString(RegModuleQueryValue, m_hKey.Get(), name, defaultText, sizeHint);
}

DWORD CHklmRegistryKey::GetDword(LPCWSTR name, DWORD defaultValue) const
{
    if (!m_bThroughLibrary)
        return CRegistryKey::GetDword(name, defaultValue);
    return ReadDword(RegModuleQueryValue, m_hKey.Get(), name, defaultValue);
}
