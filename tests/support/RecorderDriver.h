#pragma once
// A simulated driver whose programs are copies of the recording program
// (sim/recorder): the tray program that "T_SICN" names by full path
// (IKWT<variant>T.EXE in the driver folder) and the ink-monitor program that
// "INKMONITOR_NAME" names (IKWT<variant>I.EXE). "DepExe" names the running
// test program, so the registration code takes it for the driver's own
// program. Each copy logs beside itself; the logs go with the driver.
#include "DriverFixture.h"
#include "RecorderLog.h"
#include "SystemCalls.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

struct RecorderDriverOptions
{
    // false: "DepExe" names another program.
    bool depExeIsThisProgram = true;
    // Printers to install, by suffix ("<driver name> <suffix>").
    std::vector<std::wstring> printers = {L"P"};
    // Further lines of the install script's [Install] section.
    std::string installExtra;
};

class CRecorderDriver
{
public:
    explicit CRecorderDriver(const std::wstring& variant, const RecorderDriverOptions& options = {});
    ~CRecorderDriver();
    CRecorderDriver(const CRecorderDriver&) = delete;
    CRecorderDriver& operator=(const CRecorderDriver&) = delete;

    // Driver, printers and program copies; false with Error().
    bool Install();

    CDriverFixture& Fixture() { return *m_fixture; }
    const std::wstring& DriverName() const { return m_fixture->DriverName(); }
    const std::wstring& ModelId() const { return m_fixture->ModelId(); }
    const std::wstring& Printer(size_t index = 0) const { return m_fixture->Printers().at(index); }
    const std::wstring& TrayProgram() const { return m_trayProgram; }
    const std::wstring& InkMonitorProgram() const { return m_inkMonitorProgram; }

    // The records the copy logged so far / at least count of them (waiting
    // at most 10 s).
    std::vector<RecorderRecord> TrayRecords(size_t count = 0) const;
    std::vector<RecorderRecord> InkMonitorRecords(size_t count = 0) const;
    // True when neither copy has started: nothing in their logs and no
    // process of theirs running (a start too new to have logged yet), looked
    // at after pauseMs, the time given to a start made after the code under
    // test returned.
    bool NothingStarted(DWORD pauseMs) const;
    // Forgets what the copies logged.
    void ClearLogs() const;
    // Rewrites the install script with further lines in its [Install]
    // section (after the options' lines), leaving out every line that holds
    // one of the dropped texts; false with Error().
    bool WriteInstallExtra(const std::string& lines, const std::vector<std::string>& dropped = {});
    // Removes a program copy (the driver then names a file that is missing),
    // and puts it back.
    bool RemoveTrayProgram() const;
    bool RemoveInkMonitorProgram() const;
    bool RestorePrograms();
    const std::string& Error() const { return m_error; }

    // The path of the running test program.
    static std::wstring ThisProgram();

private:
    std::unique_ptr<CDriverFixture> m_fixture;
    RecorderDriverOptions m_options;
    std::wstring m_variant;
    std::wstring m_trayProgram;
    std::wstring m_inkMonitorProgram;
    std::string m_script; // the install script's template with the tray program's line
    std::string m_error;
};

// Gives the process (and the programs it starts) a temporary folder of its
// own for its life, through TMP and TEMP, so a test sees every argument file
// the code under test leaves behind; the old values come back after.
class CPrivateTempFolder
{
public:
    explicit CPrivateTempFolder(const std::wstring& name);
    ~CPrivateTempFolder();
    CPrivateTempFolder(const CPrivateTempFolder&) = delete;
    CPrivateTempFolder& operator=(const CPrivateTempFolder&) = delete;

    // With its trailing backslash.
    const std::wstring& Path() const { return m_path; }
    // Names of the files in it.
    std::vector<std::wstring> Files() const;
    // Points TMP and TEMP at a folder that does not exist (no argument file
    // can be made), or back at this one.
    void MakeUnwritable(bool unwritable) const;

private:
    std::wstring m_path;
    std::wstring m_oldTmp, m_oldTemp;
    bool m_hadTmp = false, m_hadTemp = false;
};

// The lines of an argument file's text, each without its LF; the text's
// terminating zero (and anything after it) kept as a last element.
std::vector<std::wstring> SplitLines(const std::wstring& text);
// "/P<length> "<text>"" as the writers put a name with its length (key "P").
std::wstring Counted(const wchar_t* key, const std::wstring& text);
// The per-user Run value of that name ("<none>" when it is missing), set,
// and deleted.
std::wstring ReadRun(const std::wstring& name);
void SetRun(const std::wstring& name, const std::wstring& command);
void DeleteRun(const std::wstring& name);
// Deletes the file when it exists; true when it existed.
bool DeleteIfExists(const std::wstring& path);
// A file of these bytes (ReadWholeFile, DriverFixture.h, reads one).
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);
bool FileThere(const std::wstring& path);
// A replacement of SystemCalls().pfnCreateProcessW under which no program
// starts.
BOOL WINAPI RefuseCreateProcess(LPCWSTR, LPWSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID,
                                LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION);

// A test suite on one recording driver shared by its tests. Tag::Variant()
// names the driver (unique among test programs) and the temporary folder;
// Tag::Options() gives its options. Every test gets its own temporary folder
// and starts with empty logs; replaced calls are restored after it.
template <class Tag>
class CRecorderDriverSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_driver = new CRecorderDriver(Tag::Variant(), Tag::Options());
        if (!s_driver->Install())
            s_error = s_driver->Error();
    }
    static void TearDownTestSuite()
    {
        delete s_driver;
        s_driver = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_error.empty()) << s_error;
        m_temp.reset(new CPrivateTempFolder(Tag::Variant()));
        s_driver->ClearLogs();
    }
    void TearDown() override
    {
        RestoreSystemCalls();
        s_driver->ClearLogs();
        m_temp.reset();
    }

    static const std::wstring& Printer(size_t index = 0) { return s_driver->Printer(index); }
    static LPCWSTR Driver() { return s_driver->DriverName().c_str(); }
    static LPCWSTR Model() { return s_driver->ModelId().c_str(); }

    static CRecorderDriver* s_driver;
    static std::string s_error;
    std::unique_ptr<CPrivateTempFolder> m_temp;
};

template <class Tag>
CRecorderDriver* CRecorderDriverSuite<Tag>::s_driver = nullptr;
template <class Tag>
std::string CRecorderDriverSuite<Tag>::s_error;
