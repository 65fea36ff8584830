// Service mode of the progress client: the choice between the progress
// library and the print-manager service, the binding to the service, and
// every service operation against the stand-in service (pmservice.exe) over
// local procedure call and over its named pipe.
#include "DriverSuite.h"
#include "PmService.h"
#include "PmServiceStandIn.h"
#include "RpcBinding.h"
#include "SpoolerGrowth.h"
#include "SystemCalls.h"
#include "TvmaRpc.h"
#include "TvmaService.h"
#include "Waits.h"
#include <gtest/gtest.h>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace {

// The only job id GetJobOfTest answers. As four little-endian bytes it is 2A 00 00 00, which is
// how the service records show the job the open call sends, and kJob + 1 gives the "job=43"
// record.
const DWORD kJob = 42;
const wchar_t kEmfType[] = L"NT EMF 1.008";
const char kDummyHex[] = "54564D415F44554D4D595F44415441"; // "TVMA_DUMMY_DATA"

// The data type of job kJob as the replaced spooler call reports it; null:
// the job does not exist. Its answer may grow between the two calls.
LPCWSTR g_jobDataType = nullptr;
// Armed per case with a byte count; the route test checks through Grown() that the answer grew
// exactly when that count was nonzero.
CSpoolerGrowth g_jobGrowth;

// Replaces GetJobW for the route tests. It fails with ERROR_INVALID_PARAMETER for any job but
// kJob, any level but 2, or a null g_jobDataType; otherwise g_jobGrowth wraps an AnswerJobInfo2
// answer carrying g_jobDataType.
BOOL WINAPI GetJobOfTest(HANDLE, DWORD jobId, DWORD level, LPBYTE job, DWORD size, LPDWORD needed)
{
    if (jobId != kJob || level != 2 || !g_jobDataType) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return g_jobGrowth.Answer(job, size, needed, [jobId](LPBYTE block, DWORD bytes, LPDWORD own) {
        return AnswerJobInfo2(jobId, g_jobDataType, block, bytes, own);
    });
}

// Takes its own copy and lower-cases each character. Tests compare the result with the original:
// an equal result means the computer name has no letters, and those tests skip because they cannot
// write a name that differs only in case.
std::wstring Lower(std::wstring text)
{
    for (auto& c : text)
        c = towlower(c);
    return text;
}

// Gives the string form of the binding for comparison, or "(none)" when the run-time cannot
// convert it.
std::wstring BindingText(const RpcBinding& binding)
{
    RPC_WSTR text = nullptr;
    if (RpcBindingToStringBindingW(binding.Handle(), &text) != RPC_S_OK)
        return L"(none)";
    std::wstring result(reinterpret_cast<LPCWSTR>(text));
    // The run-time allocated the string, so it is freed only after its text has been copied into
    // result.
    RpcStringFreeW(&text);
    return result;
}

// ---------------------------------------------------------------- route

struct TvmaRouteChoiceTag : DriverSuiteTag
{
    static const wchar_t* Variant() { return L"TvmaSvc"; }
};

class TvmaRouteChoice : public CDriverSuite<TvmaRouteChoiceTag>
{
protected:
    static void SetUpTestSuite()
    {
        CDriverSuite::SetUpTestSuite();
        // s_printer comes from the base suite's setup; if it is empty, the fixture's error text
        // explains why.
        ASSERT_FALSE(s_printer.empty()) << s_fixture->Error();
        // Wine cannot delete printer data: a printer that never had it.
        s_plainPrinter = s_fixture->InstallPrinter(L"Plain");
        ASSERT_FALSE(s_plainPrinter.empty()) << s_fixture->Error();
    }
    void SetUp() override
    {
        // The replaced spooler calls stay in place for each test and are put back by
        // RestoreSystemCalls in TearDown.
        SystemCalls().pfnGetJobW = GetJobOfTest;
        SystemCalls().pfnOpenPrinterW = OpenSharedAsLocal;
    }
    void TearDown() override
    {
        RestoreSystemCalls();
        // Reset so that a later test starts with no job known to the spooler.
        g_jobDataType = nullptr;
    }

