// The recording program that stands in for started programs: what it logs of
// its command line and argument file, and its settings per copy.
#include "RecorderLog.h"
#include "SystemCalls.h"
#include "Utilities.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::wstring ProgramDir()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path, length);
    return dir.substr(0, dir.find_last_of(L'\\'));
}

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

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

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
        ASSERT_TRUE(CopyFileW((ProgramDir() + L"\\ikwrecorder.exe").c_str(), m_program.c_str(), FALSE));
        ClearRecorderSettings(m_name);
    }
    void TearDown() override
    {
        ClearRecorderSettings(m_name);
        for (const std::wstring& file : m_files)
            DeleteFileW(file.c_str());
        DeleteFileW(RecorderDefaultLogPath(m_program).c_str());
        DeleteFileW(m_program.c_str());
        RemoveDirectoryW(m_folder.c_str());
    }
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
        if (!process)
            return 0xFFFFFFFF;
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, 10000));
        DWORD code = 0xFFFFFFFF;
        GetExitCodeProcess(process, &code);
        CloseHandle(process);
        return code;
    }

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
        EXPECT_EQ(c.escaped, EscapeRecorderText(c.text.c_str(), c.text.size()));
        EXPECT_EQ(c.text, UnescapeRecorderText(c.escaped));
    }
}

TEST_F(RecorderTest, RecordsTheCommandLineAndTheArgumentFileByteForByte)
{
    const std::wstring argFile = File(L"args.tmp");
    const std::wstring content(L"/P \"Printer \u00e9\"\n/O \"FILE:\"\n\0", 28);
    ASSERT_TRUE(WriteBytes(argFile, content.data(), static_cast<DWORD>(content.size() * sizeof(wchar_t))));
    const std::wstring arguments = L"/x /FU \"" + argFile + L"\" /EF \"HKCU\"";
    EXPECT_EQ(0u, Run(arguments));
    const std::vector<RecorderRecord> records = ReadRecorderLog(RecorderDefaultLogPath(m_program));
    ASSERT_EQ(1u, records.size());
    const RecorderRecord& r = records[0];
    EXPECT_NE(0u, r.pid);
    EXPECT_EQ(m_program, r.program);
    EXPECT_EQ(L"\"" + m_program + L"\" " + arguments, r.command);
    EXPECT_EQ(argFile, r.argFile);
    EXPECT_EQ(argFile, r.argPath);
    EXPECT_EQ(static_cast<long long>(content.size() * 2), r.argBytes);
    EXPECT_EQ(content, r.argText);
    EXPECT_TRUE(Exists(argFile)) << "the file is left unless the settings say otherwise";
}

TEST_F(RecorderTest, BareNameIsReadFromTheTemporaryFolder)
{
    wchar_t temp[MAX_PATH], path[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    ASSERT_NE(0u, GetTempFileNameW(temp, L"RCT", 0, path));
    m_files.push_back(path);
    const std::wstring bare = std::wstring(path).substr(std::wstring(path).find_last_of(L'\\') + 1);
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
    ASSERT_TRUE(SetRecorderString(m_name, kRecorderLogValue, log));
    ASSERT_TRUE(SetRecorderDword(m_name, kRecorderExitCodeValue, 7));
    ASSERT_TRUE(SetRecorderDword(m_name, kRecorderDeleteValue, 1));
    EXPECT_EQ(7u, Run(L"/FU \"" + argFile + L"\""));
    EXPECT_FALSE(Exists(argFile)) << "read, then deleted as the tray program does";
    EXPECT_FALSE(Exists(RecorderDefaultLogPath(m_program)));
    const std::vector<RecorderRecord> records = ReadRecorderLog(log);
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(L"/R\n", records[0].argText);
}

TEST_F(RecorderTest, StaysWhileAsked)
{
    ASSERT_TRUE(SetRecorderDword(m_name, kRecorderStayValue, 3000));
    HANDLE process = nullptr;
    ASSERT_EQ(1, StartProgram(m_program.c_str(), L"", nullptr, &process));
    // The record is there while the copy still runs.
    EXPECT_EQ(1u, WaitForRecorderLog(RecorderDefaultLogPath(m_program), 1, 10000).size());
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(process, 0));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, 10000));
    CloseHandle(process);
}

} // namespace
