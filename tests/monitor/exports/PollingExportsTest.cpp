// The polling exports end to end: the real ikwmon library against the
// simulated printer, one monitoring run per test.
#include "DriverFiles.h"
#include "ExportHostClient.h"
#include "JobBlockMaker.h"
#include "MonitorChecks.h"
#include "MonitorExports.h"
#include "ProcessFootprint.h"
#include "QbTestDriver.h"
#include "RegistryKey.h"
#include "SimControls.h"
#include "StatusTables.h"
#include "TargetEntry.h"
#include "Waits.h"
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

template <class PFN>
PFN Bind(HMODULE library, const char* name)
{
    return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

// "@BDC ST2" reply with one status-code field.
std::string StatusLine(int code)
{
    char line[80];
    snprintf(line, sizeof(line), "status 4 \"@BDC ST2\\r\\n\" 0300 0101%02X\n", code);
    return line;
}
// Status 4 with warning 0x20 (a notice while the printer is busy).
const char kWarningLine[] = "status 4 \"@BDC ST2\\r\\n\" 0600 010104 040120\n";
std::string ReplyBytes(int code)
{
    return std::string("@BDC ST2\r\n\x03\x00\x01\x01", 14) + static_cast<char>(code);
}

// An entry value that is not there.
constexpr DWORD kNoValue = 0xDEADBEEF;

struct PollingExportsTestTag
{
    static const wchar_t* Variant() { return L"Polling"; }
};

class PollingExportsTest : public CQbDriverSuite<PollingExportsTestTag>
{
protected:
    void SetUp() override
    {
        CQbDriverSuite::SetUp();
        Load();
    }
    // Loads the library afresh (its device ID is read once per load) and binds it.
    void Load()
    {
        if (m_library)
            FreeLibrary(m_library);
        m_library = LoadLibraryW(MonitorLibraryPath().c_str());
        ASSERT_NE(nullptr, m_library);
        start = Bind<PFN_PrMonitoringStart>(m_library, "PrMonitoringStart");
        getChannel = Bind<PFN_PrGetChannel>(m_library, "PrGetChannel");
        getStatus = Bind<PFN_PrGetStatus>(m_library, "PrGetStatus");
        end = Bind<PFN_PrMonitoringEnd>(m_library, "PrMonitoringEnd");
        checkModel = Bind<PFN_PrCheckModelID>(m_library, "PrCheckModelID");
        timer = Bind<PFN_PrGetTimerValue>(m_library, "PrGetTimerValue");
        setDefaults = Bind<PFN_PrSetRegDefaultValue>(m_library, "PrSetRegDefaultValue");
        refresh = Bind<PFN_PrReleaseRegistry>(m_library, "PrReleaseRegistry");
        ASSERT_TRUE(start && getChannel && getStatus && end && checkModel && timer && setDefaults && refresh);
    }
    void TearDown() override
    {
        if (m_library)
            FreeLibrary(m_library);
        CQbDriverSuite::TearDown();
    }

    static bool Scenario(const std::string& lines)
    {
        return PrinterSim().StartScenario("printer \"" + Narrow(s_driver->Printer()) +
                                          "\"\ndeviceid \"MFG:Sim;MDL:ikwtest;CMD:BDC;\"\n"
                                          "channel 4 0x0004\n" +
                                          lines);
    }
    int Start(void* jobBlock = nullptr)
    {
        CDriverFixture& f = s_driver->Fixture();
        return start(nullptr, Printer(), f.DriverName().c_str(), L"FILE:", f.ModelId().c_str(), nullptr, nullptr,
                     jobBlock);
    }
    static LPCWSTR Printer() { return s_driver->Printer().c_str(); }
    static std::wstring EntryPath()
    {
        wchar_t path[kPathChars] = L"";
        FindTargetEntry(Printer(), false, path, kPathChars);
        return path;
    }
    // Every notify class of the status rows pops up with a sound.
    static void EnableEveryNotification()
    {
        const std::wstring entry = EntryPath();
        ASSERT_FALSE(entry.empty());
        CRegistryKey key(HKEY_CURRENT_USER, entry.c_str(), true);
        ASSERT_TRUE(key.SetDword(L"SoundNotifyEnable", 1));
        CRegistryKey notify(HKEY_CURRENT_USER, (entry + L"\\Notify").c_str(), true);
        for (int row = 0; row < StatusInfoTableRows; ++row) {
            wchar_t name[16];
            swprintf(name, 16, L"%03d", StatusInfoTable[row].nNotifyClass);
            ASSERT_TRUE(notify.SetDword(name, 1));
        }
    }
    static DWORD EntryValue(LPCWSTR name)
    {
        CRegistryKey key(HKEY_CURRENT_USER, EntryPath().c_str(), false, KEY_READ);
        return key.GetDword(name, kNoValue);
    }
    // Sets a DWORD of the entry, or deletes the value (kNoValue).
    static void SetEntryValue(LPCWSTR name, DWORD value)
    {
        CRegistryKey key(HKEY_CURRENT_USER, EntryPath().c_str(), true);
        if (value == kNoValue)
            RegDeleteValueW(key.Handle(), name);
        else
            key.SetDword(name, value);
    }
    static bool EntryHasValue(LPCWSTR name)
    {
        CRegistryKey key(HKEY_CURRENT_USER, EntryPath().c_str(), false, KEY_READ);
        return RegQueryValueExW(key.Handle(), name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    }

    HMODULE m_library = nullptr;
    PFN_PrMonitoringStart start = nullptr;
    PFN_PrGetChannel getChannel = nullptr;
    PFN_PrGetStatus getStatus = nullptr;
    PFN_PrMonitoringEnd end = nullptr;
    PFN_PrCheckModelID checkModel = nullptr;
    PFN_PrGetTimerValue timer = nullptr;
    PFN_PrSetRegDefaultValue setDefaults = nullptr;
    PFN_PrReleaseRegistry refresh = nullptr;
};

struct Poll
{
    int result, popUp, sound, printing, real, simple;
};

Poll PollOnce(PFN_PrGetStatus getStatus, int enableErr = 0)
{
    Poll p = {77, 77, 77, 77, 77, 77};
    p.result = getStatus(enableErr, &p.popUp, &p.sound, &p.printing, &p.real, &p.simple);
    return p;
}

TEST_F(PollingExportsTest, OutsideARunNothingIsWritten)
{
    ASSERT_TRUE(Scenario(StatusLine(4)));
    const Poll p = PollOnce(getStatus);
    EXPECT_EQ(1, p.result);
    for (int value : {p.popUp, p.sound, p.printing, p.real, p.simple})
        EXPECT_EQ(77, value);
    DWORD channel = 5;
    EXPECT_EQ(1, getChannel(&channel));
    EXPECT_EQ(0u, channel);
    EXPECT_EQ(-1, timer(0, nullptr));
    EXPECT_EQ(0, checkModel());
}

// A job printed to a file is handed to a progress meter and starts no run;
// any other job block starts one as usual.
TEST_F(PollingExportsTest, APrintToFileJobStartsNoRun)
{
    CPgSimControl progress(CSimControl::ForThisProcess(kPgSimFile, L"PollingExportsTestProgress"));
    ASSERT_TRUE(progress.SetScenario(""));
    ASSERT_TRUE(Scenario(StatusLine(4)));
    std::vector<BYTE> toFile = MakeBlock({{10, L"12"}}, {7});
    EXPECT_EQ(1, Start(toFile.data()));
    // The meter goes on after the call.
    EXPECT_TRUE(WaitUntil([&] { return progress.Calls("DllMain").size() == 1; }));
    const Poll p = PollOnce(getStatus);
    EXPECT_EQ(1, p.result);
    for (int value : {p.popUp, p.sound, p.printing, p.real, p.simple})
        EXPECT_EQ(77, value);

    std::vector<BYTE> toPrinter = MakeBlock({{10, L"12"}}, {1, 2});
    ASSERT_EQ(0, Start(toPrinter.data()));
    DWORD channel = 0;
    ASSERT_EQ(0, getChannel(&channel));
    EXPECT_EQ(1, PollOnce(getStatus).real);
    EXPECT_EQ(0, end());
    EXPECT_EQ(1u, progress.Calls("DllMain").size());

    // The job's meter holds the library while it follows the job, and lets
    // go of it once the job is gone (the spooler has no such job).
    const std::wstring file = sizeof(void*) == 8 ? L"ikwmon64.dll" : L"ikwmon32.dll";
    FreeLibrary(m_library);
    m_library = nullptr;
    EXPECT_TRUE(WaitUntil([&] { return GetModuleHandleW(file.c_str()) == nullptr; }));
    Load();
}

TEST_F(PollingExportsTest, APollingRunReportsAndStoresEachStatus)
{
    ASSERT_TRUE(Scenario(StatusLine(4) + kWarningLine + kWarningLine + StatusLine(3)));
    ASSERT_EQ(0, Start());
    EnableEveryNotification();
    DWORD channel = 0;
    ASSERT_EQ(0, getChannel(&channel));
    EXPECT_EQ(4u, channel);
    EXPECT_EQ(1, checkModel());

    Poll p = PollOnce(getStatus);
    EXPECT_EQ(1, p.result);
    EXPECT_EQ(1, p.real);
    EXPECT_EQ(1, p.simple);
    EXPECT_EQ(1, p.printing);
    EXPECT_EQ(1, p.popUp);
    EXPECT_EQ(1, p.sound);
    {
        CRegistryKey key(HKEY_CURRENT_USER, EntryPath().c_str(), false, KEY_READ);
        DWORD size = 0;
        BYTE* block = key.GetStatusBlock(&size);
        ASSERT_NE(nullptr, block);
        EXPECT_EQ(ReplyBytes(4), std::string(reinterpret_cast<char*>(block), size));
        delete[] block;
        EXPECT_EQ(4u, key.GetDword(L"Channel", 0));
        EXPECT_EQ(1u, key.GetDword(L"ComStatus", 0));
    }

    // A notice while busy is announced once.
    p = PollOnce(getStatus);
    EXPECT_EQ(1, p.result);
    EXPECT_EQ(32, p.real);
    EXPECT_EQ(13, p.simple);
    EXPECT_EQ(1, p.printing);
    EXPECT_EQ(1, p.popUp);
    EXPECT_EQ(1, p.sound);
    p = PollOnce(getStatus);
    EXPECT_EQ(1, p.result);
    EXPECT_EQ(32, p.real);
    EXPECT_EQ(13, p.simple);
    EXPECT_EQ(0, p.popUp);
    EXPECT_EQ(0, p.sound);

    p = PollOnce(getStatus);
    EXPECT_EQ(2, p.printing);
    EXPECT_EQ(11, p.real);

    EXPECT_EQ(0, end());
    EXPECT_EQ(1u, PrinterSim().Calls("QBCloseChannel").size());
}

struct FailureCase
{
    const char* name;
    const char* statusLine;
    int enableErr;
    int result;
    DWORD comStatus; // kNoValue: not written
    int simple;
};

// A reply that does not decode, or that itself tells of a communication
// error (status 0 without error code), counts as a failed read.
const FailureCase kFailures[] = {
    {"ReadFailsReported21", "status 4 error -5\n", 0, 1, 0, 11},
    {"ReadFailsReported22", "status 4 error -5\n", 1, 1, 4, 14},
    {"LibraryRaises", "raise QBGetStatus access\n", 1, 1, 4, 14},
    {"ReplyNotDecoded", "status 4 \"@BDC XX\\r\\n\" 0300 010104\n", 1, 1, 4, 14},
    {"ReplyOfACommunicationError", "status 4 \"@BDC ST2\\r\\n\" 0300 010100\n", 0, 1, 0, 11},
    {"Busy", "status 4 busy\n", 1, -1, kNoValue, 77},
    {"NoStatusYet", "status 4 none\n", 1, 0, kNoValue, 77},
};

TEST_F(PollingExportsTest, FailedReadsAreReportedAsForcedStatuses)
{
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Scenario(c.statusLine));
        ASSERT_EQ(0, Start());
        SetEntryValue(L"ComStatus", kNoValue);
        SetEntryValue(L"Status", kNoValue);
        DWORD channel = 0;
        ASSERT_EQ(0, getChannel(&channel));
        const Poll p = PollOnce(getStatus, c.enableErr);
        EXPECT_EQ(c.result, p.result);
        EXPECT_EQ(c.comStatus, EntryValue(L"ComStatus"));
        EXPECT_FALSE(EntryHasValue(L"Status")) << "no reply is stored";
        EXPECT_EQ(c.simple, p.simple);
        if (c.result == 1) {
            EXPECT_EQ(0, p.real);
        }
        EXPECT_EQ(0, end());
    }
}

