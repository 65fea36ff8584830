// Shared by the weave tests: the generated lvres tables in memory and a host
// record over them.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CLvTableSet.h"
#include "LvApi.h"
#include "LvContext.h"

inline std::string LvGeneratedTableDir()
{
#ifdef _WIN32
    return std::string("Z:") + LV_TABLE_DIR;
#else
    return LV_TABLE_DIR;
#endif
}

// Job of the reference mode: 360 x 120, 2 bits per pixel, colour mode 0.
inline LvInitArgs LvReferenceArgs()
{
    LvInitArgs a{};
    a.colourMode = 0;
    a.hRes = 360;
    a.vRes = 120;
    a.flags = 1u << 7;
    a.rowBytes = 64;
    a.pageRows = 1000;
    return a;
}

// A host over a table set of its own; the set starts as the generated lvres.
class CLvTablesFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tables.LoadDirectory(LvGeneratedTableDir())) << LvGeneratedTableDir();
        m_host.module = &m_tables;
        m_host.user = 0;
        m_host.output = nullptr;
        m_host.resourceType = 3000;
    }
    static LvInitArgs ReferenceArgs() { return LvReferenceArgs(); }
    CLvTableSet m_tables;
    LvHost m_host{};
};

// A zero-filled instance on the stack for the table readers.
struct CLvScratchContext
{
    CLvScratchContext() { std::memset(&lv, 0, sizeof lv); }
    LvContext lv;
};
