/*
 * Support code for the detail-window tests. It replaces the system calls in the SystemCalls table
 * (message box, sound, shell open, both help calls, process start, printer open and the spooler
 * job calls) with recorders and fakes, which keep their state in globals under one mutex. It also
 * encodes status replies as bytes and as hex scenario lines for the printer simulator, installs a
 * driver fixture with its printer and libraries, and runs the dialog for each test.
 * CDetailSuite::InstallDriver must run before SetUp, which asserts a driver exists, installs the
 * recorders and resets the printer's entry, model data, notify settings and scenarios. TearDown
 * restores the real calls. CAfterEachMessage hooks message retrieval on the current thread so
 * WaitForStatus can check the window after every message.
 */
#include "DetailTestSupport.h"
#include "BaseInfo.h"
#include "CmdLineParams.h"
#include "DriverFiles.h"
#include "ModelSettings.h"
#include "MonitorGlobals.h"
#include "NamedObject.h"
#include "QbTestDriver.h"
#include "RegistryKey.h"
#include "StatusStore.h"
#include "SystemCalls.h"
#include "TargetEntry.h"
#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <fstream>
#include <mutex>
#include <sstream>

namespace {

// Guards every global below; each recorder, fake and setter takes it, so calls from the dialog's
// thread and the test thread do not interleave.
std::mutex g_lock;
DetailCalls g_calls;
// Returned by every recorded message box; Reset puts IDOK back.
int g_messageAnswer = IDOK;
// Returned as the HINSTANCE of every recorded ShellExecuteW; Reset puts 42 back, a value above 32,
// which ShellExecute callers take as success.
INT_PTR g_shellResult = 42;
// Job ids FakeEnumJobs lists, in order; a successful cancel in FakeSetJob removes the first
// matching id.
std::vector<DWORD> g_spoolerJobs;
// Error per job id for FakeSetJob's cancel; a missing or zero entry lets the cancel succeed.
std::map<DWORD, DWORD> g_cancelErrors;
std::set<DWORD> g_existingJobs;
// Zero means no job is pending, so id 0 cannot be staged this way.
DWORD g_jobAddedAtListData = 0;
DWORD g_lastListSize = 0; // what the last size query of EnumJobsW answered

// Stores caption and text joined by a bar, with null read as empty, so caption L"Err" with text
// L"Low" is stored as L"Err|Low"; the style goes in a parallel list.
int WINAPI RecordMessageBox(HWND, LPCWSTR text, LPCWSTR caption, UINT style)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_calls.messages.push_back(std::wstring(caption ? caption : L"") + L"|" + (text ? text : L""));
    g_calls.messageStyles.push_back(style);
    return g_messageAnswer;
}

BOOL WINAPI RecordPlaySound(LPCWSTR sound, HMODULE, DWORD)
{
    std::lock_guard<std::mutex> hold(g_lock);
    // The pointer value is stored as an int, so a sound passed as MAKEINTRESOURCE(5) is recorded
    // as 5; a null sound is recorded as 0 and reported as failure.
    g_calls.sounds.push_back(sound ? static_cast<int>(reinterpret_cast<ULONG_PTR>(sound)) : 0);
    return sound != nullptr;
}

// Only the file argument is kept; the result comes from SetShellResult.
HINSTANCE WINAPI RecordShellExecute(HWND, LPCWSTR, LPCWSTR file, LPCWSTR, LPCWSTR, INT)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_calls.opened.push_back(file ? file : L"");
    return reinterpret_cast<HINSTANCE>(g_shellResult);
}

// Keeps the file and the data argument and returns a null window.
HWND WINAPI RecordHtmlHelp(HWND, LPCWSTR file, UINT, DWORD_PTR data)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_calls.htmlHelp.push_back({file ? file : L"", data});
    return nullptr;
}

// Keeps the file and the data argument and reports success.
BOOL WINAPI RecordWinHelp(HWND, LPCWSTR file, UINT, ULONG_PTR data)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_calls.winHelp.push_back({file ? file : L"", data});
    return TRUE;
}

