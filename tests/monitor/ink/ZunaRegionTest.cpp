// What the user's country decides about non-genuine cartridge warnings: the
// region table against its groups, the reminder rule as a table of dates,
// the date texts, and the day taken as today (the replaceable clock, in UTC,
// or the machine-wide debug date).
#include "ZunaRegion.h"
#include "RegistryKey.h"
#include "SystemCalls.h"
#include <gtest/gtest.h>
#include <climits>
#include <set>
#include <string>
#include <vector>

namespace {

// Holds the values that every geo id in geoIds must get from FindZunaRegion.
struct RegionGroup
{
    const char* name;
    int variant, reminder, help;
    std::vector<int> geoIds;
};

TEST(ZunaRegionTable, EveryNationOfEveryGroupGetsItsValues)
{
    const RegionGroup groups[] = {
        {"variant 1, never reminded", 1, 0, 0, {12, 39, 183, 244}},
        {"variant 2, weekly", 2, 1, 0, {11,  18,  26,  32,  46,  51,  54,  65,  66,  72, 99,
                                        106, 124, 166, 182, 185, 187, 192, 225, 246, 249}},
        {"default variant, every time, help",
         0,
         3,
         1,
         {3,   4,   5,   6,   7,   8,   9,   14,  17,  19,  21,  25,  28,  29,  35,  38,  41,  43,  49,    50,
          57,  59,  61,  62,  67,  68,  69,  70,  71,  73,  75,  77,  81,  84,  86,  87,  88,  89,  90,    93,
          94,  98,  100, 108, 109, 110, 117, 118, 121, 125, 126, 129, 136, 139, 140, 141, 142, 143, 145,   146,
          147, 148, 149, 152, 156, 157, 159, 160, 162, 163, 164, 168, 173, 175, 176, 177, 184, 191, 193,   196,
          197, 198, 200, 203, 204, 205, 208, 209, 210, 212, 213, 214, 216, 217, 220, 221, 223, 224, 232,   233,
          234, 235, 239, 240, 241, 242, 245, 253, 254, 260, 261, 263, 264, 269, 306, 331, 334, 343, 15126, 19618}},
        {"variant 1, daily, help", 1, 2, 1, {122, 134}},
        {"variant 3, every time, help", 3, 3, 1, {45, 154}},
        {"variant 1, every time, help", 1, 3, 1, {104, 151, 237}},
        {"variant 2, every time, help",
         2,
         3,
         1,
         {23, 27, 34, 37, 40, 42, 111, 113, 138, 165, 167, 178, 190, 201, 215, 227, 251, 7299303}},
    };
    // Collects every id across all groups. A failed insert means two groups claim the same nation.
    std::set<int> named;
    for (const RegionGroup& group : groups) {
        for (int geo : group.geoIds) {
            const ZunaRegionEntry& row = FindZunaRegion(geo);
            EXPECT_EQ(geo, row.nGeoId) << group.name;
            EXPECT_EQ(group.variant, row.nVariant) << group.name << " " << geo;
            EXPECT_EQ(group.reminder, row.nReminder) << group.name << " " << geo;
            EXPECT_EQ(group.help, row.nHelp) << group.name << " " << geo;
            EXPECT_TRUE(named.insert(geo).second) << geo << " is named twice";
        }
    }
    // The table holds exactly these nations, once each, then its end row.
    size_t rows = 0;
    // The table ends at a row whose nGeoId is -1, and that row is not counted. Every row before it
    // must be one of the named ids.
    for (const ZunaRegionEntry* row = ZunaRegionTable; row->nGeoId != -1; ++row, ++rows)
        EXPECT_EQ(1u, named.count(row->nGeoId)) << row->nGeoId;
    // The group sizes add up to 4 + 21 + 120 + 2 + 2 + 3 + 18 = 170. Together with the set size,
    // this means no table row is missing from the groups and none is extra.
    EXPECT_EQ(170u, rows);
    EXPECT_EQ(170u, named.size());
}

TEST(ZunaRegionTable, ANationTheTableDoesNotNameGetsTheEndRow)
{
    // 0 and negative ids are included, and so is -1, the end row's own id. 7299302 is one below a
    // listed id, so a near match must not be taken.
    for (int nation : {1, 2, 10, 13, 0, -1, -5, 7299302}) {
        const ZunaRegionEntry& row = FindZunaRegion(nation);
        EXPECT_EQ(-1, row.nGeoId) << nation;
        EXPECT_EQ(0, row.nVariant) << nation;
        EXPECT_EQ(kZunaRemindNever, row.nReminder) << nation;
        EXPECT_EQ(0, row.nHelp) << nation;
    }
}

// When stored is false, last is ignored and the call gets no stored date at all.
struct ReminderCase
{
    const char* name;
    int type;
    ZunaDate today;
    bool stored;
    ZunaDate last;
    bool due;
};

TEST(ZunaReminder, DueOrNotByTypeAndDates)
{
    const ReminderCase cases[] = {
        {"weekly, nothing stored", kZunaRemindWeekly, {2021, 3, 8}, false, {}, true},
        {"weekly, years differ", kZunaRemindWeekly, {2021, 3, 8}, true, {2020, 3, 5}, true},
        {"weekly, six days in one month", kZunaRemindWeekly, {2021, 3, 8}, true, {2021, 3, 2}, false},
        {"weekly, seven days in one month", kZunaRemindWeekly, {2021, 3, 9}, true, {2021, 3, 2}, true},
        {"weekly, same day", kZunaRemindWeekly, {2021, 3, 8}, true, {2021, 3, 8}, false},
        {"weekly, seven days across months", kZunaRemindWeekly, {2021, 3, 6}, true, {2021, 2, 27}, true},
        {"weekly, six days across months", kZunaRemindWeekly, {2021, 3, 5}, true, {2021, 2, 27}, false},
        // The day-of-month test comes first: it decides across years too.
        {"weekly, day grew by 7 though a year earlier", kZunaRemindWeekly, {2020, 1, 20}, true, {2021, 1, 13}, true},
        {"weekly, six days across the year end", kZunaRemindWeekly, {2021, 1, 3}, true, {2020, 12, 28}, false},
        {"weekly, seven days across the year end", kZunaRemindWeekly, {2021, 1, 4}, true, {2020, 12, 28}, true},
        {"weekly, a later year stored", kZunaRemindWeekly, {2021, 3, 8}, true, {2022, 3, 8}, true},
        {"weekly, a later day of this year stored", kZunaRemindWeekly, {2021, 3, 8}, true, {2021, 5, 8}, false},
        {"daily, nothing stored", kZunaRemindDaily, {2021, 3, 8}, false, {}, true},
        {"daily, today stored", kZunaRemindDaily, {2021, 3, 8}, true, {2021, 3, 8}, false},
        {"daily, yesterday stored", kZunaRemindDaily, {2021, 3, 8}, true, {2021, 3, 7}, true},
        {"daily, a later day stored", kZunaRemindDaily, {2021, 3, 8}, true, {2021, 3, 9}, false},
        {"daily, a later year with an earlier day", kZunaRemindDaily, {2021, 3, 8}, true, {2022, 3, 1}, true},
        {"every time, today stored", kZunaRemindAlways, {2021, 3, 8}, true, {2021, 3, 8}, true},
        {"never, nothing stored", kZunaRemindNever, {2021, 3, 8}, false, {}, false},
        {"unknown type", 7, {2021, 3, 8}, false, {}, false},
        {"no type (-1)", -1, {2021, 3, 8}, false, {}, false},
        // Extreme dates (a debug date or a stored text of many digits): the
        // day count is taken as an unsigned 32-bit number, never overflowing.
        {"weekly, the largest year against year 0", kZunaRemindWeekly, {INT_MAX, 1, 1}, true, {0, 1, 1}, true},
        {"weekly, year 0 against the largest year", kZunaRemindWeekly, {0, 1, 1}, true, {INT_MAX, 1, 1}, true},
        {"weekly, the largest days in one year",
         kZunaRemindWeekly,
         {2021, 12, INT_MAX},
         true,
         {2021, 1, INT_MAX},
         true},
        {"daily, the largest stored date", kZunaRemindDaily, {2021, 3, 8}, true, {INT_MAX, INT_MAX, INT_MAX}, false},
    };
    // Passing nullptr covers the case where nothing was stored yet.
    for (const ReminderCase& c : cases)
        EXPECT_EQ(c.due, ZunaReminderDue(c.type, c.today, c.stored ? &c.last : nullptr)) << c.name;
}

TEST(ZunaDateText, PiecesAreReadFromTheirLeadingDigits)
{
    const struct
    {
        const char* name;
        const wchar_t* text;
        int year, month, day;
    } cases[] = {
        {"as stored", L"2021,0003,0008", 2021, 3, 8},
        {"short pieces", L"2030,1,15", 2030, 1, 15},
        {"no day", L"2021,3", 2021, 3, 0},
        {"only a year", L"2021", 2021, 0, 0},
        {"empty", L"", 0, 0, 0},
        {"no digits", L"x,y,z", 0, 0, 0},
        {"digits then other characters", L"20a1,3b,8c", 20, 3, 8},
        {"empty pieces", L",,9", 0, 0, 9},
        {"a fourth piece stays with the day", L"2021,3,8,9", 2021, 3, 8},
        // Pieces beyond the int range read as the largest int.
        {"the largest int itself", L"2147483647,1,1", INT_MAX, 1, 1},
        {"a year of eleven digits", L"99999999999,1,1", INT_MAX, 1, 1},
        {"every piece too long", L"2147483648,4294967296,000099999999999999999999", INT_MAX, INT_MAX, INT_MAX},
        {"leading zeros are no overflow", L"0000000000000002021,03,08", 2021, 3, 8},
    };
    for (const auto& c : cases) {
        const ZunaDate date = ParseZunaDate(c.text);
        EXPECT_EQ(c.year, date.nYear) << c.name;
        EXPECT_EQ(c.month, date.nMonth) << c.name;
        EXPECT_EQ(c.day, date.nDay) << c.name;
    }
    // A null text gives the same all-zero date as an empty one.
    EXPECT_EQ(0, ParseZunaDate(nullptr).nYear);
    // Month and day are written with four digits and year as given, which matches the stored form
    // in the first case.
    EXPECT_STREQ(L"2030,0001,0015", FormatZunaDate({2030, 1, 15}));
}

// Read by FakeSystemTime. Each SetUp resets it, so tests share no leftover time.
SYSTEMTIME g_clock;

void WINAPI FakeSystemTime(LPSYSTEMTIME time)
{
    *time = g_clock;
}

class ZunaCheckDateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GetZunaCheckDate reads this pointer through SystemCalls, so the fake clock applies to it
        // without changing the machine's time.
        SystemCalls().pfnGetSystemTime = FakeSystemTime;
        g_clock = SYSTEMTIME();
        g_clock.wYear = 2024;
        g_clock.wMonth = 2;
        g_clock.wDay = 29;
        // 23:00 UTC on a leap day: a conversion to any zone ahead of UTC would give March 1, so
        // seeing the 29th shows the date is taken in UTC.
        g_clock.wHour = 23;
        // A debug date left behind by another run would replace the clock, so it is removed before
        // each test.
        SetDebugDate(nullptr);
    }
    void TearDown() override
    {
        SetDebugDate(nullptr);
        // Puts the real system calls back so later tests in the process do not read the fake
        // clock.
        RestoreSystemCalls();
    }
    // The machine-wide debug date; null deletes it.
    static void SetDebugDate(const wchar_t* text)
    {
        CRegistryKey key(HKEY_LOCAL_MACHINE, L"Software\\Torva\\IKW3\\Debug", true);
        // The key is under HKEY_LOCAL_MACHINE, so opening it for writing needs the matching
        // rights. A failed ASSERT here leaves only this helper, not the test.
        ASSERT_TRUE(key.IsOpen());
        // A delete of a value that does not exist is harmless, because its result is ignored.
        if (text)
            ASSERT_TRUE(key.SetString(L"DebugSysTimeStr", text));
        else
            RegDeleteValueW(key.Handle(), L"DebugSysTimeStr");
    }
};

TEST_F(ZunaCheckDateTest, TheClockGivesTodayInUtc)
{
    // No debug date is set, so the result comes from the fake clock: 2024-02-29.
    const ZunaDate today = GetZunaCheckDate();
    EXPECT_EQ(2024, today.nYear);
    EXPECT_EQ(2, today.nMonth);
    EXPECT_EQ(29, today.nDay);
}

TEST_F(ZunaCheckDateTest, TheDebugDateStandsForToday)
{
    // This string is read with the same rules as ParseZunaDate, giving 2030-1-15.
    SetDebugDate(L"2030,1,15");
    const ZunaDate today = GetZunaCheckDate();
    EXPECT_EQ(2030, today.nYear);
    EXPECT_EQ(1, today.nMonth);
    EXPECT_EQ(15, today.nDay);
    // An empty value is stored rather than deleted, and GetZunaCheckDate must then fall back to
    // the clock year 2024.
    SetDebugDate(L"");
    EXPECT_EQ(2024, GetZunaCheckDate().nYear) << "an empty debug date is none";
}

} // namespace
