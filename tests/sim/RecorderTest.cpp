// The recording program that stands in for started programs: what it logs of
// its command line and argument file, and its settings per copy.
#include "RecorderLog.h"
#include "SystemCalls.h"
#include "Utilities.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Folder of the running test program, taken as the module path up to its last backslash; the
// recorder executable is copied from there.
std::wstring ProgramDir()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path, length);
    return dir.substr(0, dir.find_last_of(L'\\'));
}

// Creates or truncates the file with no sharing; true only when every byte was written, and the
// handle is closed on both paths.
bool WriteBytes(const std::wstring& path, const void* data, DWORD size)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD done = 0;
    const bool ok = WriteFile(file, data, size, &done, nullptr) && done == size;
    CloseHandle(file);
    return ok;
}

// Any readable attributes count, so a folder counts as existing too.
bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Each test copies the recorder executable under one fixed name into a temp folder named after
// this process, then reads the logs that copy writes.
class RecorderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        m_folder = std::wstring(temp) + L"RecorderTest" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        CreateDirectoryW(m_folder.c_str(), nullptr);
        m_program = m_folder + m_name;
        // FALSE lets the copy replace one left by an earlier run.
        ASSERT_TRUE(CopyFileW((ProgramDir() + L"\\ikwrecorder.exe").c_str(), m_program.c_str(), FALSE));
        // Settings are keyed by the copy's file name; clearing them first keeps earlier values
        // under the same name out of this test.
        ClearRecorderSettings(m_name);
    }
    void TearDown() override
    {
        // The group variable is reset and the group settings named after this process are cleared,
        // so later tests in this process start without them.
        SetEnvironmentVariableW(kRecorderGroupVariable, nullptr);
        ClearRecorderSettings(L"RecorderTest-" + std::to_wstring(GetCurrentProcessId()));
        ClearRecorderSettings(m_name);
        for (const std::wstring& file : m_files)
            DeleteFileW(file.c_str());
        // The default log path is derived from the copy's path, so it is removed along with the
        // copy.
        DeleteFileW(RecorderDefaultLogPath(m_program).c_str());
        DeleteFileW(m_program.c_str());
        RemoveDirectoryW(m_folder.c_str());
    }
    // Records a path in the folder for deletion in TearDown and returns it; no file is created.
    std::wstring File(const std::wstring& name)
    {
        m_files.push_back(m_folder + name);
        return m_files.back();
    }
    // Starts the copy and waits for it to end; its exit code.
    DWORD Run(const std::wstring& arguments)
    {
        HANDLE process = nullptr;
        EXPECT_EQ(1, StartProgram(m_program.c_str(), arguments.c_str(), nullptr, &process));
        // 0xFFFFFFFF is returned when no process handle came back; if the wait times out,
        // GetExitCodeProcess reports STILL_ACTIVE instead of a final code.
        if (!process)
            return 0xFFFFFFFF;
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, 10000));
        DWORD code = 0xFFFFFFFF;
        GetExitCodeProcess(process, &code);
        CloseHandle(process);
        return code;
    }

    // Settings and the default log are found through this name.
    const std::wstring m_name = L"RecTest.EXE";
    std::wstring m_folder, m_program;
    std::vector<std::wstring> m_files;
};

struct EscapeCase
{
    const char* name;
    std::wstring text;
    std::string escaped;
};

TEST(RecorderLogTest, EscapesEveryUnitThatIsNotPrintableAscii)
{
    const EscapeCase cases[] = {
        {"Plain", L"/P \"A\"", "/P \"A\""},
        {"Backslash", L"C:\\x", "C:\\\\x"},
        {"LineEndAndZero", std::wstring(L"a\n\0", 3), "a\\u000a\\u0000"},
        {"NotAscii", L"\u00e9\u30d7", "\\u00e9\\u30d7"},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The length is passed so the embedded zero is escaped instead of ending the text.
        EXPECT_EQ(c.escaped, EscapeRecorderText(c.text.c_str(), c.text.size()));
        EXPECT_EQ(c.text, UnescapeRecorderText(c.escaped));
    }
}

