/*
 * Tests the trace scope log and the application log against a folder of the test's own that stands
 * in for the common application data folder. Both the special-folder lookup and the tick count are
 * replaced through SystemCalls(), so each line's prefix can be predicted exactly. LogTest builds
 * and removes the folders and the fakes around each test; TraceSwitchTest also saves and restores
 * the per-user registry value; AppLogTest points the application log at its file and switches it
 * on.
 */
#include "SystemCalls.h"
#include "TraceScope.h"
#include <gtest/gtest.h>
#include <shlobj.h>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The folder FakeSpecialFolder hands back; SetUp sets it to the test's root.
std::wstring g_fakeAppData;
// The tick count FakeTicks returns; every expected time in a line derives from it.
DWORD g_fakeTicks = 0;

// Answers only for the common application data folder, copying the fake path into the caller's
// buffer; any other folder fails.
BOOL WINAPI FakeSpecialFolder(HWND, LPWSTR path, int folder, BOOL)
{
    if (folder != CSIDL_COMMON_APPDATA)
        return FALSE;
    lstrcpyW(path, g_fakeAppData.c_str());
    return TRUE;
}

// Stands for a machine without the folder, so log paths fall back to the drive root.
BOOL WINAPI NoSpecialFolder(HWND, LPWSTR, int, BOOL)
{
    return FALSE;
}

DWORD WINAPI FakeTicks()
{
    return g_fakeTicks;
}

// At least four upper-case hexadecimal digits, zero-padded; a wider value keeps all its digits,
// e.g. 0x12345 gives "12345".
std::wstring Hex4(DWORD value)
{
    wchar_t text[16];
    swprintf(text, 16, L"%04lX", static_cast<unsigned long>(value));
    return text;
}

// 3,725,004 ms: 62 minutes, 5 seconds, 4 milliseconds.
const DWORD kTicks = 3725004;
// Minutes are right-aligned in five columns, then seconds and milliseconds and the "; " separator.
const wchar_t kTime[] = L"   62:05.004; ";

// The prefix of a trace line from the calling thread at kTicks: process id, thread id, time.
std::wstring TracePrefix()
{
    return Hex4(GetCurrentProcessId()) + L";" + Hex4(GetCurrentThreadId()) + L";" + kTime;
}

// Opens with every kind of sharing so the log under test may still hold the file; reads until
// ReadFile reports zero bytes. A missing file gives the same empty string as an empty one.
std::string ReadBytes(const std::wstring& path)
{
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char chunk[4096];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof(chunk), &read, NULL) && read > 0)
        bytes.append(chunk, read);
    CloseHandle(file);
    return bytes;
}

// Any attributes count, so a folder also exists here.
bool FileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Byte-order mark and UTF-16LE text, as the trace file must hold.
std::string Utf16File(const std::wstring& text)
{
    // The two mark bytes, then the characters' bytes as they lie in memory; wchar_t is two bytes
    // on Windows, which gives UTF-16LE.
    std::string bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    return bytes;
}

// A log folder of the test's own under the temp folder, standing in for the
// common application data folder, and a fixed clock.
class LogTest : public ::testing::Test
{
protected:
    // The root carries the process id so that test programs running at once use separate folders.
    // The two subfolders are made here because the logs write below them, and leftover files from
    // an earlier run are removed.
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        m_root = std::wstring(temp) + L"ikwlog" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(m_root.c_str(), NULL);
        CreateDirectoryW((m_root + L"\\Torva").c_str(), NULL);
        CreateDirectoryW((m_root + L"\\Torva\\IKW3").c_str(), NULL);
        m_traceFile = m_root + L"\\Torva\\IKW3\\IKW4.LOG";
        m_appLogFile = m_root + L"\\Torva\\IKW3\\IKWICON.LOG";
        g_fakeAppData = m_root;
        g_fakeTicks = kTicks;
        // From here on the code under test sees the fakes; TearDown's RestoreSystemCalls puts the
        // real calls back.
        SystemCalls().pfnGetSpecialFolderPathW = FakeSpecialFolder;
        SystemCalls().pfnGetTickCount = FakeTicks;
        DeleteFileW(m_traceFile.c_str());
        DeleteFileW(m_appLogFile.c_str());
    }

    // Both logs are switched off before their files go, so nothing writes while the folders are
    // removed; RemoveDirectoryW needs an empty folder, hence innermost first.
    void TearDown() override
    {
        g_bTraceLog = false;
        g_bAppLog = false;
        SetAppLogPath(L"");
        RestoreSystemCalls();
        DeleteFileW(m_traceFile.c_str());
        DeleteFileW(m_appLogFile.c_str());
        RemoveDirectoryW((m_root + L"\\Torva\\IKW3").c_str());
        RemoveDirectoryW((m_root + L"\\Torva").c_str());
        RemoveDirectoryW(m_root.c_str());
    }

    std::wstring m_root;
    std::wstring m_traceFile;
    std::wstring m_appLogFile;
};

