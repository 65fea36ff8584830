// The Windows port against the real lvres.dll: resources found, bounded by
// their real size, and the reference mode selected from them.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LvPort.h"
#include "LvTestTables.h"
#include "LvWeaveMode.h"

namespace {

// Loads lvres.dll for each test and points the host at it with resource type 3000, the form the
// engine's table reads use.
class LvPortWinTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_module = LoadLibraryW(L"lvres.dll");
        ASSERT_NE(nullptr, m_module) << "lvres.dll not loaded, error " << GetLastError();
        m_host.module = m_module;
        m_host.resourceType = 3000;
    }
    void TearDown() override
    {
        // SetUp can stop before the library loads, and TearDown still runs.
        if (m_module)
            FreeLibrary(m_module);
    }
    HMODULE m_module = nullptr;
    LvHost m_host{};
};

TEST_F(LvPortWinTest, EveryGeneratedTableIsAResourceOfItsSize)
{
    CLvTableSet files;
    ASSERT_TRUE(files.LoadDirectory(LvGeneratedTableDir()));
    for (const auto& key : files.Keys()) {
        LvTableBytes bytes{};
        // Every generated table file must be found as a resource, with exactly the same bytes and
        // so the same size.
        ASSERT_TRUE(LvPortLoadTable(m_module, key.first, key.second, &bytes)) << key.first << "/" << key.second;
        const std::vector<uint8_t>& expected = *files.Find(key.first, key.second);
        EXPECT_EQ(std::vector<uint8_t>(bytes.data, bytes.data + bytes.size), expected)
            << key.first << "/" << key.second;
    }
    LvTableBytes none{};
    // A key the DLL does not hold fails and leaves the output pointer null.
    EXPECT_FALSE(LvPortLoadTable(m_module, 1001, 110, &none));
    EXPECT_EQ(nullptr, none.data);
}

TEST_F(LvPortWinTest, ReferenceModeSelectsFromLvres)
{
    CLvScratchContext lv;
    LvInitArgs a = LvReferenceArgs();
    a.colourMode = 2; // three planes: weave table 1102
    ASSERT_TRUE(LvFillJob(&lv.lv, a));
    ASSERT_TRUE(LvReadModelTables(&lv.lv, &m_host));
    // The mode id, phase 2 group and interleave come from the tables read out of the DLL.
    EXPECT_EQ(237, lv.lv.job.weaveModeId);
    EXPECT_EQ(90, lv.lv.phase[2].group[0]);
    EXPECT_EQ(1, lv.lv.job.interleave);
}

TEST_F(LvPortWinTest, MemoryPortFunctions)
{
    EXPECT_GT(LvPortTotalMemory(), 0u);
    uint8_t* block = static_cast<uint8_t*>(LvPortAlloc(4096));
    ASSERT_NE(nullptr, block);
    // Every byte of the block must read zero, so LvPortAlloc is expected to return zeroed memory.
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(0, block[i]);
    LvPortFree(block);
}

} // namespace
