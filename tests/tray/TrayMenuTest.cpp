// The tray menu and its commands, as processes in a Wine virtual desktop: the
// menu's layout from the driver's values, its owner-drawn items (measured,
// drawn and shown, with screenshots), the status and preferences commands
// read back from the recording runner, the extension programs, the shell
// entries and the driver update.
#include "MainFrame.h"
#include "ResourceIds.h"
#include "TargetEntry.h"
#include "TrayHostRecord.h"
#include "TrayTestKit.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <sstream>
#include <string>

namespace {

// The virtual desktop every tray and host process is started on; BeginTraySuite registers it.
const wchar_t kDesktop[] = L"IkwTrayMenu";
// The host options that Start and Remove pass by default.
const wchar_t kHost[] = L"/divisor=20";
// SetUp writes these model lines again before each test, because the cases switch the resource
// library through SetModelLines.
const std::string kModelLines = "TrayIconEnable=1\r\nTrayIconSelected=0\r\nUTILITY=IKWTTrayMenuU.DLL\r\n";
// Width of the bitmap the host draws items into (TrayHost.cpp).
constexpr int kDrawWidth = 260;

// A "Menu" value line of the install script; quotes of the value doubled.
std::string MenuLine(const std::string& name, const std::string& value)
{
    // Each quote is doubled. The value `"a" /X` with the name 924 becomes
    // REGENTER=MNU,"924","""a"" /X".
    std::string quoted;
    for (char c : value)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return "REGENTER=MNU,\"" + name + "\",\"" + quoted + "\"\r\n";
}
std::string MenuLine(int id, const std::string& value)
{
    return MenuLine(std::to_string(id), value);
}
std::string DriverLine(const std::string& name, const std::string& value)
{
    // Unlike MenuLine, the value is put in unchanged, so a quote inside it would end the value
    // early.
    return "REGENTER=DRV,\"" + name + "\",\"" + value + "\"\r\n";
}
std::string Ascii(const std::wstring& text)
{
    // Each wchar_t is cut to one char, so only ASCII text comes through unchanged.
    return std::string(text.begin(), text.end());
}

// The lines of the host's record that start with prefix, without it.
std::vector<std::string> RecordsAfter(const CTrayProcess& tray, const std::string& prefix)
{
    // Lines keep the record file's order. A line shorter than the prefix compares unequal and is
    // skipped.
    std::vector<std::string> lines;
    for (const std::string& line : tray.Records())
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(line.substr(prefix.size()));
    return lines;
}

// "draw" lines: "<id> plain|selected back=.. bitmap=.. whole=.. ink=l-r".
struct DrawnItem
{
    // Set only when the host reported "back=ok".
    bool backOk = false;
    std::string bitmap;
    bool whole = false;
    // Stay -1 when the host reported "ink=none" or no ink field.
    int inkLeft = -1;
    int inkRight = -1;
    std::string shield;      // "x,y" or "none"
    bool shieldLeft = false; // the shield icon was not destroyed
};
// Items are keyed as "<id> <state>", for example "925 plain" or "925 selected". Fields whose key
// is not known are ignored.
std::map<std::string, DrawnItem> DrawnItems(const CTrayProcess& tray)
{
    std::map<std::string, DrawnItem> items;
    for (const std::string& line : RecordsAfter(tray, "draw ")) {
        std::istringstream in(line);
        std::string id, state, field;
        in >> id >> state;
        DrawnItem item;
        while (in >> field) {
            const size_t equals = field.find('=');
            const std::string key = field.substr(0, equals), value = field.substr(equals + 1);
            if (key == "back")
                item.backOk = value == "ok";
            else if (key == "bitmap")
                item.bitmap = value;
            else if (key == "whole")
                item.whole = value == "1";
            else if (key == "ink" && value != "none")
                sscanf(value.c_str(), "%d-%d", &item.inkLeft, &item.inkRight);
            else if (key == "shield")
                item.shield = value;
            else if (key == "left")
                item.shieldLeft = value == "1";
        }
        // A later draw line for the same item and state replaces the earlier one.
        items[id + " " + state] = item;
    }
    return items;
}

class TrayMenuTest : public ::testing::Test
{
protected:
    // The driver is installed once and the recorder copies are made once for the whole suite. Each
    // copy's path is checked, because Add returns an empty path when the copy or its setting
    // fails.
    static void SetUpTestSuite()
    {
        std::string error;
        s_driver = BeginTraySuite(kDesktop, L"TrayMenu", kModelLines, &error);
        ASSERT_NE(nullptr, s_driver) << error;
        s_programs = new CProgramStandIns(L"TrayMenuTest");
        // The runner's folder name has a blank, which StatusAndPreferencesStartTheRunner uses to
        // check that the full path is passed as it is.
        s_runner = s_programs->Add(L"Tray Programs\\IKWVIEW.EXE");
        s_extension = s_programs->Add(L"Tray Programs\\EXTPROG.EXE");
        s_tool = s_programs->Add(L"bin\\TOOL.EXE");
        s_order = s_programs->Add(L"Ink Order\\IKWORDER.EXE");
        s_update = s_programs->Add(L"Driver Update\\IKWUPD.EXE");
        for (const std::wstring* program : {&s_runner, &s_extension, &s_tool, &s_order, &s_update})
            ASSERT_FALSE(program->empty()) << "stand-in program copies";
    }
    // The copies are removed before the driver and the suite's registry roots.
    static void TearDownTestSuite()
    {
        delete s_programs;
        s_programs = nullptr;
        EndTraySuite(s_driver);
    }
    // Each test gets its own printer, named after the test, and the ordering key derived from the
    // driver name.
    void SetUp() override
    {
        ASSERT_TRUE(s_driver->SetModelLines(kModelLines)) << s_driver->Error();
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_printer = s_driver->Fixture().InstallPrinter(std::wstring(test.begin(), test.end()));
        ASSERT_FALSE(m_printer.empty()) << s_driver->Fixture().Error();
        m_model = s_driver->Fixture().ModelId();
        m_orderKey = L"Software\\Torva\\" + s_driver->Fixture().DriverName() + L" IO_URL";
    }
    // Removes what a test may have left behind: the ordering key, the printer's target entry tree
    // and its Run value.
    void TearDown() override
    {
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, m_orderKey.c_str());
        const std::wstring entry = TargetEntryPath(m_printer);
        if (!entry.empty())
            DeleteTargetKeyTree(entry.c_str());
        DeleteRunValue(m_printer);
    }