// What a stand-in writes (FormatRecorderRecord, AppendRecorderEvent) is
// what the reader gives back; events go to the last record of their process.
TEST_F(RecorderTest, RecordsAndEventsReadBack)
{
    // Order: an event before any record, a record, a record of another pid, an event, the first
    // record again, an event; the opening event has no record to join and is dropped, leaving
    // three records.
    const std::wstring log = File(L"events.log");
    RecorderRecord first;
    first.pid = GetCurrentProcessId();
    first.program = L"C:\\x\\A.EXE";
    first.command = L"\"C:\\x\\A.EXE\" /FU \"f\"";
    first.argFile = L"f";
    first.argPath = L"C:\\t\\f";
    first.argText = std::wstring(L"/P \"\u00e9\"\n\0", 7);
    // 7 UTF-16 units, 14 bytes.
    first.argBytes = 14;
    first.argDeleted = true;
    RecorderRecord other;
    // Another pid, so events of this process pass over this record and join the one before it.
    other.pid = first.pid + 4;
    other.program = L"C:\\x\\B.EXE";
    ASSERT_TRUE(AppendRecorderEvent(log, L"before any record"));
    ASSERT_TRUE(AppendRecorderLog(log, FormatRecorderRecord(first)));
    ASSERT_TRUE(AppendRecorderLog(log, FormatRecorderRecord(other)));
    ASSERT_TRUE(AppendRecorderEvent(log, L"mutex=A\nB"));
    ASSERT_TRUE(AppendRecorderLog(log, FormatRecorderRecord(first)));
    ASSERT_TRUE(AppendRecorderEvent(log, L"done"));
    const std::vector<RecorderRecord> records = ReadRecorderLog(log);
    ASSERT_EQ(3u, records.size());
    const RecorderRecord& r = records[0];
    EXPECT_EQ(first.pid, r.pid);
    EXPECT_EQ(first.program, r.program);
    EXPECT_EQ(first.command, r.command);
    EXPECT_EQ(first.argFile, r.argFile);
    EXPECT_EQ(first.argPath, r.argPath);
    EXPECT_EQ(first.argBytes, r.argBytes);
    EXPECT_EQ(first.argText, r.argText);
    EXPECT_TRUE(r.argDeleted);
    EXPECT_EQ(std::vector<std::wstring>({L"mutex=A\nB"}), r.events);
    // A record with no argument file reads back with argBytes -1.
    EXPECT_EQ(-1, records[1].argBytes);
    EXPECT_TRUE(records[1].events.empty()) << "another process's record";
    EXPECT_EQ(std::vector<std::wstring>({L"done"}), records[2].events);
    // HasRecorderEvent matches the given start of an event; "done" belongs to the third record
    // only.
    EXPECT_TRUE(HasRecorderEvent(records[0], L"mutex="));
    EXPECT_FALSE(HasRecorderEvent(records[0], L"done"));
    // The waiting reader returns the same three records as ReadRecorderLog once its condition
    // holds.
    EXPECT_EQ(3u, WaitForRecorderLog(log, 1, L"done", 10000).size());
}

TEST_F(RecorderTest, RecordsTheCommandLineAndTheArgumentFileByteForByte)
{
    const std::wstring argFile = File(L"args.tmp");
    // The explicit length keeps the trailing zeros; the file gets the raw UTF-16 units with
    // nothing added.
    const std::wstring content(L"/P \"Printer \u00e9\"\n/O \"FILE:\"\n\0", 28);
    ASSERT_TRUE(WriteBytes(argFile, content.data(), static_cast<DWORD>(content.size() * sizeof(wchar_t))));
    // /FU names the argument file; the other switches only show up in the logged command.
    const std::wstring arguments = L"/x /FU \"" + argFile + L"\" /EF \"HKCU\"";
    EXPECT_EQ(0u, Run(arguments));
    const std::vector<RecorderRecord> records = ReadRecorderLog(RecorderDefaultLogPath(m_program));
    ASSERT_EQ(1u, records.size());
    const RecorderRecord& r = records[0];
    EXPECT_NE(0u, r.pid);
    EXPECT_EQ(m_program, r.program);
    // The logged command is the quoted program path, one blank, then the arguments unchanged.
    EXPECT_EQ(L"\"" + m_program + L"\" " + arguments, r.command);
    EXPECT_EQ(argFile, r.argFile);
    EXPECT_EQ(argFile, r.argPath);
    EXPECT_EQ(static_cast<long long>(content.size() * 2), r.argBytes);
    EXPECT_EQ(content, r.argText);
    EXPECT_FALSE(r.argDeleted);
    EXPECT_TRUE(Exists(argFile)) << "the file is left unless the settings say otherwise";
}

