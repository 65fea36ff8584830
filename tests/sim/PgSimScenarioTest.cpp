/*
 * Checks that CPgSimScenario::Parse turns a scenario text into what its accessors report, and that
 * it rejects bad lines. A successful Parse fills the printer name, the validity flag, the followed
 * job, the jobs with their information entries, and the open, set and load failures. Info reads
 * one job's information entry as the raw bytes Parse stored, so the expected strings show how
 * text, word, dword and bytes values are encoded. A failed Parse returns false, and Error then
 * gives the line number and the form that line should have taken.
 */
#include "PgSimScenario.h"
#include <gtest/gtest.h>
#include <cstring>

namespace {

// Gives "no job" and "absent" as different markers, so a test can tell a job that does not exist
// from a job that lacks that information id.
std::string Info(const CPgSimScenario& scenario, DWORD job, DWORD id)
{
    const PgSimJob* found = scenario.FindJob(job);
    if (!found)
        return "no job";
    const auto it = found->info.find(id);
    return it == found->info.end() ? "absent" : it->second;
}

TEST(PgSimScenario, JobsAndTheirInformation)
{
    CPgSimScenario s;
    ASSERT_TRUE(s.Parse("printer \"Sim P\"\n"
                        "current 7   # the followed job\n"
                        "job 7 0x21\n"
                        "job 8 0x22 gone\n"
                        "info 7 23 text \"Ab\"\n"
                        "info 7 24 text \"Ab\" noterm\n"
                        "info 7 102 dword 1 0x102\n"
                        "info 7 21 word 1 2 3\n"
                        "info 7 4 bytes 02 01 \"JO\"\n"
                        "info 8 3 fail\n"
                        "open fail winjob=0x22\n"
                        "set fail 202\n"
                        "refuse PGSIM2.DLL\n"
                        "refuse \"tv ipg.dll\"\n"
                        "valid 0\n"))
        << s.Error();
    EXPECT_EQ("Sim P", s.Printer());
    EXPECT_FALSE(s.Valid());
    EXPECT_EQ(7u, s.CurrentJob());
    ASSERT_NE(nullptr, s.FindJob(8));
    EXPECT_TRUE(s.FindJob(8)->gone);
    EXPECT_FALSE(s.FindJob(7)->gone);
    // Job 7 has no info line for id 3, yet the entry exists: it holds the job's Windows job number
    // 0x21 as four little-endian bytes.
    EXPECT_EQ(std::string("\x21\0\0\0", 4), Info(s, 7, 3)) << "information 3 is the Windows job id";
    // Job 8's info 3 is marked fail, and the map holds no value for it, so the lookup reads the
    // same as an id never given.
    EXPECT_EQ("absent", Info(s, 8, 3));
    // Text is stored as UTF-16 little-endian with a two-byte terminator, so "Ab" gives 6 bytes;
    // with noterm (id 24) the terminator is dropped and 4 bytes remain.
    EXPECT_EQ(std::string("A\0b\0\0\0", 6), Info(s, 7, 23));
    EXPECT_EQ(std::string("A\0b\0", 4), Info(s, 7, 24));
    // Each dword value is four little-endian bytes, so 1 then 0x102 give 01 00 00 00 02 01 00 00;
    // word values take two bytes each.
    EXPECT_EQ(std::string("\x01\0\0\0\x02\x01\0\0", 8), Info(s, 7, 102));
    EXPECT_EQ(std::string("\x01\0\x02\0\x03\0", 6), Info(s, 7, 21));
    EXPECT_EQ("\x02\x01JO", Info(s, 7, 4));
    EXPECT_EQ("no job", Info(s, 9, 3));
    EXPECT_TRUE(s.OpenFails(0x22));
    EXPECT_FALSE(s.OpenFails(0x21));
    EXPECT_TRUE(s.SetFails(202));
    EXPECT_FALSE(s.SetFails(201));
    // The match ignores case, since PGSIM2.DLL in the scenario matches pgsim2.dll; quotes let a
    // name contain a space.
    EXPECT_TRUE(s.Refuses("pgsim2.dll"));
    EXPECT_TRUE(s.Refuses("tv ipg.dll"));
    EXPECT_FALSE(s.Refuses("tvipgi10.dll"));
}

TEST(PgSimScenario, Defaults)
{
    CPgSimScenario s;
    // An empty text is a valid scenario, and every value keeps its default.
    ASSERT_TRUE(s.Parse(""));
    EXPECT_TRUE(s.Valid());
    EXPECT_EQ(0u, s.CurrentJob());
    EXPECT_TRUE(s.Printer().empty());
    EXPECT_FALSE(s.OpenFails(1));
}

TEST(PgSimScenario, BadLinesAreRefusedWithTheirNumber)
{
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"jobs 1 2", "line 1: unknown directive: jobs"},
        {"\njob 1", "line 2: job <job> <Windows job> [gone]"},
        {"job 1 2 went", "line 1: job <job> <Windows job> [gone]"},
        {"valid 2", "line 1: valid 0|1"},
        {"info 1 23 word 0x10000", "line 1: bad word values"},
        {"info 1 23 dword", "line 1: bad dword values"},
        {"info 1 23 float 1", "line 1: unknown information kind: float"},
        {"info 1 23 text \"a\" term", "line 1: info <job> <id> text \"...\" [noterm]"},
        {"open fail winjob=x", "line 1: open fail [winjob=<Windows job>]"},
        {"refuse", "line 1: refuse <file name>"},
        {"printer \"open", "line 1: unterminated string"},
    };
    // A new scenario for each case, so that an error from one case cannot carry into the next.
    for (const auto& c : cases) {
        CPgSimScenario s;
        EXPECT_FALSE(s.Parse(c.text)) << c.text;
        EXPECT_EQ(c.error, s.Error()) << c.text;
    }
}

} // namespace