struct OfflineCase
{
    const char* name;
    bool channel;    // PrGetChannel before the poll
    bool offline;    // the printer is set to work offline
    DWORD comBefore; // kNoValue: none
    int enableErr;
    DWORD comAfter;
    int simple;
};

// A failed read on the open channel of a printer set to work offline is
// status 59 (simple 12) with state 5, whatever the error switch. Without a
// channel a stored state 3 comes first, else offline stores 5 and online
// leaves the state; statuses without a channel all take the default row
// (simple 11).
const OfflineCase kOfflineCases[] = {
    {"ChannelOffline", true, true, kNoValue, 0, 5, 12},
    {"ChannelOfflineErrorsOn", true, true, 1, 1, 5, 12},
    {"NoChannelOffline", false, true, kNoValue, 1, 5, 11},
    {"NoChannelOfflineOverAFreshReply", false, true, 1, 0, 5, 11},
    {"NoChannelStateThreeFirst", false, true, 3, 1, 3, 11},
    {"NoChannelOnline", false, false, 1, 1, 1, 11},
};

TEST_F(PollingExportsTest, APrinterSetToWorkOffline)
{
    struct Online
    {
        ~Online() { EXPECT_TRUE(SetPrinterWorkOffline(s_driver->Printer(), false)); }
    } online;
    for (const OfflineCase& c : kOfflineCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Scenario("status 4 error -5\n"));
        ASSERT_TRUE(SetPrinterWorkOffline(Printer(), c.offline));
        ASSERT_EQ(0, Start());
        SetEntryValue(L"ComStatus", c.comBefore);
        DWORD channel = 0;
        if (c.channel) {
            ASSERT_EQ(0, getChannel(&channel));
        }
        const Poll p = PollOnce(getStatus, c.enableErr);
        EXPECT_EQ(1, p.result);
        EXPECT_EQ(0, p.real);
        EXPECT_EQ(c.simple, p.simple);
        EXPECT_EQ(c.comAfter, EntryValue(L"ComStatus"));
        EXPECT_EQ(0, end());
    }
}