class TraceLogTest : public LogTest
{
protected:
    // One scope without a name goes to the documented file at the drive's root.
    static void ExpectAScopeAtTheDriveRoot()
    {
        // A nameless scope writes a blank line and a "---" line, each with the prefix, after the
        // byte-order mark; that is the whole expected file. The fallback is deleted before and
        // after, so a leftover neither passes the test nor stays behind.
        const std::wstring fallback = L"C:\\IKW4.LOG";
        DeleteFileW(fallback.c_str());
        g_bTraceLog = true;
        {
            CTraceScope scope(nullptr);
        }
        const std::wstring p = TracePrefix();
        EXPECT_EQ(Utf16File(p + L"\n" + p + L"---\n"), ReadBytes(fallback));
        DeleteFileW(fallback.c_str());
    }
};

// Switched off, a scope leaves the nesting count alone and neither Write nor WriteHex makes a
// file.
TEST_F(TraceLogTest, SwitchedOffWritesNothingAndCountsNoScope)
{
    g_bTraceLog = false;
    {
        CTraceScope scope(L"CTest::Off");
        EXPECT_EQ(0, GetTraceNesting());
        scope.Write(L"value %d\n", 1);
        const BYTE bytes[] = {1, 2};
        scope.WriteHex(bytes, 2, L"Data:");
    }
    EXPECT_EQ(0, GetTraceNesting());
    EXPECT_FALSE(FileExists(m_traceFile));
}

// Each scope writes a blank line, "---" and its name (none when nameless), indented two blanks per
// enclosing scope; Write lines are indented two blanks per open scope, e.g. inside inner at
// nesting 2, "    inner 7".
TEST_F(TraceLogTest, NestedScopesIndentTwoBlanksPerLevel)
{
    g_bTraceLog = true;
    const std::wstring p = TracePrefix();
    {
        CTraceScope outer(L"COuter::Run");
        EXPECT_EQ(1, GetTraceNesting());
        outer.Write(L"outer %s\n", L"line");
        {
            CTraceScope inner(L"CInner::Step");
            EXPECT_EQ(2, GetTraceNesting());
            inner.Write(L"inner %d\n", 7);
        }
        outer.Write(L"back\n");
        CTraceScope unnamed(nullptr);
    }
    EXPECT_EQ(0, GetTraceNesting());
    // The mark comes once, at the start of the new file.
    const std::wstring expected = p + L"\n" + p + L"---\n" + p + L"COuter::Run\n" + p + L"  outer line\n" + p +
                                  L"  \n" + p + L"  ---\n" + p + L"  CInner::Step\n" + p + L"    inner 7\n" + p +
                                  L"  back\n" + p + L"  \n" + p + L"  ---\n";
    EXPECT_EQ(Utf16File(expected), ReadBytes(m_traceFile));
}