    // The driver's menu as the tests' stand-ins fill it: utilities 920 to
    // 923, ordering 924, driver update 925, programs 926 to 929 (928 has a
    // picture but no text, 929 neither), shell entries 950 and 951.
    static std::string FullMenu(const std::string& separators = "2,4")
    {
        // The utility string opens a quoted DRIVERDIR+"\..." expression that each utility line
        // closes after its switch. For example: REGENTER=MNU,"920",DRIVERDIR+"\IKWTTrayMenuU.DLL
        // /U1".
        const std::string utility = "DRIVERDIR+\"\\" + s_driver->FileName("U.DLL");
        std::string lines;
        // Each pair is a menu id and the number that follows /U.
        const int utilities[][2] = {{920, 1}, {921, 2}, {922, 3}, {923, 11}};
        for (const auto& u : utilities)
            lines +=
                "REGENTER=MNU,\"" + std::to_string(u[0]) + "\"," + utility + " /U" + std::to_string(u[1]) + "\"\r\n";
        lines += MenuLine(924, "\"" + Ascii(s_order) + "\" /MENU");
        // The %s, %d and %% marks are written literally. ShellEntriesAndTheDriverUpdate expects
        // the folder in place of %s and the rest passed on untouched.
        lines += MenuLine(925, "%sIKWUPD.EXE /AUTO %d%%");
        lines += MenuLine(926, "\"" + Ascii(s_extension) + "\" /PHOTO \"x y\"");
        lines += MenuLine(927, Ascii(s_tool) + " /TOOL");
        lines += MenuLine(928, Ascii(s_tool));
        lines += MenuLine(929, Ascii(s_tool) + " /X");
        lines += MenuLine(950, "\"C:\\Docs\\Online Manual.pdf\"");
        lines += MenuLine(951, " https://support.example.com/ikw?model=X | lang=en ");
        // An empty string leaves out the Separators value altogether.
        if (!separators.empty())
            lines += MenuLine("Separators", separators);
        // DepExe names the ordering program, and DriverUpdateName names the update program that
        // the %s of item 925 resolves against.
        lines += DriverLine("DepExe", Ascii(s_order));
        lines += DriverLine("DriverUpdateName", Ascii(s_update));
        return lines;
    }
    // Rewrites the whole install script, so each call replaces the menu of the call before it. The
    // runner is written as T_SRUN only when it is not empty.
    static bool Configure(const std::string& extraLines, const std::wstring& runner = s_runner)
    {
        return s_driver->SetInstallLines(Ascii(runner), extraLines);
    }
    // Whether this key exists decides whether item 924 appears, as the layout test's second case
    // shows.
    void SetOrderingService(bool installed) const
    {
        if (installed) {
            HKEY key = nullptr;
            ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, m_orderKey.c_str(), 0, nullptr, 0,
                                                     KEY_ALL_ACCESS, nullptr, &key, nullptr));
            RegCloseKey(key);
        } else {
            RegDeleteKeyW(HKEY_LOCAL_MACHINE, m_orderKey.c_str());
        }
    }

    // The command line is /P "printer" /M "model" followed by more, so more has to start with a
    // blank.
    CTrayProcess Start(const std::wstring& host = kHost, const std::wstring& more = L"") const
    {
        return CTrayProcess(kDesktop, host, L"/P \"" + m_printer + L"\" /M \"" + m_model + L"\"" + more);
    }
    // Started and its icon shown.
    bool Running(const CTrayProcess& tray) const
    {
        // Waits for both the host's record of the icon being added and the window appearing in the
        // map file, because Command and ClickIcon find the window there.
        return tray.WaitForRecord("notify add 1") && WaitForTrayWindow(m_printer);
    }
    // Opens the menu and returns its items as the host recorded them.
    std::vector<std::string> MenuItems(const CTrayProcess& tray) const
    {
        // An empty list stands for a click or wait that failed, so the caller's comparison fails
        // and shows what was expected.
        if (!ClickIcon(m_printer, WM_RBUTTONDOWN) || !tray.WaitForRecord("items end"))
            return {};
        return RecordsAfter(tray, "item ");
    }
    bool Command(int id) const
    {
        const HWND window = TrayWindowOf(m_printer);
        // The command id goes in wParam, as a menu selection would send it. The result is false
        // when the window is not in the map file.
        return window && PostMessageW(window, WM_COMMAND, static_cast<WPARAM>(id), 0);
    }
    void Remove(const CTrayProcess& running) const
    {
        // A second process started with /R has to exit, and so does the running one.
        CTrayProcess remove(kDesktop, kHost, L"/P \"" + m_printer + L"\" /M \"" + m_model + L"\" /R");
        EXPECT_TRUE(remove.WaitForExit());
        EXPECT_TRUE(running.WaitForExit());
    }
    std::wstring DriverName() const { return s_driver->Fixture().DriverName(); }
    // The argument file of the status window and the preferences, with its
    // terminator.
    std::wstring StatusFile(const std::wstring& port, bool preferences) const
    {
        // Each value is preceded by its length in characters; a printer named P1 gives /P2 "P1".
        // The preferences form adds /E with no newline after it.
        std::wstring text = L"/P" + std::to_wstring(m_printer.size()) + L" \"" + m_printer + L"\"\n/O" +
                            std::to_wstring(port.size()) + L" \"" + port + L"\"\n/M" + std::to_wstring(m_model.size()) +
                            L" \"" + m_model + L"\"\n" + (preferences ? L"/E" : L"");
        // The terminator is part of the expected text, because the recorder's argText includes it.
        text.push_back(L'\0');
        return text;
    }
    // The argument file of other programs.
    std::wstring ProgramFile(const std::wstring& firstLine) const
    {
        // The port is always FILE:, whatever port the tray was started for.
        std::wstring text = firstLine + L"\n/P \"" + m_printer + L"\"\n/M \"" + m_model + L"\"\n/D \"" + DriverName() +
                            L"\"\n/O \"FILE:\"";
        text.push_back(L'\0');
        return text;
    }

    // Shared by every test in the suite; SetUpTestSuite sets them and TearDownTestSuite clears
    // them.
    static CTrayDriver* s_driver;
    static CProgramStandIns* s_programs;
    static std::wstring s_runner, s_extension, s_tool, s_order, s_update;
    std::wstring m_printer;
    std::wstring m_model;
    std::wstring m_orderKey;
};

