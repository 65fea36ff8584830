// The printer's default document settings: the driver's dialog is a
// replacement that behaves like a driver (it reports its settings size,
// merges the settings it is given, and writes its whole settings into the
// block it is handed), the settings are stored in the test prefix's real
// spooler, whose storing calls a test may refuse level by level.
#include "DocumentProperties.h"
#include "NamedObject.h"
#include "RecorderDriver.h"
#include "SystemCalls.h"
#include <gtest/gtest.h>
#include <winspool.h>
#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace {

// The replaced driver and spooler calls.
struct FakeDriver
{
    WORD extra = 256;         // private bytes of the driver's settings now
    LONG answer = IDOK;       // what the dialog ends with
    short chosenCopies = 7;   // what the "user" picks in the dialog
    BYTE pattern = 0xC0;      // private bytes the driver writes
    std::vector<DWORD> modes; // modes of the calls, in order
    int prompts = 0;
    std::vector<BYTE> input;     // the settings handed in with DM_IN_BUFFER
    bool wroteIntoInput = false; // the output block was the input's, smaller than the settings
    std::set<DWORD> refusedLevels;
    std::vector<DWORD> levels; // levels of the storing calls, in order
    bool refuseAdministration = false;
};
FakeDriver g_fake;

LONG Size()
{
    return static_cast<LONG>(sizeof(DEVMODEW)) + g_fake.extra;
}

LONG WINAPI FakeDocumentProperties(HWND, HANDLE, LPWSTR device, PDEVMODEW output, PDEVMODEW input, DWORD mode)
{
    g_fake.modes.push_back(mode);
    if (mode == 0)
        return Size();
    if ((mode & DM_IN_BUFFER) && input) {
        const BYTE* bytes = reinterpret_cast<const BYTE*>(input);
        g_fake.input.assign(bytes, bytes + input->dmSize + input->dmDriverExtra);
    }
    if (mode & DM_IN_PROMPT) {
        ++g_fake.prompts;
        if (g_fake.answer != IDOK)
            return g_fake.answer;
    }
    if (!(mode & DM_OUT_BUFFER))
        return IDOK;
    if (!output)
        return -1;
    // A driver writes all of its settings; into a smaller block that is
    // memory of someone else's, so it is only noted here.
    if (output == input && input->dmSize + input->dmDriverExtra < Size()) {
        g_fake.wroteIntoInput = true;
        return -1;
    }
    DEVMODEW settings = {};
    if ((mode & DM_IN_BUFFER) && input)
        CopyMemory(&settings, input, std::min<size_t>(input->dmSize, sizeof(settings)));
    lstrcpynW(settings.dmDeviceName, device, CCHDEVICENAME);
    settings.dmSpecVersion = DM_SPECVERSION;
    settings.dmSize = sizeof(DEVMODEW);
    settings.dmDriverExtra = g_fake.extra;
    settings.dmFields |= DM_COPIES;
    if (mode & DM_IN_PROMPT)
        settings.dmCopies = g_fake.chosenCopies;
    BYTE* bytes = reinterpret_cast<BYTE*>(output);
    CopyMemory(bytes, &settings, sizeof(settings));
    for (WORD i = 0; i < g_fake.extra; ++i)
        bytes[sizeof(DEVMODEW) + i] = static_cast<BYTE>(g_fake.pattern + i);
    return IDOK;
}