// Records the start and reads the argument file named after /FU; the
// program is not started (the product then deletes its argument file).
BOOL WINAPI RecordCreateProcess(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                                BOOL, DWORD, LPVOID, LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION)
{
    StartedProgram started;
    started.application = application ? application : L"";
    started.commandLine = commandLine ? commandLine : L"";
    // The search string is /FU plus a space and a quote, five characters, so begin lands on the
    // name: for L"x /FU \"C:\\a.tmp\"" the file is C:\a.tmp. With no closing quote, end is npos
    // and the rest of the line is taken.
    const size_t at = started.commandLine.find(L"/FU \"");
    if (at != std::wstring::npos) {
        const size_t begin = at + 5;
        const size_t end = started.commandLine.find(L'"', begin);
        const std::wstring file = started.commandLine.substr(begin, end - begin);
        std::ifstream in(file.c_str(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const std::string raw = bytes.str();
        // The bytes are read as wide characters, and an odd trailing byte is dropped by the
        // division; a file that cannot be opened gives an empty argument file.
        started.argumentFile.assign(reinterpret_cast<const wchar_t*>(raw.data()), raw.size() / sizeof(wchar_t));
    }
    std::lock_guard<std::mutex> hold(g_lock);
    g_calls.started.push_back(started);
    // Fails with ERROR_FILE_NOT_FOUND and fills no process information, so the caller sees a start
    // that failed.
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
}

BOOL WINAPI RecordOpenPrinter(LPWSTR name, LPHANDLE handle, LPPRINTER_DEFAULTSW defaults)
{
    {
        std::lock_guard<std::mutex> hold(g_lock);
        // Records the requested access, 0 when no defaults are given. The inner scope releases the
        // lock before the real OpenPrinterW runs.
        g_calls.openAccess.push_back(defaults ? defaults->DesiredAccess : 0);
    }
    return OpenPrinterW(name, handle, defaults);
}

// Serves the usual two calls: a size query with a null block, then a data call. With jobs 5 and 6,
// the query stores 2*sizeof(JOB_INFO_2W) in g_lastListSize and fails. A data call with that size
// succeeds, unless a staged job is appended first; then three jobs no longer fit, and the call
// fails with the larger size in needed, as if a job arrived between the two calls.
BOOL WINAPI FakeEnumJobs(HANDLE, DWORD, DWORD, DWORD level, LPBYTE jobs, DWORD size, LPDWORD needed, LPDWORD returned)
{
    std::lock_guard<std::mutex> hold(g_lock);
    // Only a reader's data call comes with the block the size query asked
    // for (the queue check probes with a block of its own).
    if (jobs && g_jobAddedAtListData && size == g_lastListSize) {
        g_spoolerJobs.push_back(g_jobAddedAtListData);
        g_jobAddedAtListData = 0;
    }
    const DWORD bytes = static_cast<DWORD>(g_spoolerJobs.size() * sizeof(JOB_INFO_2W));
    if (!jobs)
        g_lastListSize = bytes;
    *needed = bytes;
    *returned = 0;
    // Fails for any level other than 2, for a block smaller than the list, and for a null block
    // while jobs exist; a null block with an empty list succeeds with zero returned.
    if (level != 2 || size < bytes || (!jobs && bytes)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    JOB_INFO_2W* info = reinterpret_cast<JOB_INFO_2W*>(jobs);
    for (size_t i = 0; i < g_spoolerJobs.size(); ++i) {
        // Only JobId is filled; every other field, the string pointers included, stays zero.
        ZeroMemory(&info[i], sizeof(info[i]));
        info[i].JobId = g_spoolerJobs[i];
    }
    *returned = static_cast<DWORD>(g_spoolerJobs.size());
    return TRUE;
}

// Commands other than cancel succeed without being recorded. A cancel is recorded even when it
// fails; a failing cancel leaves the job listed, and cancelling an unknown id succeeds.
BOOL WINAPI FakeSetJob(HANDLE, DWORD jobId, DWORD, LPBYTE, DWORD command)
{
    std::lock_guard<std::mutex> hold(g_lock);
    if (command != JOB_CONTROL_CANCEL)
        return TRUE;
    g_calls.cancelledJobs.push_back(jobId);
    const auto error = g_cancelErrors.find(jobId);
    if (error != g_cancelErrors.end() && error->second != 0) {
        SetLastError(error->second);
        return FALSE;
    }
    for (auto it = g_spoolerJobs.begin(); it != g_spoolerJobs.end(); ++it)
        if (*it == jobId) {
            g_spoolerJobs.erase(it);
            break;
        }
    return TRUE;
}

// Never returns job data: a known id answers like a size probe (needed 120,
// ERROR_INSUFFICIENT_BUFFER), and an unknown id gives needed 0 and ERROR_INVALID_PARAMETER.
BOOL WINAPI FakeGetJob(HANDLE, DWORD jobId, DWORD, LPBYTE, DWORD, LPDWORD needed)
{
    std::lock_guard<std::mutex> hold(g_lock);
    const bool exists = g_existingJobs.count(jobId) != 0;
    *needed = exists ? 120 : 0;
    SetLastError(exists ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_PARAMETER);
    return FALSE;
}

std::string Hex2(unsigned value)
{
    // Holds two hex digits plus the terminator; only the low byte is printed, so 0x1A5 gives "A5".
    char text[4];
    snprintf(text, sizeof(text), "%02X", value & 0xFF);
    return text;
}

} // namespace

std::vector<DetailInk> DefaultInks()
{
    // Four entries, the same count as the INKCOLORNUM=4 that the fixture and WriteModelExtra put
    // into the model data.
    return {{3, 1, 70}, {4, 2, 60}, {5, 3, 50}, {1, 0, 80}};
}

// Uppercase, two digits per byte: the bytes 0x01, 0xFF give "01FF".
std::string HexOf(const std::string& bytes)
{
    std::string hex;
    for (unsigned char c : bytes)
        hex += Hex2(c);
    return hex;
}

// Encodes the header "@BDC ST2\r\n", a two-byte little-endian length of all fields, then the
// fields. Each field is a type byte, a one-byte data length and the data. The status field is
// always present; the others only when error or jobType is at least 0, or warnings or inks are
// non-empty, or cancelRequest is set.
std::string DetailReplyBytes(const DetailReply& reply)
{
    std::string fields;
    auto field = [&fields](BYTE type, const std::string& data) {
        fields += static_cast<char>(type);
        fields += static_cast<char>(data.size());
        fields += data;
    };
    field(0x01, std::string(1, static_cast<char>(reply.status)));
    if (reply.error >= 0)
        field(0x02, std::string(1, static_cast<char>(reply.error)));
    if (!reply.warnings.empty())
        field(0x04, std::string(reply.warnings.begin(), reply.warnings.end()));
    if (!reply.inks.empty()) {
        // The ink data is the byte 3 followed by three bytes per ink, so DefaultInks gives 1 + 4*3
        // = 13 bytes.
        std::string inks(1, '\x03');
        for (const DetailInk& ink : reply.inks) {
            inks += static_cast<char>(ink.inkCode);
            inks += static_cast<char>(ink.colorCode);
            inks += static_cast<char>(ink.level);
        }
        field(0x0F, inks);
    }
    if (reply.cancelRequest)
        field(0x13, std::string(1, '\x81'));
    if (reply.jobType >= 0) {
        std::string job(1, static_cast<char>(reply.jobType));
        // Writes the job id low byte first: 0x01020304 becomes 04 03 02 01, and the job name
        // follows.
        for (int i = 0; i < 4; ++i)
            job += static_cast<char>((reply.jobId >> (8 * i)) & 0xFF);
        field(0x19, job + reply.jobName);
    }
    std::string bytes = "@BDC ST2\r\n";
    // Length low byte first: 300 bytes of fields give 0x2C, 0x01.
    bytes += static_cast<char>(fields.size() & 0xFF);
    bytes += static_cast<char>(fields.size() >> 8);
    return bytes + fields;
}

std::string DetailStatusLine(const DetailReply& reply, DWORD channel)
{
    char head[32];
    // With channel 0x10000005 the head is "status 0x10000005 ", 18 characters, which fits the
    // buffer.
    snprintf(head, sizeof(head), "status 0x%08lX ", static_cast<unsigned long>(channel));
    return std::string(head) + HexOf(DetailReplyBytes(reply)) + "\n";
}

void CDetailRecorder::Install(DWORD divisor)
{
    // Reset comes first so answers, jobs and records from an earlier test cannot leak into this
    // one.
    Reset();
    CSystemCalls& calls = SystemCalls();
    // SetUp passes 10. RestoreSystemCalls in TearDown puts every table entry back.
    calls.waitDivisor = divisor;
    calls.pfnMessageBoxW = RecordMessageBox;
    calls.pfnPlaySoundW = RecordPlaySound;
    calls.pfnShellExecuteW = RecordShellExecute;
    calls.pfnHtmlHelpW = RecordHtmlHelp;
    calls.pfnWinHelpW = RecordWinHelp;
    calls.pfnCreateProcessW = RecordCreateProcess;
    calls.pfnOpenPrinterW = RecordOpenPrinter;
    calls.pfnEnumJobsW = FakeEnumJobs;
    calls.pfnSetJobW = FakeSetJob;
    calls.pfnGetJobW = FakeGetJob;
}

void CDetailRecorder::Reset()
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_calls = DetailCalls();
    g_messageAnswer = IDOK;
    g_shellResult = 42;
    g_spoolerJobs.clear();
    g_cancelErrors.clear();
    g_existingJobs.clear();
    g_jobAddedAtListData = 0;
    g_lastListSize = 0;
}

// Returns a copy made under the lock, so a test can inspect it while the dialog keeps calling.
DetailCalls CDetailRecorder::Calls()
{
    std::lock_guard<std::mutex> hold(g_lock);
    return g_calls;
}

void CDetailRecorder::SetMessageAnswer(int answer)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_messageAnswer = answer;
}