CTrayDriver* TrayMenuTest::s_driver = nullptr;
CProgramStandIns* TrayMenuTest::s_programs = nullptr;
std::wstring TrayMenuTest::s_runner, TrayMenuTest::s_extension, TrayMenuTest::s_tool, TrayMenuTest::s_order,
    TrayMenuTest::s_update;

TEST_F(TrayMenuTest, LayoutFromTheDriversValues)
{
    const std::string printer = Narrow(m_printer);
    // The two fixed items come first in every case: the status item, whose text is the printer
    // name, and the preferences item.
    const std::string status = "0 string id=900 state=1000 type=0 text=" + printer;
    const std::string preferences = "1 string id=901 state=0 type=0 text=Monitoring Preferences...";
    // Builds an owner-drawn item's record line, for example "3 owner id=920 state=0 type=100
    // text=Nozzle Check".
    auto owner = [](int position, int id, const std::string& text) {
        return std::to_string(position) + " owner id=" + std::to_string(id) + " state=0 type=100 text=" + text;
    };
    auto separator = [](int position) { return std::to_string(position) + " separator"; };
    struct Case
    {
        const char* name;
        std::string menu;
        bool orderingService;
        std::string resDll;
        std::vector<std::string> items;
    };
    // Separator positions count the driver's items, not the menu's. With "2,4", separators go
    // before 921 and 923, which land at menu positions 4 and 7; the separator at 2 always follows
    // the fixed items.
    const Case cases[] = {
        {"every kind of item, separators before the second and fourth",
         FullMenu(),
         true,
         "R.DLL",
         {status, preferences, separator(2), owner(3, 920, "Nozzle Check"), separator(4),
          owner(5, 921, "Head Cleaning"), owner(6, 922, "Print Head Alignment"), separator(7),
          owner(8, 923, "Automatic Head Cleaning"), owner(9, 924, "Order Ink Online"), owner(10, 925, "Driver Update"),
          owner(11, 926, "Photo Tool"), owner(12, 927, "Printer Utility"), owner(13, 950, "Online Manual"),
          owner(14, 951, "Support Website")}},
        {"no ordering service: no ordering item, the separators count without it",
         FullMenu(),
         false,
         "R.DLL",
         {status, preferences, separator(2), owner(3, 920, "Nozzle Check"), separator(4),
          owner(5, 921, "Head Cleaning"), owner(6, 922, "Print Head Alignment"), separator(7),
          owner(8, 923, "Automatic Head Cleaning"), owner(9, 925, "Driver Update"), owner(10, 926, "Photo Tool"),
          owner(11, 927, "Printer Utility"), owner(12, 950, "Online Manual"), owner(13, 951, "Support Website")}},
        {"a position that is no number stops the separators after it",
         FullMenu("3, x, 5"),
         true,
         "R.DLL",
         {status, preferences, separator(2), owner(3, 920, "Nozzle Check"), owner(4, 921, "Head Cleaning"),
          separator(5), owner(6, 922, "Print Head Alignment"), owner(7, 923, "Automatic Head Cleaning"),
          owner(8, 924, "Order Ink Online"), owner(9, 925, "Driver Update"), owner(10, 926, "Photo Tool"),
          owner(11, 927, "Printer Utility"), owner(12, 950, "Online Manual"), owner(13, 951, "Support Website")}},
        {"no menu values: the two fixed items and the separator",
         "",
         true,
         "R.DLL",
         {status, preferences, separator(2)}},
        {"right-to-left texts: both fixed items ordered and justified from the right",
         MenuLine(926, Ascii(s_tool) + " /X"),
         false,
         "H.DLL",
         {"0 string id=900 state=1000 type=6000 text=" + printer,
          u8"1 string id=901 state=0 type=6000 text=העדפות ניטור...", separator(2), owner(3, 926, u8"כלי תמונות")}},
    };
    // Each case configures its own script and resource library and starts and removes its own tray
    // process, so no case sees another's menu.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Configure(c.menu)) << s_driver->Error();
        ASSERT_TRUE(s_driver->SetModelLines(kModelLines, c.resDll)) << s_driver->Error();
        SetOrderingService(c.orderingService);
        CTrayProcess tray = Start();
        ASSERT_TRUE(Running(tray));
        EXPECT_EQ(c.items, MenuItems(tray));
        Remove(tray);
    }
}