    // Sets the printer's despooling value (nothing for a null value).
    static void SetDespooling(const DWORD* value)
    {
        // The value is only ever written, never deleted, so a case with a null value keeps
        // whatever the previous case set on s_printer.
        if (!value)
            return;
        HANDLE printer = nullptr;
        PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        // An ASSERT failure here returns only from this helper. The test's loop then goes on with
        // the previous despooling value.
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(s_printer.c_str()), &printer, &defaults));
        LPWSTR name = const_cast<LPWSTR>(L"EMFDespoolingSetting");
        // The const_casts are needed only because SetPrinterDataW takes non-const pointers. The
        // DWORD is written as REG_DWORD with its own size.
        EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
                  SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<LPBYTE>(const_cast<DWORD*>(value)),
                                  sizeof(*value)));
        ClosePrinter(printer);
    }

    static std::wstring s_plainPrinter;
};
std::wstring TvmaRouteChoice::s_plainPrinter;

TEST_F(TvmaRouteChoice, ByPrinterNameJobAndDespooling)
{
    // The server part written as two backslashes, this computer's name exactly as
    // LocalComputerName gives it, and one backslash, so a printer name appended to it names
    // s_printer on this computer.
    const std::wstring server = L"\\\\" + std::wstring(RpcBinding::LocalComputerName()) + L"\\";
    const std::wstring shared = server + s_printer;
    // A server part of 260 characters must make the choice fail. One character fewer is still
    // accepted and only finds no such printer, so the limit lies between the two.
    const std::wstring longServer(260, L'S');
    const DWORD on = 1, off = 0;
    struct Case
    {
        const char* name;
        std::wstring printer;
        LPCWSTR dataType;
        const DWORD* despooling;
        TvmaRoute expected;
        // Defaults to 0, so each case that lists no growth expects Grown() to stay false.
        DWORD growth = 0; // bytes the job's answer grows by between the two calls
    } cases[] = {
        {"no leading backslashes", s_printer, kEmfType, &on, kTvmaRouteLibrary},
        {"shared, EMF job, despooling on", shared, kEmfType, &on, kTvmaRouteService},
        {"EMF job whose answer grows between the two calls", shared, kEmfType, &on, kTvmaRouteService, 64},
        {"RAW job", shared, L"RAW", &on, kTvmaRouteLibrary},
        {"job unknown to the spooler", shared, nullptr, &on, kTvmaRouteLibrary},
        {"despooling value missing", server + s_plainPrinter, kEmfType, nullptr, kTvmaRouteLibrary},
        {"despooling value 0", shared, kEmfType, &off, kTvmaRouteLibrary},
        {"server name of 260 characters", L"\\\\" + longServer + L"\\P", kEmfType, &on, kTvmaRouteFail},
        {"server name of 259 characters (no such printer)", L"\\\\" + longServer.substr(1) + L"\\P", kEmfType, &on,
         kTvmaRouteLibrary},
        {"empty server name", L"\\\\\\" + s_printer, kEmfType, &on, kTvmaRouteLibrary},
        {"no backslash after the server", L"\\\\" + std::wstring(RpcBinding::LocalComputerName()), kEmfType, &on,
         kTvmaRouteLibrary},
    };
    // The cases run in order on shared state. The "despooling value 0" case writes 0, and each
    // later case that names a value writes 1 again before choosing.
    for (const Case& c : cases) {
        g_jobDataType = c.dataType;
        g_jobGrowth.Arm(c.growth);
        SetDespooling(c.despooling);
        EXPECT_EQ(c.expected, TvmaChooseRoute(c.printer.c_str(), kJob)) << c.name;
        EXPECT_EQ(c.growth != 0, g_jobGrowth.Grown()) << c.name;
    }
    // A null printer name is not an error: it takes the library route.
    EXPECT_EQ(kTvmaRouteLibrary, TvmaChooseRoute(nullptr, kJob));
}

