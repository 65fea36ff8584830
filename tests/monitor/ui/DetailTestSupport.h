#pragma once
// Equipment of the status window's tests: a simulated driver whose install
// folder holds the stand-in communication library, its printer with a
// per-user entry, the simulated printer's and the progress library's
// scenarios, status replies built from their fields, recorders of the
// replaceable calls (message boxes, sounds, the shell, help, started
// programs, the spooler's jobs), and the window run through the window test
// helper with the stand-in libraries as its resources.
#include "Detail.h"
#include "DriverFixture.h"
#include "FrameworkTestSupport.h"
#include "SimControls.h"
#include "WindowTest.h"
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Fields of an "@BDC ST2" status reply.
struct DetailInk
{
    BYTE inkCode;
    BYTE colorCode;
    BYTE level;
};
// Cyan, magenta, yellow and black (the slots' order) at 70, 60, 50 and 80 %.
std::vector<DetailInk> DefaultInks();
struct DetailReply
{
    BYTE status = 4;            // 4 idle, 1 printing
    int error = -1;             // field 02 when 0 or more (6 paper out)
    std::vector<BYTE> warnings; // field 04 (0x10 + slot: ink low)
    std::vector<DetailInk> inks = DefaultInks();
    bool cancelRequest = false; // field 13 = 0x81
    int jobType = -1;           // field 19 when 0 or more: type, job id, name
    DWORD jobId = 0;
    std::string jobName;
};
// The reply's bytes.
std::string DetailReplyBytes(const DetailReply& reply);
// The scenario line of the status queue of a channel.
std::string DetailStatusLine(const DetailReply& reply, DWORD channel = 0x10000005);
// Bytes as the scenario writes them (hexadecimal pairs).
std::string HexOf(const std::string& bytes);

// What the replaceable calls were asked, in order.
struct StartedProgram
{
    std::wstring application;
    std::wstring commandLine;
    std::wstring argumentFile; // the content of the /FU file at the start
};
struct DetailCalls
{
    std::vector<std::wstring> messages; // "caption|text"
    std::vector<UINT> messageStyles;
    std::vector<int> sounds;          // resource ids; 0 for a purge
    std::vector<std::wstring> opened; // ShellExecute files
    std::vector<std::pair<std::wstring, DWORD_PTR>> htmlHelp;
    std::vector<std::pair<std::wstring, ULONG_PTR>> winHelp;
    std::vector<StartedProgram> started;
    std::vector<DWORD> cancelledJobs; // SetJobW with JOB_CONTROL_CANCEL
    std::vector<DWORD> openAccess;    // access asked by OpenPrinterW
};

// The recorders; the answers they give.
class CDetailRecorder
{
public:
    // Puts the recorders into the table (and the timing divisor).
    static void Install(DWORD divisor);
    static void Reset();
    static DetailCalls Calls();
    // What a message box answers (IDOK until set).
    static void SetMessageAnswer(int answer);
    // What ShellExecuteW answers (42: opened).
    static void SetShellResult(INT_PTR result);
    // The spooler's jobs that EnumJobsW lists, and the error a cancel of a
    // job gives (0: it succeeds).
    static void SetSpoolerJobs(const std::vector<DWORD>& jobs);
    static void SetCancelError(DWORD jobId, DWORD error);
    // A job the spooler gains when the next EnumJobsW data call comes with
    // the block its size query asked for, as when the user prints after the
    // size query: that call then finds its block too small.
    static void AddJobBeforeNextListData(DWORD jobId);
    // The jobs GetJobW reports as existing (the progress meter's check).
    static void SetExistingJobs(const std::set<DWORD>& jobs);
};

// A driver installed for a test program: the variant names its files.
struct DetailDriverOptions
{
    std::string installExtra;    // further install-script lines
    std::string modelExtra;      // further model data lines
    std::string driverDataExtra; // further lines of the driver data file's section
    bool helpFile = false;
};

