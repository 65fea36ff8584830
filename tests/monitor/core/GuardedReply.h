#pragma once
// Bytes placed flush against an inaccessible page, for the tests of
// decoders of outside replies: any read past the bytes faults (run the
// decoder under CExceptionGuard to see it).
#include <windows.h>
#include <cstring>
#include <string>

// A reply placed so that its last byte is the last readable byte: the page
// after it cannot be read, so any read past the reply faults.
class CGuardedReply
{
public:
    CGuardedReply()
    {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        m_page = info.dwPageSize;
        m_base = static_cast<BYTE*>(VirtualAlloc(nullptr, (kDataPages + 1) * m_page, MEM_RESERVE | MEM_COMMIT,
                                                 PAGE_READWRITE));
        DWORD old;
        if (m_base && !VirtualProtect(m_base + kDataPages * m_page, m_page, PAGE_NOACCESS, &old))
        {
            VirtualFree(m_base, 0, MEM_RELEASE);
            m_base = nullptr;
        }
    }
    ~CGuardedReply()
    {
        if (m_base)
            VirtualFree(m_base, 0, MEM_RELEASE);
    }
    CGuardedReply(const CGuardedReply&) = delete;
    CGuardedReply& operator=(const CGuardedReply&) = delete;

    bool IsReady() const { return m_base != nullptr; }
    size_t Capacity() const { return kDataPages * m_page; }
    // The reply's copy, ending at the inaccessible page.
    const BYTE* Place(const std::string& reply)
    {
        BYTE* at = m_base + Capacity() - reply.size();
        std::memcpy(at, reply.data(), reply.size());
        return at;
    }

private:
    static const size_t kDataPages = 2;
    size_t m_page = 0;
    BYTE* m_base = nullptr; // owned
};