BOOL WINAPI FakeSetPrinter(HANDLE printer, DWORD level, LPBYTE info, DWORD command)
{
    g_fake.levels.push_back(level);
    if (g_fake.refusedLevels.count(level)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return SetPrinterW(printer, level, info, command);
}

BOOL WINAPI FakeOpenPrinter(LPWSTR name, LPHANDLE handle, LPPRINTER_DEFAULTSW defaults)
{
    if (g_fake.refuseAdministration && defaults && (defaults->DesiredAccess & PRINTER_ACCESS_ADMINISTER)) {
        *handle = nullptr;
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return OpenPrinterW(name, handle, defaults);
}

// The settings the spooler keeps for the printer.
std::vector<BYTE> StoredSettings(const std::wstring& printer)
{
    HANDLE handle = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &handle, nullptr))
        return {};
    DWORD needed = 0;
    GetPrinterW(handle, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed ? needed : 1);
    std::vector<BYTE> settings;
    if (GetPrinterW(handle, 2, info.data(), needed, &needed)) {
        const DEVMODEW* stored = reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode;
        if (stored) {
            const BYTE* bytes = reinterpret_cast<const BYTE*>(stored);
            settings.assign(bytes, bytes + stored->dmSize + stored->dmDriverExtra);
        }
    }
    ClosePrinter(handle);
    return settings;
}

// Stores older, smaller settings: copies 2, 16 private bytes of 0x11.
bool StoreOldSettings(const std::wstring& printer)
{
    std::vector<BYTE> block(sizeof(DEVMODEW) + 16, 0x11);
    auto* settings = reinterpret_cast<DEVMODEW*>(block.data());
    ZeroMemory(settings, sizeof(DEVMODEW));
    lstrcpynW(settings->dmDeviceName, printer.c_str(), CCHDEVICENAME);
    settings->dmSpecVersion = DM_SPECVERSION;
    settings->dmSize = sizeof(DEVMODEW);
    settings->dmDriverExtra = 16;
    settings->dmFields = DM_COPIES;
    settings->dmCopies = 2;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE handle = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &handle, &defaults))
        return false;
    PRINTER_INFO_8W info = {settings};
    const bool stored = SetPrinterW(handle, 8, reinterpret_cast<LPBYTE>(&info), 0) != FALSE;
    ClosePrinter(handle);
    return stored;
}

short Copies(const std::vector<BYTE>& settings)
{
    return settings.size() >= sizeof(DEVMODEW) ? reinterpret_cast<const DEVMODEW*>(settings.data())->dmCopies : -1;
}

WORD Extra(const std::vector<BYTE>& settings)
{
    return settings.size() >= sizeof(DEVMODEW) ? reinterpret_cast<const DEVMODEW*>(settings.data())->dmDriverExtra : 0;
}

struct DocumentPropertiesDriver
{
    static std::wstring Variant() { return L"DocProps"; }
    static RecorderDriverOptions Options() { return {}; }
};

class DocumentPropertiesTest : public CRecorderDriverSuite<DocumentPropertiesDriver>
{
protected:
    void SetUp() override
    {
        CRecorderDriverSuite::SetUp();
        g_fake = FakeDriver();
        ASSERT_TRUE(StoreOldSettings(Printer()));
        SystemCalls().pfnDocumentPropertiesW = FakeDocumentProperties;
        SystemCalls().pfnSetPrinterW = FakeSetPrinter;
        SystemCalls().pfnOpenPrinterW = FakeOpenPrinter;
    }
};

// How the settings are stored: the levels tried, in order.
struct StoreCase
{
    const char* name;
    bool administrator;
    std::set<DWORD> refused;
    std::vector<DWORD> levels;
    BOOL stored;
};

TEST_F(DocumentPropertiesTest, SettingsTheUserTookAreStored)
{
    const StoreCase cases[] = {
        {"PrinterSettings", true, {}, {2}, TRUE},
        {"GlobalDefaultsWithoutAdministration", false, {}, {8}, TRUE},
        {"UsersDefaultsWhenGlobalRefused", false, {8}, {8, 9}, TRUE},
        {"GlobalDefaultsWhenPrinterRefused", true, {2}, {2, 8}, TRUE},
        {"NothingStored", true, {2, 8, 9}, {2, 8, 9}, FALSE},
    };
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_fake = FakeDriver();
        g_fake.refuseAdministration = !c.administrator;
        g_fake.refusedLevels = c.refused;
        ASSERT_TRUE(StoreOldSettings(Printer()));
        EXPECT_EQ(c.stored, ShowDocumentProperties(Printer().c_str()));
        EXPECT_EQ(c.levels, g_fake.levels);
        EXPECT_EQ(1, g_fake.prompts);
        const std::vector<BYTE> stored = StoredSettings(Printer());
        if (!c.stored) {
            EXPECT_EQ(2, Copies(stored)) << "the old settings stay";
            continue;
        }
        // The driver's settings grew after an update: all of them are
        // stored, with the user's choice.
        ASSERT_EQ(sizeof(DEVMODEW) + 256, stored.size());
        EXPECT_EQ(7, Copies(stored));
        for (WORD i = 0; i < 256; ++i)
            ASSERT_EQ(static_cast<BYTE>(0xC0 + i), stored[sizeof(DEVMODEW) + i]) << "private byte " << i;
    }
}

