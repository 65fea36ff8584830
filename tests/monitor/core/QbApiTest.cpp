// A counted user of the binding: the device ID it keeps, and the status and
// close calls that it makes through the binding under the guard.
#include "QbApi.h"
#include "QbTestDriver.h"
#include "SimControls.h"
#include "TraceCapture.h"
#include <gtest/gtest.h>

namespace {

const DWORD kUsb = 0x10000005;

struct QbApiTestTag
{
    static const wchar_t* Variant() { return L"QbApiUser"; }
};

class QbApiTest : public CQbDriverSuite<QbApiTestTag>
{
protected:
    static bool Scenario(const std::string& statusLines)
    {
        return PrinterSim().StartScenario("printer \"" + Narrow(s_driver->Printer()) +
                                          "\"\ndeviceid \"MDL:SM-1;\"\nchannel 0x10000005 0x0007\n" + statusLines);
    }
    // The handle comes from the shared g_QbApiBase, and each case then uses it through its own
    // CQbApi.
    static int Open(CQbApi&)
    {
        return g_QbApiBase.QBOpenChannel(kQbNameKindPrinter, s_driver->Printer().c_str(), kUsb);
    }
};

TEST_F(QbApiTest, GetDeviceIdKeepsTheText)
{
    ASSERT_TRUE(Scenario(""));
    CQbApi api;
    // GetDeviceID returns the text the simulated printer gives for this name and keeps it for
    // DeviceID; a null name returns an empty text and leaves the kept text as it was.
    EXPECT_EQ(L"MDL:SM-1;", std::wstring(api.GetDeviceID(kQbNameKindPrinter, s_driver->Printer().c_str())));
    EXPECT_EQ(L"MDL:SM-1;", std::wstring(api.DeviceID()));
    EXPECT_TRUE(api.GetDeviceID(kQbNameKindPrinter, nullptr).IsEmpty());
    EXPECT_EQ(L"MDL:SM-1;", std::wstring(api.DeviceID())) << "a call without name keeps the text";
}

struct StatusCase
{
    const char* name;
    const char* status; // the channel's status line
    int sizeResult;     // first call, without buffer
    int dataResult;     // second call, or the only one
    const char* bytes;  // what the second call reads
};

TEST_F(QbApiTest, StatusTwoCallsBusyNoneAndErrorsPassThrough)
{
    // With status waiting, the first call without a buffer returns -4 and the size, and the second
    // reads 12 bytes, ten of text and 03 00. Busy (-17) and library errors pass through both
    // calls; no status yet gives 0.
    const StatusCase cases[] = {
        {"reply", "status 0x10000005 \"@BDC ST2\\r\\n\" 0300", -4, 12, "@BDC ST2\r\n\x03\x00"},
        {"busy", "status 0x10000005 busy", -17, -17, ""},
        {"no status yet", "status 0x10000005 none", 0, 0, ""},
        {"library error", "status 0x10000005 error -5", -5, -5, ""},
    };
    for (const StatusCase& c : cases) {
        ASSERT_TRUE(Scenario(std::string(c.status) + "\n")) << c.name;
        CQbApi api;
        const int handle = Open(api);
        ASSERT_GT(handle, 0) << c.name;
        int size = 0;
        EXPECT_EQ(c.sizeResult, api.QBGetStatus(handle, nullptr, &size)) << c.name;
        if (c.sizeResult == kQbBufferNeeded) {
            // One byte more than the size written back, so the buffer has room past the status.
            std::string buffer(size + 1, '\0');
            EXPECT_EQ(c.dataResult, api.QBGetStatus(handle, reinterpret_cast<BYTE*>(&buffer[0]), &size)) << c.name;
            EXPECT_EQ(std::string(c.bytes, 12), buffer.substr(0, size)) << c.name;
        }
        // Close returns 0 in every case, after a busy or failing status too.
        EXPECT_EQ(0, api.QBCloseChannel(handle)) << c.name;
    }
}

TEST_F(QbApiTest, StatusAndCloseRaisingInsideTheLibraryGiveMinus99)
{
    struct Case
    {
        const char* name;
        const char* directive;
        const wchar_t* line;
        bool close;
    };
    // A raise inside the library, an access violation or a software exception, comes back as
    // kQbException and leaves exactly one trace line naming the function.
    const Case cases[] = {
        {"status, access violation", "raise QBGetStatus access", L"Exception Error : QBGetStatus", false},
        {"status, software exception", "raise QBGetStatus exception 0xE0000044", L"Exception Error : QBGetStatus",
         false},
        {"close, access violation", "raise QBCloseChannel access", L"Exception Error : QBCloseChannel", true},
    };
    CTraceCapture trace(L"qbapiguard");
    for (const Case& c : cases) {
        ASSERT_TRUE(Scenario(std::string("status 0x10000005 none\n") + c.directive + "\n")) << c.name;
        trace.Clear();
        {
            CQbApi api;
            const int handle = Open(api);
            ASSERT_GT(handle, 0) << c.name;
            int size = 0;
            const int result = c.close ? api.QBCloseChannel(handle) : api.QBGetStatus(handle, nullptr, &size);
            EXPECT_EQ(kQbException, result) << c.name;
        }
        const auto lines = trace.LinesWith(L"Exception Error : ");
        ASSERT_EQ(1u, lines.size()) << c.name;
        EXPECT_EQ(c.line, lines[0]) << c.name;
    }
}

TEST_F(QbApiTest, WithoutAnEnabledBindingNothingIsCalled)
{
    // The binding is left disabled: both calls return kQbNotEnabled, the simulated library sees
    // neither, and the library is not loaded once the CQbApi has ended.
    CQbTestDriver broken(L"QbApiNoSend", QbLibraryPlacement::NamedByValue, L"qbapi_nosend.dll");
    ASSERT_TRUE(broken.Install()) << broken.Error();
    broken.UseForBinding();
    ASSERT_TRUE(PrinterSim().StartScenario("channel 0x10000005 0x0007\nstatus 0x10000005 none\n"));
    {
        CQbApi api;
        EXPECT_FALSE(api.IsEnabled());
        int size = 0;
        EXPECT_EQ(kQbNotEnabled, api.QBGetStatus(1, nullptr, &size));
        EXPECT_EQ(kQbNotEnabled, api.QBCloseChannel(1));
        EXPECT_TRUE(PrinterSim().Calls("QBGetStatus").empty());
        EXPECT_TRUE(PrinterSim().Calls("QBCloseChannel").empty());
    }
    EXPECT_FALSE(broken.LibraryLoaded());
    // The suite's own driver is bound again for the tests that follow.
    s_driver->UseForBinding();
}

TEST_F(QbApiTest, WithoutAnyLibraryTheFunctionsAreNotBound)
{
    // With no library installed the functions are not bound at all, a result apart from that of a
    // loaded but disabled binding.
    CQbTestDriver none(L"QbApiAbsent", QbLibraryPlacement::Absent);
    ASSERT_TRUE(none.Install()) << none.Error();
    none.UseForBinding();
    {
        CQbApi api;
        int size = 0;
        EXPECT_EQ(kQbNotBound, api.QBGetStatus(1, nullptr, &size));
        EXPECT_EQ(kQbNotBound, api.QBCloseChannel(1));
    }
    s_driver->UseForBinding();
}

} // namespace