// Through the client's load: a printer of this computer, an EMF job and
// despooling on take the service; without a running service the load fails.
TEST_F(TvmaRouteChoice, ClientLoadsTheServiceOrNothing)
{
    const std::wstring shared = L"\\\\" + std::wstring(RpcBinding::LocalComputerName()) + L"\\" + s_printer;
    const DWORD on = 1;
    SetDespooling(&on);
    g_jobDataType = kEmfType;

    TvmaContext context;
    TvmaContextInit(&context);
    // With no service running, the load gives 0 and leaves no binding behind, instead of falling
    // back to the library.
    EXPECT_EQ(0u, TVMA_Load(&context, L"tvipgi10.dll", shared.c_str(), kJob, nullptr)) << "no service";
    EXPECT_EQ(nullptr, context.pBinding);
    TvmaContextRelease(&context);

    // The test expects TVMA_Load to reach a service named PMCLIENT followed by this process's id.
    CStandInService standIn(L"PMCLIENT" + std::to_wstring(GetCurrentProcessId()));
    ASSERT_TRUE(standIn.Running());
    ASSERT_EQ(kPmInstance, TVMA_Load(&context, L"tvipgi10.dll", shared.c_str(), kJob, nullptr));
    EXPECT_EQ(kTvmaService, context.nMode);
    DWORD job = kJob;
    const TVMA_HANDLE handle = TVMA_Open(&context, shared.c_str(), L"FILE:", 1, &job);
    EXPECT_EQ(kPmOpenHandle, handle);
    const DWORD command = TVM_COMMAND_PAUSE;
    EXPECT_EQ(1, TVMA_SetJobInfo(&context, handle, kJob, TVM_JOBINFO_COMMAND, const_cast<DWORD*>(&command)));
    TvmaContextRelease(&context);
    // Release also puts the context back into the not-loaded mode.
    EXPECT_EQ(kTvmaNotLoaded, context.nMode);
    // Each record starts with the operation's number: 1 load, 6 open, 13 set job info, 7 close and
    // 2 free. The close and the free come from TvmaContextRelease. The open record names the
    // printer without its server part, and its four data bytes are kJob.
    EXPECT_EQ(std::vector<std::string>({"1 printer=" + Narrow(shared) + " library=tvipgi10.dll",
                                        "6 printer=" + Narrow(s_printer) + " port=FILE: level=1 count=4 data=2A000000",
                                        "13 job=42 info=201 size=4 data=01000000", "7", "2"}),
              standIn.Calls());
}

// ---------------------------------------------------------------- binding

TEST(TvmaBinding, LocalComputerOrNamedPipeOfTheServer)
{
    const std::wstring local = RpcBinding::LocalComputerName();
    // An empty name would make the first case the same as the empty-server case.
    ASSERT_FALSE(local.empty());
    struct Case
    {
        std::wstring server;
        LPCWSTR service;
        std::wstring expected;
    } cases[] = {
        {local, L"TORVA_PM_RPCV2_01", L"ncalrpc:"},
        {L".", L"TORVA_PM_RPCV2_01", L"ncalrpc:"},
        {L"", L"TORVA_PM_RPCV2_01", L"ncalrpc:"},
        {L"OTHERPC", L"TORVA_PM_RPCV2_01", L"ncacn_np:OTHERPC[\\\\pipe\\\\TORVA_PM_RPCV2_01]"},
        {L"OTHERPC", L"PMSERVICE2", L"ncacn_np:OTHERPC[\\\\pipe\\\\PMSERVICE2]"},
    };
    for (const Case& c : cases) {
        RpcBinding binding;
        // A nonzero last error is set beforehand so the check below proves that Bind itself leaves
        // RPC_S_OK.
        SetLastError(0xDEADBEEF);
        ASSERT_TRUE(binding.Bind(c.server.c_str(), c.service)) << Narrow(c.server);
        EXPECT_EQ(static_cast<DWORD>(RPC_S_OK), GetLastError());
        EXPECT_EQ(c.expected, BindingText(binding)) << Narrow(c.server);
    }
}

