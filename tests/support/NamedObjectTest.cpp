/*
 * Checks MakeObjectName and CreateInstanceMutex. MakeObjectName joins a prefix and a name.
 * Backslashes in the name are turned into slashes, while the prefix is kept as given. A null part
 * is left out. The result must work as a kernel mutex name where the raw printer name fails.
 */
#include "NamedObject.h"
#include <gtest/gtest.h>

TEST(NamedObject, BackslashesOfTheNameBecomeSlashes)
{
    EXPECT_STREQ(L"Mutex_//server/queue", static_cast<LPCWSTR>(MakeObjectName(L"Mutex_", L"\\\\server\\queue")));
    EXPECT_STREQ(L"A\\B_x", static_cast<LPCWSTR>(MakeObjectName(L"A\\B_", L"x")));
    EXPECT_STREQ(L"P_", static_cast<LPCWSTR>(MakeObjectName(L"P_", nullptr)));
    EXPECT_STREQ(L"name", static_cast<LPCWSTR>(MakeObjectName(nullptr, L"name")));
}

TEST(NamedObject, NetworkPrinterNameMakesAUsableMutex)
{
    // The raw name cannot name a mutex; the made one can, and a second
    // creation sees the first.
    SetLastError(0xdeadbeef);
    // Kernel object names reserve the backslash, so a UNC-style printer name cannot be used
    // directly.
    HANDLE raw = CreateMutexW(nullptr, FALSE, L"IkwNamedObjectTest_\\\\srv\\queue");
    EXPECT_EQ(nullptr, raw) << "raw name accepted, error " << GetLastError();
    if (raw)
        CloseHandle(raw);

    const CWideString name = MakeObjectName(L"IkwNamedObjectTest_", L"\\\\srv\\queue");
    // Starts as true so that the next check proves CreateInstanceMutex writes false for a new
    // mutex.
    bool existed = true;
    HANDLE first = CreateInstanceMutex(name, &existed);
    ASSERT_NE(nullptr, first);
    EXPECT_FALSE(existed);
    // The same name opens the existing mutex, gets a second handle, and reports existed as true.
    HANDLE second = CreateInstanceMutex(name, &existed);
    ASSERT_NE(nullptr, second);
    EXPECT_TRUE(existed);
    CloseHandle(second);
    CloseHandle(first);

    existed = true;
    SetLastError(0xdeadbeef);
    // An empty name gives no handle, and existed is still reset to false from its preset true.
    EXPECT_EQ(nullptr, CreateInstanceMutex(L"", &existed));
    EXPECT_FALSE(existed);
}