// The menu looks up some 160 driver values (the ordering program, each
// extension id, the separators) from one reading of the install script.
TEST_F(TrayMenuTest, TheMenuIsBuiltFromOneReadingOfTheScript)
{
    ASSERT_TRUE(Configure(FullMenu())) << s_driver->Error();
    SetOrderingService(true);
    CTrayProcess tray = Start();
    ASSERT_TRUE(Running(tray));
    EXPECT_EQ(15u, MenuItems(tray).size()) << tray.RecordText();
    // Counted from the icon's adding, right before the menu is built, to the
    // menu's showing.
    const std::vector<std::string> reads = RecordsAfter(tray, "script reads ");
    // One reads line is recorded when the icon is added and one when the menu is shown, so their
    // difference counts the readings made while building the menu.
    ASSERT_EQ(2u, reads.size()) << tray.RecordText();
    EXPECT_EQ(1, std::stoi(reads[1]) - std::stoi(reads[0])) << "install-script readings for one menu";
    Remove(tray);
}

TEST_F(TrayMenuTest, OwnerDrawnItemsWithAndWithoutPictures)
{
    ASSERT_TRUE(Configure(FullMenu())) << s_driver->Error();
    SetOrderingService(true);
    // Every measured item is expected to be exactly one menu row high and wider than the
    // check-mark width.
    const int menuHeight = GetSystemMetrics(SM_CYMENU);
    const int checkWidth = GetSystemMetrics(SM_CXMENUCHECK);
    // Eight pictured and two plain items, each drawn plain and selected, gives the 20 draw entries
    // checked below.
    const std::vector<std::string> pictured = {"920", "921", "922", "923", "924", "925", "927", "950"};
    const std::vector<std::string> plain = {"926", "951"};
    // The right-to-left menu is drawn item by item only: Wine lays a pop-up
    // menu whose items have right-to-left order out without their texts'
    // widths (and its fonts here have no Hebrew glyphs).
    struct Case
    {
        const char* name;
        const char* resDll;
        const wchar_t* shot;
        bool rtl;
    };
    const Case cases[] = {
        {"left to right", "R.DLL", L"TrayMenu", false},
        {"right to left", "H.DLL", L"TrayMenuRtl", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(s_driver->SetModelLines(kModelLines, c.resDll)) << s_driver->Error();
        const std::wstring shot(c.shot);
        CTrayProcess tray =
            Start(std::wstring(kHost) + L" /drawmenu=" + shot + L"Items" + (c.rtl ? L"" : L" /showmenu=" + shot));
        ASSERT_TRUE(Running(tray));
        ASSERT_TRUE(ClickIcon(m_printer, WM_RBUTTONDOWN));
        if (c.rtl) {
            ASSERT_TRUE(tray.WaitForRecord("items end")) << tray.RecordText();
        } else {
            ASSERT_TRUE(tray.WaitForRecord(Ascii(L"shown " + shot))) << tray.RecordText();
            // The shot of the shown menu is recorded exactly once.
            EXPECT_EQ(1, tray.CountRecords(Ascii(L"shown " + shot + L" 1"))) << tray.RecordText();
        }

        for (const std::string& line : RecordsAfter(tray, "measure ")) {
            SCOPED_TRACE(line);
            int id = 0, width = 0, height = 0;
            // Each measure line is "<id> <width> <height>".
            ASSERT_EQ(3, sscanf(line.c_str(), "%d %d %d", &id, &width, &height));
            EXPECT_EQ(menuHeight, height);
            EXPECT_GT(width, checkWidth) << "the text's width is added: " << line;
        }
        const std::map<std::string, DrawnItem> drawn = DrawnItems(tray);
        EXPECT_EQ(2 * (pictured.size() + plain.size()), drawn.size());
        // The picture is 16 pixels wide and 4 in from its side. In the 260-pixel bitmap, that puts
        // it at 4 from left to right, or at 260 - 16 - 4 = 240 from right to left.
        const int pictureAt = c.rtl ? kDrawWidth - 16 - 4 : 4;
        for (const auto& entry : drawn) {
            SCOPED_TRACE(entry.first);
            // The menu ids used here are all three digits, so the first three characters of the
            // key are the id.
            const std::string id = entry.first.substr(0, 3);
            const DrawnItem& item = entry.second;
            EXPECT_TRUE(item.backOk) << "filled with the menu's or the selection's colour";
            if (std::find(plain.begin(), plain.end(), id) != plain.end())
                EXPECT_EQ("none", item.bitmap);
            else
                EXPECT_EQ(std::to_string(pictureAt), item.bitmap) << "the picture, centred vertically";
            // Only the driver-update item's picture carries the shield: at
            // its left and top + 5, the icon destroyed after drawing.
            EXPECT_EQ(id != "925", item.whole || item.bitmap == "none");
            // The 16-pixel picture is centred in the row. With a row of 19, top is 1, so the
            // left-to-right shield lands at "9,6".
            const int top = (menuHeight - 16) / 2;
            EXPECT_EQ(id == "925" ? std::to_string(pictureAt + 5) + "," + std::to_string(top + 5) : "none",
                      item.shield);
            EXPECT_FALSE(item.shieldLeft);
            // The text stands 30 pixels in from the picture's side, with or
            // without a picture.
            if (!c.rtl) {
                EXPECT_GE(item.inkLeft, 30);
                EXPECT_LE(item.inkLeft, 33);
            } else {
                EXPECT_LE(item.inkRight, kDrawWidth - 30 - 1);
                EXPECT_GE(item.inkRight, kDrawWidth - 30 - 4);
            }
        }
        // In the real menu every item is wide enough for its text.
        const std::vector<std::string> items = RecordsAfter(tray, "item ");
        size_t checked = 0;
        for (const std::string& line : RecordsAfter(tray, "shown ")) {
            int position = 0, width = 0;
            // Each shown line is "<position> <width>". Positions past the recorded items are
            // skipped.
            if (sscanf(line.c_str(), "%d %d", &position, &width) != 2 || position >= static_cast<int>(items.size()))
                continue;
            // Only owner lines carry an id, taken from the three characters after "id="; the
            // status, preferences and separator lines get an empty id and are skipped below.
            const std::string id = items[position].find(" owner id=") != std::string::npos
                                       ? items[position].substr(items[position].find("id=") + 3, 3)
                                       : std::string();
            const auto plainItem = drawn.find(id + " plain");
            if (plainItem == drawn.end())
                continue;
            SCOPED_TRACE(id);
            // The shown width must reach past the plain drawing's last ink column plus 2 pixels of
            // margin.
            EXPECT_GE(width, plainItem->second.inkRight + 1 + 2) << "text cut off at the menu's edge";
            ++checked;
        }
        // All ten items are checked from left to right. From right to left nothing is shown, so
        // nothing is checked.
        EXPECT_EQ(c.rtl ? 0 : pictured.size() + plain.size(), checked);
        Remove(tray);
    }
}

TEST_F(TrayMenuTest, StatusAndPreferencesStartTheRunner)
{
    ASSERT_TRUE(Configure(FullMenu())) << s_driver->Error();
    // Started for another port: the printer's current port goes to the runner.
    CTrayProcess tray = Start(kHost, L" /O \"LPT7:\"");
    ASSERT_TRUE(Running(tray));
    // Records made before this test are counted first, so the index below picks the record this
    // case's command made.
    const size_t before = s_programs->Records(L"IKWVIEW.EXE").size();
    struct Case
    {
        const char* name;
        int command; // 0: double click on the icon
        bool preferences;
    };
    const Case cases[] = {
        {"status window from the menu", IDM_TRAY_STATUS, false},
        {"preferences from the menu", IDM_TRAY_PREFERENCES, true},
        {"status window from a double click", 0, false},
    };
    size_t expected = before;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A command of 0 sends a double click to the icon instead of a menu command.
        ASSERT_TRUE(c.command ? Command(c.command) : ClickIcon(m_printer, WM_LBUTTONDBLCLK));
        ++expected;
        ASSERT_TRUE(s_programs->WaitForRecords(L"IKWVIEW.EXE", expected));
        const RecorderRecord record = s_programs->Records(L"IKWVIEW.EXE")[expected - 1];
        EXPECT_EQ(s_runner, record.program) << "started by its full path, blanks and all";
        ASSERT_FALSE(record.argFile.empty()) << "started with /FU";
        EXPECT_EQ(L"\"" + s_runner + L"\" /FU \"" + record.argFile + L"\"", record.command);
        EXPECT_GE(record.argBytes, 0) << "the file could be read";
        EXPECT_EQ(StatusFile(L"FILE:", c.preferences), record.argText);
        // The recorder reports that it deleted the argument file after reading it.
        EXPECT_TRUE(record.argDeleted) << "one of the package's own argument files";
    }
    // Nothing in this test is expected to produce a message line.
    EXPECT_EQ(0, tray.CountRecords("message"));
    // The host saw the runner given as the application name each time.
    EXPECT_EQ(3, tray.CountRecords("start " + Narrow(s_runner) + " | \"" + Narrow(s_runner) + "\" /FU \""));
    Remove(tray);
}