TEST(TvmaBinding, ComputerNameComparedExactly)
{
    const std::wstring local = RpcBinding::LocalComputerName();
    const std::wstring other = Lower(local);
    // Only a computer name with letters can be written in another case.
    if (other == local)
        GTEST_SKIP() << "the computer name has no letters";
    RpcBinding binding;
    ASSERT_TRUE(binding.Bind(other.c_str(), L"TORVA_PM_RPCV2_01"));
    // The lower-cased name of this same computer still gets a named pipe, because the comparison
    // with the local name is case-sensitive.
    EXPECT_EQ(L"ncacn_np:" + other + L"[\\\\pipe\\\\TORVA_PM_RPCV2_01]", BindingText(binding));
}

// ---------------------------------------------------------------- service

struct Transport
{
    const char* name;
    // The pipe case is reached only through the server-name spelling that SharedPrinter builds.
    bool pipe; // the server written in another case than this computer's: named pipe
};

// "\\<this computer's name>\<printer>", the name lower-cased for the named pipe.
std::wstring SharedPrinter(bool pipe, LPCWSTR printer)
{
    const std::wstring local = RpcBinding::LocalComputerName();
    return L"\\\\" + (pipe ? Lower(local) : local) + L"\\" + printer;
}

class TvmaServiceCalls : public ::testing::TestWithParam<Transport>
{
protected:
    void SetUp() override
    {
        const std::wstring local = RpcBinding::LocalComputerName();
        // The named-pipe variant cannot be built for a computer name without letters.
        if (GetParam().pipe && Lower(local) == local)
            GTEST_SKIP() << "the computer name has no letters";
        // A service name of its own per test: a call that raised leaves the
        // run-time's connection to the service in use, and a later service
        // under the same name would be reached through the stale ones.
        static int s_services = 0;
        m_service = L"PMTEST" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++s_services);
        m_printer = SharedPrinter(GetParam().pipe, L"Stand-in Printer");
        m_standIn.reset(new CStandInService(m_service));
        ASSERT_TRUE(m_standIn->Running());
        // Value-initialised afresh for each test. The mode is set directly because these tests
        // call the TvmaService functions themselves instead of going through TVMA_Load.
        m_context = TvmaContext();
        m_context.nMode = kTvmaService;
    }
    void TearDown() override
    {
        // The context is released before the service stops, so the close and free records still
        // reach it.
        TvmaServiceRelease(&m_context);
        m_standIn.reset();
    }
    // Always passes this test's own service name, never the default one.
    ULONG_PTR Load() { return TvmaServiceLoad(&m_context, L"tvipgi10.dll", m_printer.c_str(), m_service.c_str()); }
    std::string PrinterUtf8() const { return Narrow(m_printer); }

    std::wstring m_service;
    std::wstring m_printer;
    std::unique_ptr<CStandInService> m_standIn;
    TvmaContext m_context;
};

