/*
 * Keeps at most one heap copy of a wide string, freed when replaced or destroyed.
 */
#include "HeapString.h"

CHeapString::~CHeapString()
{
    Free();
}

bool CHeapString::Assign(LPCWSTR text)
{
    // Freeing first means a null or failed assignment leaves nothing held.
    Free();
    if (!text)
        return true;
    const size_t bytes = (lstrlenW(text) + 1) * sizeof(WCHAR);
    m_text = static_cast<LPWSTR>(HeapAlloc(GetProcessHeap(), 0, bytes));
    if (!m_text)
        return false;
    CopyMemory(m_text, text, bytes);
    return true;
}

void CHeapString::Free()
{
    if (m_text)
        HeapFree(GetProcessHeap(), 0, m_text);
    m_text = nullptr;
}