TEST_F(TrayMenuTest, RunnerThatCannotStartIsToldAndLeavesNoFile)
{
    struct Case
    {
        const char* name;
        std::wstring runner; // T_SRUN
        std::wstring host;   // more host options
        bool startTried;     // the runner was found, its start failed
    };
    const Case cases[] = {
        {"runner missing", L"C:\\ikwsim\\no such folder\\IKWVIEW.EXE", L"", false},
        {"runner does not start", s_runner, L" /failstart", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Configure(FullMenu(), c.runner)) << s_driver->Error();
        CTrayProcess tray = Start(kHost + c.host);
        ASSERT_TRUE(Running(tray));
        const size_t recordsBefore = s_programs->Records(L"IKWVIEW.EXE").size();
        ASSERT_TRUE(Command(IDM_TRAY_STATUS));
        ASSERT_TRUE(tray.WaitForRecord("Unable to open Printer Status window for this printer.")) << tray.RecordText();
        ASSERT_TRUE(Command(IDM_TRAY_PREFERENCES));
        ASSERT_TRUE(tray.WaitForRecord("Unable to open Monitoring Preferences window for this printer."));
        // A missing runner is never started. A runner whose start fails is tried once for each of
        // the two commands.
        EXPECT_EQ(c.startTried ? 2 : 0, tray.CountRecords("start "));
        EXPECT_EQ(recordsBefore, s_programs->Records(L"IKWVIEW.EXE").size());
        for (const std::string& start : RecordsAfter(tray, "start ")) {
            const size_t open = start.find("/FU \"");
            ASSERT_NE(std::string::npos, open);
            // Takes the text between /FU " and the line's last character, which is the closing
            // quote: from ... /FU "C:\t\a.tmp" it keeps C:\t\a.tmp.
            const std::string file = start.substr(open + 5, start.size() - open - 6);
            // The tray must delete the argument file it wrote when the start fails.
            EXPECT_FALSE(FileExists(std::wstring(file.begin(), file.end()))) << file << " left behind";
        }
        Remove(tray);
    }
}

