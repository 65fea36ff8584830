// The small utilities. RunProgram starts real programs (copies of the map
// peer) and, for the cases that only look at the call, a recording stand-in
// of CreateProcessW.
#include "Utilities.h"
#include "SystemCalls.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// Shared by the recording CreateProcessW functions and the tests: the line passed, whether it
// could be written, the handles handed back, the result to return and the call count. SetUp resets
// all of them except the two handles.
std::wstring g_seenLine;
bool g_lineWritable = false;
HANDLE g_processHandle = nullptr;
HANDLE g_threadHandle = nullptr;
BOOL g_createResult = TRUE;
int g_createCalls = 0;

BOOL WINAPI RecordingCreateProcess(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES,
                                   LPSECURITY_ATTRIBUTES, BOOL inherit, DWORD flags, LPVOID, LPCWSTR,
                                   LPSTARTUPINFOW startup, LPPROCESS_INFORMATION information)
{
    ++g_createCalls;
    g_seenLine = commandLine ? commandLine : L"<null>";
    // RunProgram must let the command line name the program, inherit no handles, pass no creation
    // flags and set the size of the startup record.
    EXPECT_EQ(nullptr, application);
    EXPECT_FALSE(inherit);
    EXPECT_EQ(0u, flags);
    EXPECT_EQ(sizeof(STARTUPINFOW), startup->cb);
    // The real call may write into the line; this one does.
    if (commandLine && commandLine[0]) {
        // Changing the first character and putting it back shows the buffer is writable, and it
        // leaves the buffer as it was.
        const WCHAR first = commandLine[0];
        commandLine[0] = L'#';
        commandLine[0] = first;
        g_lineWritable = true;
    }
    // With g_createResult FALSE the call fails before any handle exists, as a failed start would.
    if (!g_createResult)
        return FALSE;
    // Fresh events are handed back as the process and thread handles, so a test can ask afterwards
    // whether the caller closed each one.
    g_processHandle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_threadHandle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    information->hProcess = g_processHandle;
    information->hThread = g_threadHandle;
    return TRUE;
}

bool IsOpenHandle(HANDLE handle)
{
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != FALSE;
}

class RunProgramTest : public ::testing::Test
{
protected:
    // Each test starts with a clean record and the recorder in the system-call table. TearDown
    // puts the real calls back even after a failed check.
    void SetUp() override
    {
        g_seenLine.clear();
        g_lineWritable = false;
        g_createResult = TRUE;
        g_createCalls = 0;
        SystemCalls().pfnCreateProcessW = RecordingCreateProcess;
    }
    void TearDown() override { RestoreSystemCalls(); }
};

TEST(Utilities, IsWindowsNT)
{
    EXPECT_TRUE(IsWindowsNT());
}

// The cases show the rule. The text up to a word ending in .exe, in any case, is quoted only when
// it holds a blank, and leading blanks are dropped. For example, C:\My Tools\Run.Exe /P becomes
// the quoted path followed by /P. Lines that are already quoted, have no blank before the .exe,
// use another extension, have .exe inside a longer word or have a quote in the path are left as
// they are.
TEST(Utilities, QuoteProgramPath)
{
    struct Case
    {
        const char* name;
        const wchar_t* line;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"path with blanks", L"C:\\Program Files\\Torva\\IKWICON.EXE /FU \"a b.tmp\"",
         L"\"C:\\Program Files\\Torva\\IKWICON.EXE\" /FU \"a b.tmp\""},
        {"path with blanks alone", L"C:\\My Tools\\run.exe", L"\"C:\\My Tools\\run.exe\""},
        {"lower and upper case", L"C:\\My Tools\\Run.Exe /P", L"\"C:\\My Tools\\Run.Exe\" /P"},
        {"leading blanks dropped", L"  C:\\A B\\x.exe /P", L"\"C:\\A B\\x.exe\" /P"},
        {"already quoted", L"\"C:\\A B\\x.exe\" /P", L"\"C:\\A B\\x.exe\" /P"},
        {"no blanks in the path", L"C:\\Torva\\IKWVIEW.EXE /P x y", L"C:\\Torva\\IKWVIEW.EXE /P x y"},
        {"blanks only in the arguments", L"qbapiset.exe /S a b", L"qbapiset.exe /S a b"},
        {"no program extension", L"C:\\A B\\x.bat /P", L"C:\\A B\\x.bat /P"},
        {".exe inside a word", L"C:\\A B\\x.exefile", L"C:\\A B\\x.exefile"},
        {"quote inside the path", L"C:\\A \"B\\x.exe", L"C:\\A \"B\\x.exe"},
        {"empty", L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.expected, QuoteProgramPath(c.line)) << c.name;
    // Null gives an empty result rather than failing.
    EXPECT_TRUE(QuoteProgramPath(nullptr).IsEmpty());
}