TEST_F(PollingExportsTest, AChannelReplacedIsClosed)
{
    ASSERT_TRUE(Scenario(StatusLine(4)));
    ASSERT_EQ(0, Start());
    DWORD channel = 0;
    ASSERT_EQ(0, getChannel(&channel));
    ASSERT_EQ(0, getChannel(&channel));
    EXPECT_EQ(1u, PrinterSim().Calls("QBCloseChannel").size());
    EXPECT_EQ(0, end());
    EXPECT_EQ(2u, PrinterSim().Calls("QBCloseChannel").size());
}

TEST_F(PollingExportsTest, TheRunHoldsTheLibraryAndAnUnmatchedEndReleasesNothingMore)
{
    ASSERT_TRUE(Scenario(StatusLine(4)));
    ASSERT_EQ(0, Start());
    EXPECT_TRUE(s_driver->LibraryLoaded()) << "held between polls";
    EXPECT_EQ(0, end());
    EXPECT_FALSE(s_driver->LibraryLoaded());
    EXPECT_EQ(0, end());
    EXPECT_FALSE(s_driver->LibraryLoaded());
    // A new run still works after the unmatched end.
    ASSERT_EQ(0, Start());
    DWORD channel = 0;
    EXPECT_EQ(0, getChannel(&channel));
    EXPECT_EQ(1, PollOnce(getStatus).real);
    EXPECT_EQ(0, end());
}

TEST_F(PollingExportsTest, ThePrinterDisappearing)
{
    ASSERT_TRUE(Scenario(StatusLine(4)));
    ASSERT_EQ(0, Start());
    DWORD channel = 0;
    ASSERT_EQ(0, getChannel(&channel));
    ASSERT_EQ(1, PollOnce(getStatus).real);
    // The printer no longer answers to its name: no channel, a forced status,
    // the stored reply and its state left as they were.
    ASSERT_TRUE(PrinterSim().SetScenario("printer \"Somebody else\"\nchannel 4 0x0004\n"));
    EXPECT_EQ(1, getChannel(&channel));
    EXPECT_EQ(4u, channel);
    const Poll p = PollOnce(getStatus, 1);
    EXPECT_EQ(1, p.result);
    EXPECT_EQ(0, p.real);
    EXPECT_NE(77, p.simple);
    EXPECT_EQ(1u, EntryValue(L"ComStatus"));
    EXPECT_EQ(0, end());
}