TEST_F(DocumentPropertiesTest, DriverGetsTheStoredSettingsAndABlockOfItsOwnSize)
{
    ASSERT_TRUE(ShowDocumentProperties(Printer().c_str()));
    // The size first, then the dialog on the stored settings.
    EXPECT_EQ((std::vector<DWORD>{0, DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER}), g_fake.modes);
    EXPECT_FALSE(g_fake.wroteIntoInput) << "the stored block is smaller than the driver's settings";
    ASSERT_EQ(sizeof(DEVMODEW) + 16, g_fake.input.size());
    EXPECT_EQ(2, Copies(g_fake.input));
    EXPECT_EQ(16, Extra(g_fake.input));
}

TEST_F(DocumentPropertiesTest, SmallerDriverSettingsAreStoredWhole)
{
    g_fake.extra = 8;
    ASSERT_TRUE(ShowDocumentProperties(Printer().c_str()));
    const std::vector<BYTE> stored = StoredSettings(Printer());
    ASSERT_EQ(sizeof(DEVMODEW) + 8, stored.size());
    EXPECT_EQ(7, Copies(stored));
}

TEST_F(DocumentPropertiesTest, NothingIsStoredWhenTheUserCancels)
{
    g_fake.answer = IDCANCEL;
    EXPECT_FALSE(ShowDocumentProperties(Printer().c_str()));
    EXPECT_EQ(1, g_fake.prompts);
    EXPECT_TRUE(g_fake.levels.empty());
    EXPECT_EQ(2, Copies(StoredSettings(Printer())));
}

TEST_F(DocumentPropertiesTest, OnlyForAPrinterOfTheDriversOwnProgram)
{
    for (LPCWSTR printer : {static_cast<LPCWSTR>(nullptr), L"", L"IKWT DocProps no such printer"})
        EXPECT_FALSE(ShowDocumentProperties(printer));
    EXPECT_EQ(0, g_fake.prompts);
    EXPECT_TRUE(g_fake.modes.empty());
}

TEST_F(DocumentPropertiesTest, OneDialogPerPrinter)
{
    // Another caller's dialog for the printer is open: nothing is shown.
    const struct
    {
        const char* name;
        std::wstring printer;
    } cases[] = {
        {"LocalPrinter", Printer()},
        {"NetworkPrinter", L"\\\\IKWNOSERVER\\" + Printer()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_fake = FakeDriver();
        const CWideString name = MakeObjectName(kDocumentPropertiesMutexPrefix, c.printer.c_str());
        EXPECT_EQ(std::wstring::npos, std::wstring(name).find(L'\\')) << Narrow(std::wstring(name));
        HANDLE other = CreateMutexW(nullptr, FALSE, name);
        ASSERT_NE(nullptr, other);
        EXPECT_EQ(0, CallDocumentProperties(c.printer.c_str()));
        EXPECT_EQ(0, g_fake.prompts);
        CloseHandle(other);
    }
    // Once it is closed the dialog comes, and the guard goes with it.
    g_fake = FakeDriver();
    EXPECT_EQ(1, CallDocumentProperties(Printer().c_str()));
    EXPECT_EQ(1, g_fake.prompts);
    EXPECT_EQ(1, CallDocumentProperties(Printer().c_str()));
    EXPECT_EQ(2, g_fake.prompts);
}

} // namespace
