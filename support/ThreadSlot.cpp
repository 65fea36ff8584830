/*
 * Keeps the slot number plus one, so zero means no slot: the state of zeroed static storage before
 * construction, after a failed TlsAlloc, or after destruction. In that state Get and Exchange
 * answer null and Exchange stores nothing.
 */
#include "ThreadSlot.h"

CThreadSlot::CThreadSlot() : m_slotPlusOne(0)
{
    const DWORD slot = TlsAlloc();
    if (slot != TLS_OUT_OF_INDEXES)
        m_slotPlusOne = slot + 1;
}

CThreadSlot::~CThreadSlot()
{
    if (m_slotPlusOne != 0)
        TlsFree(m_slotPlusOne - 1);
    m_slotPlusOne = 0;
}

void* CThreadSlot::Get() const
{
    if (m_slotPlusOne == 0)
        return nullptr;
    // TlsGetValue sets the last error to 0 on success: callers' errors stay.
    const DWORD error = GetLastError();
    void* value = TlsGetValue(m_slotPlusOne - 1);
    SetLastError(error);
    return value;
}

void* CThreadSlot::Exchange(void* value) const
{
    if (m_slotPlusOne == 0)
        return nullptr;
    void* previous = Get();
    TlsSetValue(m_slotPlusOne - 1, value);
    return previous;
}
