// The readers of a copied job block, apart from the job's follow-up: they
// read outside input only.
#include "JobBlock.h"

namespace {

constexpr DWORD kEntryBytes = 16;

// True when [offset, offset + length) lies inside a block of size bytes.
bool Inside(DWORD offset, DWORD length, DWORD size)
{
    return offset <= size && length <= size - offset;
}

DWORD ReadDword(const BYTE* at)
{
    DWORD value;
    CopyMemory(&value, at, sizeof(value));
    return value;
}

} // namespace

bool JobBlockHasFlag(const CCopyDataBlock& copy, BYTE flag)
{
    const DWORD flagsAt = copy.m_dwTableOffset + copy.m_dwTableSize;
    if (!copy.m_pData || flagsAt < copy.m_dwTableOffset || !Inside(flagsAt, copy.m_dwFlagLength, copy.m_dwSize))
        return false;
    for (DWORD i = 0; i < copy.m_dwFlagLength; ++i)
        if (copy.m_pData[flagsAt + i] == flag)
            return true;
    return false;
}

bool JobBlockEntryText(const CCopyDataBlock& copy, DWORD type, CWideString& text)
{
    text.Empty();
    const DWORD size = copy.m_dwSize;
    const BYTE* data = copy.m_pData;
    if (!data || !Inside(copy.m_dwTableOffset, copy.m_dwTableSize, size))
        return false;
    bool seen = false;
    // The last entry of the type decides; its text is taken once at the end,
    // so many such entries cost no more than the block's length.
    bool hasText = false;
    DWORD textOffset = 0;
    DWORD textLength = 0;
    for (DWORD i = 0; i < copy.m_dwEntryCount; ++i) {
        // Entries whose 16 bytes the block holds; beyond them nothing is read.
        if (i > size / kEntryBytes || !Inside(copy.m_dwTableOffset + kEntryBytes * i, kEntryBytes, size))
            break;
        const DWORD entryAt = copy.m_dwTableOffset + kEntryBytes * i;
        const bool inTable = kEntryBytes * i < copy.m_dwTableSize;
        const DWORD dataOffset = ReadDword(data + entryAt);
        const DWORD dataLength = ReadDword(data + entryAt + 4);
        if (ReadDword(data + entryAt + 8) != type)
            continue;
        seen = true;
        hasText = inTable && dataOffset != 0 && Inside(dataOffset, dataLength, size);
        textOffset = dataOffset;
        textLength = dataLength;
    }
    if (hasText)
        text.AssignChars(reinterpret_cast<const wchar_t*>(data + textOffset),
                         static_cast<int>(textLength / sizeof(wchar_t)));
    return seen;
}
