// Copies of job blocks as another process sends them: only the bytes that
// arrived are read, whatever the block's own size field claims.
#include "CopyDataBlock.h"
#include <gtest/gtest.h>
#include <cstring>
#include <vector>

namespace {

// Builds a received block of the given byte count, filled with a pattern that differs from byte to
// byte, and writes ownSize into its first four bytes, so the size field and the number of bytes
// that arrived can disagree.
std::vector<BYTE> Block(DWORD ownSize, DWORD bytes)
{
    std::vector<BYTE> block(bytes);
    for (DWORD i = 0; i < bytes; ++i)
        block[i] = static_cast<BYTE>(i * 7 + 1);
    // Blocks shorter than four bytes get no size field at all.
    if (bytes >= 4)
        memcpy(block.data(), &ownSize, sizeof(ownSize));
    return block;
}

TEST(CopyDataBlock, SizeFieldMustLieBetweenHeaderAndReceivedBytes)
{
    struct Case
    {
        const char* name;
        DWORD ownSize, cbData;
        bool copied;
    };
    // A block is copied only when 24 <= ownSize <= cbData: 65 against 64 bytes and 23 against 64
    // both fail, while 24 against 64 succeeds and keeps all 64 bytes.
    const Case cases[] = {
        {"header only", 24, 24, true},
        {"whole block", 64, 64, true},
        {"sender sent more than its size", 24, 64, true},
        {"size claims more than arrived", 65, 64, false},
        {"size claims far more than arrived", 0xFFFFFFF0u, 64, false},
        {"size smaller than the header", 23, 64, false},
        {"empty block", 0, 64, false},
        {"fewer bytes than the header", 16, 16, false},
    };
    for (const Case& c : cases) {
        const std::vector<BYTE> block = Block(c.ownSize, c.cbData);
        CCopyDataBlock copy;
        EXPECT_EQ(c.copied, copy.Copy(block.data(), c.cbData)) << c.name;
        // A refused block must leave the object empty, with no buffer and a zero size.
        if (!c.copied) {
            EXPECT_EQ(nullptr, copy.m_pData) << c.name;
            EXPECT_EQ(0u, copy.m_dwSize) << c.name;
            continue;
        }
        ASSERT_NE(nullptr, copy.m_pData) << c.name;
        EXPECT_NE(block.data(), copy.m_pData) << c.name << ": a copy of its own";
        // The stored size is the byte count received, not the size field, so bytes beyond ownSize
        // are kept too.
        EXPECT_EQ(c.cbData, copy.m_dwSize) << c.name << ": the bytes received";
        EXPECT_EQ(0, memcmp(block.data(), copy.m_pData, c.cbData)) << c.name;
    }
}

TEST(CopyDataBlock, KeepsHeaderFieldsInTheirOrder)
{
    std::vector<BYTE> block(40);
    // Six DWORDs fill the 24-byte header; distinct values show that each member reads its own four
    // bytes.
    const DWORD header[6] = {40, 0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555};
    memcpy(block.data(), header, sizeof(header));
    CCopyDataBlock copy;
    ASSERT_TRUE(copy.Copy(block.data(), 40));
    EXPECT_EQ(0x11111111u, copy.m_dwTableOffset);
    EXPECT_EQ(0x22222222u, copy.m_dwTableSize);
    EXPECT_EQ(0x33333333u, copy.m_dwReserved);
    EXPECT_EQ(0x44444444u, copy.m_dwEntryCount) << "byte 16";
    EXPECT_EQ(0x55555555u, copy.m_dwFlagLength) << "byte 20";
}

TEST(CopyDataBlock, NeverReadsPastTheReceivedBytes)
{
    // The block ends where readable memory ends; its size field claims more.
    SYSTEM_INFO system = {};
    GetSystemInfo(&system);
    // Two committed pages; the second is then made inaccessible, so any read past the block's end
    // would stop the test process.
    BYTE* pages = static_cast<BYTE*>(VirtualAlloc(nullptr, 2 * system.dwPageSize, MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(nullptr, pages);
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(pages + system.dwPageSize, system.dwPageSize, PAGE_NOACCESS, &old));
    // The block's 32 bytes end exactly where the inaccessible page begins.
    BYTE* block = pages + system.dwPageSize - 32;
    const DWORD claimed = 4096;
    memcpy(block, &claimed, sizeof(claimed));
    CCopyDataBlock copy;
    // The size field claims 4096 bytes, more than the 32 received, so the copy must be refused
    // without reading past the end.
    EXPECT_FALSE(copy.Copy(block, 32));
    const DWORD exact = 32;
    memcpy(block, &exact, sizeof(exact));
    EXPECT_TRUE(copy.Copy(block, 32));
    VirtualFree(pages, 0, MEM_RELEASE);
}

TEST(CopyDataBlock, CopyDataStructAndRepeatedCopies)
{
    const std::vector<BYTE> first = Block(24, 24);
    const std::vector<BYTE> second = Block(48, 48);
    COPYDATASTRUCT data = {0, 24, const_cast<BYTE*>(first.data())};
    CCopyDataBlock copy;
    ASSERT_TRUE(copy.Copy(&data));
    EXPECT_EQ(24u, copy.m_dwSize);
    data.cbData = 48;
    data.lpData = const_cast<BYTE*>(second.data());
    // Copying again into the same object replaces the first block with the second.
    ASSERT_TRUE(copy.Copy(&data)) << "the earlier copy is dropped";
    EXPECT_EQ(48u, copy.m_dwSize);
    EXPECT_EQ(0, memcmp(second.data(), copy.m_pData, 48));
    // A null COPYDATASTRUCT and one with a null lpData both fail, and the failure leaves the
    // object empty.
    EXPECT_FALSE(copy.Copy(static_cast<const COPYDATASTRUCT*>(nullptr)));
    EXPECT_EQ(nullptr, copy.m_pData) << "a failed copy holds nothing";
    data.lpData = nullptr;
    EXPECT_FALSE(copy.Copy(&data));
    // Free may be called twice in a row.
    copy.Free();
    copy.Free();
    EXPECT_EQ(nullptr, copy.m_pData);
}

} // namespace