TEST_F(TrayMenuTest, ExtensionProgramsGetTheirArgumentFiles)
{
    ASSERT_TRUE(Configure(FullMenu())) << s_driver->Error();
    SetOrderingService(true);
    CTrayProcess tray = Start();
    ASSERT_TRUE(Running(tray));
    struct Case
    {
        const char* name;
        int id;
        std::wstring program;
        std::wstring firstLine; // empty: started without an argument file
    };
    const Case cases[] = {
        {"quoted program with blanks, and a rest", 926, s_extension, L"/PHOTO \"x y\""},
        {"plain program, and a rest", 927, s_tool, L"/TOOL"},
        {"plain program alone", 928, s_tool, L""},
        {"ordering program", 924, s_order, L"/MENU"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Records are looked up by the program's file name, which is the part after the last
        // backslash.
        const std::wstring name = c.program.substr(c.program.find_last_of(L'\\') + 1);
        const size_t count = s_programs->Records(name).size();
        ASSERT_TRUE(Command(c.id));
        ASSERT_TRUE(s_programs->WaitForRecords(name, count + 1));
        const RecorderRecord record = s_programs->Records(name)[count];
        EXPECT_EQ(c.program, record.program);
        // An entry with nothing after the program name is started without /FU and without an
        // argument file.
        if (c.firstLine.empty()) {
            EXPECT_EQ(L"\"" + c.program + L"\"", record.command);
            EXPECT_TRUE(record.argFile.empty()) << "started without /FU";
        } else {
            EXPECT_EQ(L"\"" + c.program + L"\" /FU \"" + record.argFile + L"\"", record.command);
            EXPECT_EQ(ProgramFile(c.firstLine), record.argText);
        }
    }
    Remove(tray);
}

TEST_F(TrayMenuTest, ShellEntriesAndTheDriverUpdate)
{
    // The folder keeps its trailing backslash, so the %s in 925 turns into the folder followed
    // directly by IKWUPD.EXE.
    const std::string updateFolder = Ascii(s_update.substr(0, s_update.find_last_of(L'\\') + 1));
    struct Case
    {
        const char* name;
        int id;
        std::string value;
        std::string shell; // the host's "shell" line; empty: none
    };
    const Case cases[] = {
        {"a document in quotes", 950, "\"C:\\Docs\\Online Manual.pdf\"", "open C:\\Docs\\Online Manual.pdf | "},
        {"an address: split at the bar", 951, " https://support.example.com/ikw?model=X | lang=en ",
         "open https://support.example.com/ikw?model=X | lang=en"},
        {"no bar: split at the first slash", 952, "C:\\Docs\\viewer.exe /page 3",
         "open C:\\Docs\\viewer.exe | /page 3"},
        {"driver update: the folder put in literally, the rest as parameters", 925, "%sIKWUPD.EXE /AUTO %d%%",
         "open " + updateFolder + "IKWUPD.EXE | /AUTO %d%%"},
    };
    // Item 952 is present only in this test's menu, and FullMenu is not used, so the menu holds
    // exactly these four items.
    std::string menu = DriverLine("DriverUpdateName", Ascii(s_update));
    for (const Case& c : cases)
        menu += MenuLine(c.id, c.value);
    ASSERT_TRUE(Configure(menu)) << s_driver->Error();
    CTrayProcess tray = Start();
    ASSERT_TRUE(Running(tray));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = RecordsAfter(tray, "shell ").size();
        ASSERT_TRUE(Command(c.id));
        ASSERT_TRUE(tray.WaitForRecord("shell " + c.shell));
        EXPECT_EQ(before + 1, RecordsAfter(tray, "shell ").size());
    }
    // The update program itself ran with the parameters.
    ASSERT_TRUE(s_programs->WaitForRecords(L"IKWUPD.EXE", 1));
    const RecorderRecord update = s_programs->Records(L"IKWUPD.EXE").back();
    EXPECT_EQ(s_update, update.program);
    EXPECT_NE(std::wstring::npos, update.command.find(L"/AUTO %d%%")) << Narrow(update.command);
    // Every entry here goes through the shell, so no start line may be recorded.
    EXPECT_EQ(0, tray.CountRecords("start "));
    Remove(tray);
}