TEST_P(TvmaServiceCalls, EveryOperationReachesTheService)
{
    ASSERT_EQ(kPmInstance, Load());
    EXPECT_EQ(kPmInstance, m_context.hInstance);
    ASSERT_NE(nullptr, m_context.pBinding);
    ASSERT_NE(nullptr, m_context.hRpcContext);

    DWORD job = kJob;
    // Level 2 here, against level 1 in the other tests, shows that the level is passed through, as
    // "level=2" in the records.
    EXPECT_EQ(kPmOpenHandle, TvmaServiceOpen(&m_context, m_printer.c_str(), L"FILE:", 2, &job));
    EXPECT_EQ(kPmOpenHandle, m_context.hServiceOpen);
    EXPECT_EQ(1, TvmaServiceTest(&m_context));
    EXPECT_EQ(kJob, TvmaServiceGetCurrentJob(&m_context));
    EXPECT_EQ(1, TvmaServiceTestJob(&m_context, kJob));
    // A job other than the open one gives 0, yet the service is still asked, as the "12 job=43"
    // record shows.
    EXPECT_EQ(0, TvmaServiceTestJob(&m_context, kJob + 1));

    // Built up alongside the calls and compared in order with the service's records at the end.
    std::vector<std::string> expected = {
        "1 printer=" + PrinterUtf8() + " library=tvipgi10.dll",
        "6 printer=Stand-in Printer port=FILE: level=2 count=4 data=2A000000",
        "8",
        "11",
        "12 job=42",
        "12 job=43",
    };

    // What each information id sends.
    const BYTE eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The size sent depends on the information id alone. It is 4 bytes for the command, delete
    // reason, wait flags, 200 and 104, and 8 for progress. The document and 204 send the fixed
    // 15-byte text of kDummyHex instead of the caller's data, and so does a null data pointer.
    struct SetCase
    {
        DWORD info;
        const void* data;
        std::string sent; // size and bytes
    } sets[] = {
        {TVM_JOBINFO_COMMAND, eight, "size=4 data=01020304"},
        {TVM_JOBINFO_DELREASON, eight, "size=4 data=01020304"},
        {kTvmJobInfoWaitFlags, eight, "size=4 data=01020304"},
        {200, eight, "size=4 data=01020304"},
        {kTvmJobInfo104, eight, "size=4 data=01020304"},
        {TVM_JOBINFO_PROGRESS, eight, "size=8 data=0102030405060708"},
        {kTvmJobInfoDocument, eight, std::string("size=15 data=") + kDummyHex},
        {204, eight, std::string("size=15 data=") + kDummyHex},
        {TVM_JOBINFO_COMMAND, nullptr, std::string("size=15 data=") + kDummyHex},
    };
    // All nine sets go to kJob and must each give 1.
    for (const SetCase& c : sets) {
        EXPECT_EQ(1, TvmaServiceSetJobInfo(&m_context, kJob, c.info, c.data)) << c.info;
        expected.push_back("13 job=42 info=" + std::to_string(c.info) + " " + c.sent);
    }

    // The document name comes back in the caller's buffer.
    BYTE buffer[130];
    // The 0xEE filling is sent along as it stands. Its 130 bytes appear as 260 'E' hex digits in
    // the record, with returned=0 as set below.
    memset(buffer, 0xEE, sizeof(buffer));
    DWORD returned = 0;
    EXPECT_EQ(1, TvmaServiceGetJobInfo(&m_context, kJob, kTvmJobInfoDocument, buffer, sizeof(buffer), &returned));
    // The service's answer is copied back, and returned holds its size.
    EXPECT_EQ(sizeof(kPmDocument), returned);
    EXPECT_EQ(0, memcmp(buffer, kPmDocument, sizeof(kPmDocument)));
    expected.push_back("15 job=42 info=23 size=130 returned=0 data=" + std::string(260, 'E'));
    // No buffer size: the dummy text goes instead, nothing comes back.
    returned = 7;
    EXPECT_EQ(1, TvmaServiceGetJobInfo(&m_context, kJob, TVM_JOBINFO_JOBSTATUS, buffer, 0, &returned));
    EXPECT_EQ(0u, returned);
    expected.push_back(std::string("15 job=42 info=101 size=15 returned=7 data=") + kDummyHex);
    // A returned size beyond the buffer is cut to the buffer.
    DWORD status = 0;
    returned = 0;
    // The service reports more bytes than the 4-byte buffer holds. The client cuts the count to 4,
    // and the status buffer was sent as four zero bytes.
    EXPECT_EQ(1, TvmaServiceGetJobInfo(&m_context, kJob, kPmInfoOversized, &status, sizeof(status), &returned));
    EXPECT_EQ(sizeof(status), returned);
    expected.push_back("15 job=42 info=9999 size=4 returned=0 data=00000000");

    EXPECT_EQ(1, TvmaServiceStartProgress(&m_context, kJob));
    EXPECT_EQ(1, TvmaServiceEndProgress(&m_context, kJob));
    // Close clears the open handle, and free clears the binding, instance and run-time context;
    // their records are 7 and 2, after 16 and 17 for the progress calls.
    EXPECT_EQ(1, TvmaServiceClose(&m_context));
    EXPECT_EQ(0u, m_context.hServiceOpen);
    EXPECT_EQ(1, TvmaServiceFree(&m_context));
    EXPECT_EQ(nullptr, m_context.pBinding);
    EXPECT_EQ(0u, m_context.hInstance);
    EXPECT_EQ(nullptr, m_context.hRpcContext);
    expected.insert(expected.end(), {"16 job=42", "17 job=42", "7", "2"});

    EXPECT_EQ(expected, m_standIn->Calls());
}

