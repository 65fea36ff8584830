#pragma once
// CCopyDataBlock: a private heap copy of a job block received by WM_COPYDATA
// (or handed in by a caller), with its fixed header kept in fields. The block
// comes from another process, so nothing in it is trusted: the copy covers the
// bytes actually received, and readers stay within m_dwSize.
#include <windows.h>

// Bytes of the block's fixed header (six 32-bit fields).
constexpr DWORD kCopyDataHeaderBytes = 24;

class CCopyDataBlock
{
public:
    CCopyDataBlock() = default;
    ~CCopyDataBlock() { Free(); }
    CCopyDataBlock(const CCopyDataBlock&) = delete;
    CCopyDataBlock& operator=(const CCopyDataBlock&) = delete;

    // Copies the received bytes (cbData of them) into a new block on the
    // process heap, dropping any earlier copy, and keeps the header fields;
    // m_dwSize becomes cbData. False, holding nothing, when payload is null,
    // when the block's own size field (its first 32 bits) is smaller than the
    // header or larger than cbData, or when the heap has no room.
    bool Copy(const void* payload, DWORD cbData);
    bool Copy(const COPYDATASTRUCT* data);
    void Free();

    DWORD m_dwSize = 0;        // bytes of the copy
    DWORD m_dwTableOffset = 0; // header byte 4
    DWORD m_dwTableSize = 0;   // header byte 8
    DWORD m_dwReserved = 0;    // header byte 12
    DWORD m_dwFlagLength = 0;  // header byte 20
    DWORD m_dwEntryCount = 0;  // header byte 16
    BYTE* m_pData = nullptr;   // owned, process heap; null when nothing is held
};
