// The progress client in library mode, without a progress library: what it
// refuses to load and what its operations give when nothing answers them.
// The stand-in progress library's round trips are covered with the meter.
#include "TvmaClient.h"
#include <gtest/gtest.h>

namespace {

// Every operation of a context: 0 when nothing can answer.
void ExpectAllOperationsFail(TvmaContext* context)
{
    DWORD job = 5;
    BYTE buffer[8] = {};
    DWORD returned = 0;
    DWORD value = 1;
    EXPECT_EQ(0u, TVMA_Open(context, L"Sim A", L"USB001", 1, &job));
    EXPECT_EQ(0, TVMA_Close(context, 1));
    EXPECT_EQ(0, TVMA_Test(context, 1));
    EXPECT_EQ(0u, TVMA_GetCurrentJob(context, 1));
    EXPECT_EQ(0, TVMA_TestJob(context, 1, 7));
    EXPECT_EQ(0, TVMA_SetJobInfo(context, 1, 7, TVM_JOBINFO_COMMAND, &value));
    EXPECT_EQ(0, TVMA_GetJobInfo(context, 1, 7, TVM_JOBINFO_JOBSTATUS, buffer, sizeof(buffer), &returned));
    EXPECT_EQ(0, TVMA_StartProgress(context, 1, 7));
    EXPECT_EQ(0, TVMA_EndProgress(context, 1, 7));
}

TEST(TvmaClient, NotLoadedContextAnswersNothing)
{
    TvmaContext context;
    TvmaContextInit(&context);
    EXPECT_EQ(kTvmaNotLoaded, context.nMode);
    ExpectAllOperationsFail(&context);
    EXPECT_EQ(0, TVMA_Free(&context, 0));
}

// Only a plain file name beside the host program is loaded.
TEST(TvmaClient, LoadRefusesNamesOutsideTheProgramFolder)
{
    for (LPCWSTR name : {L"", L"..\\PRNSIM.DLL", L"bin\\PRNSIM.DLL", L"C:\\windows\\system32\\kernel32.dll",
                         L"\\\\host\\share\\x.dll", L"PRN*.DLL", L"not-there.dll"}) {
        TvmaContext context;
        TvmaContextInit(&context);
        EXPECT_EQ(0u, TVMA_Load(&context, name, L"Sim A", 5, nullptr)) << name;
        EXPECT_EQ(0u, context.hInstance) << name;
        TvmaContextRelease(&context);
    }
}

// A library beside the program without the interface's ordinals: loaded, but
// every call fails; freed, the calls never reach the program's own exports.
TEST(TvmaClient, LibraryWithoutTheOrdinals)
{
    TvmaContext context;
    TvmaContextInit(&context);
    const ULONG_PTR instance = TVMA_Load(&context, L"PRNSIM.DLL", L"Sim A", 5, nullptr);
    ASSERT_NE(0u, instance);
    EXPECT_EQ(kTvmaLibrary, context.nMode);
    EXPECT_EQ(instance, context.hInstance);
    ExpectAllOperationsFail(&context);

    EXPECT_EQ(1, TVMA_Free(&context, instance));
    EXPECT_EQ(0u, context.hInstance);
    EXPECT_EQ(nullptr, GetModuleHandleW(L"PRNSIM.DLL"));
    ExpectAllOperationsFail(&context);
    TvmaContextRelease(&context);
    EXPECT_EQ(kTvmaNotLoaded, context.nMode);
}

TEST(TvmaClient, ReleaseFreesALibraryStillHeld)
{
    TvmaContext context;
    TvmaContextInit(&context);
    ASSERT_NE(0u, TVMA_Load(&context, L"PRNSIM.DLL", L"Sim A", 5, nullptr));
    TvmaContextRelease(&context);
    EXPECT_EQ(nullptr, GetModuleHandleW(L"PRNSIM.DLL"));
    EXPECT_EQ(0u, context.hInstance);
    EXPECT_EQ(kTvmaNotLoaded, context.nMode);
}

} // namespace