TEST_F(TraceLogTest, TimeIsMinutesSecondsAndMillisecondsOfTheTickCount)
{
    g_bTraceLog = true;
    struct Case
    {
        const char* name;
        DWORD ticks;
        const wchar_t* time;
    };
    // Minutes are the tick count divided by 60,000 without wrapping; the largest count,
    // 4,294,967,295 ms, is 71,582 minutes (4,294,920,000 ms) and 47,295 ms left, shown as
    // "71582:47.295".
    const Case cases[] = {
        {"start", 0, L"    0:00.000; "},
        {"last of a minute", 59999, L"    0:59.999; "},
        {"minutes do not wrap at 60", kTicks, kTime},
        {"largest tick count", 0xFFFFFFFF, L"71582:47.295; "},
    };
    // One nameless scope for every case; its own lines go to the first file, which the loop
    // deletes before the first write.
    CTraceScope scope(nullptr);
    for (const Case& c : cases) {
        // Deleting before each write leaves a new file with the mark and this one line only.
        DeleteFileW(m_traceFile.c_str());
        g_fakeTicks = c.ticks;
        scope.Write(L"x\n");
        const std::wstring line =
            Hex4(GetCurrentProcessId()) + L";" + Hex4(GetCurrentThreadId()) + L";" + c.time + L"  x\n";
        EXPECT_EQ(Utf16File(line), ReadBytes(m_traceFile)) << c.name;
    }
}

TEST_F(TraceLogTest, HexDumpIsOneLineOfUpperCaseBytes)
{
    g_bTraceLog = true;
    const BYTE bytes[] = {0x00, 0x1F, 0xA0};
    struct Case
    {
        const char* name;
        const BYTE* bytes;
        int count;
        LPCWSTR label;
        const wchar_t* line;
    };
    // The label is written as it stands, not as a format, then each byte as two upper-case digits
    // separated by one blank; null bytes, a count of zero or less, or a null or empty label write
    // nothing at all.
    const Case cases[] = {
        {"three bytes", bytes, 3, L"Binary_Data:", L"Binary_Data:00 1F A0\n"},
        {"one byte", bytes + 2, 1, L"Last:", L"Last:A0\n"},
        {"percent sign in the label", bytes, 1, L"100% %s:", L"100% %s:00\n"},
        {"no bytes", nullptr, 3, L"Data:", nullptr},
        {"count 0", bytes, 0, L"Data:", nullptr},
        {"negative count", bytes, -1, L"Data:", nullptr},
        {"no label", bytes, 3, nullptr, nullptr},
        {"empty label", bytes, 3, L"", nullptr},
    };
    CTraceScope scope(nullptr);
    for (const Case& c : cases) {
        DeleteFileW(m_traceFile.c_str());
        scope.WriteHex(c.bytes, c.count, c.label);
        if (c.line)
            EXPECT_EQ(Utf16File(TracePrefix() + L"  " + c.line), ReadBytes(m_traceFile)) << c.name;
        else
            EXPECT_FALSE(FileExists(m_traceFile)) << c.name;
    }
}