void CDetailRecorder::SetShellResult(INT_PTR result)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_shellResult = result;
}

void CDetailRecorder::SetSpoolerJobs(const std::vector<DWORD>& jobs)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_spoolerJobs = jobs;
}

void CDetailRecorder::SetCancelError(DWORD jobId, DWORD error)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_cancelErrors[jobId] = error;
}

void CDetailRecorder::AddJobBeforeNextListData(DWORD jobId)
{
    std::lock_guard<std::mutex> hold(g_lock);
    // The id is appended only once, at the next FakeEnumJobs data call whose block size matches
    // the last size query.
    g_jobAddedAtListData = jobId;
}

void CDetailRecorder::SetExistingJobs(const std::set<DWORD>& jobs)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_existingJobs = jobs;
}

namespace {

// Registers QBAPI32 as IKWT<variant>Q.DLL (variant L"X" gives IKWTXQ.DLL) and a
// LocalMonitoringTimer of 1, then appends the caller's install lines. The model data always starts
// with INKCOLORNUM=4.
DriverFixtureOptions FixtureOptions(const std::wstring& variant, const DetailDriverOptions& options)
{
    DriverFixtureOptions fixture;
    // Checks every second (a tenth of it with the tests' timing).
    fixture.installExtra = "REGENTER=DRV,\"QBAPI32\",\"IKWT" + Narrow(variant) +
                           "Q.DLL\"\r\nREGENTER=DRV,\"LocalMonitoringTimer\",\"1\"\r\n" + options.installExtra;
    fixture.modelExtra = "INKCOLORNUM=4\r\n" + options.modelExtra;
    fixture.helpFile = options.helpFile;
    fixture.driverDataExtra = options.driverDataExtra;
    return fixture;
}

} // namespace