TEST_F(RecorderTest, BareNameIsReadFromTheTemporaryFolder)
{
    wchar_t temp[MAX_PATH], path[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // GetTempFileNameW creates an empty unique file, registered here for deletion.
    ASSERT_NE(0u, GetTempFileNameW(temp, L"RCT", 0, path));
    m_files.push_back(path);
    // Only the part after the last backslash is passed; argPath shows the recorder found the file
    // in the temporary folder.
    const std::wstring bare = std::wstring(path).substr(std::wstring(path).find_last_of(L'\\') + 1);
    // 6 bytes are the three UTF-16 units of "/I\n".
    ASSERT_TRUE(WriteBytes(path, L"/I\n", 6));
    EXPECT_EQ(0u, Run(L"/fu \"" + bare + L"\""));
    const std::vector<RecorderRecord> records = ReadRecorderLog(RecorderDefaultLogPath(m_program));
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(bare, records[0].argFile);
    EXPECT_EQ(std::wstring(path), records[0].argPath);
    EXPECT_EQ(L"/I\n", records[0].argText);
}

TEST_F(RecorderTest, WithoutArgumentFile)
{
    EXPECT_EQ(0u, Run(L"/P5 \"A\"B\"C\""));
    // A /FU file that does not exist keeps argFile as given, with an empty argPath and argBytes
    // -1.
    EXPECT_EQ(0u, Run(L"/FU \"" + m_folder + L"none.tmp\""));
    const std::vector<RecorderRecord> records = ReadRecorderLog(RecorderDefaultLogPath(m_program));
    ASSERT_EQ(2u, records.size()) << "each start appends its own record";
    EXPECT_EQ(L"", records[0].argFile);
    EXPECT_EQ(-1, records[0].argBytes);
    EXPECT_EQ(m_folder + L"none.tmp", records[1].argFile);
    EXPECT_EQ(L"", records[1].argPath);
    EXPECT_EQ(-1, records[1].argBytes);
}

TEST_F(RecorderTest, SettingsOfTheCopy)
{
    const std::wstring log = File(L"other.log");
    const std::wstring argFile = File(L"read.tmp");
    ASSERT_TRUE(WriteBytes(argFile, L"/R\n", 6));
    // The log value sends the record to another file, the exit code value sets the copy's exit
    // code, and the delete value has it delete the argument file once read.
    ASSERT_TRUE(SetRecorderString(m_name, kRecorderLogValue, log));
    ASSERT_TRUE(SetRecorderDword(m_name, kRecorderExitCodeValue, 7));
    ASSERT_TRUE(SetRecorderDword(m_name, kRecorderDeleteValue, 1));
    EXPECT_EQ(7u, Run(L"/FU \"" + argFile + L"\""));
    EXPECT_FALSE(Exists(argFile)) << "read, then deleted as the tray program does";
    EXPECT_FALSE(Exists(RecorderDefaultLogPath(m_program)));
    const std::vector<RecorderRecord> records = ReadRecorderLog(log);
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(L"/R\n", records[0].argText);
    EXPECT_TRUE(records[0].argDeleted);
}

// A test program's copies take the settings of its group, never those of
// the same file name outside it (another test program's).
TEST_F(RecorderTest, SettingsOfAGroup)
{
    const std::wstring group = L"RecorderTest-" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(SetRecorderDword(m_name, kRecorderExitCodeValue, 7));
    // A group's settings are keyed by group name, a backslash, then the file name.
    ASSERT_TRUE(SetRecorderDword(group + L"\\" + m_name, kRecorderExitCodeValue, 9));
    ASSERT_TRUE(SetEnvironmentVariableW(kRecorderGroupVariable, group.c_str()));
    EXPECT_EQ(9u, Run(L""));
    ClearRecorderSettings(group);
    // GetRecorderDword returns the given default when the value is absent.
    EXPECT_EQ(0xFFFFFFFFu, GetRecorderDword(group + L"\\" + m_name, kRecorderExitCodeValue, 0xFFFFFFFF))
        << "clearing the group clears its copies";
    // The group variable is still set but its settings are gone, so the copy exits 0, not 7.
    EXPECT_EQ(0u, Run(L"")) << "the settings outside the group do not count";
    SetEnvironmentVariableW(kRecorderGroupVariable, nullptr);
    EXPECT_EQ(7u, Run(L""));
    // Three runs, three records in the default log.
    EXPECT_EQ(3u, ReadRecorderLog(RecorderDefaultLogPath(m_program)).size());
}

TEST_F(RecorderTest, StaysWhileAsked)
{
    // The stay value keeps the copy running after its record is written, so both can be seen at
    // once.
    ASSERT_TRUE(SetRecorderDword(m_name, kRecorderStayValue, 3000));
    HANDLE process = nullptr;
    ASSERT_EQ(1, StartProgram(m_program.c_str(), L"", nullptr, &process));
    // The record is there while the copy still runs.
    EXPECT_EQ(1u, WaitForRecorderLog(RecorderDefaultLogPath(m_program), 1, 10000).size());
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(process, 0));
    // RecorderCopiesRunning counts running processes started from this copy's path.
    EXPECT_EQ(1, RecorderCopiesRunning(m_program)) << "seen among the running processes";
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, 10000));
    CloseHandle(process);
    EXPECT_EQ(0, RecorderCopiesRunning(m_program)) << "no longer, once it ended";
}

} // namespace
