#pragma once
// A stand-in spooler answer that grows between a reader's two calls, as the
// spooler's does when a job or a printer is added after the size query. Once
// armed, the next data call fails with ERROR_INSUFFICIENT_BUFFER and reports
// the answer's size plus the growth; every answer after it needs that much
// more (the extra bytes stay unused). A stand-in of the table of replaceable
// functions passes its own answer through Answer.
#include <windows.h>
#include <mutex>

class CSpoolerGrowth
{
public:
    // The answer grows by extra bytes at the next data call.
    void Arm(DWORD extra)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_pending = extra;
        m_grown = 0;
    }
    // True once the answer grew.
    bool Grown() const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_grown != 0;
    }
    // own(block, size, needed) is the stand-in's own answer; block is null
    // for the size query.
    template <typename Own>
    BOOL Answer(LPBYTE block, DWORD size, LPDWORD needed, Own own)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (block && m_pending) {
            m_grown = m_pending;
            m_pending = 0;
        }
        DWORD ownSize = 0;
        if (m_grown)
            own(nullptr, 0, &ownSize);
        if (m_grown && ownSize && (!block || size < ownSize + m_grown)) {
            *needed = ownSize + m_grown;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        return own(block, size, needed);
    }

private:
    mutable std::mutex m_lock;
    DWORD m_pending = 0;
    DWORD m_grown = 0;
};