TEST_P(TvmaServiceCalls, ACallThatRaisesGivesZero)
{
    ASSERT_EQ(kPmInstance, Load());
    DWORD job = kJob;
    ASSERT_EQ(kPmOpenHandle, TvmaServiceOpen(&m_context, m_printer.c_str(), L"FILE:", 1, &job));
    DWORD value = 5;
    DWORD returned = 3;
    // A call that raises in the service gives 0. Whatever count is written back never exceeds the
    // buffer.
    EXPECT_EQ(0, TvmaServiceGetJobInfo(&m_context, kJob, kPmInfoRaise, &value, sizeof(value), &returned));
    EXPECT_LE(returned, sizeof(value));
    // Wine's run-time drops the connection after a fault, and the service
    // its context with it: the context is released and loaded anew.
    TvmaServiceRelease(&m_context);
    EXPECT_EQ(nullptr, m_context.hRpcContext);
    ASSERT_EQ(kPmInstance, Load());
    // After the fresh load the same calls succeed again, so the fault did not spoil later
    // contexts.
    ASSERT_EQ(kPmOpenHandle, TvmaServiceOpen(&m_context, m_printer.c_str(), L"FILE:", 1, &job));
    EXPECT_EQ(1, TvmaServiceTest(&m_context));
}

TEST_P(TvmaServiceCalls, ReleaseClosesAndFrees)
{
    ASSERT_EQ(kPmInstance, Load());
    DWORD job = kJob;
    ASSERT_EQ(kPmOpenHandle, TvmaServiceOpen(&m_context, m_printer.c_str(), L"FILE:", 1, &job));
    // Only the release's own calls are kept: a close, then a free.
    m_standIn->ClearCalls();
    TvmaServiceRelease(&m_context);
    EXPECT_EQ(std::vector<std::string>({"7", "2"}), m_standIn->Calls());
    EXPECT_EQ(nullptr, m_context.pBinding);
    EXPECT_EQ(0u, m_context.hServiceOpen);
    EXPECT_EQ(0u, m_context.hInstance);
    EXPECT_EQ(nullptr, m_context.hRpcContext);
}

// The transport names become the test-name suffixes LocalCall and NamedPipe.
INSTANTIATE_TEST_SUITE_P(Transports, TvmaServiceCalls,
                         ::testing::Values(Transport{"LocalCall", false}, Transport{"NamedPipe", true}),
                         [](const ::testing::TestParamInfo<Transport>& info) { return info.param.name; });

// Without a service name the client calls the default one.
TEST(TvmaServiceDefault, NamedPipeOfTheDefaultService)
{
    const std::wstring local = RpcBinding::LocalComputerName();
    // The default service is reached here by named pipe, which needs a name with letters.
    if (Lower(local) == local)
        GTEST_SKIP() << "the computer name has no letters";
    CStandInService standIn(L"TORVA_PM_RPCV2_01");
    ASSERT_TRUE(standIn.Running());
    const std::wstring printer = SharedPrinter(true, L"P");
    TvmaContext context = {};
    context.nMode = kTvmaService;
    // A null service name makes the load go to TORVA_PM_RPCV2_01.
    EXPECT_EQ(kPmInstance, TvmaServiceLoad(&context, L"tvipgi10.dll", printer.c_str(), nullptr));
    EXPECT_EQ(1, TvmaServiceFree(&context));
    // The calls are checked before the release, so only the load and the free are listed.
    EXPECT_EQ(std::vector<std::string>({"1 printer=" + Narrow(printer) + " library=tvipgi10.dll", "2"}),
              standIn.Calls());
    TvmaServiceRelease(&context);
}