// Only builds the fixture; nothing is installed until Install. The model extra lines are kept
// because WriteModelExtra rewrites the model data later.
CDetailDriver::CDetailDriver(const std::wstring& variant, const DetailDriverOptions& options)
    : m_fixture(new CDriverFixture(variant, FixtureOptions(variant, options))), m_modelExtra(options.modelExtra)
{
}

CDetailDriver::~CDetailDriver()
{
    // Runs when CDetailSuite::RemoveDriver or InstallDriver resets s_driver.
    m_fixture->Remove();
}

bool CDetailDriver::Install()
{
    // An empty printer name means installation failed; Error then holds the fixture's reason.
    m_printer = m_fixture->InstallWithPrinter(L"P");
    if (m_printer.empty()) {
        m_error = m_fixture->Error();
        return false;
    }
    // The communication library, the language library (the model data
    // names it) and the bitmap library.
    const struct
    {
        const wchar_t* file;
        const wchar_t* suffix;
    } copies[] = {{L"QBAPI.DLL", L"Q.DLL"}, {L"IKWRES_ENU.DLL", L"R.DLL"}, {L"IKWBMP.DLL", L"B.DLL"}};
    for (const auto& copy : copies) {
        // An empty result from AddProgramFile means the copy failed. The first failure stops the
        // loop, and the error names the source file.
        if (m_fixture->AddProgramFile(copy.suffix, copy.file).empty()) {
            m_error = "cannot copy " + Narrow(copy.file) + ": " + m_fixture->Error();
            return false;
        }
    }
    return true;
}

