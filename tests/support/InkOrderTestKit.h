#pragma once
// A simulated driver for the ink-ordering tests: a driver with a printer on
// "FILE:", the stand-in language and bitmap libraries, the simulated printer
// (stand-in communication library named by QBAPI32), the driver values of
// the ordering side (the ink-order program "DepExe", the ink-tank type,
// "SMRT_SORVIN"), which the install script gives and which a test can
// change, the ordering service's machine-wide key and the printer's per-user
// entry. Everything is removed again by the destructor.
//
// Also a recorder of program starts (the SystemCalls table's
// CreateProcessW), for tests of the pop-up rule that need no real program.
#include "DriverFixture.h"
#include "InkOrderInfo.h"
#include "PrinterStatus.h"
#include "RegistryKey.h"
#include <windows.h>
#include <memory>
#include <string>
#include <vector>

// Ordering-side driver values of the install script (empty: left out).
struct InkOrderDriverValues
{
    std::wstring depExe;
    std::wstring inkTankType = L"IT-4C";
    std::wstring smartLibrary;
};

class CInkOrderTestDriver
{
public:
    // variant: letters and digits, unique among the test programs.
    // language: "ENU" or "JPN", the resource library the driver gets.
    explicit CInkOrderTestDriver(const std::wstring& variant, const std::wstring& language = L"ENU");
    ~CInkOrderTestDriver();
    CInkOrderTestDriver(const CInkOrderTestDriver&) = delete;
    CInkOrderTestDriver& operator=(const CInkOrderTestDriver&) = delete;

    // The driver, its printer "P", the libraries and the driver values;
    // false with Error().
    bool Install(const InkOrderDriverValues& values = {});
    // A further printer of the driver; its name, empty on failure.
    std::wstring InstallPrinter(const std::wstring& suffix);
    // Rewrites the install script with these values.
    bool SetDriverValues(const InkOrderDriverValues& values);
    const InkOrderDriverValues& DriverValues() const { return m_values; }
    // Copies the stand-in ink-order program into the driver folder as
    // "IKWT<variant><suffix>" and clears its settings; its path, empty on
    // failure.
    std::wstring CopyStandIn(const std::wstring& suffix);

    // The ordering service's machine-wide key of the driver.
    std::wstring OrderKeyPath() const;
    bool SetOrderString(const wchar_t* name, const std::wstring& value) const;
    bool SetOrderDword(const wchar_t* name, DWORD value) const;
    void DeleteOrderValue(const wchar_t* name) const;
    bool CreateOrderKey() const;
    void RemoveOrderKey() const;

    // g_BaseInfo for the printer (its per-user entry made when missing).
    void UseForBaseInfo() const;
    // The printer's per-user entry (below HKEY_CURRENT_USER); empty when
    // it has none.
    std::wstring EntryPath() const;
    DWORD EntryDword(const wchar_t* name, DWORD defaultValue) const;
    std::wstring EntryString(const wchar_t* name) const;
    bool SetEntryDword(const wchar_t* name, DWORD value) const;
    bool SetEntryString(const wchar_t* name, const wchar_t* value) const;
    void DeleteEntryValue(const wchar_t* name) const;
    // Removes every ordering value of the entry.
    void ClearOrderValues() const;
    // Deletes the printer's entry (and any other entry named like it).
    void DeleteEntry() const;

    // The simulated printer's scenario: the printer with the model's device
    // ID, the local status channel and a status with these inks.
    bool SetPrinterStatus(const std::vector<std::pair<BYTE, BYTE>>& inks) const;

    CDriverFixture& Fixture() { return *m_fixture; }
    const std::wstring& Printer() const { return m_printer; }
    std::wstring Driver() const { return m_fixture->DriverName(); }
    std::wstring ModelId() const { return m_fixture->ModelId(); }
    const std::wstring& ResourcePath() const { return m_resourcePath; }
    const std::wstring& BitmapPath() const { return m_bitmapPath; }
    const std::string& Error() const { return m_error; }

private:
    std::string InstallExtra(const InkOrderDriverValues& values) const;

    std::wstring m_variant;
    std::wstring m_language;
    std::unique_ptr<CDriverFixture> m_fixture;
    InkOrderDriverValues m_values;
    std::wstring m_printer;
    std::wstring m_resourcePath;
    std::wstring m_bitmapPath;
    std::vector<std::wstring> m_standIns;
    std::string m_error;
};

// An order record of the driver's printer as the launch hands it over; the
// object keeps the texts, which a test may change before Get.
class CInkOrderRecord
{
public:
    CInkOrderRecord(const CInkOrderTestDriver& driver, int orderType, const std::wstring& levels = L"0F3C0050");
    const InkOrderDlgInfo* Get();

    std::wstring printer;
    std::wstring driver;
    std::wstring model;
    std::wstring inkRemain;
    std::wstring notifyCode = L"02030401";
    std::wstring inkCode = L"03040501";
    std::wstring orderURL = L"https://shop.example.test/order";

private:
    InkOrderDlgInfo m_info = {};
};

// The value of the first option of that key (case ignored) in a command line
// or argument file's text; empty when it has none.
std::wstring CmdOptionValue(const std::wstring& text, const wchar_t* key);

// A status buffer with these inks (ink code, level), in order.
StatusBuffer MakeInkStatus(const std::vector<std::pair<WORD, BYTE>>& inks);

// Program starts through SystemCalls().pfnCreateProcessW, recorded and not
// made (the start reports success), while the object lives.
struct RecordedStart
{
    std::wstring application;
    std::wstring commandLine;
    std::wstring argFile; // the value of /FU
    std::wstring argText; // the file's content (terminator included), read and the file deleted
    bool argFileExisted = false;
};
class CProgramStartRecorder
{
public:
    // refuse: the starts fail instead.
    explicit CProgramStartRecorder(bool refuse = false);
    ~CProgramStartRecorder();
    CProgramStartRecorder(const CProgramStartRecorder&) = delete;
    CProgramStartRecorder& operator=(const CProgramStartRecorder&) = delete;

    const std::vector<RecordedStart>& Starts() const;
    void Clear();
};

// What the user was asked and what was opened for the user, recorded
// through the SystemCalls table once RecordUserCalls ran (until the table is
// restored): message boxes answer g_messageAnswer, no address is opened.
struct MessageBoxCall
{
    std::wstring text;
    std::wstring caption;
    UINT style;
};
extern std::vector<MessageBoxCall> g_messageBoxes;
extern int g_messageAnswer;
extern std::vector<std::wstring> g_opened;
// Empties the records, answers IDOK and puts the recorders in the table.
void RecordUserCalls();

// A text for assertion messages: line ends and other control units escaped.
std::string Visible(const std::wstring& text);