struct TimerCase
{
    const char* name;
    const char* channelMode; // of channel 4 in the scenario
    const char* driverValue; // nullptr: none
    int period;
    BOOL network;
    bool modeInTheCall = false; // no PrGetChannel: the call selects the channel's mode itself
};

// A driver value gives the period up to its first comma; without one the
// resource library's local period, three times as long on a network channel.
const TimerCase kTimerCases[] = {
    {"DriverValueUpToTheComma", "0x0004", "\"LocalMonitoringTimer\",\"45,60\"", 45, FALSE},
    {"DriverValueZeroIsAnError", "0x0004", "\"LocalMonitoringTimer\",\"0\"", -1, FALSE},
    {"NetworkDriverValue", "0x8004", "\"NetworkMonitoringTimer\",\"40\"", 40, TRUE},
    {"LocalFromTheResources", "0x0004", nullptr, 5, FALSE},
    {"NetworkFromTheResources", "0x8004", nullptr, 15, TRUE},
    {"NetworkModeSelectedInTheCall", "0x8004", nullptr, 15, TRUE, true},
    {"LocalModeSelectedInTheCall", "0x0004", "\"LocalMonitoringTimer\",\"45,60\"", 45, FALSE, true},
};

TEST_F(PollingExportsTest, PollingPeriod)
{
    CDriverFixture& f = s_driver->Fixture();
    ASSERT_FALSE(f.AddProgramFile(L"R.DLL", L"IKWRES_ENU.DLL").empty());
    const std::string script = ReadWholeFile(CDriverFixture::TemplateDir() + L"\\InstallScript.inf.in");
    ASSERT_NE(std::string::npos, script.find("@INSTALL_EXTRA@"));
    const std::string libraryLine =
        "REGENTER=DRV,\"QBAPI32\",\"IKWT" + Narrow(PollingExportsTestTag::Variant()) + "Q.DLL\"";
    for (const TimerCase& c : kTimerCases) {
        SCOPED_TRACE(c.name);
        std::string lines = libraryLine;
        if (c.driverValue)
            lines += std::string("\r\nREGENTER=DRV,") + c.driverValue;
        std::string filled = script;
        filled.replace(filled.find("@INSTALL_EXTRA@"), 15, lines);
        ASSERT_TRUE(f.WriteInstallScript(filled)) << f.Error();
        ASSERT_TRUE(PrinterSim().SetScenario("printer \"" + Narrow(s_driver->Printer()) + "\"\nchannel 4 " +
                                             c.channelMode + "\n"));
        ASSERT_EQ(0, Start());
        DWORD channel = 4;
        if (!c.modeInTheCall) {
            ASSERT_EQ(0, getChannel(&channel));
        }
        BOOL network = 7;
        EXPECT_EQ(c.period, timer(channel, &network));
        EXPECT_EQ(c.network, network);
        EXPECT_EQ(0, end());
    }
    std::string filled = script;
    filled.replace(filled.find("@INSTALL_EXTRA@"), 15, libraryLine);
    EXPECT_TRUE(f.WriteInstallScript(filled)) << f.Error();
}

TEST_F(PollingExportsTest, NoStatusChannel)
{
    ASSERT_TRUE(
        PrinterSim().StartScenario("printer \"" + Narrow(s_driver->Printer()) + "\"\nchannel 0x10000001 0x0001\n"));
    ASSERT_EQ(0, Start());
    DWORD channel = 5;
    EXPECT_EQ(1, getChannel(&channel));
    EXPECT_EQ(0u, channel);
    EXPECT_TRUE(PrinterSim().Calls("QBOpenChannel").empty());
    EXPECT_EQ(0, end());
}

struct ModelCheckCase
{
    const char* name;
    const char* deviceId; // nullptr: the printer gives none
    int result;
};

const ModelCheckCase kModelChecks[] = {
    {"SameModelOtherCase", "MFG:Sim;MDL:ikwtest;CMD:BDC;", 1},
    {"OtherModel", "MFG:Sim;MDL:SM-1;CMD:BDC;", 2},
    {"NoMdl", "MFG:Sim;CMD:BDC;", 0},
    {"NoSemicolonAfterTheModel", "MFG:Sim;MDL:IKWTEST", 0},
    {"NoDeviceId", nullptr, 0},
};

TEST_F(PollingExportsTest, ModelCheckOfARun)
{
    for (const ModelCheckCase& c : kModelChecks) {
        SCOPED_TRACE(c.name);
        std::string scenario = "printer \"" + Narrow(s_driver->Printer()) + "\"\nchannel 4 0x0004\n";
        if (c.deviceId)
            scenario += std::string("deviceid \"") + c.deviceId + "\"\n";
        ASSERT_TRUE(PrinterSim().SetScenario(scenario));
        Load();
        ASSERT_EQ(0, Start());
        EXPECT_EQ(c.result, checkModel());
        EXPECT_EQ(0, end());
    }
}

// The library's own model check, outside a monitoring run.
TEST_F(PollingExportsTest, ModelCheckOfTheDeviceId)
{
    ASSERT_TRUE(Scenario(""));
    EXPECT_EQ(1, CheckModelID(Printer(), L"IKWTEST"));
    EXPECT_EQ(-1, CheckModelID(Printer(), L"OTHER"));
    EXPECT_EQ(-1, CheckModelID(L"", L"IKWTEST"));
    // Another printer's name, so that no device ID read before answers for it.
    ASSERT_TRUE(PrinterSim().SetScenario("printer \"PollingExportsTest Other\"\nreturn QBGetDeviceID -7\n"));
    EXPECT_EQ(-7, CheckModelID(L"PollingExportsTest Other", L"IKWTEST")) << "the library's result as it came";
}