std::wstring CDetailDriver::InstallPrinter(const std::wstring& suffix)
{
    return m_fixture->InstallPrinter(suffix);
}

std::wstring CDetailDriver::ResourceLibrary()
{
    // Built from the static program folder, so it does not need an installed fixture.
    return CDriverFixture::ProgramDir() + L"\\IKWRES_ENU.DLL";
}

bool CDetailDriver::UsePrinter(const std::wstring& printer)
{
    // Clears the user key before SetPrinterInformation. On a negative result the model settings
    // are not read.
    g_BaseInfo.CurrentUserKey = L"";
    if (g_BaseInfo.SetPrinterInformation(printer.c_str(), m_fixture->DriverName().c_str(), L"FILE:",
                                         m_fixture->ModelId().c_str(), nullptr, ResourceLibrary().c_str()) < 0)
        return false;
    g_ModelSettings.ReadModelSettings(m_fixture->ModelId().c_str(), g_BaseInfo.DatFileName);
    return true;
}

// Rebuilds the model data from the template. @MODEL_EXTRA@ is replaced by INKCOLORNUM=4, the
// constructor's lines and then these lines. It returns false when the marker is missing, which
// also happens when the template cannot be read.
bool CDetailDriver::WriteModelExtra(const std::string& lines, const std::string& languageLines)
{
    std::ifstream in((CDriverFixture::TemplateDir() + L"\\ModelData.ini.in").c_str(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string model = text.str();
    const std::string field = "@MODEL_EXTRA@";
    const size_t at = model.find(field);
    if (at == std::string::npos)
        return false;
    model.replace(at, field.size(), "INKCOLORNUM=4\r\n" + m_modelExtra + "\r\n" + lines);
    const std::string resDll = "ResDll=@RES_DLL@";
    // Inserts the language lines after every ResDll=@RES_DLL@. The next search starts past the
    // 16-character marker, the lines and their CRLF, so with "A=1" it resumes 21 characters on and
    // never matches the same entry twice.
    for (size_t line = model.find(resDll); !languageLines.empty() && line != std::string::npos;
         line = model.find(resDll, line + resDll.size() + languageLines.size() + 2))
        model.insert(line + resDll.size(), "\r\n" + languageLines);
    return m_fixture->WriteModelData(model);
}

std::wstring EntryPath(const std::wstring& printer)
{
    // The buffer starts empty, so the result is empty when FindTargetEntry writes nothing;
    // DeleteEntry and SetNotify test for that.
    wchar_t path[kPathChars] = L"";
    FindTargetEntry(printer.c_str(), false, path, kPathChars);
    return path;
}

void DeleteEntry(const std::wstring& printer)
{
    const std::wstring path = EntryPath(printer);
    if (!path.empty())
        DeleteTargetKeyTree(path.c_str());
}

void SetNotify(const std::wstring& printer, const std::map<int, DWORD>& classes, DWORD sound)
{
    const std::wstring path = EntryPath(printer);
    // A missing entry fails the test and returns before any value is written.
    ASSERT_FALSE(path.empty());
    CRegistryKey entry(HKEY_CURRENT_USER, path.c_str(), false, KEY_ALL_ACCESS);
    entry.SetDword(L"SoundNotifyEnable", sound);
    CRegistryKey notify(HKEY_CURRENT_USER, (path + L"\\Notify").c_str(), true);
    for (const auto& item : classes) {
        wchar_t name[8];
        // Names are three digits: class 9 becomes "009" and 501 stays "501"; eight characters is
        // enough room.
        swprintf(name, 8, L"%03d", item.first);
        notify.SetDword(name, item.second);
    }
}

// A 4096-byte mapping backed by the paging file, named by MakeObjectName from "T_IKWS_" and the
// printer; it exists while this object lives.
CPrintingMark::CPrintingMark(const std::wstring& printer)
    : m_handle(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096,
                                  MakeObjectName(L"T_IKWS_", printer.c_str())))
{
}

CPrintingMark::~CPrintingMark()
{
    // CreateFileMappingW returns null on failure, so only a real handle is closed.
    if (m_handle)
        CloseHandle(m_handle);
}

std::wstring SetInkMonitorDefaults(const std::wstring& driver)
{
    const std::wstring path = L"software\\Torva\\" + driver + L" IC_JP";
    // Creates the machine key if needed, sets Initialize to 1 and Disable to 0, and returns its
    // path.
    CRegistryKey machine(HKEY_LOCAL_MACHINE, path.c_str(), true);
    machine.SetDword(L"Initialize", 1);
    machine.SetDword(L"Disable", 0);
    return path;
}

void StoreReply(const std::wstring& printer, const DetailReply& reply, DWORD comStatus)
{
    const std::string bytes = DetailReplyBytes(reply);
    // Writes the encoded reply on the same channel number that Scenario declares, on port "FILE:",
    // the port UsePrinter sets.
    WriteStatusValue(printer.c_str(), L"FILE:", reinterpret_cast<const BYTE*>(bytes.data()),
                     static_cast<DWORD>(bytes.size()), 0x10000005);
    WriteComStatus(printer.c_str(), L"FILE:", comStatus);
}

// Shared by every test of the suite; InstallDriver sets it and RemoveDriver clears it.
std::unique_ptr<CDetailDriver> CDetailSuite::s_driver;
std::wstring CDetailSuite::s_printer;

void CDetailSuite::InstallDriver(const std::wstring& variant, const DetailDriverOptions& options)
{
    s_driver.reset(new CDetailDriver(variant, options));
    // On failure the assertion returns before s_printer is set, and SetUp's checks then fail.
    ASSERT_TRUE(s_driver->Install()) << s_driver->Error();
    s_printer = s_driver->Printer();
}

void CDetailSuite::RemoveDriver()
{
    // The printer's entry is deleted first; the reset then runs ~CDetailDriver, which removes the
    // fixture.
    if (!s_printer.empty())
        DeleteEntry(s_printer);
    s_driver.reset();
}

void CDetailSuite::SetUp()
{
    ASSERT_NE(nullptr, s_driver);
    ASSERT_TRUE(m_modules.Loaded());
    // Recorders go in before anything that could reach the system calls. Any failed assertion ends
    // SetUp at that point.
    CDetailRecorder::Install(10);
    DeleteEntry(s_printer);
    ASSERT_TRUE(s_driver->WriteModelExtra(""));
    ASSERT_TRUE(s_driver->UsePrinter(s_printer));
    // Classes 12 and 9 on, 11 and 501 off, sound notification on.
    SetNotify(s_printer, {{12, 1}, {11, 0}, {9, 1}, {501, 0}}, 1);
    // Gives the printer simulator a single default reply and the progress simulator only the
    // printer line.
    SetScenario({DetailReply()});
    ASSERT_TRUE(ProgressSim().SetScenario("printer \"" + Narrow(s_printer) + "\"\n"));
}

void CDetailSuite::TearDown()
{
    // Undoes Install's redirection and clears the user key that UsePrinter set to empty.
    RestoreSystemCalls();
    g_BaseInfo.CurrentUserKey = L"";
}

std::string CDetailSuite::Scenario(const std::vector<DetailReply>& statuses, const std::string& extra)
{
    // Starts with the device id line built from the model id and the channel line, then one status
    // line per reply in order, then the extra text.
    std::string text = "deviceid \"MFG:Sim;MDL:" + Narrow(s_driver->Fixture().ModelId()) +
                       ";CMD:BDC,D4;\"\nchannel 0x10000005 0x0007\n";
    for (const DetailReply& reply : statuses)
        text += DetailStatusLine(reply);
    return text + extra;
}

void CDetailSuite::SetScenario(const std::vector<DetailReply>& statuses, const std::string& extra)
{
    ASSERT_TRUE(PrinterSim().SetScenario(Scenario(statuses, extra)));
}

std::string CDetailSuite::JobScenario(DWORD jobId, const std::string& extra)
{
    char job[64];
    // Job number 7 carries the given id in hex: id 42 gives "job 7 0x2A".
    snprintf(job, sizeof(job), "job 7 0x%lX\ncurrent 7\n", static_cast<unsigned long>(jobId));
    return "printer \"" + Narrow(s_printer) + "\"\n" + job +
           "info 7 23 text \"Quarterly report.doc\"\ninfo 7 21 word 1 2 3\n"
           "info 7 24 text \"Sheet feeder\"\ninfo 7 25 text \"Plain paper\"\ninfo 7 26 text \"A4 210 x 297 mm\"\n"
           "info 7 101 dword 0\ninfo 7 102 dword 1 3\ninfo 7 103 dword 40 100\ninfo 7 104 dword 150\n"
           "info 7 4 bytes 04 01 \"JOB1\"\ninfo 7 203 dword 0\n" +
           extra;
}

DialogRun CDetailSuite::RunWindow(const std::wstring& name, CDetail& window, int viewType,
                                  const std::function<void(CWindowProbe&)>& script, bool visible,
                                  const std::vector<BYTE>& jobBlock, DWORD timeoutMs)
{
    DialogRunOptions options;
    options.visibleOnly = visible;
    options.timeoutMs = timeoutMs;
    const std::wstring library = CDetailDriver::ResourceLibrary();
    // An empty job block is passed as null with size 0. The script drives the dialog through the
    // probe while DoModal runs.
    return RunDialog(
        name,
        [&] {
            return window.DoModal(s_printer.c_str(), L"FILE:", s_driver->Fixture().ModelId().c_str(),
                                  g_BaseInfo.DatFileName, 0, viewType, jobBlock.empty() ? nullptr : jobBlock.data(),
                                  static_cast<DWORD>(jobBlock.size()), m_modules.Resources());
        },
        script, options);
}

// Checks in the WaitFor predicate and also after every message retrieved on this thread. seen
// never goes back to false, so a status that shows up and is replaced between two predicate checks
// still counts.
bool CDetailSuite::WaitForStatus(CWindowProbe& probe, CDetail& window, int statusNo, DWORD ms)
{
    bool seen = false;
    const auto look = [&] {
        if (window.CurrentStatus() && window.CurrentStatus()->GetRealStatusNo() == statusNo)
            seen = true;
    };
    const CAfterEachMessage after(look);
    return probe.WaitFor(
        [&] {
            look();
            return seen;
        },
        ms);
}

// Addresses of the live instances' looks; the hook exists only while this list is non-empty.
std::vector<const std::function<void()>*> CAfterEachMessage::s_looks;
HHOOK CAfterEachMessage::s_hook = nullptr;

CAfterEachMessage::CAfterEachMessage(std::function<void()> look) : m_look(std::move(look))
{
    if (s_looks.empty())
        s_hook = SetWindowsHookExW(WH_GETMESSAGE, Hook, nullptr, GetCurrentThreadId());
    // Stores the address of m_look, which stays valid only while this object lives.
    s_looks.push_back(&m_look);
}

CAfterEachMessage::~CAfterEachMessage()
{
    // Removes only this instance's look; the last one out removes the hook.
    s_looks.erase(std::find(s_looks.begin(), s_looks.end(), &m_look));
    if (s_looks.empty() && s_hook) {
        UnhookWindowsHookEx(s_hook);
        s_hook = nullptr;
    }
}

LRESULT CALLBACK CAfterEachMessage::Hook(int code, WPARAM wParam, LPARAM lParam)
{
    // A negative code must go on unprocessed. Otherwise every registered look runs before the
    // message is passed to the next hook.
    if (code >= 0) {
        for (const std::function<void()>* look : s_looks)
            (*look)();
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