TEST_F(TraceLogTest, LostLinesNeverFailTheCaller)
{
    g_bTraceLog = true;
    CTraceScope scope(nullptr);
    const std::wstring line = TracePrefix() + L"  x\n";

    // A text that does not fit its estimate is left out, the prefix is not.
    DeleteFileW(m_traceFile.c_str());
    // "%f" of 1e300 prints 301 integer digits and ".000000", 308 characters; the text is dropped
    // while the prefix and indentation still reach the file.
    scope.Write(L"%f", 1e300);
    EXPECT_EQ(Utf16File(TracePrefix() + L"  "), ReadBytes(m_traceFile));

    // Readers that let writers in do not stop the log; others do.
    struct Case
    {
        const char* name;
        DWORD readerSharing;
        bool written;
    };
    // A reader that shares writes lets the log open the file; one sharing reads only makes the
    // open fail, and that line alone is lost.
    const Case cases[] = {
        {"reader sharing writes", FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {"reader not sharing writes", FILE_SHARE_READ, false},
    };
    for (const Case& c : cases) {
        DeleteFileW(m_traceFile.c_str());
        scope.Write(L"x\n");
        // Opened after the first Write, so the file exists for OPEN_EXISTING.
        HANDLE reader = CreateFileW(m_traceFile.c_str(), GENERIC_READ, c.readerSharing, NULL, OPEN_EXISTING, 0, NULL);
        ASSERT_NE(INVALID_HANDLE_VALUE, reader) << c.name;
        scope.Write(L"x\n");
        CloseHandle(reader);
        EXPECT_EQ(Utf16File(c.written ? line + line : line), ReadBytes(m_traceFile)) << c.name;
    }

    // A deleted file comes back with a new mark.
    DeleteFileW(m_traceFile.c_str());
    scope.Write(L"x\n");
    EXPECT_EQ(Utf16File(line), ReadBytes(m_traceFile));

    // A missing folder loses the line.
    DeleteFileW(m_traceFile.c_str());
    // The file is gone already, so the folder is empty and can be removed; a Write on a scope that
    // is already open does not bring the folder back.
    RemoveDirectoryW((m_root + L"\\Torva\\IKW3").c_str());
    scope.Write(L"x\n");
    EXPECT_FALSE(FileExists(m_traceFile));
}

TEST_F(TraceLogTest, ScopesOnManyThreadsLeaveTheNestingAtZero)
{
    g_bTraceLog = true;
    // Without the folder every line is lost quickly; the counting still runs.
    RemoveDirectoryW((m_root + L"\\Torva\\IKW3").c_str());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 500; ++i) {
                CTraceScope outer(L"CTest::Outer");
                CTraceScope inner(nullptr);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(0, GetTraceNesting());
}

// Threads of one process write one line at a time: none loses its lines.
TEST_F(TraceLogTest, LinesOfManyThreadsAreAllWritten)
{
    g_bTraceLog = true;
    const int kThreads = 6, kLines = 150;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([] {
            CTraceScope scope(nullptr);
            for (int i = 0; i < kLines; ++i)
                scope.Write(L"line\n");
        });
    }
    for (std::thread& t : threads)
        t.join();
    // The text also holds the mark as its first character, which the search for "line\n" ignores;
    // 6 times 150 gives 900 expected.
    const std::string bytes = ReadBytes(m_traceFile);
    std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
    size_t count = 0;
    for (size_t at = text.find(L"line\n"); at != std::wstring::npos; at = text.find(L"line\n", at + 1))
        ++count;
    EXPECT_EQ(static_cast<size_t>(kThreads * kLines), count);
}

// A file another holds without sharing writes (an editor, a viewer, a copy)
// costs each line one quick attempt and no waiting: threads neither retry
// nor wait for each other's retries, the lines are dropped, and the log goes
// on once the file is free.
TEST_F(TraceLogTest, AHeldFileCostsEachLineOneAttempt)
{
    g_bTraceLog = true;
    CTraceScope scope(nullptr);
    // The mark and the nameless scope's two lines, which the held file must keep unchanged.
    const std::string scopeLines = ReadBytes(m_traceFile);
    ASSERT_FALSE(scopeLines.empty());
    // Sharing reads only, so every open of the log for writing fails while this handle lives.
    HANDLE holder = CreateFileW(m_traceFile.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);

    const int kThreads = 4, kLines = 20;
    // Counting the opens shows each of the 4 times 20 lines makes exactly one attempt, 80 in all,
    // with no retry.
    const LONG before = GetTraceOpenAttempts();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&scope] {
            for (int i = 0; i < kLines; ++i)
                scope.Write(L"held\n");
        });
    }
    for (std::thread& t : threads)
        t.join();
    const LONG attempts = GetTraceOpenAttempts() - before;
    const std::string whileHeld = ReadBytes(m_traceFile);
    CloseHandle(holder);

    EXPECT_EQ(kThreads * kLines, attempts) << "open attempts for " << kThreads * kLines << " lines";
    EXPECT_EQ(scopeLines, whileHeld) << "lines that could not be written are dropped";
    scope.Write(L"x\n");
    // substr(2) drops the expected line's mark, since the file has one already; the line follows
    // the scope's earlier lines.
    EXPECT_EQ(scopeLines + Utf16File(TracePrefix() + L"  x\n").substr(2), ReadBytes(m_traceFile));
}