TEST_F(TrayMenuTest, DriverUpdateNamedInLowerCaseRunsAsAProgramButHasTheShield)
{
    // The update program's path is written in lower case and quoted, followed by /AUTO.
    const std::string lower = "\"" + Ascii(s_update.substr(0, s_update.find_last_of(L'\\') + 1)) + "ikwupd.exe\" /AUTO";
    ASSERT_TRUE(Configure(MenuLine(925, lower) + DriverLine("DriverUpdateName", Ascii(s_update)))) << s_driver->Error();
    CTrayProcess tray = Start(std::wstring(kHost) + L" /drawmenu=TrayMenuUpdateItem");
    ASSERT_TRUE(Running(tray));
    ASSERT_TRUE(ClickIcon(m_printer, WM_RBUTTONDOWN));
    ASSERT_TRUE(tray.WaitForRecord("items end"));
    const std::map<std::string, DrawnItem> drawn = DrawnItems(tray);
    ASSERT_EQ(1u, drawn.count("925 plain"));
    // The picture is drawn at 4 with the shield over it, as for the upper-case name.
    EXPECT_EQ("4", drawn.at("925 plain").bitmap);
    EXPECT_FALSE(drawn.at("925 plain").whole) << "the shield over the picture";
    EXPECT_NE("none", drawn.at("925 plain").shield);

    const size_t before = s_programs->Records(L"IKWUPD.EXE").size();
    ASSERT_TRUE(Command(925));
    ASSERT_TRUE(s_programs->WaitForRecords(L"IKWUPD.EXE", before + 1));
    const RecorderRecord record = s_programs->Records(L"IKWUPD.EXE")[before];
    // The entry runs like an extension program, with an argument file whose first line is /AUTO,
    // and the shell is not used.
    EXPECT_EQ(ProgramFile(L"/AUTO"), record.argText) << "a program entry's argument file";
    EXPECT_EQ(0, tray.CountRecords("shell "));
    Remove(tray);
}

} // namespace