TEST_F(RunProgramTest, PassesAWritableCopyAndClosesBothHandles)
{
    // A literal lives in read-only memory: writing into it would crash.
    static const wchar_t kLine[] = L"C:\\Program Files\\Torva\\IKWVIEW.EXE /FU \"C:\\t.tmp\"";
    // 1 means started. The recorder sees the quoted path, so RunProgram passes its own quoted copy
    // and not the caller's buffer.
    EXPECT_EQ(1, RunProgram(kLine));
    EXPECT_TRUE(g_lineWritable);
    EXPECT_EQ(L"\"C:\\Program Files\\Torva\\IKWVIEW.EXE\" /FU \"C:\\t.tmp\"", g_seenLine);
    EXPECT_STREQ(L"C:\\Program Files\\Torva\\IKWVIEW.EXE /FU \"C:\\t.tmp\"", kLine) << "the caller's text is kept";
    EXPECT_FALSE(IsOpenHandle(g_processHandle)) << "process handle closed";
    EXPECT_FALSE(IsOpenHandle(g_threadHandle)) << "thread handle closed";
}

TEST_F(RunProgramTest, RefusesNothingAndReportsAFailedStart)
{
    // Null and empty lines return 0 before CreateProcessW is reached. A start that fails returns 0
    // after exactly one call.
    EXPECT_EQ(0, RunProgram(nullptr));
    EXPECT_EQ(0, RunProgram(L""));
    EXPECT_EQ(0, g_createCalls) << "nothing to start";
    g_createResult = FALSE;
    EXPECT_EQ(0, RunProgram(L"x.exe"));
    EXPECT_EQ(1, g_createCalls);
    const std::wstring tooLong(32767, L'a');
    EXPECT_EQ(0, RunProgram(tooLong.c_str())) << "longer than a command line can be";
}

// A folder with blanks, holding the program, and beside it a program named
// like the folder's first word: an unquoted line would start the wrong one.
TEST(Utilities, RunProgramStartsTheProgramWhosePathHasBlanks)
{
    WCHAR temp[MAX_PATH];
    ASSERT_TRUE(GetTempPathW(MAX_PATH, temp));
    // All names come from the temp folder. Unquoted, ...\IkwRunTest Folder\peer.exe would be cut
    // at the blank into ...\IkwRunTest, which resolves to the decoy ...\IkwRunTest.exe beside the
    // folder.
    const std::wstring base = std::wstring(temp) + L"IkwRunTest";
    const std::wstring folder = base + L" Folder";
    const std::wstring decoy = base + L".exe";
    const std::wstring program = folder + L"\\peer.exe";
    const std::wstring output = std::wstring(temp) + L"IkwRunTest.txt";
    WCHAR self[MAX_PATH];
    ASSERT_TRUE(GetModuleFileNameW(nullptr, self, MAX_PATH));
    std::wstring peer = self;
    // The peer program is expected in the same folder as the test executable.
    peer = peer.substr(0, peer.rfind(L'\\')) + L"\\MapFilePeer.exe";
    // Failure is ignored because the folder may remain from an earlier run. The copies pass FALSE,
    // so they overwrite stale files rather than fail.
    CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(peer.c_str(), program.c_str(), FALSE)) << GetLastError();
    ASSERT_TRUE(CopyFileW(peer.c_str(), decoy.c_str(), FALSE)) << GetLastError();
    // A stale output file would let an earlier run satisfy the check below.
    DeleteFileW(output.c_str());

    const std::wstring eventName = L"IkwRunTestStarted";
    // The line passes this event's name after signal, and the wait below gives up after 30
    // seconds.
    HANDLE started = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
    ASSERT_NE(nullptr, started);
    const std::wstring line = program + L" out=" + output + L" whoami signal " + eventName;
    ASSERT_EQ(1, RunProgram(line.c_str()));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(started, 30000));
    CloseHandle(started);

    WCHAR ran[MAX_PATH] = {};
    HANDLE file = CreateFileW(output.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD bytes = 0;
    // Reading one WCHAR less than the zeroed buffer keeps a terminating zero for the wstring
    // below. The file is read as raw UTF-16.
    ReadFile(file, ran, sizeof(ran) - sizeof(WCHAR), &bytes, nullptr);
    CloseHandle(file);
    std::wstring text(ran);
    EXPECT_NE(std::wstring::npos, text.find(L"Folder\\peer.exe")) << "the program in the folder with blanks ran";

    DeleteFileW(output.c_str());
    DeleteFileW(decoy.c_str());
    // The started program may still be ending; its copy is left for the next run to overwrite.
    DeleteFileW(program.c_str());
}