TEST_F(TraceLogTest, AFileOfFourGibibytesIsNotNew)
{
    // A sparse file of exactly 4 GiB, whose low size part is 0.
    HANDLE file = CreateFileW(m_traceFile.c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    LARGE_INTEGER size;
    // 0x100000000 is 4,294,967,296 bytes, whose low 32 bits are all zero.
    size.QuadPart = 0x100000000LL;
    const bool extended = SetFilePointerEx(file, size, NULL, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    // Where the volume cannot make such a file, the test is skipped rather than failed.
    if (!extended)
        GTEST_SKIP() << "no file of 4 GiB here";

    g_bTraceLog = true;
    CTraceScope scope(nullptr);
    // The file is then made again at 4 GiB, so apart from what the Write adds it holds only zeros.
    DeleteFileW(m_traceFile.c_str()); // the scope's own lines went before the file was big
    file = CreateFileW(m_traceFile.c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    ASSERT_TRUE(SetFilePointerEx(file, size, NULL, FILE_BEGIN) && SetEndOfFile(file));
    CloseHandle(file);

    scope.Write(L"x\n");
    file = CreateFileW(m_traceFile.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    // Preset to 0xAA so that a start left at zero shows the mark was not written there.
    BYTE start[2] = {0xAA, 0xAA};
    DWORD read = 0;
    ReadFile(file, start, sizeof(start), &read, NULL);
    // The appended line lies at offset 4 GiB; reading 126 bytes into 64 characters keeps the last
    // character zero, which ends the string.
    ASSERT_TRUE(SetFilePointerEx(file, size, NULL, FILE_BEGIN));
    wchar_t text[64] = {};
    ReadFile(file, text, sizeof(text) - sizeof(wchar_t), &read, NULL);
    CloseHandle(file);
    DeleteFileW(m_traceFile.c_str());
    // No mark written over the start, the line appended at the end.
    EXPECT_EQ(0, start[0]);
    EXPECT_EQ(0, start[1]);
    EXPECT_EQ(TracePrefix() + L"  x\n", std::wstring(text));
}

TEST_F(TraceLogTest, FilesGoToTheDriveRootWithoutTheApplicationDataFolder)
{
    // With the fake folder, the path is the root, the two subfolders and the file's name.
    EXPECT_EQ(m_root + L"\\Torva\\IKW3\\IKWICON.LOG", std::wstring(GetLogFilePath(L"IKWICON.LOG")));

    // Without a special folder the path falls back to the root of drive C.
    SystemCalls().pfnGetSpecialFolderPathW = NoSpecialFolder;
    EXPECT_STREQ(L"C:\\IKWICON.LOG", GetLogFilePath(L"IKWICON.LOG"));
    ExpectAScopeAtTheDriveRoot();
}

// A log switched on makes its folder ("Torva\IKW3" below the common
// application data folder) when it is missing: on a new machine nothing else
// makes it.
TEST_F(TraceLogTest, ASwitchedOnLogMakesItsFolder)
{
    RemoveDirectoryW((m_root + L"\\Torva\\IKW3").c_str());
    RemoveDirectoryW((m_root + L"\\Torva").c_str());
    ASSERT_FALSE(FileExists(m_root + L"\\Torva"));
    // PrepareLogFilePath makes both missing levels before it returns the full path.
    EXPECT_EQ(m_traceFile, std::wstring(PrepareLogFilePath(L"IKW4.LOG")));
    EXPECT_TRUE(FileExists(m_root + L"\\Torva\\IKW3"));

    RemoveDirectoryW((m_root + L"\\Torva\\IKW3").c_str());
    RemoveDirectoryW((m_root + L"\\Torva").c_str());
    // The scope is made after both levels are gone again, yet its lines and the Write reach the
    // file.
    g_bTraceLog = true;
    {
        CTraceScope scope(L"CTest::Folder");
        scope.Write(L"made\n");
    }
    const std::wstring p = TracePrefix();
    EXPECT_EQ(Utf16File(p + L"\n" + p + L"---\n" + p + L"CTest::Folder\n" + p + L"  made\n"), ReadBytes(m_traceFile));
}

// A folder that can be neither found nor made: the documented file at the
// drive's root.
TEST_F(TraceLogTest, AFolderThatCannotBeMadeGivesTheDriveRoot)
{
    // The application data folder's "Torva" is a file: nothing can go below it.
    RemoveDirectoryW((m_root + L"\\Torva\\IKW3").c_str());
    RemoveDirectoryW((m_root + L"\\Torva").c_str());
    // CREATE_NEW puts a file where the first subfolder belongs; it stays after the handle closes
    // and is removed at the end of the test.
    HANDLE blocker = CreateFileW((m_root + L"\\Torva").c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, blocker);
    CloseHandle(blocker);
    EXPECT_STREQ(L"C:\\IKWICON.LOG", PrepareLogFilePath(L"IKWICON.LOG"));
    ExpectAScopeAtTheDriveRoot();
    DeleteFileW((m_root + L"\\Torva").c_str());
}

// The per-user switch value, put back as it was afterwards.
class TraceSwitchTest : public LogTest
{
protected:
    // Opens the per-user key, making it when missing, and saves any old "log" value so that
    // TearDown can put it back.
    void SetUp() override
    {
        LogTest::SetUp();
        DWORD disposition = 0;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Torva\\IKW3", 0, NULL, 0,
                                                 KEY_ALL_ACCESS, NULL, &m_key, &disposition));
        m_createdKey = disposition == REG_CREATED_NEW_KEY;
        m_oldSize = sizeof(m_oldValue);
        // m_oldSize goes in as the buffer's capacity and comes back as the value's size.
        m_hadValue = RegQueryValueExW(m_key, L"log", NULL, &m_oldType, m_oldValue, &m_oldSize) == ERROR_SUCCESS;
    }

    // Puts the old value back, or removes the one the test wrote; the key goes only when SetUp
    // made it.
    void TearDown() override
    {
        if (m_hadValue)
            RegSetValueExW(m_key, L"log", 0, m_oldType, m_oldValue, m_oldSize);
        else
            RegDeleteValueW(m_key, L"log");
        RegCloseKey(m_key);
        if (m_createdKey)
            RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Torva\\IKW3");
        LogTest::TearDown();
    }

    void SetDword(DWORD value)
    {
        RegSetValueExW(m_key, L"log", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    }

    HKEY m_key = NULL;
    bool m_createdKey = false;
    bool m_hadValue = false;
    DWORD m_oldType = 0;
    BYTE m_oldValue[256] = {};
    DWORD m_oldSize = 0;
};

TEST_F(TraceSwitchTest, OnWhenThePerUserDwordIsNotZero)
{
    struct Case
    {
        const char* name;
        std::function<void()> set;
        bool on;
    };
    // Any DWORD other than zero switches tracing on; a missing value, zero, or a string holding
    // "1" leaves it off.
    const Case cases[] = {
        {"missing", [this] { RegDeleteValueW(m_key, L"log"); }, false},
        {"zero", [this] { SetDword(0); }, false},
        {"one", [this] { SetDword(1); }, true},
        {"any other number", [this] { SetDword(0x80000000); }, true},
        {"not a DWORD",
         [this] { RegSetValueExW(m_key, L"log", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"1"), 2 * sizeof(WCHAR)); },
         false},
    };
    for (const Case& c : cases) {
        c.set();
        EXPECT_EQ(c.on, ReadTraceLogSwitch()) << c.name;
    }
}

TEST_F(TraceSwitchTest, IsReadOnceAndNotAgainByTheScopes)
{
    SetDword(1);
    // Read once into g_bTraceLog; setting the value to zero later changes nothing, so the scope
    // still writes its file.
    g_bTraceLog = ReadTraceLogSwitch();
    SetDword(0);
    {
        CTraceScope scope(L"CTest::Switch");
    }
    EXPECT_TRUE(FileExists(m_traceFile));
}

class AppLogTest : public LogTest
{
protected:
    void SetUp() override
    {
        LogTest::SetUp();
        // The path is set before the log is switched on, so the first append goes to this file.
        ASSERT_TRUE(SetAppLogPath(m_appLogFile.c_str()));
        g_bAppLog = true;
    }

    // The expected application log line: process id and time without a thread id, the text, CRLF;
    // the prefix's characters are ASCII, so a cast narrows them.
    std::string Line(const char* text)
    {
        std::string line;
        for (wchar_t c : Hex4(GetCurrentProcessId()) + L";" + kTime)
            line += static_cast<char>(c);
        return line + text + "\r\n";
    }
};

TEST_F(AppLogTest, LinesAreProcessTimeAndTextInNarrowCharacters)
{
    struct Case
    {
        const char* name;
        std::function<int()> append;
        const char* text;
    };
    // Each append returns 1 for a written line and 0 for none; a pair is "label : text", the
    // version gets a default label, and a null argument writes nothing and makes no file.
    const Case cases[] = {
        {"text", [] { return AppendLog(L"***** LOG START ******"); }, "***** LOG START ******"},
        {"percent sign", [] { return AppendLog(L"100% %s"); }, "100% %s"},
        {"pair", [] { return AppendLogPair(L"CmdLine", L"/P \"name\""); }, "CmdLine : /P \"name\""},
        {"version", [] { return AppendLogQbApiVersion(4); },
         "CCheckBid::JudgementBiDirectionalModule : QBAPI Version : 4"},
        {"version with a label", [] { return AppendLogQbApiVersion(-2, L"Label"); }, "Label : -2"},
        {"null text", [] { return AppendLog(nullptr); }, nullptr},
        {"pair without label", [] { return AppendLogPair(nullptr, L"x"); }, nullptr},
        {"pair without text", [] { return AppendLogPair(L"x", nullptr); }, nullptr},
        {"version without label", [] { return AppendLogQbApiVersion(1, nullptr); }, nullptr},
    };
    for (const Case& c : cases) {
        DeleteFileW(m_appLogFile.c_str());
        EXPECT_EQ(c.text ? 1 : 0, c.append()) << c.name;
        if (c.text)
            EXPECT_EQ(Line(c.text), ReadBytes(m_appLogFile)) << c.name;
        else
            EXPECT_FALSE(FileExists(m_appLogFile)) << c.name;
    }
}

TEST_F(AppLogTest, LinesAreAppended)
{
    EXPECT_EQ(1, AppendLog(L"one"));
    EXPECT_EQ(1, AppendLogPair(L"two", L"2"));
    // The second line follows the first: the file is appended to, not replaced.
    EXPECT_EQ(Line("one") + Line("two : 2"), ReadBytes(m_appLogFile));
}

// Text the system code page cannot show (a Japanese printer name here) is
// substituted: the line keeps its end, and the next line is a line of its
// own.
TEST_F(AppLogTest, TextOutsideTheCodePageKeepsTheLineWhole)
{
    const wchar_t name[] = L"\x30d7\x30ea\x30f3\x30bf Printer \x00e9";
    char narrow[64] = {};
    // The expected text is narrowed the same way, with the code page's default substitutes, so the
    // test holds on any system code page; a size above 1 means more than the terminator.
    const int size = WideCharToMultiByte(CP_ACP, 0, name, -1, narrow, sizeof(narrow), nullptr, nullptr);
    ASSERT_GT(size, 1);
    EXPECT_EQ(1, AppendLogPair(L"PrinterName", name));
    EXPECT_EQ(1, AppendLog(L"next"));
    EXPECT_EQ(Line((std::string("PrinterName : ") + narrow).c_str()) + Line("next"), ReadBytes(m_appLogFile));
}

TEST_F(AppLogTest, NothingIsWrittenWhenOffOrUnopenable)
{
    g_bAppLog = false;
    EXPECT_EQ(0, AppendLog(L"off"));
    EXPECT_FALSE(FileExists(m_appLogFile));

    g_bAppLog = true;
    // Setting a path in a missing folder still succeeds; only the append fails and returns 0.
    ASSERT_TRUE(SetAppLogPath((m_root + L"\\missing\\IKWICON.LOG").c_str()));
    EXPECT_EQ(0, AppendLog(L"lost"));

    // A path that does not fit its 260 characters leaves the log without a file.
    EXPECT_FALSE(SetAppLogPath((L"C:\\" + std::wstring(MAX_PATH, L'a')).c_str()));
    EXPECT_STREQ(L"", g_szAppLogPath);
    EXPECT_EQ(0, AppendLog(L"lost"));
}

} // namespace