TEST(TvmaServiceAbsent, LoadGivesZero)
{
    // The process id makes the name unique, and no service of that name is started, so both
    // transports find nobody.
    const std::wstring service = L"PMABSENT" + std::to_wstring(GetCurrentProcessId());
    const std::wstring printers[] = {SharedPrinter(false, L"P"), SharedPrinter(true, L"P")};
    for (const std::wstring& printer : printers) {
        TvmaContext context = {};
        context.nMode = kTvmaService;
        EXPECT_EQ(0u, TvmaServiceLoad(&context, L"tvipgi10.dll", printer.c_str(), service.c_str())) << Narrow(printer);
        EXPECT_EQ(nullptr, context.pBinding);
        // A failed load leaves neither a binding nor an instance, and the release afterwards must
        // still be callable.
        EXPECT_EQ(0u, context.hInstance);
        TvmaServiceRelease(&context);
    }
}

// Each context binds on its own: two workers of one process, each loading
// and freeing its own service over and over at the same time, always reach
// their own service (a binding shared by the process would send a load to
// whichever service was bound last).
TEST(TvmaServiceBinding, EachContextLoadsThroughItsOwnBinding)
{
    const std::wstring local = RpcBinding::LocalComputerName();
    if (Lower(local) == local)
        GTEST_SKIP() << "the computer name has no letters";
    const std::wstring id = std::to_wstring(GetCurrentProcessId());
    struct Worker
    {
        std::wstring service;
        std::wstring library;
        std::unique_ptr<CStandInService> standIn;
        int loads = 0;
        static DWORD WINAPI Run(void* self)
        {
            Worker* worker = static_cast<Worker*>(self);
            const std::wstring printer = SharedPrinter(true, L"P");
            // Each worker loads and releases fifteen fresh contexts while the other worker does
            // the same.
            for (int i = 0; i < 15; ++i) {
                TvmaContext context = {};
                context.nMode = kTvmaService;
                // A nonzero instance counts as a load; the test expects all fifteen to succeed.
                if (TvmaServiceLoad(&context, worker->library.c_str(), printer.c_str(), worker->service.c_str()))
                    ++worker->loads;
                TvmaServiceRelease(&context);
            }
            return 0;
        }
    } workers[2];
    workers[0].service = L"PMFIRST" + id;
    workers[0].library = L"first.dll";
    workers[1].service = L"PMSECOND" + id;
    workers[1].library = L"second.dll";
    for (Worker& worker : workers) {
        worker.standIn.reset(new CStandInService(worker.service));
        ASSERT_TRUE(worker.standIn->Running());
    }
    HANDLE threads[2];
    for (int i = 0; i < 2; ++i)
        threads[i] = CreateThread(nullptr, 0, Worker::Run, &workers[i], 0, nullptr);
    // Both threads must end within 60 s, or the test stops there.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, threads, TRUE, 60000));
    for (HANDLE thread : threads)
        CloseHandle(thread);
    for (Worker& worker : workers) {
        EXPECT_EQ(15, worker.loads) << Narrow(worker.service);
        const std::string own = "library=" + Narrow(worker.library);
        for (const std::string& call : worker.standIn->Calls()) {
            // Only the load records, numbered 1, carry the library name. Any of them naming the
            // other worker's library would mean a load crossed over to the wrong service.
            if (call.compare(0, 2, "1 ") == 0) {
                EXPECT_NE(std::string::npos, call.find(own)) << Narrow(worker.service) << " was loaded by " << call;
            }
        }
    }
}

// ---------------------------------------------------------------- time limit