TEST_F(PollingExportsTest, ModelDefaultsGoIntoTheEntry)
{
    ASSERT_TRUE(Scenario(""));
    ASSERT_EQ(0, Start());
    ASSERT_EQ(0, end());
    wchar_t folder[MAX_PATH];
    ASSERT_NE(0u, GetTempPathW(MAX_PATH, folder));
    const std::wstring modelFile = std::wstring(folder) + L"PollingExportsTest.ini";
    CDriverFixture& f = s_driver->Fixture();
    const wchar_t* lines[][2] = {{L"SoundNotifyEnable", L"1"},
                                 {L"TrayIconEnable", L"1"},
                                 {L"TrayIconSelected", L"3"},
                                 {L"ITEMNUM", L"1"},
                                 {L"ITEM009", L"1"}};
    for (auto& line : lines)
        ASSERT_TRUE(WritePrivateProfileStringW(f.ModelId().c_str(), line[0], line[1], modelFile.c_str()));
    EXPECT_EQ(0, setDefaults(Printer(), f.DriverName().c_str(), L"FILE:", f.ModelId().c_str(), modelFile.c_str()));
    EXPECT_EQ(1u, EntryValue(L"SoundNotifyEnable"));
    EXPECT_EQ(3u, EntryValue(L"TrayIconSelected"));
    CRegistryKey notify(HKEY_CURRENT_USER, (EntryPath() + L"\\Notify").c_str(), false, KEY_READ);
    EXPECT_EQ(1u, notify.GetDword(L"009", 0));
    EXPECT_EQ(1, setDefaults(L"", f.DriverName().c_str(), L"", f.ModelId().c_str(), modelFile.c_str()));
    DeleteFileW(modelFile.c_str());

    // Without a data file the driver's own model data gives the defaults.
    const std::string model = ReadWholeFile(CDriverFixture::TemplateDir() + L"\\ModelData.ini.in");
    std::string withDefaults = model;
    const size_t field = withDefaults.find("@MODEL_EXTRA@");
    ASSERT_NE(std::string::npos, field);
    withDefaults.replace(field, 13, "SoundNotifyEnable=1\r\nTrayIconSelected=5\r\nITEMNUM=1\r\nITEM011=1");
    ASSERT_TRUE(f.WriteModelData(withDefaults)) << f.Error();
    EXPECT_EQ(0, setDefaults(Printer(), f.DriverName().c_str(), L"FILE:", f.ModelId().c_str(), nullptr));
    EXPECT_TRUE(f.WriteModelData(model)) << f.Error();
    EXPECT_EQ(5u, EntryValue(L"TrayIconSelected"));
    CRegistryKey driverNotify(HKEY_CURRENT_USER, (EntryPath() + L"\\Notify").c_str(), false, KEY_READ);
    EXPECT_EQ(1u, driverNotify.GetDword(L"011", 0));
}

// Every value of a key and of its subkey "Notify", by name.
std::map<std::wstring, std::vector<BYTE>> KeyValues(const std::wstring& path)
{
    std::map<std::wstring, std::vector<BYTE>> values;
    for (const std::wstring& key : {path, path + L"\\Notify"}) {
        CRegistryKey open(HKEY_CURRENT_USER, key.c_str(), false, KEY_READ);
        for (DWORD i = 0; open.IsOpen(); ++i) {
            wchar_t name[256];
            BYTE data[1024];
            DWORD nameChars = 256, size = sizeof(data);
            if (RegEnumValueW(open.Handle(), i, name, &nameChars, nullptr, nullptr, data, &size) != ERROR_SUCCESS)
                break;
            values[key.substr(path.size()) + L":" + name].assign(data, data + size);
        }
    }
    return values;
}

struct DefaultsCase
{
    const char* name;
    const char* section; // the model data file's lines; nullptr: no such file
    int result;
    DWORD sound, trayIcon, traySelected, notify009, notify011; // kNoValue: not there
};

// The user's choices in the entry: sound and tray icon on, the second icon,
// pop-ups for ink notices. Defaults that cannot be read (no file, no section
// for the model) are not defaults: they replace none of them. A readable
// section gives its values, 0 for those it lacks, and notification items the
// entry does not hold yet.
const DefaultsCase kDefaultsCases[] = {
    {"NoModelDataFile", nullptr, 1, 1, 1, 2, 1, kNoValue},
    {"NoSectionForTheModel", "[OTHERMODEL]\r\nSoundNotifyEnable=0\r\nTrayIconEnable=0\r\n", 1, 1, 1, 2, 1, kNoValue},
    {"ReadableSection",
     "[@MODEL@]\r\nSoundNotifyEnable=0\r\nTrayIconSelected=1\r\nITEMNUM=2\r\nITEM009=0\r\nITEM011=1\r\n", 0, 0, 0, 1, 1,
     1},
    {"ReadableSectionWithoutItems", "[@MODEL@]\r\nTrayIconEnable=1\r\n", 4, 0, 1, 0, 1, kNoValue},
};

