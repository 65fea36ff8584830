/*
 * Copies a block received from another process into a private heap buffer once its leading size
 * field lies between the header size and the bytes that arrived, then reads the other header
 * fields out of that copy. Copy calls Free first, and Free returns the buffer and zeroes every
 * field.
 */
#include "CopyDataBlock.h"

namespace {

DWORD HeaderField(const BYTE* block, DWORD offset)
{
    DWORD value;
    // CopyMemory instead of a DWORD pointer cast, since block + offset need not be aligned for a
    // 32-bit read.
    CopyMemory(&value, block + offset, sizeof(value));
    return value;
}

} // namespace

bool CCopyDataBlock::Copy(const void* payload, DWORD cbData)
{
    Free();
    const BYTE* block = static_cast<const BYTE*>(payload);
    if (!block || cbData < kCopyDataHeaderBytes)
        return false;
    // The sender's own size may claim more than it sent; only what arrived is read.
    const DWORD ownSize = HeaderField(block, 0);
    if (ownSize < kCopyDataHeaderBytes || ownSize > cbData)
        return false;
    m_pData = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, cbData));
    if (!m_pData)
        return false;
    CopyMemory(m_pData, block, cbData);
    m_dwSize = cbData;
    m_dwTableOffset = HeaderField(m_pData, 4);
    m_dwTableSize = HeaderField(m_pData, 8);
    m_dwReserved = HeaderField(m_pData, 12);
    m_dwFlagLength = HeaderField(m_pData, 20);
    m_dwEntryCount = HeaderField(m_pData, 16);
    return true;
}

bool CCopyDataBlock::Copy(const COPYDATASTRUCT* data)
{
    return Copy(data ? data->lpData : nullptr, data ? data->cbData : 0);
}

void CCopyDataBlock::Free()
{
    if (m_pData)
        HeapFree(GetProcessHeap(), 0, m_pData);
    m_pData = nullptr;
    m_dwSize = m_dwTableOffset = m_dwTableSize = m_dwReserved = m_dwFlagLength = m_dwEntryCount = 0;
}