class TvmaServiceTimeLimit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::wstring local = RpcBinding::LocalComputerName();
        // Both tests here use the named pipe only.
        if (Lower(local) == local)
            GTEST_SKIP() << "the computer name has no letters";
        // 30 s become 3 s.
        SystemCalls().waitDivisor = 10;
        static int s_services = 0;
        // Each test gets a service name of its own, as in TvmaServiceCalls.
        m_service = L"PMLIMIT" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++s_services);
        m_printer = SharedPrinter(true, L"P");
        m_context = TvmaContext();
        m_context.nMode = kTvmaService;
    }
    // Puts the wait divisor back for the tests that follow.
    void TearDown() override { RestoreSystemCalls(); }

    std::wstring m_service;
    std::wstring m_printer;
    TvmaContext m_context;
};

// A service that takes the connection and never answers: the load gives up
// after the time limit.
TEST_F(TvmaServiceTimeLimit, ALoadThatIsNeverAnswered)
{
    CStandInService silent(m_service, true);
    ASSERT_TRUE(silent.Running());
    // Preset to nonzero so that a 0 proves the load actually returned and wrote its result.
    ULONG_PTR instance = 1;
    ASSERT_TRUE(ComesBack(
        [&] { instance = TvmaServiceLoad(&m_context, L"tvipgi10.dll", m_printer.c_str(), m_service.c_str()); }));
    EXPECT_EQ(0u, instance);
    EXPECT_EQ(nullptr, m_context.pBinding);
    ASSERT_TRUE(ComesBack([&] { TvmaServiceRelease(&m_context); }));
    // The service did receive the load request, though it never answered it.
    EXPECT_EQ(std::vector<std::string>({"1 printer=" + Narrow(m_printer) + " library=tvipgi10.dll"}), silent.Calls());
}

// A call in the middle of a session that is never answered gives 0 after the
// time limit; the service is not asked again through that context, and the
// context is released without waiting for it.
TEST_F(TvmaServiceTimeLimit, ACallThatIsNeverAnswered)
{
    CStandInService standIn(m_service);
    ASSERT_TRUE(standIn.Running());
    ASSERT_EQ(kPmInstance, TvmaServiceLoad(&m_context, L"tvipgi10.dll", m_printer.c_str(), m_service.c_str()));
    DWORD job = kJob;
    ASSERT_EQ(kPmOpenHandle, TvmaServiceOpen(&m_context, m_printer.c_str(), L"FILE:", 1, &job));
    DWORD value = 5;
    DWORD returned = 0;
    // Preset to nonzero so the 0 below shows the call's own result.
    int result = 7;
    ASSERT_TRUE(ComesBack(
        [&] { result = TvmaServiceGetJobInfo(&m_context, kJob, kPmInfoSilent, &value, sizeof(value), &returned); }));
    EXPECT_EQ(0, result);
    // A call that is never answered marks the context as having lost the service.
    EXPECT_NE(FALSE, m_context.bServiceLost);
    EXPECT_EQ(0, TvmaServiceTest(&m_context)) << "not asked again";
    ASSERT_TRUE(ComesBack([&] { TvmaServiceRelease(&m_context); }));
    EXPECT_EQ(nullptr, m_context.pBinding);
    EXPECT_EQ(nullptr, m_context.hRpcContext);
    const std::vector<std::string> calls = standIn.Calls();
    // Only the load, the open and the unanswered call were recorded. Neither the later test call
    // nor the release's close and free reached the service.
    ASSERT_EQ(3u, calls.size());
    // The unanswered information id is recorded as 9997, together with the four bytes of value 5.
    EXPECT_EQ("15 job=42 info=9997 size=4 returned=0 data=05000000", calls.back());

    // A new load of the context tries the service again.
    ASSERT_EQ(kPmInstance, TvmaServiceLoad(&m_context, L"tvipgi10.dll", m_printer.c_str(), m_service.c_str()));
    // A new load clears the lost mark set by the earlier timeout.
    EXPECT_EQ(FALSE, m_context.bServiceLost);
    TvmaServiceRelease(&m_context);
}

} // namespace