TEST_F(PollingExportsTest, ModelDefaultsOverAnEntryInUse)
{
    CDriverFixture& f = s_driver->Fixture();
    wchar_t folder[MAX_PATH];
    ASSERT_NE(0u, GetTempPathW(MAX_PATH, folder));
    const std::wstring modelFile = std::wstring(folder) + L"PollingExportsTestDefaults.ini";
    for (const DefaultsCase& c : kDefaultsCases) {
        SCOPED_TRACE(c.name);
        DeleteFileW(modelFile.c_str());
        if (c.section) {
            std::string text = c.section;
            const size_t model = text.find("@MODEL@");
            if (model != std::string::npos)
                text.replace(model, 7, Narrow(f.ModelId()));
            ASSERT_TRUE(CQbSimStore::WriteFileBytes(modelFile, text));
        }
        ASSERT_EQ(0, refresh(Printer(), f.DriverName().c_str(), L"FILE:", f.ModelId().c_str()));
        const std::wstring entry = EntryPath();
        ASSERT_FALSE(entry.empty());
        RegDeleteTreeW(HKEY_CURRENT_USER, (entry + L"\\Notify").c_str());
        SetEntryValue(L"SoundNotifyEnable", 1);
        SetEntryValue(L"TrayIconEnable", 1);
        SetEntryValue(L"TrayIconSelected", 2);
        CRegistryKey(HKEY_CURRENT_USER, (entry + L"\\Notify").c_str(), true).SetDword(L"009", 1);
        const auto before = KeyValues(entry);

        EXPECT_EQ(c.result,
                  setDefaults(Printer(), f.DriverName().c_str(), L"FILE:", f.ModelId().c_str(), modelFile.c_str()));
        if (c.result == 1) {
            EXPECT_TRUE(before == KeyValues(entry)) << "the entry's values changed";
        }
        EXPECT_EQ(c.sound, EntryValue(L"SoundNotifyEnable"));
        EXPECT_EQ(c.trayIcon, EntryValue(L"TrayIconEnable"));
        EXPECT_EQ(c.traySelected, EntryValue(L"TrayIconSelected"));
        CRegistryKey notify(HKEY_CURRENT_USER, (entry + L"\\Notify").c_str(), false, KEY_READ);
        EXPECT_EQ(c.notify009, notify.GetDword(L"009", kNoValue)) << "the user's item stays";
        EXPECT_EQ(c.notify011, notify.GetDword(L"011", kNoValue));
    }
    DeleteFileW(modelFile.c_str());
}

// ---------------------------------------------------------------- outside data

// A library that writes back a larger size than the buffer it was given has
// read nothing the package may use: nothing past the buffer is read or
// stored, and the read counts as failed.
TEST_F(PollingExportsTest, AStatusLargerThanItsBufferIsAFailedRead)
{
    ASSERT_TRUE(Scenario(StatusLine(4) + "return QBGetStatus(2nd) 15 size=4015\n"));
    ASSERT_EQ(0, Start());
    SetEntryValue(L"ComStatus", kNoValue);
    SetEntryValue(L"Status", kNoValue);
    DWORD channel = 0;
    ASSERT_EQ(0, getChannel(&channel));
    const Poll p = PollOnce(getStatus, 1);
    EXPECT_EQ(1, p.result);
    EXPECT_EQ(0, p.real);
    EXPECT_EQ(14, p.simple);
    EXPECT_EQ(4u, EntryValue(L"ComStatus"));
    EXPECT_FALSE(EntryHasValue(L"Status")) << "nothing read past the buffer is stored";
    EXPECT_EQ(0, end());
}

// A size claimed beyond any status reply is refused as a block that could not
// be had, on every poll: no second call, nothing stored, -1 as for a busy
// library.
TEST_F(PollingExportsTest, ASizeClaimedBeyondAnyReplyIsRefusedOnEveryPoll)
{
    ASSERT_TRUE(Scenario(StatusLine(4) + "return QBGetStatus(1st) -4 size=2147483647\n"));
    ASSERT_EQ(0, Start());
    SetEntryValue(L"ComStatus", kNoValue);
    SetEntryValue(L"Status", kNoValue);
    DWORD channel = 0;
    ASSERT_EQ(0, getChannel(&channel));
    PrinterSim().ClearLog();
    for (int poll = 0; poll < 2; ++poll) {
        SCOPED_TRACE(poll);
        EXPECT_EQ(-1, PollOnce(getStatus, 1).result);
    }
    EXPECT_EQ(2u, PrinterSim().Calls("QBGetStatus").size()) << "only the size queries";
    EXPECT_EQ(kNoValue, EntryValue(L"ComStatus"));
    EXPECT_FALSE(EntryHasValue(L"Status"));
    EXPECT_EQ(0, end());
}

// Null outputs are refused before anything is read or written.
TEST_F(PollingExportsTest, NullOutputsOfAPoll)
{
    ASSERT_TRUE(Scenario(StatusLine(4)));
    ASSERT_EQ(0, Start());
    DWORD channel = 0;
    ASSERT_EQ(0, getChannel(&channel));
    SetEntryValue(L"ComStatus", kNoValue);
    PrinterSim().ClearLog();
    int popUp = 7, sound = 7, printing = 7, real = 7, simple = 7;
    int* const outputs[] = {&popUp, &sound, &printing, &real, &simple};
    for (int missing = 0; missing < 5; ++missing) {
        int* o[5];
        for (int i = 0; i < 5; ++i)
            o[i] = i == missing ? nullptr : outputs[i];
        EXPECT_EQ(1, getStatus(1, o[0], o[1], o[2], o[3], o[4])) << "output " << missing;
    }
    for (int value : {popUp, sound, printing, real, simple})
        EXPECT_EQ(7, value);
    EXPECT_TRUE(PrinterSim().Calls("QBGetStatus").empty());
    EXPECT_EQ(kNoValue, EntryValue(L"ComStatus"));
    EXPECT_EQ(0, end());
}

