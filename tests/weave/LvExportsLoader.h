// The exports of lvcore for the tests: resolved from the real lvcore.dll
// under Windows, linked in natively; with the model tables as the host's
// module (lvres.dll, natively its generated word files).
#pragma once
#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <string>

#include "LvApi.h"
#ifndef _WIN32
#include "LvTestTables.h"
#endif

// Checks under Windows that each name, its u-alias and both ordinals reach
// the same code.
struct CLvExports
{
    decltype(&LvWrite) write = nullptr;
    decltype(&LvWrite2) write2 = nullptr;
    decltype(&LV_UniPRCL) uniPrcl = nullptr;
    decltype(&LvInit) init = nullptr;
    decltype(&LvInit2) init2 = nullptr;
    decltype(&LvEnd) end = nullptr;
    decltype(&LV_SetOption) setOption = nullptr;
    decltype(&LV_GetValue) getValue = nullptr;
    decltype(&LV_MemSize) memSize = nullptr;
    void* module = nullptr; // the model tables: lvres.dll, natively its word files
#ifdef _WIN32
    HMODULE dll = nullptr;
    template <typename F>
    void Resolve(F* f, const char* name, WORD ordinal, WORD aliasOrdinal)
    {
        FARPROC p = GetProcAddress(dll, name);
        ASSERT_NE(nullptr, p) << name;
        EXPECT_EQ(p, GetProcAddress(dll, (std::string("u") + name).c_str())) << name;
        EXPECT_EQ(p, GetProcAddress(dll, MAKEINTRESOURCEA(ordinal))) << name;
        EXPECT_EQ(p, GetProcAddress(dll, MAKEINTRESOURCEA(aliasOrdinal))) << name;
        *f = reinterpret_cast<F>(reinterpret_cast<void (*)()>(p)); // via the generic function type
    }
    void Load()
    {
        dll = LoadLibraryW(L"lvcore.dll");
        ASSERT_NE(nullptr, dll) << GetLastError();
        Resolve(&uniPrcl, "LV_UniPRCL", 508, 513);
        Resolve(&init, "LvInit", 502, 515);
        Resolve(&init2, "LvInit2", 503, 516);
        Resolve(&end, "LvEnd", 504, 514);
        Resolve(&setOption, "LV_SetOption", 505, 512);
        Resolve(&getValue, "LV_GetValue", 506, 510);
        Resolve(&memSize, "LV_MemSize", 507, 511);
        Resolve(&write, "LvWrite", 501, 517);
        Resolve(&write2, "LvWrite2", 509, 518);
        res = LoadLibraryW(L"lvres.dll");
        ASSERT_NE(nullptr, res) << GetLastError();
        module = res;
    }
    ~CLvExports()
    {
        if (dll)
            FreeLibrary(dll);
        if (res)
            FreeLibrary(res);
    }
    HMODULE res = nullptr;
#else
    void Load()
    {
        uniPrcl = &LV_UniPRCL;
        init = &LvInit;
        init2 = &LvInit2;
        end = &LvEnd;
        setOption = &LV_SetOption;
        getValue = &LV_GetValue;
        memSize = &LV_MemSize;
        write = &LvWrite;
        write2 = &LvWrite2;
        ASSERT_TRUE(tables.LoadDirectory(LvGeneratedTableDir()));
        module = &tables;
    }
    CLvTableSet tables;
#endif
};
