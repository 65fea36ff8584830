// The example caller of ikwmon on the simulated driver that simprinter.exe
// installs, as docs/exports.md and docs/driver-install.md tell a developer to
// run them: every poll of a monitoring run gives the status of the printer's
// state at that read, the one-shot read gives the raw reply, the cartridges
// are checked, and the status window opens, shows the printer and ends when
// it is closed; where nobody can see it, by itself. The commands that
// README.md and docs/driver-install.md show with their output print exactly
// that output.
#include "SimControl.h"
#include "RecordFile.h"
#include "ResourceIds.h"
#include "WindowTest.h"
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The simulated driver of this test: "IKW ExTest", printer "IKW ExTest Printer".
const wchar_t kName[] = L"ExTest";
const wchar_t kPrinter[] = L"IKW ExTest Printer";

std::wstring ProgramDir()
{
    WCHAR path[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring text = path;
    return text.substr(0, text.find_last_of(L'\\'));
}

std::string ReadText(const std::wstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A program of the build started with its output into a file.
class CCapturedRun
{
public:
    CCapturedRun(const std::wstring& program, const std::wstring& arguments)
        : m_output(ProgramDir() + L"\\ExampleCallerTest-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                   std::to_wstring(++s_runs) + L".txt")
    {
        SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
        const HANDLE file = CreateFileW(m_output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return;
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = file;
        startup.hStdError = file;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        const std::wstring path = ProgramDir() + L"\\" + program;
        std::wstring commandLine = L"\"" + path + L"\" " + arguments;
        PROCESS_INFORMATION process = {};
        if (CreateProcessW(path.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                           &process)) {
            CloseHandle(process.hThread);
            m_process = process.hProcess;
            m_pid = process.dwProcessId;
        }
        CloseHandle(file);
    }
    ~CCapturedRun()
    {
        // A program that did not end within its bound is not left behind.
        if (m_process && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT)
            TerminateProcess(m_process, 99);
        if (m_process)
            CloseHandle(m_process);
        DeleteFileW(m_output.c_str());
    }
    CCapturedRun(const CCapturedRun&) = delete;
    CCapturedRun& operator=(const CCapturedRun&) = delete;

    bool Started() const { return m_process != nullptr; }
    bool Ended() const { return !m_process || WaitForSingleObject(m_process, 0) != WAIT_TIMEOUT; }
    DWORD Pid() const { return m_pid; }
    // Waits for the end (messages of this thread run meanwhile); false when
    // the program did not end in time.
    bool Wait(DWORD milliseconds)
    {
        const DWORD start = GetTickCount();
        while (m_process && WaitForSingleObject(m_process, 50) == WAIT_TIMEOUT) {
            if (GetTickCount() - start >= milliseconds)
                return false;
            PumpMessages(0);
        }
        return m_process != nullptr;
    }
    DWORD ExitCode() const
    {
        DWORD code = 0;
        GetExitCodeProcess(m_process, &code);
        return code;
    }
    std::string Output() const { return ReadText(m_output); }

private:
    static int s_runs;
    std::wstring m_output;
    HANDLE m_process = nullptr;
    DWORD m_pid = 0;
};

int CCapturedRun::s_runs = 0;

// simprinter.exe with its arguments, to its end; its output.
std::string SimPrinter(const std::wstring& arguments, DWORD* exitCode)
{
    CCapturedRun run(L"simprinter.exe", arguments);
    *exitCode = 99;
    if (!run.Started() || !run.Wait(60000))
        return "simprinter.exe did not run to its end";
    *exitCode = run.ExitCode();
    return run.Output();
}

// The index of a line of the output; -1 when it has none.
int LineIndex(const std::string& output, const std::string& line)
{
    const std::vector<std::string> lines = SplitLines(output);
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == line)
            return static_cast<int>(i);
    return -1;
}

bool HasLine(const std::string& output, const std::string& line)
{
    return LineIndex(output, line) >= 0;
}

std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// A file of the source tree (a Linux path under Wine's drive Z:).
std::string SourceFile(const char* relative)
{
    std::wstring path = L"Z:" + Wide(IKW_SOURCE_DIR) + L"/" + Wide(relative);
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    return ReadText(path);
}

// An environment variable of this process, and so of the programs it
// starts, for one scope.
class CScopedEnvironment
{
public:
    CScopedEnvironment(const wchar_t* name, const wchar_t* value) : m_name(name)
    {
        SetEnvironmentVariableW(name, value);
    }
    ~CScopedEnvironment() { SetEnvironmentVariableW(m_name, nullptr); }
    CScopedEnvironment(const CScopedEnvironment&) = delete;
    CScopedEnvironment& operator=(const CScopedEnvironment&) = delete;

private:
    const wchar_t* m_name;
};

// Every text replaced by another.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class ExampleCallerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The simulated printer of this process, also for the programs it starts.
        CSimControl::ForThisProcess(kQbSimFile, L"ExampleCallerTest");
        DWORD code = 0;
        // Leftovers of an earlier run go first: the printer's settings entry is new.
        SimPrinter(std::wstring(L"remove ") + kName, &code);
        const std::string installed = SimPrinter(std::wstring(L"install ") + kName, &code);
        ASSERT_EQ(0u, code) << installed;
        m_installed = true;
    }
    void TearDown() override
    {
        if (!m_installed)
            return;
        DWORD code = 99;
        const std::string removed = SimPrinter(std::wstring(L"remove ") + kName, &code);
        EXPECT_EQ(0u, code) << removed;
    }

    bool m_installed = false;
};

// What a poll reports for a state of the simulated printer (the model data
// of simprinter.exe switches sounds and the pop-ups of notify classes 12 and
// 9 on).
struct PollRow
{
    const char* state;
    const char* line; // poll, result, real, simple, printing, pop-up, sound
};

const PollRow kPolls[] = {
    {"idle", "   1       1     1       1         1      no     no"},
    {"printing", "   2       1    11     999         2      no     no"},
    {"paper-out", "   3       1     5       3         1     yes    yes"},
    {"ink-low", "   4       1    20       9         1     yes    yes"},
    {"paper-jam", "   5       1     6       5         1     yes    yes"},
    {"no-answer", "   6       1     0      14         0      no     no"},
};

TEST_F(ExampleCallerTest, PollsEachStateReadsOneReplyAndOpensTheStatusWindow)
{
    // The polls take the states in order; the one-shot read and the window
    // then find the printer idle.
    std::wstring states;
    for (const PollRow& row : kPolls)
        states += L" " + std::wstring(row.state, row.state + strlen(row.state));
    DWORD code = 99;
    const std::string set = SimPrinter(std::wstring(L"state ") + kName + states + L" idle", &code);
    ASSERT_EQ(0u, code) << set;

    CCapturedRun caller(L"ExampleCaller.exe",
                        L"\"" + std::wstring(kPrinter) + L"\" SIMPRN " + std::to_wstring(ARRAYSIZE(kPolls)));
    ASSERT_TRUE(caller.Started());
    // Six polls two seconds apart, then the window.
    HWND window = nullptr;
    const DWORD start = GetTickCount();
    while (!(window = FindWindowByTitleEnd(std::wstring(L" : ") + kPrinter, caller.Pid())) &&
           GetTickCount() - start < 90000 && !caller.Ended())
        PumpMessages(100);
    ASSERT_NE(nullptr, window) << "no status window; the caller wrote:\n" << caller.Output();
    CWindowProbe probe(window, L"ExampleCaller");
    EXPECT_TRUE(probe.WaitFor([&] { return probe.Text(IDC_MAIN_MESSAGE) == L"Ready"; }, 30000))
        << "the window does not show the idle printer";
    probe.Pump(500);
    EXPECT_TRUE(probe.Screenshot());
    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(caller.Wait(30000)) << "the caller did not end after its window was closed";

    const std::string output = caller.Output();
    EXPECT_EQ(0u, caller.ExitCode()) << output;
    for (const char* line : {
             "printer \"IKW ExTest Printer\": driver \"IKW ExTest\", port FILE:, model SIMPRN",
             "PrReleaseRegistry -> 0",
             "PrSetRegDefaultValue -> 0 (a new settings entry gets the model's defaults)",
             "PrMonitoringStart -> 0",
             "PrGetChannel -> 0, channel 0x10000005",
             "PrCheckModelID -> 1 (1 the printer is model SIMPRN, 2 another model, 0 not known)",
             "PrGetTimerValue -> 2 s (local channel)",
             "PrMonitoringEnd -> 0",
             "PrGetPrinterStatus2 -> 33 bytes: status code 04, levels 80 70 65 60, logo result 00",
             "PrStartView -> 0",
         })
        EXPECT_TRUE(HasLine(output, line)) << "no line \"" << line << "\" in:\n" << output;
    for (const PollRow& row : kPolls)
        EXPECT_TRUE(HasLine(output, row.line)) << row.state << ": no line \"" << row.line << "\" in:\n" << output;
}

TEST_F(ExampleCallerTest, ASecondRunKeepsTheUsersSettings)
{
    DWORD code = 99;
    SimPrinter(std::wstring(L"state ") + kName + L" idle", &code);
    for (int run = 0; run < 2; ++run) {
        // One poll; the window closes itself a second after it opened.
        CCapturedRun caller(L"ExampleCaller.exe", L"\"" + std::wstring(kPrinter) + L"\" SIMPRN 1 1");
        ASSERT_TRUE(caller.Started());
        ASSERT_TRUE(caller.Wait(90000)) << "run " << run << " did not end";
        const std::string output = caller.Output();
        EXPECT_EQ(0u, caller.ExitCode()) << output;
        EXPECT_EQ(run == 0, output.find("PrSetRegDefaultValue") != std::string::npos)
            << "run " << run << ": the model's defaults go into a new settings entry only:\n"
            << output;
        EXPECT_TRUE(HasLine(output, "   1       1     1       1         1      no     no")) << output;
    }
}

// ---------------------------------------------------------------- without a screen

TEST_F(ExampleCallerTest, WithoutAScreenTheWindowClosesByItself)
{
    DWORD code = 99;
    SimPrinter(std::wstring(L"state ") + kName + L" idle", &code);
    // What tools/simprinter.sh says to the programs it runs under xvfb-run.
    const CScopedEnvironment noScreen(L"IKW_NO_SCREEN", L"1");
    CCapturedRun caller(L"ExampleCaller.exe", L"\"" + std::wstring(kPrinter) + L"\" SIMPRN 1");
    ASSERT_TRUE(caller.Started());
    const bool ended = caller.Wait(90000);
    const std::string output = caller.Output();
    ASSERT_TRUE(ended) << "the caller waits for a user nobody can be:\n" << output;
    EXPECT_EQ(0u, caller.ExitCode()) << output;
    int last = -1;
    for (const char* line : {
             "PrStartView: the status window opens, and closes 10 s later",
             "  shown: \"Printer Status : IKW ExTest Printer\" (class \"#32770\")",
             "  closed by WM_CLOSE after 10 s",
             "PrStartView -> 0",
         }) {
        const int at = LineIndex(output, line);
        EXPECT_LT(last, at) << "no line \"" << line << "\" after the one before in:\n" << output;
        last = at;
    }
}

// The example ends by itself in every state of the simulated printer. A
// status that needs one of the window's buttons (paper out, a paper jam)
// disables its close box, and the window refuses WM_CLOSE: the example then
// ends it with WM_ENDSESSION, and says it closed only once it has.
TEST_F(ExampleCallerTest, InEveryStateTheWindowEndsByItself)
{
    const struct
    {
        const char* state;
        bool refusesClose;
    } cases[] = {
        {"printing", false}, {"paper-out", true},    {"paper-jam", true},    {"cover-open", false},
        {"ink-low", false},  {"ink-out", false},     {"non-genuine", false}, {"no-answer", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        DWORD code = 99;
        const std::string set = SimPrinter(std::wstring(L"state ") + kName + L" " + Wide(c.state), &code);
        ASSERT_EQ(0u, code) << set;
        // A window that is to refuse WM_CLOSE is given time to take its
        // first status (it closes before one came, however slow the machine).
        const int seconds = c.refusesClose ? 10 : 1;
        CCapturedRun caller(L"ExampleCaller.exe",
                            L"\"" + std::wstring(kPrinter) + L"\" SIMPRN 1 " + std::to_wstring(seconds));
        ASSERT_TRUE(caller.Started());
        const bool ended = caller.Wait(120000);
        const std::string output = caller.Output();
        ASSERT_TRUE(ended) << "the caller hangs in its status window:\n" << output;
        std::vector<std::string> lines = {"  shown: \"Printer Status : IKW ExTest Printer\" (class \"#32770\")"};
        if (c.refusesClose) {
            lines.push_back("  WM_CLOSE refused for 5 s: a status needs one of the window's buttons");
            lines.push_back("  closed by WM_ENDSESSION after 15 s");
        } else {
            lines.push_back("  closed by WM_CLOSE after 1 s");
        }
        lines.push_back("PrStartView -> 0");
        int last = -1;
        for (const std::string& line : lines) {
            const int at = LineIndex(output, line);
            EXPECT_LT(last, at) << "no line \"" << line << "\" after the one before in:\n" << output;
            last = at;
        }
    }
}

// ---------------------------------------------------------------- the cartridges

struct CartridgeCase
{
    const char* state;
    std::vector<std::string> lines; // in the caller's output
};

TEST_F(ExampleCallerTest, ChecksTheCartridgesAsTheSimulatedPrinterAnswers)
{
    const CartridgeCase cases[] = {
        {"idle",
         {"PrGetPrinterStatus2 -> 33 bytes: status code 04, levels 80 70 65 60, logo result 00",
          "  genuine 2 (2 no cartridge flagged, 1 a cartridge flagged, 0 the check did not succeed)",
          "PrCheckGenuineCartridgeW, detail size 0 -> -62, detail size 44",
          "PrCheckGenuineCartridgeW -> 0: logo error 0, warning result 1", "     1   03      01       no"}},
        // The warning shows on the caller's thread; closing it is the
        // user's cancel.
        {"non-genuine",
         {"PrGetPrinterStatus2 -> 33 bytes: status code 04, levels 80 70 65 60, logo result 02",
          "  genuine 1 (2 no cartridge flagged, 1 a cartridge flagged, 0 the check did not succeed)",
          "  shown: \"Ink cartridge warning\" (class \"#32770\")",
          "PrCheckGenuineCartridgeW -> 0: logo error 1, warning result 2", "     0   01      00       no",
          "     1   03      01      yes"}},
    };
    for (const CartridgeCase& c : cases) {
        SCOPED_TRACE(c.state);
        DWORD code = 99;
        const std::string set = SimPrinter(std::wstring(L"state ") + kName + L" " + Wide(c.state), &code);
        ASSERT_EQ(0u, code) << set;
        CCapturedRun caller(L"ExampleCaller.exe", L"\"" + std::wstring(kPrinter) + L"\" SIMPRN 1 1 genuine");
        ASSERT_TRUE(caller.Started());
        ASSERT_TRUE(caller.Wait(90000)) << caller.Output();
        const std::string output = caller.Output();
        EXPECT_EQ(0u, caller.ExitCode()) << output;
        for (const std::string& line : c.lines)
            EXPECT_TRUE(HasLine(output, line)) << "no line \"" << line << "\" in:\n" << output;
    }
}

// ---------------------------------------------------------------- what the documents show

// A command of a document's sample session ("    $ tools/simprinter.sh ...")
// with the output shown below it.
struct DocumentedCommand
{
    std::string arguments; // after "tools/simprinter.sh "
    std::vector<std::string> output;
};

std::vector<DocumentedCommand> DocumentedSession(const std::string& document)
{
    const std::string prompt = "    $ tools/simprinter.sh ";
    std::vector<DocumentedCommand> commands;
    bool inBlock = false;
    for (const std::string& line : SplitLines(document)) {
        if (line.compare(0, prompt.size(), prompt) == 0) {
            commands.push_back({line.substr(prompt.size()), {}});
            inBlock = true;
        } else if (inBlock && line.compare(0, 4, "    ") == 0) {
            commands.back().output.push_back(line.substr(4));
        } else {
            inBlock = false;
        }
    }
    return commands;
}

TEST_F(ExampleCallerTest, TheSessionsOfTheDocumentsPrintWhatTheyShow)
{
    // The documents' printer and driver are this test's.
    const std::vector<std::pair<std::string, std::string>> names = {{"IKW Sim Printer", "IKW ExTest Printer"},
                                                                    {"\"IKW Sim\"", "\"IKW ExTest\""}};
    int runs = 0;
    for (const char* document : {"README.md", "docs/driver-install.md"}) {
        SCOPED_TRACE(document);
        const std::string text = SourceFile(document);
        ASSERT_FALSE(text.empty());
        for (const DocumentedCommand& command : DocumentedSession(text)) {
            SCOPED_TRACE(command.arguments);
            if (command.arguments.compare(0, 6, "state ") == 0) {
                DWORD code = 99;
                const std::string set =
                    SimPrinter(std::wstring(L"state ") + kName + L" " + Wide(command.arguments.substr(6)), &code);
                ASSERT_EQ(0u, code) << set;
                continue;
            }
            const std::string run = "run 'ExampleCaller.exe ";
            if (command.arguments.compare(0, run.size(), run) != 0 || command.arguments.back() != '\'' ||
                command.output.empty())
                continue;
            std::string arguments = command.arguments.substr(run.size());
            arguments.pop_back();
            for (const auto& name : names)
                arguments = Replaced(arguments, name.first, name.second);
            CCapturedRun caller(L"ExampleCaller.exe", Wide(arguments));
            ASSERT_TRUE(caller.Started());
            ASSERT_TRUE(caller.Wait(90000)) << "the documented command does not end by itself:\n" << caller.Output();
            std::vector<std::string> expected;
            for (std::string line : command.output) {
                for (const auto& name : names)
                    line = Replaced(line, name.first, name.second);
                expected.push_back(line);
            }
            EXPECT_EQ(expected, SplitLines(caller.Output()));
            ++runs;
        }
    }
    EXPECT_LE(2, runs) << "the README's session and the cartridge check of docs/driver-install.md";
}

} // namespace
