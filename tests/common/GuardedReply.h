#pragma once
// Helpers of the tests of decoders of outside replies: bytes written as
// hexadecimal text, bytes placed flush against an inaccessible page (any read
// past them faults: run the decoder under CExceptionGuard to see it), and the
// mutations of a reply that hostile-reply loops share.
#include <windows.h>
#include <cstring>
#include <random>
#include <string>

// Bytes from hexadecimal digit pairs; blanks are ignored.
inline std::string Hex(const char* digits)
{
    std::string bytes;
    int high = -1;
    for (const char* p = digits; *p; ++p) {
        if (*p == ' ')
            continue;
        const int value = *p <= '9' ? *p - '0' : (*p | 0x20) - 'a' + 10;
        if (high < 0) {
            high = value;
        } else {
            bytes += static_cast<char>(high << 4 | value);
            high = -1;
        }
    }
    return bytes;
}

// Lower-case hexadecimal text of the bytes.
inline std::string HexOf(const BYTE* bytes, int count)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xF];
    }
    return text;
}

inline std::string HexOf(const std::string& bytes)
{
    return HexOf(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size()));
}

// Mutation kinds that every loop uses; a loop adds kinds of its own from
// kCommonMutations on.
constexpr size_t kCommonMutations = 6;

// Applies mutation kind (below kCommonMutations) at position at (at most the
// reply's size): one byte to any value or to one of the edge values, a cut,
// bytes inserted or removed, a stretch repeated.
inline void MutateReply(std::string& reply, size_t kind, size_t at, std::mt19937& random, const BYTE* edges,
                        size_t edgeCount)
{
    auto below = [&random](size_t n) { return n == 0 ? size_t(0) : static_cast<size_t>(random() % n); };
    switch (kind) {
    case 0:
        if (at < reply.size())
            reply[at] = static_cast<char>(random());
        break;
    case 1:
        if (at < reply.size())
            reply[at] = static_cast<char>(edges[below(edgeCount)]);
        break;
    case 2:
        reply.resize(at);
        break;
    case 3:
        reply.insert(at, below(6) + 1, static_cast<char>(random()));
        break;
    case 4:
        reply.erase(at, below(6) + 1);
        break;
    default:
        if (at < reply.size())
            reply.insert(at, reply.substr(at, below(24) + 1));
        break;
    }
}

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
        m_base = static_cast<BYTE*>(
            VirtualAlloc(nullptr, (kDataPages + 1) * m_page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old;
        if (m_base && !VirtualProtect(m_base + kDataPages * m_page, m_page, PAGE_NOACCESS, &old)) {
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
