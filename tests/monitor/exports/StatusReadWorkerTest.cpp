// PrGetPrinterStatus2 compiled in, with the product's waits shortened: a
// worker that hangs in the communication library is not waited for beyond
// its bound, leaves nothing to the caller, and finishes on its own.
#include "GetPrinterStatus.h"
#include "MonitorExports.h"
#include "QbTestDriver.h"
#include "SimControls.h"
#include "SystemCalls.h"
#include <gtest/gtest.h>
#include <string>

namespace {

struct StatusReadWorkerTestTag
{
    static const wchar_t* Variant() { return L"StatWorker"; }
    // The worker's bound 120000 / 100 = 1200 ms.
    static const DWORD kWaitDivisor = 100;
};

using StatusReadWorkerTest = CQbTimedDriverSuite<StatusReadWorkerTestTag>;

const char kPrinter[] = "deviceid \"MFG:Sim;MDL:IKWTEST;\"\nchannel 0x10000005 0x0007\n"
                        "status 0x10000005 \"@BDC ST2\\r\\n\" 0300 010104\n";

TEST_F(StatusReadWorkerTest, AHangingWorkerIsNotWaitedForBeyondItsBound)
{
    // The library holds the status for a minute: a call that waited for it
    // takes three times the limit below, which is itself many times the bound.
    ASSERT_TRUE(PrinterSim().SetScenario(std::string(kPrinter) + "delay QBGetStatus 60000 times=1 cut\n"));
    void* status = reinterpret_cast<void*>(static_cast<INT_PTR>(0x5A5A));
    BYTE genuine = 77;
    const DWORD start = GetTickCount();
    EXPECT_EQ(kStatusReadNoWorker, PrGetPrinterStatus2(s_driver->Printer().c_str(), &status, &genuine));
    EXPECT_LT(GetTickCount() - start, 20000u) << "ended by the bound, not by the library";
    EXPECT_EQ(nullptr, status);
    EXPECT_EQ(0, genuine);
    // The next scenario lets the hanging call go (its log stays); the worker
    // finishes on its own and lets the library go.
    ASSERT_TRUE(PrinterSim().SetScenario(kPrinter));
    for (int i = 0; i < 200 && s_driver->LibraryLoaded(); ++i)
        Sleep(50);
    EXPECT_FALSE(s_driver->LibraryLoaded());
    EXPECT_EQ(1u, PrinterSim().Calls("QBRelease").size());

    SystemCalls().waitDivisor = 1;
    status = nullptr;
    EXPECT_EQ(15, PrGetPrinterStatus2(s_driver->Printer().c_str(), &status, nullptr)) << "the next call reads";
    ASSERT_NE(nullptr, status);
    GlobalFree(status);
}

} // namespace