// The cases show that only the text after the last dot counts. It matches, in any case, when it
// begins with .chm: ikw.chmx passes and ikw.chm.hlp fails.
TEST(Utilities, IsChmFile)
{
    struct Case
    {
        const char* name;
        const wchar_t* file;
        bool chm;
    };
    const Case cases[] = {
        {"html help", L"C:\\Help\\ikw.chm", true},
        {"capitals", L"C:\\Help\\IKW.CHM", true},
        {"extension only", L".chm", true},
        {"longer extension that begins with .chm", L"ikw.chmx", true},
        {"winhelp", L"C:\\Help\\ikw.hlp", false},
        {"no dot", L"C:\\Help\\ikwchm", false},
        {"short extension", L"ikw.ch", false},
        {"last dot counts", L"ikw.chm.hlp", false},
        {"empty", L"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.chm, IsChmFile(c.file)) << c.name;
    EXPECT_FALSE(IsChmFile(nullptr));
}

// At most count characters are compared, ignoring case. A count of zero or below makes any pair
// equal, and null counts as empty. For example, abcX and ABCY match for 3 but differ for 4, where
// X meets Y.
TEST(Utilities, CompareAnsiNoCase)
{
    struct Case
    {
        const char* name;
        const char* first;
        const char* second;
        int count;
        bool equal;
    };
    const Case cases[] = {
        {"case ignored", "Office Color", "OFFICE COLOR", 12, true},
        {"only the first count characters", "abcX", "ABCY", 3, true},
        {"difference inside the count", "abcX", "ABCY", 4, false},
        {"count beyond both", "abc", "ABC", 100, true},
        {"one shorter inside the count", "ab", "abc", 5, false},
        {"shorter one cut by the count", "abc", "ab", 2, true},
        {"count 0", "a", "b", 0, true},
        {"negative count", "a", "b", -3, true},
        {"null and empty", nullptr, "", 5, true},
        {"null and text", nullptr, "a", 5, false},
        {"both empty", "", "", 5, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.equal, CompareAnsiNoCase(c.first, c.second, c.count) == 0) << c.name;
    // The sign follows the first difference, c before d, whatever the case of either side.
    EXPECT_LT(CompareAnsiNoCase("abc", "abd", 3), 0);
    EXPECT_GT(CompareAnsiNoCase("abd", "ABC", 3), 0);
    // This pair is only a case pair in code page 1252, so it is checked only there.
    if (GetACP() == 1252) {
        EXPECT_EQ(0, CompareAnsiNoCase("\xC4rger", "\xE4RGER", 5)) << "letters beyond ASCII, code page 1252";
    }
}

TEST(Utilities, HexDigitValue)
{
    struct Case
    {
        const char* name;
        WCHAR ch;
        int value;
    };
    // Only 0-9, a-f and A-F give values, and each neighbour of those ranges gives -1.
    const Case cases[] = {
        {"first digit", L'0', 0},
        {"last digit", L'9', 9},
        {"small a", L'a', 10},
        {"small f", L'f', 15},
        {"capital A", L'A', 10},
        {"capital F", L'F', 15},
        {"after 9", L':', -1},
        {"before 0", L'/', -1},
        {"after f", L'g', -1},
        {"after F", L'G', -1},
        {"before a", L'`', -1},
        {"before A", L'@', -1},
        {"zero", L'\0', -1},
        {"full-width digit", L'\xFF11', -1},
        {"low byte of a digit", static_cast<WCHAR>(0x0130), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, HexDigitValue(c.ch)) << c.name;
}

TEST(Utilities, IsRtlText)
{
    struct Case
    {
        const char* name;
        const wchar_t* text;
        bool rtl;
    };
    // One right-to-left letter anywhere in the text is enough, while digits and punctuation do not
    // count.
    const Case cases[] = {
        {"latin", L"Printer status", false},
        {"hebrew", L"\x05D4\x05D3\x05E4\x05E1\x05D4", true},
        {"arabic after latin", L"Ink \x0627\x0644\x062D\x0628\x0631", true},
        {"digits and punctuation", L"12:30 - (5%)", false},
        {"empty", L"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.rtl, IsRtlText(c.text)) << c.name;
    EXPECT_FALSE(IsRtlText(nullptr));
}

UINT g_seenStyle = 0;
// Records the style that MessageBoxRtl passes on and answers IDOK without showing anything.
int WINAPI RecordingMessageBox(HWND, LPCWSTR, LPCWSTR, UINT style)
{
    g_seenStyle = style;
    return IDOK;
}

TEST(Utilities, MessageBoxRtlAddsReadingOrderForRightToLeftTexts)
{
    struct Case
    {
        const char* name;
        const wchar_t* text;
        const wchar_t* caption;
        UINT expected;
    };
    // MessageBoxRtl adds both right-to-left reading and right alignment when the text or the
    // caption holds right-to-left letters. A null caption counts as not right-to-left.
    const UINT rtl = MB_OK | MB_ICONSTOP | MB_RTLREADING | MB_RIGHT;
    const Case cases[] = {
        {"latin", L"Paper out", L"Status", MB_OK | MB_ICONSTOP},
        {"right-to-left text", L"\x05D0\x05D1", L"Status", rtl},
        {"right-to-left caption", L"Paper out", L"\x0627\x0644", rtl},
        {"null caption", L"Paper out", nullptr, MB_OK | MB_ICONSTOP},
    };
    // Installed by hand rather than by a fixture. The loop uses only EXPECT checks, so a failing
    // case still reaches RestoreSystemCalls below.
    SystemCalls().pfnMessageBoxW = RecordingMessageBox;
    for (const Case& c : cases) {
        g_seenStyle = 0;
        EXPECT_EQ(IDOK, MessageBoxRtl(nullptr, c.text, c.caption, MB_OK | MB_ICONSTOP)) << c.name;
        EXPECT_EQ(c.expected, g_seenStyle) << c.name;
    }
    RestoreSystemCalls();
}

} // namespace

namespace {

std::wstring g_seenApplication;

// Also records the application name, which StartProgram passes separately from the command line.
BOOL WINAPI RecordingStart(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                           DWORD, LPVOID, LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION information)
{
    ++g_createCalls;
    g_seenApplication = application ? application : L"<null>";
    g_seenLine = commandLine ? commandLine : L"<null>";
    if (!g_createResult)
        return FALSE;
    g_processHandle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_threadHandle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    information->hProcess = g_processHandle;
    information->hThread = g_threadHandle;
    return TRUE;
}

// Creates or empties the file and returns its path whether or not that worked.
std::wstring MakeFile(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return path;
}

} // namespace

// Reuses RunProgramTest's reset and its TearDown restore, then swaps in RecordingStart and keeps
// the temp folder for the argument files.
class StartProgramTest : public RunProgramTest
{
protected:
    void SetUp() override
    {
        RunProgramTest::SetUp();
        SystemCalls().pfnCreateProcessW = RecordingStart;
        WCHAR temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        m_temp = temp;
    }
    std::wstring m_temp;
};

TEST_F(StartProgramTest, QuotesThePathAndNamesTheApplication)
{
    struct Case
    {
        const char* name;
        const wchar_t* program;
        const wchar_t* args;
        const wchar_t* line;
    };
    // The path is quoted even without blanks, as C:\T\x.exe shows. Null or empty arguments add
    // nothing after the path, not even a blank.
    const Case cases[] = {
        {"blanks in the path", L"C:\\Program Files\\T\\IKWVIEW.EXE", L"/FU \"C:\\t.tmp\"",
         L"\"C:\\Program Files\\T\\IKWVIEW.EXE\" /FU \"C:\\t.tmp\""},
        {"no arguments", L"C:\\T\\x.exe", nullptr, L"\"C:\\T\\x.exe\""},
        {"empty arguments", L"C:\\T\\x.exe", L"", L"\"C:\\T\\x.exe\""},
    };
    for (const Case& c : cases) {
        g_createCalls = 0;
        HANDLE process = nullptr;
        // Given a place for it, StartProgram hands the process handle to the caller, who closes it
        // below. The thread handle is closed in every case.
        EXPECT_EQ(1, StartProgram(c.program, c.args, nullptr, &process)) << c.name;
        EXPECT_EQ(c.line, g_seenLine) << c.name;
        EXPECT_EQ(c.program, g_seenApplication) << c.name;
        EXPECT_EQ(g_processHandle, process) << c.name << ": the caller gets the process";
        EXPECT_FALSE(IsOpenHandle(g_threadHandle)) << c.name;
        CloseHandle(process);
    }
    EXPECT_EQ(1, StartProgram(L"C:\\T\\x.exe", L"/P"));
    EXPECT_FALSE(IsOpenHandle(g_processHandle)) << "closed when not asked for";
}

TEST_F(StartProgramTest, AFailedStartDeletesOnlyItsOwnArgumentFile)
{
    // The name decides here: after a failed start the T_S... file is deleted and the other name is
    // kept. After a successful start even a T_S... file is kept.
    const std::wstring own = MakeFile(m_temp + L"T_S1F2E3.tmp");
    const std::wstring other = MakeFile(m_temp + L"IkwStartProgramKeep.tmp");
    g_createResult = FALSE;
    EXPECT_EQ(0, StartProgram(L"C:\\T\\x.exe", L"/FU", other.c_str()));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(other.c_str())) << "not one of ours";
    EXPECT_EQ(0, StartProgram(L"C:\\T\\x.exe", L"/FU", own.c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(own.c_str())) << "nobody will read it";

    g_createResult = TRUE;
    const std::wstring kept = MakeFile(m_temp + L"T_S1F2E4.tmp");
    EXPECT_EQ(1, StartProgram(L"C:\\T\\x.exe", L"/FU", kept.c_str()));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(kept.c_str())) << "the started program reads it";
    DeleteFileW(kept.c_str());
    DeleteFileW(other.c_str());
}

TEST_F(StartProgramTest, RefusesWhatCannotBeAProgramPath)
{
    const std::wstring own = MakeFile(m_temp + L"T_S1F2E5.tmp");
    // A null program is refused, and such an argument file is still deleted.
    EXPECT_EQ(0, StartProgram(nullptr, L"/P", own.c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(own.c_str()));
    EXPECT_EQ(0, StartProgram(L"", L"/P"));
    EXPECT_EQ(0, StartProgram(L"C:\\a\" b.exe", L"/P")) << "a quote would end the quoted path";
    // None of the three refusals reached CreateProcessW.
    EXPECT_EQ(0, g_createCalls);
    const std::wstring longArgs(32767, L'a');
    // Arguments too long for any command line are refused as well.
    EXPECT_EQ(0, StartProgram(L"C:\\T\\x.exe", longArgs.c_str()));
}