// A channel other than the run's is checked against the printer's list in
// every state of the run.
TEST_F(PollingExportsTest, PollingPeriodOfAnotherChannel)
{
    CDriverFixture& f = s_driver->Fixture();
    ASSERT_FALSE(f.AddProgramFile(L"R.DLL", L"IKWRES_ENU.DLL").empty());
    ASSERT_TRUE(Scenario(""));
    ASSERT_EQ(0, Start());
    EXPECT_EQ(-1, timer(0x10000005, nullptr)) << "before the run's channel";
    DWORD channel = 0;
    ASSERT_EQ(0, getChannel(&channel));
    EXPECT_EQ(5, timer(4, nullptr)) << "the run's channel";
    EXPECT_EQ(-1, timer(0x10000005, nullptr)) << "after the run's channel";
    EXPECT_EQ(0, end());
}

// A resource library without a period gives none.
TEST_F(PollingExportsTest, PollingPeriodMissingFromTheResources)
{
    CDriverFixture& f = s_driver->Fixture();
    // A library with no string table in the resource library's place.
    ASSERT_FALSE(f.AddProgramFile(L"R.DLL", L"RMNO11.DLL").empty());
    ASSERT_TRUE(Scenario(""));
    ASSERT_EQ(0, Start());
    DWORD channel = 0;
    ASSERT_EQ(0, getChannel(&channel));
    EXPECT_EQ(-1, timer(channel, nullptr));
    EXPECT_EQ(0, end());
}

// Names and paths longer than the system's buffers are refused before they
// reach the system.
TEST_F(PollingExportsTest, NamesTooLongAreRefused)
{
    ASSERT_TRUE(Scenario(StatusLine(4)));
    CDriverFixture& f = s_driver->Fixture();
    const std::wstring longPath = L"C:\\" + std::wstring(5000, L'm') + L".ini";
    const std::wstring longName(300, L'n');
    EXPECT_EQ(1, start(nullptr, Printer(), f.DriverName().c_str(), L"FILE:", f.ModelId().c_str(), longPath.c_str(),
                       nullptr, nullptr));
    EXPECT_EQ(1, start(nullptr, longName.c_str(), f.DriverName().c_str(), L"FILE:", f.ModelId().c_str(), nullptr,
                       nullptr, nullptr));
    EXPECT_EQ(1, setDefaults(Printer(), f.DriverName().c_str(), L"FILE:", f.ModelId().c_str(), longPath.c_str()));
    EXPECT_EQ(1, setDefaults(Printer(), longName.c_str(), L"FILE:", f.ModelId().c_str(), nullptr));
    // A name that fits still starts a run.
    ASSERT_EQ(0, Start());
    EXPECT_EQ(0, end());
}

