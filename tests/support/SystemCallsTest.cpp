/*
 * Checks that an entry of the replaceable call table can be swapped and put back, and that
 * ScaledWait divides a wait by the table's divisor while keeping nonzero waits above zero and
 * INFINITE unchanged.
 */
#include "SystemCalls.h"
#include <gtest/gtest.h>

namespace {

DWORD WINAPI FixedTicks()
{
    return 1234;
}

TEST(SystemCalls, EntriesCanBeReplacedAndRestored)
{
    SystemCalls().pfnGetTickCount = FixedTicks;
    EXPECT_EQ(1234u, SystemCalls().pfnGetTickCount());
    RestoreSystemCalls();
    EXPECT_TRUE(SystemCalls().pfnGetTickCount == &::GetTickCount);
}

TEST(SystemCalls, ScaledWaitDividesButNeverDropsToZero)
{
    struct Case
    {
        const char* name;
        DWORD divisor, wait, expected;
    };
    const Case cases[] = {
        {"product", 1, 45000, 45000},
        {"tests", 1000, 45000, 45},
        {"short wait stays positive", 1000, 500, 1},
        {"zero stays zero", 1000, 0, 0},
        {"infinite stays infinite", 1000, INFINITE, INFINITE},
        {"divisor 0 means 1", 0, 3000, 3000},
    };
    for (const Case& c : cases) {
        // Each case writes the divisor into the shared table, so RestoreSystemCalls must run
        // afterwards. Example: with divisor 1000, 500 ms would become 0, and it is raised to 1.
        SystemCalls().waitDivisor = c.divisor;
        EXPECT_EQ(c.expected, ScaledWait(c.wait)) << c.name;
    }
    RestoreSystemCalls();
}

} // namespace
