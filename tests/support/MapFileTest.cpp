// The shared map file on real page-file mappings and real (hidden) windows,
// shared with real second processes (MapFilePeer.exe). Each test uses a map
// name of its own.
#include "MapFile.h"
#include "DriverFixture.h"
#include "TestProcess.h"
#include <gtest/gtest.h>
#include <memory>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Directory of the running test program, where MapFilePeer.exe is expected to sit.
std::wstring ProgramDir()
{
    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir = path;
    return dir.substr(0, dir.rfind(L'\\'));
}

// Copies each char into a wide character; used to give maps and peer output files a per-test name.
std::wstring TestName()
{
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return std::wstring(name.begin(), name.end());
}

// A message-only window (parent HWND_MESSAGE) that is never shown; destroying it is how tests turn
// a stored window into a dead one.
HWND HiddenWindow()
{
    return CreateWindowExW(0, L"STATIC", L"MapFileTest", WS_POPUP, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

// Turns a slot value read from a record back into a window handle.
HWND AsWindow(UINT64 value)
{
    return reinterpret_cast<HWND>(static_cast<ULONG_PTR>(value));
}

// A second process running MapFilePeer steps; its answers are read once it ended.
class CPeer
{
public:
    // The output file lives in the temp directory under a per-peer tag and is deleted first, so
    // Answers never reads a previous run. The program and output paths are quoted, but steps are
    // appended as given, so callers quote printer names with blanks.
    CPeer(const std::wstring& mapName, const std::wstring& steps, const std::wstring& tag)
    {
        WCHAR temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        m_out = std::wstring(temp) + L"MapFilePeer_" + tag + L".txt";
        DeleteFileW(m_out.c_str());
        m_process = StartTestProcess(
            nullptr, L"\"" + ProgramDir() + L"\\MapFilePeer.exe\" out=\"" + m_out + L"\" map=" + mapName + L" " + steps,
            &m_id);
    }
    // A peer still running is handed to EndTestProcess with 60 seconds; the output file is deleted
    // either way.
    ~CPeer()
    {
        if (m_process) {
            EndTestProcess(m_process, 60000);
            CloseHandle(m_process);
        }
        DeleteFileW(m_out.c_str());
    }
    CPeer(const CPeer&) = delete;
    CPeer& operator=(const CPeer&) = delete;

    bool Started() const { return m_process != nullptr; }
    DWORD Id() const { return m_id; }

    // Waits for the end; the exit code, or -1 when it never ran.
    int Finish()
    {
        if (!m_process)
            return -1;
        // Waits without limit; a peer blocked on an event that is never set would hang the test
        // here.
        WaitForSingleObject(m_process, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(m_process, &code);
        return static_cast<int>(code);
    }

    // The answer lines, once the peer ended.
    std::vector<std::wstring> Answers()
    {
        // Finish comes first, so the file is complete once read.
        Finish();
        std::vector<std::wstring> lines;
        HANDLE file = CreateFileW(m_out.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return lines;
        // The peer writes UTF-16 without a byte order mark, so the byte size halved is the
        // character count.
        std::wstring text(GetFileSize(file, nullptr) / sizeof(WCHAR), L'\0');
        DWORD bytes = 0;
        if (!text.empty())
            ReadFile(file, &text[0], static_cast<DWORD>(text.size() * sizeof(WCHAR)), &bytes, nullptr);
        CloseHandle(file);
        // Lines are split on the "\n" each answer ends with.
        std::wstringstream stream(text);
        for (std::wstring line; std::getline(stream, line);)
            lines.push_back(line);
        return lines;
    }

private:
    HANDLE m_process = nullptr;
    DWORD m_id = 0;
    std::wstring m_out;
};

// Builds the same text as the peer's check answer, both using %IX, so expected and actual vectors
// compare exactly; a null window prints as 0.
std::wstring CheckAnswer(int result, HWND live)
{
    WCHAR text[64];
    wsprintfW(text, L"check %d %IX", result, reinterpret_cast<ULONG_PTR>(live));
    return text;
}

// A named event of this test that a peer signals or waits for.
class CTestEvent
{
public:
    // Manual-reset and initially unset, so once set it stays set for every waiter; Wait gives up
    // after 30 seconds.
    explicit CTestEvent(const std::wstring& name) : m_name(name)
    {
        m_event = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
    }
    ~CTestEvent() { CloseHandle(m_event); }
    CTestEvent(const CTestEvent&) = delete;
    CTestEvent& operator=(const CTestEvent&) = delete;

    const std::wstring& Name() const { return m_name; }
    bool Wait() const { return WaitForSingleObject(m_event, 30000) == WAIT_OBJECT_0; }
    void Set() const { SetEvent(m_event); }

private:
    std::wstring m_name;
    HANDLE m_event;
};

// A map of this test's own name, with a view for looking at its records, and
// hidden windows of this process.
class MapFileTest : public ::testing::Test
{
protected:
    // The map takes the test's name, so tests never share records. The view covers the whole
    // mapping (size 0) with write access, so tests can read and corrupt records directly.
    void SetUp() override
    {
        m_name = L"IkwMapFileTest_" + TestName();
        m_mapping = CreateMapFile(m_name.c_str());
        ASSERT_NE(nullptr, m_mapping);
        m_view = static_cast<BYTE*>(MapViewOfFile(m_mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
        ASSERT_NE(nullptr, m_view);
        for (HWND& window : m_windows) {
            window = HiddenWindow();
            ASSERT_NE(nullptr, window);
        }
    }
    void TearDown() override
    {
        // IsWindow skips windows a test has already destroyed.
        for (HWND window : m_windows)
            if (IsWindow(window))
                DestroyWindow(window);
        if (m_view)
            UnmapViewOfFile(m_view);
        if (m_mapping)
            CloseHandle(m_mapping);
    }

    // Record walker over the whole view with this build's layout.
    CMapRecords Records() const { return CMapRecords(m_view, kMapLayout.mappingBytes, kMapLayout); }
    // The first character of record index tells its state: the end marker, the free value or the
    // first character of a stored name.
    WCHAR First(int index) const
    {
        WCHAR first;
        memcpy(&first, m_view + index * kMapLayout.recordBytes, sizeof(first));
        return first;
    }
    // Gives -1 when no record starts with the end marker.
    int EndMarkerIndex() const
    {
        for (int i = 0; i < kMapRecordCount; ++i)
            if (First(i) == kMapEndMarker)
                return i;
        return -1;
    }
    // Check on a copy of the handle, which a failure closes.
    int Check(LPCWSTR name, int kind, HWND mine, HWND* live = nullptr)
    {
        HANDLE mapping = nullptr;
        DuplicateHandle(GetCurrentProcess(), m_mapping, GetCurrentProcess(), &mapping, 0, FALSE, DUPLICATE_SAME_ACCESS);
        const int result = CheckMapPrinter(mapping, name, kind, mine, live);
        // mapping is null here when the check failed and closed it.
        if (mapping)
            CloseHandle(mapping);
        return result;
    }

    std::wstring m_name;
    HANDLE m_mapping = nullptr;
    BYTE* m_view = nullptr;
    HWND m_windows[3] = {};
};

// The numbers check each other: 1066 * 500 = 533000 and 1054 * 500 = 527000, so the map holds 500
// records in either build. The tray slot plus one handle ends the record (1058 + 8, 1050 + 4), and
// the status slot starts at 1042 in both.
TEST(MapFileLayout, RecordsOfBothBuilds)
{
    struct Case
    {
        const char* name;
        const MapLayout& layout;
        DWORD record, mapping, handle, status, settings, tray;
    };
    const Case cases[] = {
        {"64-bit", kMapLayout64, 1066, 533000, 8, 1042, 1050, 1058},
        {"32-bit", kMapLayout32, 1054, 527000, 4, 1042, 1046, 1050},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.record, c.layout.recordBytes) << c.name;
        EXPECT_EQ(c.mapping, c.layout.mappingBytes) << c.name;
        EXPECT_EQ(c.mapping, c.layout.recordBytes * kMapRecordCount) << c.name;
        EXPECT_EQ(c.handle, c.layout.handleBytes) << c.name;
        EXPECT_EQ(c.status, c.layout.slotOffset[0]) << c.name;
        EXPECT_EQ(c.settings, c.layout.slotOffset[1]) << c.name;
        EXPECT_EQ(c.tray, c.layout.slotOffset[2]) << c.name;
        EXPECT_EQ(c.record, c.layout.slotOffset[2] + c.layout.handleBytes) << c.name << ": tray slot ends the record";
    }
    // The entry struct has exactly the record's size, so it is read and written with no padding.
    EXPECT_EQ(sizeof(void*) == 8 ? 1066u : 1054u, sizeof(MapPrinterEntry));
    EXPECT_EQ(sizeof(MapPrinterEntry), kMapLayout.recordBytes);
    EXPECT_STREQ(L"IkwV5MapFile_Ink", kDefaultMapFileName);
}

TEST_F(MapFileTest, NewMapHasTheEndMarkerInRecordZeroAndReopeningKeepsIt)
{
    // A new map marks record 0 with the end marker and leaves record 1 zero.
    EXPECT_EQ(kMapEndMarker, First(0));
    EXPECT_EQ(0, First(1));
    // Storing takes record 0, whose first character becomes the name's 'P', and moves the marker
    // to record 1.
    ASSERT_EQ(MapCheckStored, Check(L"Printer A", MapKindStatus, m_windows[0]));
    HANDLE again = CreateMapFile(m_name.c_str());
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(L'P', First(0)) << "an existing map is not marked again";
    EXPECT_EQ(kMapEndMarker, First(1));
    CloseHandle(again);
    // An empty or null map name gives no map.
    EXPECT_EQ(nullptr, CreateMapFile(L""));
    EXPECT_EQ(nullptr, CreateMapFile(nullptr));
}

TEST_F(MapFileTest, SecondWindowOfAKindGetsTheLiveFirstWhatEverTheCase)
{
    HWND live = nullptr;
    // Storing a window reports no live window.
    EXPECT_EQ(MapCheckStored, Check(L"Printer A", MapKindStatus, m_windows[0], &live));
    EXPECT_EQ(nullptr, live);
    // Names match without regard to case, so "PRINTER a" finds the record of "Printer A" and gets
    // its live window.
    EXPECT_EQ(MapCheckLive, Check(L"PRINTER a", MapKindStatus, m_windows[1], &live));
    EXPECT_EQ(m_windows[0], live);
    EXPECT_EQ(MapCheckLive, Check(L"printer A", MapKindStatusOther, m_windows[1], &live))
        << "kind 2 shares the status window's slot";
    EXPECT_EQ(m_windows[0], live);
    EXPECT_EQ(kMapEndMarker, First(1)) << "one record";
}

// A stored window that was destroyed counts as gone: the new window takes its slot, and live is
// cleared even though it was preloaded.
TEST_F(MapFileTest, WindowThatDiedWithoutReleasingIsTakenOver)
{
    ASSERT_EQ(MapCheckStored, Check(L"Printer A", MapKindStatus, m_windows[0]));
    DestroyWindow(m_windows[0]);
    HWND live = m_windows[2];
    EXPECT_EQ(MapCheckStored, Check(L"Printer A", MapKindStatus, m_windows[1], &live));
    EXPECT_EQ(nullptr, live);
    EXPECT_EQ(m_windows[1], AsWindow(Records().Slot(0, 0)));
}

TEST_F(MapFileTest, KindsShareOneRecordAndTheLastReleaseFreesIt)
{
    ASSERT_EQ(MapCheckStored, Check(L"Printer A", MapKindStatus, m_windows[0]));
    ASSERT_EQ(MapCheckStored, Check(L"Printer A", MapKindTray, m_windows[1]));
    ASSERT_EQ(MapCheckStored, Check(L"Printer A", MapKindSettings, m_windows[2]));
    const CMapRecords records = Records();
    // Status goes to slot 0, settings to slot 1, tray to slot 2, whatever the order of the checks.
    EXPECT_EQ(m_windows[0], AsWindow(records.Slot(0, 0)));
    EXPECT_EQ(m_windows[2], AsWindow(records.Slot(0, 1)));
    EXPECT_EQ(m_windows[1], AsWindow(records.Slot(0, 2)));
    // The handles sit at the layout's bytes of the record.
    UINT64 stored = 0;
    // 1058 is the tray slot's offset in record 0 of the 64-bit layout.
    memcpy(&stored, m_view + 1058, sizeof(stored));
    EXPECT_EQ(m_windows[1], AsWindow(stored));

    // Releasing zeroes only its own slot; the record stays claimed while another slot holds a
    // window.
    ReleaseMapPrinter(m_mapping, L"PRINTER A", L"", MapKindStatus);
    EXPECT_EQ(L'P', First(0)) << "tray and settings still there";
    EXPECT_EQ(0u, Records().Slot(0, 0));
    ReleaseMapPrinter(m_mapping, L"Printer A", L"", MapKindTray);
    EXPECT_EQ(L'P', First(0));
    ReleaseMapPrinter(m_mapping, L"Printer A", L"", MapKindSettings);
    // Only the release that empties the last slot frees the record, and the marker after it does
    // not move back.
    EXPECT_EQ(kMapFreeRecord, First(0)) << "the last release frees the record";
    EXPECT_EQ(kMapEndMarker, First(1)) << "the end marker stays";
}

TEST_F(MapFileTest, PortNameStandsForAMissingPrinterName)
{
    // A record stored under "USB001" as printer name can be released with no printer name and
    // "USB001" as port.
    ASSERT_EQ(MapCheckStored, Check(L"USB001", MapKindStatus, m_windows[0]));
    ReleaseMapPrinter(m_mapping, nullptr, L"USB001", MapKindStatus);
    EXPECT_EQ(kMapFreeRecord, First(0));
    ASSERT_EQ(MapCheckStored, Check(L"Printer B", MapKindStatus, m_windows[0]));
    // With both names given, the printer's name is looked up, so releasing "Printer B" frees
    // record 0.
    ReleaseMapPrinter(m_mapping, L"Printer B", L"USB001", MapKindStatus);
    EXPECT_EQ(kMapFreeRecord, First(0)) << "the printer's name wins over the port's";
}

TEST_F(MapFileTest, FreedRecordInTheMiddleIsReusedBeforeTheMarkerMoves)
{
    // A, B and C take records 0 to 2, leaving the marker in record 3.
    for (LPCWSTR name : {L"A", L"B", L"C"})
        ASSERT_EQ(MapCheckStored, Check(name, MapKindStatus, m_windows[0]));
    ASSERT_EQ(3, EndMarkerIndex());
    ReleaseMapPrinter(m_mapping, L"B", L"", MapKindStatus);
    EXPECT_EQ(kMapFreeRecord, First(1));
    // D takes the freed record 1 rather than moving the marker to record 4.
    ASSERT_EQ(MapCheckStored, Check(L"D", MapKindStatus, m_windows[1]));
    EXPECT_STREQ(L"D", Records().Name(1));
    EXPECT_EQ(3, EndMarkerIndex());
    EXPECT_EQ(MapCheckLive, Check(L"C", MapKindStatus, m_windows[1])) << "records after the freed one are found";
}

TEST_F(MapFileTest, NamesAndKindsThatCannotBeStored)
{
    // 519 characters are the longest name that can be stored; 520 fail.
    const std::wstring longest(519, L'N');
    const std::wstring tooLong(520, L'L');
    // Names starting with the end marker or 0xFFFF would look like a marker or an unfinished
    // record, so they are refused.
    const WCHAR markerLike[] = {kMapEndMarker, L'x', 0};
    const WCHAR claimingLike[] = {0xFFFF, L'x', 0};
    struct Case
    {
        const char* name;
        LPCWSTR printer;
        int kind;
        int expected;
    };
    // A kind outside 0 to 3 gives MapCheckLive with no window and stores nothing; every case
    // clears live even though it was preloaded.
    const Case cases[] = {
        {"519 characters", longest.c_str(), MapKindStatus, MapCheckStored},
        {"520 characters", tooLong.c_str(), MapKindStatus, MapCheckFailed},
        {"empty name would look free", L"", MapKindStatus, MapCheckFailed},
        {"null name", nullptr, MapKindStatus, MapCheckFailed},
        {"first character is the end marker", markerLike, MapKindStatus, MapCheckFailed},
        {"first character of a half-written record", claimingLike, MapKindStatus, MapCheckFailed},
        {"kind below 0", L"Printer A", -1, MapCheckLive},
        {"kind above 3", L"Printer A", 4, MapCheckLive},
    };
    for (const Case& c : cases) {
        HWND live = m_windows[2];
        EXPECT_EQ(c.expected, Check(c.printer, c.kind, m_windows[0], &live)) << c.name;
        EXPECT_EQ(nullptr, live) << c.name;
    }
    EXPECT_STREQ(longest.c_str(), Records().Name(0));
    EXPECT_EQ(kMapEndMarker, First(1)) << "only the 519-character name took a record";

    // A failed check closes the caller's handle and sets it to null, while a bad kind leaves it
    // open.
    HANDLE mapping = CreateMapFile(m_name.c_str());
    EXPECT_EQ(MapCheckFailed, CheckMapPrinter(mapping, tooLong.c_str(), MapKindStatus, m_windows[0], nullptr));
    EXPECT_EQ(nullptr, mapping) << "a failed check closes the map";
    mapping = CreateMapFile(m_name.c_str());
    EXPECT_EQ(MapCheckLive, CheckMapPrinter(mapping, L"x", 7, m_windows[0], nullptr));
    EXPECT_NE(nullptr, mapping) << "a bad kind keeps the map";
    CloseHandle(mapping);
}

// 500 records but at most 499 printers: the last record keeps the end marker and is never claimed.
TEST_F(MapFileTest, AtMost499PrintersAndTheLastRecordIsNeverClaimed)
{
    for (int i = 0; i < 499; ++i)
        ASSERT_EQ(MapCheckStored, Check((L"P" + std::to_wstring(i)).c_str(), MapKindTray, m_windows[0])) << i;
    EXPECT_EQ(499, EndMarkerIndex());
    EXPECT_EQ(MapCheckFailed, Check(L"P499", MapKindTray, m_windows[0]));
    EXPECT_EQ(499, EndMarkerIndex()) << "the marker stays in the last record";
    EXPECT_EQ(MapCheckLive, Check(L"P498", MapKindTray, m_windows[1])) << "the last claimed one is found";
    // Releasing P17 frees record 17, which the refused P499 then takes.
    ReleaseMapPrinter(m_mapping, L"P17", L"", MapKindTray);
    EXPECT_EQ(MapCheckStored, Check(L"P499", MapKindTray, m_windows[0])) << "a freed record takes it";
    EXPECT_STREQ(L"P499", Records().Name(17));
}

// Records that another process wrote wrongly, or has not finished writing.
TEST_F(MapFileTest, WalksStayInsideTheMapWhateverItsRecordsHold)
{
    // No end marker, every record in use, each name filling its record with
    // no terminator and the record's other bytes not zero.
    for (int i = 0; i < kMapRecordCount; ++i)
        memset(m_view + i * kMapLayout.recordBytes, 0x41, kMapLayout.recordBytes);
    // With every byte set to 0x41, each record starts with 0x4141 and has no terminator; the
    // longest name of that character still matches nothing, and Name gives empty for such a
    // record.
    const std::wstring longest(519, L'\x4141');
    EXPECT_EQ(MapCheckFailed, Check(longest.c_str(), MapKindStatus, m_windows[0]))
        << "a name without terminator matches nothing; no record is free";
    EXPECT_TRUE(Records().Name(0).IsEmpty());
    // Releasing that name writes nothing, so record 0 keeps its bytes.
    ReleaseMapPrinter(m_mapping, longest.c_str(), L"", MapKindStatus);
    EXPECT_EQ(0x4141, First(0));

    // A record without terminator before a good one.
    memset(m_view, 0, kMapLayout.mappingBytes);
    memset(m_view, 0x42, kMapLayout.recordBytes);
    ASSERT_EQ(MapCheckStored, Check(L"Good", MapKindStatus, m_windows[0]));
    EXPECT_STREQ(L"Good", Records().Name(1)) << "the first free record after it";
    EXPECT_EQ(MapCheckLive, Check(L"Good", MapKindStatus, m_windows[1]));
    // The zeroed map lost its marker, and claiming a free record does not write one.
    EXPECT_EQ(-1, EndMarkerIndex()) << "a free record is claimed without writing a marker";
}

TEST_F(MapFileTest, MapWhoseCreatorHasNotWrittenTheMarkerYet)
{
    // Zeroing record 0 removes the marker, as in a map whose creator has not marked it yet.
    memset(m_view, 0, kMapLayout.recordBytes);
    ASSERT_EQ(MapCheckStored, Check(L"Early", MapKindStatus, m_windows[0]));
    EXPECT_STREQ(L"Early", Records().Name(0));
    // The creator's late marking must not wipe the record.
    Records().MarkNew();
    EXPECT_STREQ(L"Early", Records().Name(0));
    EXPECT_EQ(MapCheckLive, Check(L"Early", MapKindStatus, m_windows[1]));
}

TEST(MapFileForeign, MapOfAnotherSizeIsNeverWalked)
{
    struct Case
    {
        const char* name;
        DWORD bytes;
    };
    // Each mapping differs from this build's map size, by layout, by one page, by a record, or by
    // being larger.
    const Case cases[] = {
        {"other build's layout", sizeof(void*) == 8 ? kMapLayout32.mappingBytes : kMapLayout64.mappingBytes},
        {"one page", 4096},
        {"one record short", kMapLayout.mappingBytes - kMapLayout.recordBytes},
        {"larger", kMapLayout.mappingBytes + 65536},
    };
    for (const Case& c : cases) {
        const std::wstring name = L"IkwMapFileForeign_" + std::to_wstring(c.bytes);
        // A page-file mapping starts zero-filled, so any byte written later shows up in the check
        // below.
        HANDLE foreign = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, c.bytes, name.c_str());
        ASSERT_NE(nullptr, foreign) << c.name;
        BYTE* view = static_cast<BYTE*>(MapViewOfFile(foreign, FILE_MAP_READ, 0, 0, 0));
        ASSERT_NE(nullptr, view) << c.name;

        // CreateMapFile refuses the object; a check on a copy fails and nulls that copy; a release
        // writes nothing.
        EXPECT_EQ(nullptr, CreateMapFile(name.c_str())) << c.name << ": cannot be used";
        HANDLE mapping = nullptr;
        DuplicateHandle(GetCurrentProcess(), foreign, GetCurrentProcess(), &mapping, 0, FALSE, DUPLICATE_SAME_ACCESS);
        HWND window = HiddenWindow();
        EXPECT_EQ(MapCheckFailed, CheckMapPrinter(mapping, L"Printer", MapKindStatus, window, nullptr)) << c.name;
        EXPECT_EQ(nullptr, mapping) << c.name;
        ReleaseMapPrinter(foreign, L"Printer", L"", MapKindStatus);
        bool untouched = true;
        for (DWORD i = 0; i < c.bytes && untouched; ++i)
            untouched = view[i] == 0;
        EXPECT_TRUE(untouched) << c.name << ": nothing written";
        DestroyWindow(window);
        UnmapViewOfFile(view);
        CloseHandle(foreign);
    }
}

// The 32-bit build's records, walked here on a buffer of that layout.
TEST(MapFileLayout, RecordsOf32BitBuildHold32BitHandlesAtTheirBytes)
{
    // A plain buffer of the 32-bit size walked with the 32-bit layout, so that layout is tested on
    // either build.
    std::vector<BYTE> map(kMapLayout32.mappingBytes, 0);
    CMapRecords records(map.data(), map.size(), kMapLayout32);
    ASSERT_EQ(kMapRecordCount, records.Count());
    // MarkNew writes the end marker into record 0 of the zeroed buffer.
    records.MarkNew();
    HWND windows[3] = {HiddenWindow(), HiddenWindow(), HiddenWindow()};
    EXPECT_EQ(MapCheckStored, records.Check(L"First", MapKindTray, windows[0], nullptr));
    // "Second", "second" and "SECOND" share record 1, which begins at byte 1054.
    EXPECT_EQ(MapCheckStored, records.Check(L"Second", MapKindStatus, windows[0], nullptr));
    EXPECT_EQ(MapCheckStored, records.Check(L"second", MapKindSettings, windows[1], nullptr));
    EXPECT_EQ(MapCheckStored, records.Check(L"SECOND", MapKindTray, windows[2], nullptr));
    const BYTE* second = map.data() + 1054;
    EXPECT_EQ(0, memcmp(second, L"Second", 7 * sizeof(WCHAR)));
    struct Case
    {
        const char* name;
        DWORD offset;
        HWND window;
    };
    const Case cases[] = {
        {"status window", 1042, windows[0]},
        {"settings dialog", 1046, windows[1]},
        {"tray program", 1050, windows[2]},
    };
    // Each slot holds a 4-byte handle at 1042, 1046 and 1050 of the record.
    for (const Case& c : cases) {
        UINT32 stored = 0;
        memcpy(&stored, second + c.offset, sizeof(stored));
        EXPECT_EQ(HandleToULong(c.window), stored) << c.name;
    }
    HWND live = nullptr;
    EXPECT_EQ(MapCheckLive, records.Check(L"second", MapKindStatus, windows[2], &live));
    EXPECT_EQ(windows[0], live);
    // Two records are used, so the marker sits at 2 * 1054.
    WCHAR marker = 0;
    memcpy(&marker, map.data() + 2 * 1054, sizeof(marker));
    EXPECT_EQ(kMapEndMarker, marker);

    // Records 2 to 498 fill the map to 499 printers, so the next check fails and the marker stays
    // at 499 * 1054.
    for (int i = 2; i < 499; ++i)
        ASSERT_EQ(MapCheckStored, records.Check((L"P" + std::to_wstring(i)).c_str(), MapKindTray, windows[0], nullptr));
    EXPECT_EQ(MapCheckFailed, records.Check(L"One too many", MapKindTray, windows[0], nullptr));
    memcpy(&marker, map.data() + 499 * 1054, sizeof(marker));
    EXPECT_EQ(kMapEndMarker, marker) << "record 499 of the 32-bit layout";
    records.Release(L"First", MapKindTray);
    memcpy(&marker, map.data(), sizeof(marker));
    EXPECT_EQ(kMapFreeRecord, marker);
    for (HWND window : windows)
        DestroyWindow(window);
}

TEST(MapFileLayout, ViewShorterThanTheMapHoldsOnlyItsWholeRecords)
{
    // The 100 bytes after three records are too few for a fourth, so Count is 3.
    std::vector<BYTE> map(3 * kMapLayout.recordBytes + 100, 0);
    CMapRecords records(map.data(), map.size(), kMapLayout);
    EXPECT_EQ(3, records.Count());
    HWND window = HiddenWindow();
    EXPECT_EQ(MapCheckStored, records.Check(L"A", MapKindStatus, window, nullptr));
    EXPECT_EQ(MapCheckStored, records.Check(L"B", MapKindStatus, window, nullptr));
    // The buffer is zeroed and never marked, so all three records are free; the fourth name fails.
    EXPECT_EQ(MapCheckStored, records.Check(L"C", MapKindStatus, window, nullptr)) << "free records, no marker";
    EXPECT_EQ(MapCheckFailed, records.Check(L"D", MapKindStatus, window, nullptr));
    // A null view holds no records, and checks on it fail.
    EXPECT_EQ(0, CMapRecords(nullptr, 4096, kMapLayout).Count());
    EXPECT_EQ(MapCheckFailed, CMapRecords(nullptr, 4096, kMapLayout).Check(L"A", MapKindStatus, window, nullptr));
    DestroyWindow(window);
}

// --- two processes -------------------------------------------------------

TEST_F(MapFileTest, PeerFindsTheLiveWindowOfThisProcessAndSharesItsRecord)
{
    ASSERT_EQ(MapCheckStored, Check(L"Printer A", MapKindStatus, m_windows[0]));
    // Kind 1 is the status kind and kind 3 the tray kind, as the slot checks below show. The peer
    // finds this process's live status window, stores its tray window in the same record, and
    // stores Printer B in record 1.
    CPeer peer(m_name, L"create window check \"PRINTER A\" 1 check \"printer a\" 3 check \"Printer B\" 1", TestName());
    ASSERT_TRUE(peer.Started());
    EXPECT_EQ(0, peer.Finish());
    const std::vector<std::wstring> expected = {L"create 1", CheckAnswer(MapCheckLive, m_windows[0]),
                                                CheckAnswer(MapCheckStored, nullptr),
                                                CheckAnswer(MapCheckStored, nullptr)};
    EXPECT_EQ(expected, peer.Answers());
    EXPECT_NE(0u, Records().Slot(0, 2)) << "the peer's tray window in this printer's record";
    EXPECT_STREQ(L"Printer B", Records().Name(1));
    EXPECT_EQ(kMapEndMarker, First(2));
}

TEST_F(MapFileTest, WindowOfAPeerThatEndedWithoutReleasingIsTakenOver)
{
    // The peer stores a window and exits, and its window ends with its process.
    CPeer peer(m_name, L"create window check Shared 1", TestName());
    ASSERT_TRUE(peer.Started());
    ASSERT_EQ(std::vector<std::wstring>({L"create 1", CheckAnswer(MapCheckStored, nullptr)}), peer.Answers());
    ASSERT_NE(0u, Records().Slot(0, 0));
    HWND live = m_windows[2];
    EXPECT_EQ(MapCheckStored, Check(L"Shared", MapKindStatus, m_windows[0], &live));
    EXPECT_EQ(nullptr, live);
    EXPECT_EQ(m_windows[0], AsWindow(Records().Slot(0, 0)));
}

TEST_F(MapFileTest, LiveWindowOfAPeerIsReturnedUntilItReleases)
{
    CTestEvent ready(L"IkwMapFileTest_Ready"), quit(L"IkwMapFileTest_Quit");
    // The peer stores, signals ready, waits for quit, then releases, so its window stays alive
    // while this process checks.
    CPeer peer(m_name,
               L"create window check Shared 1 signal " + ready.Name() + L" wait " + quit.Name() + L" release Shared 1",
               TestName());
    ASSERT_TRUE(peer.Started());
    ASSERT_TRUE(ready.Wait());
    HWND live = nullptr;
    EXPECT_EQ(MapCheckLive, Check(L"shared", MapKindStatus, m_windows[0], &live));
    DWORD owner = 0;
    // The live window's owner must be the peer's process id.
    GetWindowThreadProcessId(live, &owner);
    EXPECT_EQ(peer.Id(), owner) << "the peer's window";
    quit.Set();
    EXPECT_EQ(0, peer.Finish());
    // The peer's release empties the record's only slot, so the record is freed.
    EXPECT_EQ(kMapFreeRecord, First(0)) << "the peer's release freed the record";
    EXPECT_EQ(MapCheckStored, Check(L"Shared", MapKindStatus, m_windows[0], &live));
    EXPECT_EQ(nullptr, live);
}

TEST_F(MapFileTest, ManyPrintersFromTwoProcessesAtOnce)
{
    const int perPeer = 200;
    CTestEvent go(L"IkwMapFileTest_Go"), quit(L"IkwMapFileTest_ManyQuit");
    CTestEvent done1(L"IkwMapFileTest_Done1"), done2(L"IkwMapFileTest_Done2");
    // Each peer checks 200 names of its own prefix with kind 1 after go, signals its done event,
    // then waits for quit so its window stays alive during the checks below.
    const std::wstring tail = std::to_wstring(perPeer) + L" 1 signal ";
    CPeer first(m_name,
                L"create window wait " + go.Name() + L" many One- 0 " + tail + done1.Name() + L" wait " + quit.Name(),
                TestName() + L"1");
    CPeer second(m_name,
                 L"create window wait " + go.Name() + L" many Two- 0 " + tail + done2.Name() + L" wait " + quit.Name(),
                 TestName() + L"2");
    ASSERT_TRUE(first.Started() && second.Started());
    go.Set();
    ASSERT_TRUE(done1.Wait());
    ASSERT_TRUE(done2.Wait());

    // Every printer of both is registered once, with its own peer's live window.
    int records = 0;
    // Claimed records before the marker are counted, skipping freed ones: 2 * 200 = 400.
    for (int i = 0; i < kMapRecordCount && First(i) != kMapEndMarker; ++i)
        records += First(i) != kMapFreeRecord;
    EXPECT_EQ(2 * perPeer, records);
    for (const auto& prefix : {std::make_pair(L"One-", &first), std::make_pair(L"Two-", &second)}) {
        for (int i = 0; i < perPeer; ++i) {
            const std::wstring name = prefix.first + std::to_wstring(i);
            HWND live = nullptr;
            ASSERT_EQ(MapCheckLive, Check(name.c_str(), MapKindStatus, m_windows[0], &live)) << Narrow(name);
            DWORD owner = 0;
            GetWindowThreadProcessId(live, &owner);
            ASSERT_EQ(prefix.second->Id(), owner) << Narrow(name);
        }
    }
    quit.Set();
    // "many 200 0 0": every name stored, none found live, none failed.
    const std::wstring all = L"many " + std::to_wstring(perPeer) + L" 0 0";
    EXPECT_EQ(std::vector<std::wstring>({L"create 1", all}), first.Answers());
    EXPECT_EQ(std::vector<std::wstring>({L"create 1", all}), second.Answers());
}

TEST_F(MapFileTest, PeerFillsTheMapTo499AndTheNextPrinterGetsFailure)
{
    // 500 tray checks: 499 stored and one failed, since the last record is never claimed.
    CPeer peer(m_name, L"create window many Full- 0 500 3", TestName());
    ASSERT_TRUE(peer.Started());
    EXPECT_EQ(std::vector<std::wstring>({L"create 1", L"many 499 0 1"}), peer.Answers());
    EXPECT_EQ(499, EndMarkerIndex());
    // This process still holds the map after the peer exits, so the full map still refuses a new
    // printer.
    EXPECT_EQ(MapCheckFailed, Check(L"Mine", MapKindStatus, m_windows[0]));
    // The peer's window died with it, so a check on its printer stores a window again.
    EXPECT_EQ(MapCheckStored, Check(L"Full-498", MapKindTray, m_windows[0])) << "the peer's window has gone";
}

// --- the map of a printer's driver ------------------------------------------

const wchar_t kDriverMapName[] = L"IkwMapFileTest_DriverMap";

// Printers of two drivers: one names its map ("MapFileName"), one names none.
class MapFileDriverTest : public ::testing::Test
{
protected:
    // Drivers are installed once for the suite: one names its map through installExtra, one names
    // a map of 260 characters, one names none.
    static void SetUpTestSuite()
    {
        DriverFixtureOptions options;
        options.installExtra = "REGENTER=DRV,\"MapFileName\",\"IkwMapFileTest_DriverMap\"";
        s_named.reset(new CDriverFixture(L"MapFileNamed", options));
        s_namedPrinter = s_named->InstallWithPrinter(L"P");
        DriverFixtureOptions tooLong;
        tooLong.installExtra = "REGENTER=DRV,\"MapFileName\",\"" + std::string(260, 'M') + "\"";
        s_tooLong.reset(new CDriverFixture(L"MapFileLong", tooLong));
        s_tooLongPrinter = s_tooLong->InstallWithPrinter(L"P");
        s_plain.reset(new CDriverFixture(L"MapFilePlain"));
        s_plainPrinter = s_plain->InstallWithPrinter(L"P");
    }
    static void TearDownTestSuite()
    {
        s_named.reset();
        s_tooLong.reset();
        s_plain.reset();
    }
    void SetUp() override
    {
        // A failed install shows its error in every test instead of crashing on an empty printer
        // name.
        ASSERT_FALSE(s_namedPrinter.empty()) << s_named->Error();
        ASSERT_FALSE(s_tooLongPrinter.empty()) << s_tooLong->Error();
        ASSERT_FALSE(s_plainPrinter.empty()) << s_plain->Error();
        m_window = HiddenWindow();
    }
    void TearDown() override { DestroyWindow(m_window); }

    static std::unique_ptr<CDriverFixture> s_named, s_tooLong, s_plain;
    static std::wstring s_namedPrinter, s_tooLongPrinter, s_plainPrinter;
    HWND m_window = nullptr;
};
std::unique_ptr<CDriverFixture> MapFileDriverTest::s_named, MapFileDriverTest::s_tooLong, MapFileDriverTest::s_plain;
std::wstring MapFileDriverTest::s_namedPrinter, MapFileDriverTest::s_tooLongPrinter, MapFileDriverTest::s_plainPrinter;

TEST_F(MapFileDriverTest, MapNameIsTheDriverValueElseTheDefault)
{
    struct Case
    {
        const char* name;
        std::wstring printer;
        const wchar_t* value;
        const wchar_t* map;
    };
    const Case cases[] = {
        {"driver names its map", s_namedPrinter, kDriverMapName, kDriverMapName},
        {"driver names none", s_plainPrinter, L"", kDefaultMapFileName},
        {"name too long for a map", s_tooLongPrinter, L"", kDefaultMapFileName},
        {"no such printer", L"IkwMapFileTest no printer", L"", kDefaultMapFileName},
        {"no printer name", L"", L"", kDefaultMapFileName},
    };
    for (const Case& c : cases) {
        WCHAR name[MAX_PATH] = L"stale";
        // ReadMapFileNameValue gives the driver's value and its length, or an empty name and 0;
        // GetMapFileName falls back to kDefaultMapFileName.
        EXPECT_EQ(lstrlenW(c.value), ReadMapFileNameValue(c.printer.c_str(), name)) << c.name;
        EXPECT_STREQ(c.value, name) << c.name;
        lstrcpyW(name, L"stale");
        EXPECT_EQ(lstrlenW(c.map), GetMapFileName(c.printer.c_str(), name)) << c.name;
        EXPECT_STREQ(c.map, name) << c.name;
    }
    // A null buffer gives 0.
    EXPECT_EQ(0, GetMapFileName(s_namedPrinter.c_str(), nullptr));
    EXPECT_EQ(0, ReadMapFileNameValue(nullptr, nullptr));
}

TEST_F(MapFileDriverTest, MultiExecuteCheckUsesTheDriversMapAcrossProcesses)
{
    HWND live = m_window;
    HANDLE mapping = nullptr;
    // MultiExecuteCheck opens the map the driver names, stores the window and hands back the map's
    // handle.
    ASSERT_EQ(MapCheckStored,
              MultiExecuteCheck(s_namedPrinter.c_str(), L"FILE:", MapKindStatus, m_window, &live, &mapping));
    EXPECT_EQ(nullptr, live);
    ASSERT_NE(nullptr, mapping);
    HANDLE byName = OpenFileMappingW(FILE_MAP_READ, FALSE, kDriverMapName);
    ASSERT_NE(nullptr, byName) << "the map has the driver's name";
    CloseHandle(byName);

    // map= is unused, since multi takes the map's name from the driver. Kind 1 finds this
    // process's live window; kind 0 stores into an empty slot and returns result 0 with no live
    // window.
    CPeer peer(L"unused", L"window multi \"" + s_namedPrinter + L"\" 1 multi \"" + s_namedPrinter + L"\" 0",
               TestName());
    ASSERT_TRUE(peer.Started());
    // Turning "check" into "multi" reuses CheckAnswer's hex format for the window.
    const std::vector<std::wstring> expected = {CheckAnswer(MapCheckLive, m_window).replace(0, 5, L"multi") + L" map",
                                                L"multi 0 0 map"};
    EXPECT_EQ(expected, peer.Answers());

    ReleaseMapPrinter(mapping, s_namedPrinter.c_str(), L"FILE:", MapKindStatus);
    CloseHandle(mapping);
}

TEST_F(MapFileDriverTest, PortNamesTheRecordWhenThereIsNoPrinterName)
{
    HANDLE mapping = nullptr;
    // With an empty or null printer name the port names the record, matched without regard to
    // case.
    ASSERT_EQ(MapCheckStored, MultiExecuteCheck(L"", L"IkwMapFileTestPort", MapKindTray, m_window, nullptr, &mapping));
    ASSERT_NE(nullptr, mapping);
    HWND second = HiddenWindow();
    HANDLE again = nullptr;
    HWND live = nullptr;
    EXPECT_EQ(MapCheckLive, MultiExecuteCheck(nullptr, L"ikwmapfiletestport", MapKindTray, second, &live, &again));
    EXPECT_EQ(m_window, live);
    CloseHandle(again);
    ReleaseMapPrinter(mapping, L"", L"IkwMapFileTestPort", MapKindTray);
    // After the release, a check of the same port stores again.
    EXPECT_EQ(MapCheckStored, MultiExecuteCheck(L"", L"IkwMapFileTestPort", MapKindTray, second, nullptr, &again))
        << "released";
    ReleaseMapPrinter(again, L"", L"IkwMapFileTestPort", MapKindTray);
    CloseHandle(again);
    CloseHandle(mapping);
    DestroyWindow(second);
}

TEST_F(MapFileDriverTest, MultiExecuteCheckWithoutAUsableMap)
{
    HWND live = m_window;
    // Without a place to hand the map back, the check fails and clears live.
    EXPECT_EQ(MapCheckFailed, MultiExecuteCheck(s_namedPrinter.c_str(), L"", MapKindStatus, m_window, &live, nullptr))
        << "nowhere to hand the map";
    EXPECT_EQ(nullptr, live);
    // Another program holds an object of the map's name that is no map of this build.
    HANDLE foreign = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, kDriverMapName);
    ASSERT_NE(nullptr, foreign);
    HANDLE mapping = m_window;
    EXPECT_EQ(MapCheckStored, MultiExecuteCheck(s_namedPrinter.c_str(), L"", MapKindStatus, m_window, &live, &mapping))
        << "the window goes on alone";
    EXPECT_EQ(nullptr, mapping);
    CloseHandle(foreign);
    // A mutex holding the name has the same result.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kDriverMapName);
    ASSERT_NE(nullptr, mutex);
    mapping = m_window;
    EXPECT_EQ(MapCheckStored, MultiExecuteCheck(s_namedPrinter.c_str(), L"", MapKindStatus, m_window, &live, &mapping))
        << "the name belongs to a mutex";
    EXPECT_EQ(nullptr, mapping);
    CloseHandle(mutex);
}

} // namespace