// The model's ink count, read by the start of a run, decides which inks of
// a reply count: an empty fifth ink is an ink-out status only for a model
// of five inks or more.
TEST_F(PollingExportsTest, TheRunReadsTheModelsInkCount)
{
    const char kFifthInkEmpty[] =
        "status 4 \"@BDC ST2\\r\\n\" 1800 010100 020105 0F10 03 030164 050364 040264 010064 040200\n";
    CDriverFixture& f = s_driver->Fixture();
    const std::string model = ReadWholeFile(CDriverFixture::TemplateDir() + L"\\ModelData.ini.in");
    const size_t field = model.find("@MODEL_EXTRA@");
    ASSERT_NE(std::string::npos, field);
    const struct
    {
        const char* line;
        int real;
    } cases[] = {{"INKCOLORNUM=5", 2}, {"INKCOLORNUM=4", 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::string withCount = model;
        withCount.replace(field, 13, c.line);
        ASSERT_TRUE(f.WriteModelData(withCount)) << f.Error();
        ASSERT_TRUE(Scenario(kFifthInkEmpty));
        Load();
        ASSERT_EQ(0, Start());
        DWORD channel = 0;
        ASSERT_EQ(0, getChannel(&channel));
        EXPECT_EQ(c.real, PollOnce(getStatus).real);
        EXPECT_EQ(0, end());
    }
    EXPECT_TRUE(f.WriteModelData(model)) << f.Error();
}

// The host's own exception and its handler, which lets it pass.
const DWORD kHostException = 0xE0491234;
int g_hostExceptions = 0;

LONG CALLBACK HostExceptionHandler(EXCEPTION_POINTERS* info)
{
    if (info->ExceptionRecord->ExceptionCode != kHostException)
        return EXCEPTION_CONTINUE_SEARCH;
    ++g_hostExceptions;
    return EXCEPTION_CONTINUE_EXECUTION;
}

// A driver loads and frees the library per job: monitoring runs in loads of
// their own leave no slot or handle behind, and none of the library's
// exception handling outlives it.
TEST_F(PollingExportsTest, RunsInLoadsOfTheirOwnLeaveNothingBehind)
{
    ASSERT_TRUE(Scenario(StatusLine(4)));
    auto run = [this] {
        Load();
        ASSERT_EQ(0, Start());
        DWORD channel = 0;
        ASSERT_EQ(0, getChannel(&channel));
        EXPECT_EQ(1, PollOnce(getStatus).real);
        EXPECT_EQ(0, end());
        FreeLibrary(m_library);
        m_library = nullptr;
    };
    run();
    const ProcessFootprint before = ProcessFootprint::Take();
    for (int i = 0; i < 40; ++i)
        run();
    const ProcessFootprint after = ProcessFootprint::Take();
    EXPECT_EQ(before.nextTlsSlot, after.nextTlsSlot) << "thread-local slots left behind";
    EXPECT_EQ(before.nextHandle, after.nextHandle) << "handles left behind";

    // An exception of the host after the library is gone reaches the host's
    // own handler, not a handler left in freed code.
    g_hostExceptions = 0;
    PVOID handler = AddVectoredExceptionHandler(0, HostExceptionHandler);
    ASSERT_NE(nullptr, handler);
    RaiseException(kHostException, 0, 0, nullptr);
    RemoveVectoredExceptionHandler(handler);
    EXPECT_EQ(1, g_hostExceptions);
    Load();
}

// ---------------------------------------------------------------- several threads

// Runs started, polled and ended from eight threads at once go beyond what
// the exports promise (one run per process, calls one after the other), yet
// every call still answers with one of its codes: none crashes the host
// (a process of its own, so that a crash fails the test instead of ending
// it), and a run alone afterwards reads the printer as usual.
TEST_F(PollingExportsTest, RunsFromSeveralThreadsAtOnceAnswerWithTheirCodes)
{
    ASSERT_TRUE(Scenario(StatusLine(4)));
    CDriverFixture& f = s_driver->Fixture();
    const std::wstring arguments = L"/poll \"" + MonitorLibraryPath() + L"\" \"" + s_driver->Printer() + L"\" \"" +
                                   f.DriverName() + L"\" FILE: \"" + f.ModelId() + L"\" 8 24";
    const int exitCode = WaitForExportHost(StartExportHost(ExportHostPath(), arguments), 120000);
    EXPECT_EQ(0, exitCode) << "exit code 0x" << std::hex << static_cast<unsigned>(exitCode) << " ("
                           << kPollHostOddResult << ": a result outside the codes, " << kPollHostLastRunFailed
                           << ": the run alone read nothing)";
}

// Results a driver meets on the way: an end before anything named a
// printer, the channel's id left null, a second end, and a refresh for a
// printer the spooler does not know.
TEST_F(PollingExportsTest, ResultsOfOptionalOutputsUnknownPrintersAndEnds)
{
    Load(); // a fresh load: no export has named a printer yet
    EXPECT_EQ(1, end()) << "nothing to end, no communication library";
    ASSERT_TRUE(Scenario(StatusLine(4)));
    ASSERT_EQ(0, Start());
    EXPECT_EQ(0, getChannel(nullptr)) << "the channel's id is optional";
    EXPECT_EQ(1, PollOnce(getStatus).real) << "the channel was opened all the same";
    EXPECT_EQ(0, end());
    EXPECT_EQ(0, end()) << "a second end";

    CDriverFixture& f = s_driver->Fixture();
    const wchar_t unknown[] = L"IKWT no such printer";
    EXPECT_EQ(0, refresh(unknown, f.DriverName().c_str(), L"FILE:", f.ModelId().c_str()));
    wchar_t path[kPathChars];
    EXPECT_NE(0, FindTargetEntry(unknown, false, path, kPathChars)) << "no entry for a printer that is not there";
}

// A refresh of the library's printer for another printer, while a run
// polls, leaves the run its printer: the refresh still answers for its names
// and makes their entry, and the polls go on for the run's printer.
TEST_F(PollingExportsTest, ARefreshDuringARunLeavesTheRunItsPrinter)
{
    CDriverFixture& f = s_driver->Fixture();
    const std::wstring other = f.InstallPrinter(L"Refreshed");
    ASSERT_FALSE(other.empty()) << f.Error();
    // Any printer name is the simulated printer's.
    ASSERT_TRUE(
        PrinterSim().SetScenario("deviceid \"MFG:Sim;MDL:ikwtest;CMD:BDC;\"\nchannel 4 0x0004\n" + StatusLine(4)));
    ASSERT_EQ(0, Start());
    DWORD channel = 0;
    ASSERT_EQ(0, getChannel(&channel));
    SetEntryValue(L"Status", kNoValue);

    EXPECT_EQ(0, refresh(other.c_str(), f.DriverName().c_str(), L"FILE:", f.ModelId().c_str()));
    EXPECT_EQ(1, refresh(L"", f.DriverName().c_str(), L"FILE:", f.ModelId().c_str())) << "a name missing";
    wchar_t otherEntry[kPathChars] = L"";
    ASSERT_EQ(0, FindTargetEntry(other.c_str(), false, otherEntry, kPathChars)) << "the refreshed printer's entry";
    RegDeleteKeyValueW(HKEY_CURRENT_USER, otherEntry, L"Status");

    EXPECT_EQ(1, PollOnce(getStatus).real);
    EXPECT_TRUE(EntryHasValue(L"Status")) << "stored for the run's printer";
    EXPECT_EQ(0u, CRegistryKey(HKEY_CURRENT_USER, otherEntry, false, KEY_READ).GetStatusSize())
        << "nothing stored for the refreshed printer";
    EXPECT_EQ(1, checkModel());
    EXPECT_EQ(0, end());
    EXPECT_EQ(0, DeleteTargetKeyTree(otherEntry));
}

// A status read that the printer holds up holds only its own call: the
// run's other exports answer meanwhile from another thread.
TEST_F(PollingExportsTest, AStatusReadHeldUpHoldsOnlyItsOwnCall)
{
    ASSERT_TRUE(Scenario("delay QBGetStatus 8000 times=1\n" + StatusLine(4)));
    ASSERT_EQ(0, Start());
    DWORD channel = 0;
    ASSERT_EQ(0, getChannel(&channel));
    Poll held = {};
    std::thread poll([&] { held = PollOnce(getStatus); });
    // The poll is held by the printer (line 4 of the scenario) before the
    // other calls are made.
    EXPECT_TRUE(WaitUntil([] { return PrinterSim().UsesOfLine(4) == 1; }));
    int model = -1, period = 0;
    EXPECT_TRUE(ComesBack([&] { model = checkModel(); }, 4000)) << "the model check waited for the status read";
    EXPECT_TRUE(ComesBack([&] { period = timer(0, nullptr); }, 4000)) << "the period waited for the status read";
    EXPECT_EQ(1, model);
    EXPECT_NE(0, period);
    poll.join();
    EXPECT_EQ(1, held.real);
    EXPECT_EQ(0, end());
}

} // namespace