class CDetailDriver
{
public:
    CDetailDriver(const std::wstring& variant, const DetailDriverOptions& options = {});
    ~CDetailDriver();
    // Installs driver, printer and communication library; false with Error().
    bool Install();
    // The printer's names into g_BaseInfo (SetPrinterInformation with the
    // stand-in language library of the program's folder) and the model's
    // settings; false when the printer information fails.
    bool UsePrinter(const std::wstring& printer);
    std::wstring InstallPrinter(const std::wstring& suffix);
    // Rewrites the model data with further lines in the model's section and
    // in each language section.
    bool WriteModelExtra(const std::string& lines, const std::string& languageLines = "");

    const std::wstring& Printer() const { return m_printer; }
    CDriverFixture& Fixture() { return *m_fixture; }
    const std::string& Error() const { return m_error; }

    // The stand-in language library the windows use.
    static std::wstring ResourceLibrary();

private:
    std::unique_ptr<CDriverFixture> m_fixture;
    std::string m_modelExtra;
    std::wstring m_printer;
    std::string m_error;
};

// The printer's per-user entry (empty when there is none).
std::wstring EntryPath(const std::wstring& printer);
// Deletes the printer's entry.
void DeleteEntry(const std::wstring& printer);
// Per-user notification choices of the entry: which notify classes pop up
// (12 errors, 11 communication, 9 ink, 501 other) and sounds.
void SetNotify(const std::wstring& printer, const std::map<int, DWORD>& classes, DWORD sound);

// The print side's mark: the file mapping "T_IKWS_" + printer.
class CPrintingMark
{
public:
    explicit CPrintingMark(const std::wstring& printer);
    ~CPrintingMark();
    bool IsMade() const { return m_handle != nullptr; }

private:
    HANDLE m_handle;
};

// The machine-wide ink-monitor defaults of the driver ("software\Torva\"
// driver " IC_JP"): Initialize 1, Disable 0, as an installation leaves them.
// Returns the key's path.
std::wstring SetInkMonitorDefaults(const std::wstring& driver);

// A status reply stored by the printing side: "Status", "Channel" and the
// communication state.
void StoreReply(const std::wstring& printer, const DetailReply& reply, DWORD comStatus = 1);

// Looks at the window after each of its thread's messages (a hook on the
// thread's message retrieval): a state that lasts one timer period is seen
// however late the test's own polling comes. Instances nest: one hook serves
// all that live, each looking after every message.
class CAfterEachMessage
{
public:
    explicit CAfterEachMessage(std::function<void()> look);
    ~CAfterEachMessage();
    CAfterEachMessage(const CAfterEachMessage&) = delete;
    CAfterEachMessage& operator=(const CAfterEachMessage&) = delete;
    bool Installed() const { return s_hook != nullptr; }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    static std::vector<const std::function<void()>*> s_looks;
    static HHOOK s_hook;
    std::function<void()> m_look;
};

// A suite running status windows for one printer of one driver, with the
// simulated printer and progress library, the recorders and the stand-in
// libraries. Tag::Variant() names the driver; Tag::Options() its options.
class CDetailSuite : public ::testing::Test
{
protected:
    static void InstallDriver(const std::wstring& variant, const DetailDriverOptions& options = {});
    static void RemoveDriver();
    void SetUp() override;
    void TearDown() override;

    // The simulated printer: device ID and channels of an idle local
    // printer, the status queue of its local channel, further lines.
    static std::string Scenario(const std::vector<DetailReply>& statuses, const std::string& extra = "");
    static void SetScenario(const std::vector<DetailReply>& statuses, const std::string& extra = "");
    // The progress library: a job 7 for Windows job id, with the fields given.
    static std::string JobScenario(DWORD jobId, const std::string& extra = "");

    // Runs a status window for the suite's printer (view type, job block) and
    // the script inside its loop. The window found must be visible unless
    // visible is false.
    DialogRun RunWindow(const std::wstring& name, CDetail& window, int viewType,
                        const std::function<void(CWindowProbe&)>& script, bool visible = true,
                        const std::vector<BYTE>& jobBlock = {}, DWORD timeoutMs = 20000);

    // Waits (pumping) until the window's current status number is the one
    // given; a status shown for one poll only counts too.
    static bool WaitForStatus(CWindowProbe& probe, CDetail& window, int statusNo, DWORD ms = 5000);

    static std::unique_ptr<CDetailDriver> s_driver;
    static std::wstring s_printer;
    CStandInModules m_modules;
};
