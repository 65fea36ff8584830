// The trouble-shooting guide: page tables read within their resource (the
// product's stand-in pages too), the buttons of each kind of page as a table,
// and the guide live in the stand-in libraries: paging through pictures and
// texts, a one-page guide, and tables that count as missing.
#include "TroubleShootDlg.h"
#include "FrameworkTestSupport.h"
#include "MonitorGlobals.h"
#include "ResourceIds.h"
#include "WindowTest.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Packs each word low byte first, so 500 (0x01F4) becomes F4 01; the optional tail adds raw bytes
// whose length is given, so a title with an embedded terminator or none at all can be built.
std::vector<BYTE> Words(std::initializer_list<WORD> words, const char* tail = nullptr, size_t tailBytes = 0)
{
    std::vector<BYTE> bytes;
    for (WORD word : words) {
        bytes.push_back(static_cast<BYTE>(word & 0xFF));
        bytes.push_back(static_cast<BYTE>(word >> 8));
    }
    if (tail)
        bytes.insert(bytes.end(), tail, tail + tailBytes);
    return bytes;
}

// One parse case: the raw bytes, whether the parse must succeed, and the page count and title
// expected afterwards.
struct TableCase
{
    const char* name;
    std::vector<BYTE> bytes;
    bool parsed;
    size_t pages;
    const wchar_t* title;
};

// The bytes follow this layout: a page count word, then four words for each page (text id, picture
// count, first picture id, flags), then the title's bytes. "rows past the end" claims 3 pages but
// carries only six words after the count, one and a half rows, so it fails, as do one byte and no
// bytes at all.
TEST(TroubleShootTable, ReadsPagesAndTitleOnlyWithinTheResource)
{
    const TableCase cases[] = {
        {"one page", Words({1, 500, 1, 700, 1}, "Title\0", 6), true, 1, L"Title"},
        {"two pages", Words({2, 500, 0, 0, 0x0A, 501, 3, 710, 0x0D}, "Two\0", 4), true, 2, L"Two"},
        {"title without terminator ends at the resource's end", Words({1, 500, 0, 0, 9}, "Cut", 3), true, 1, L"Cut"},
        {"no title at all", Words({1, 500, 0, 0, 9}), true, 1, L""},
        {"no pages", Words({0}, "Empty\0", 6), false, 0, L""},
        {"rows past the end", Words({3, 500, 0, 0, 0x0A, 501, 0}), false, 0, L""},
        {"one byte", std::vector<BYTE>{1}, false, 0, L""},
        {"nothing", std::vector<BYTE>{}, false, 0, L""},
    };
    for (const TableCase& c : cases) {
        TroubleShootTable table;
        // Preset so that each case shows the title is replaced: even a failing parse is expected
        // to leave both the title and the pages empty.
        table.title = L"old";
        EXPECT_EQ(c.parsed, ParseTroubleShootTable(c.bytes.data(), static_cast<DWORD>(c.bytes.size()), table))
            << c.name;
        EXPECT_EQ(c.pages, table.pages.size()) << c.name;
        EXPECT_STREQ(c.title, table.title) << c.name;
    }
    // The second row of the two-page table is checked field by field, proving the four words of a
    // row land in text id, picture count, first picture and flags in that order.
    TroubleShootTable table;
    const std::vector<BYTE> two = Words({2, 500, 0, 0, 0x0A, 501, 3, 710, 0x0D}, "Two\0", 4);
    ASSERT_TRUE(ParseTroubleShootTable(two.data(), static_cast<DWORD>(two.size()), table));
    EXPECT_EQ(501, table.pages[1].wTextId);
    EXPECT_EQ(3, table.pages[1].wPictureCount);
    EXPECT_EQ(710, table.pages[1].wFirstPicture);
    EXPECT_EQ(0x0D, table.pages[1].wFlags);
    // A null pointer fails even with a nonzero size.
    EXPECT_FALSE(ParseTroubleShootTable(nullptr, 20, table));
}

// The pages that the status object's trouble-shooting choice finds
// (RCDATA 11010 + number) are in the guide's format, in both languages, and
// the pictures that the guide's own test pages name are in the bitmap
// library.
TEST(TroubleShootTable, StandInPagesAreInTheGuidesFormat)
{
    // The resource library, the table to find in it, how many pages the table must hold and the
    // flags its last page must carry.
    struct PageCase
    {
        const wchar_t* library;
        int id;
        size_t pages;
        WORD lastFlags;
    };
    const PageCase cases[] = {
        {L"IKWRES_ENU.DLL", IDR_TROUBLESHOOT_INK, 2, 0x0D}, {L"IKWRES_ENU.DLL", IDR_TROUBLESHOOT_PAPER_JAM, 1, 0x09},
        {L"IKWRES_JPN.DLL", IDR_TROUBLESHOOT_INK, 2, 0x0D}, {L"IKWRES_JPN.DLL", IDR_TROUBLESHOOT_PAPER_JAM, 1, 0x09},
        {L"IKWRES_ENU.DLL", IDR_TSG_THREE_PAGES, 3, 0x0D},  {L"IKWRES_JPN.DLL", IDR_TSG_THREE_PAGES, 3, 0x0D},
    };
    // Opened as a data file, since only its bitmap resources are looked up.
    HMODULE bitmaps = LoadLibraryExW((ProgramFolder() + L"\\IKWBMP.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, bitmaps);
    for (const PageCase& c : cases) {
        HMODULE module =
            LoadLibraryExW((ProgramFolder() + L"\\" + c.library).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, module);
        HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(c.id), RT_RCDATA);
        ASSERT_NE(nullptr, resource) << c.id;
        TroubleShootTable table;
        ASSERT_TRUE(ParseTroubleShootTable(LockResource(LoadResource(module, resource)),
                                           SizeofResource(module, resource), table));
        ASSERT_EQ(c.pages, table.pages.size());
        EXPECT_EQ(c.lastFlags, table.pages.back().wFlags);
        EXPECT_FALSE(table.title.IsEmpty());
        for (const TroubleShootPage& page : table.pages) {
            // Eight characters are enough, since only a nonzero length, proving the string exists,
            // is checked.
            WCHAR text[8];
            EXPECT_GT(LoadStringW(module, page.wTextId, text, 8), 0) << "text " << page.wTextId;
            // Each page names a run of consecutive bitmaps from wFirstPicture to wFirstPicture +
            // wPictureCount - 1; a count of 0 checks none.
            for (WORD i = 0; i < page.wPictureCount; ++i)
                EXPECT_NE(nullptr, FindResourceW(bitmaps, MAKEINTRESOURCEW(page.wFirstPicture + i), RT_BITMAP))
                    << "picture " << page.wFirstPicture + i;
        }
        FreeLibrary(module);
    }
    FreeLibrary(bitmaps);
}

// flags and page are the input of GetTroubleShootButtons; expected holds its whole answer.
struct ButtonCase
{
    const char* name;
    WORD flags;
    int page;
    TroubleShootButtons expected;
};

TEST(TroubleShootButtons, FollowThePageFlags)
{
    // close, back, next shown, next enabled, finish, default, focus, plain others
    const ButtonCase cases[] = {
        {"one page, finish only",
         kTsPageLast,
         0,
         {false, false, false, false, true, IDC_TS_FINISH, IDC_TS_FINISH, false}},
        {"first of several",
         kTsPageNext | kTsPageClose,
         0,
         {true, false, true, true, false, IDC_TS_NEXT, IDC_TS_NEXT, true}},
        {"middle page", kTsPageNext | kTsPageBack | kTsPageClose, 1, {true, true, true, true, false, 0, 0, false}},
        {"last page",
         kTsPageLast | kTsPageBack | kTsPageClose,
         2,
         {true, true, false, false, true, IDC_TS_FINISH, IDC_TS_FINISH, false}},
        {"next wins over finish", kTsPageNext | kTsPageLast, 1, {false, false, true, true, false, 0, 0, false}},
        {"neither: next shown but disabled", kTsPageBack, 1, {false, true, true, false, false, 0, 0, false}},
        {"first page offering neither keeps focus away from the disabled next",
         kTsPageClose,
         0,
         {true, false, true, false, false, IDC_TS_NEXT, 0, true}},
    };
    // Read across the table: close follows kTsPageClose and back follows kTsPageBack. When next
    // and last are both set, next wins and finish stays hidden. With neither set, next is shown
    // but disabled. Pages after the first expect default and focus 0 unless finish is shown.
    for (const ButtonCase& c : cases) {
        const TroubleShootButtons b = GetTroubleShootButtons(c.flags, c.page);
        EXPECT_EQ(c.expected.closeShown, b.closeShown) << c.name;
        EXPECT_EQ(c.expected.backEnabled, b.backEnabled) << c.name;
        EXPECT_EQ(c.expected.nextShown, b.nextShown) << c.name;
        EXPECT_EQ(c.expected.nextEnabled, b.nextEnabled) << c.name;
        EXPECT_EQ(c.expected.finishShown, b.finishShown) << c.name;
        EXPECT_EQ(c.expected.defaultButton, b.defaultButton) << c.name;
        EXPECT_EQ(c.expected.focus, b.focus) << c.name;
        EXPECT_EQ(c.expected.plainOthers, b.plainOthers) << c.name;
    }
}

class TroubleShootDlgTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_modules.Loaded()); }

    // Returns null when the library has no RCDATA of that id.
    HRSRC Page(int id) const { return FindResourceW(m_modules.Resources(), MAKEINTRESOURCEW(id), RT_RCDATA); }

    // DM_GETDEFID answers the default button's id in its low word.
    static int DefaultId(CWindowProbe& probe) { return LOWORD(probe.Send(0, DM_GETDEFID)); }
    static bool Focused(CWindowProbe& probe, int id) { return probe.Focus() == probe.Item(id); }
    static std::wstring LoadText(HMODULE module, int id)
    {
        // Starts empty, so a missing string gives an empty text rather than stale buffer contents.
        WCHAR text[256] = L"";
        LoadStringW(module, id, text, 256);
        return text;
    }

    CStandInModules m_modules;
};

TEST_F(TroubleShootDlgTest, PagesThroughPicturesAndTexts)
{
    // Declared outside the run so the script can read its page index and picture while the modal
    // loop runs.
    CTroubleShootDlg guide;
    const DialogRun run = RunDialog(
        L"TroubleShootDlg", [&] { return guide.DoModal(Page(IDR_TSG_THREE_PAGES)); },
        [&](CWindowProbe& probe) {
            // The caption is the table's title.
            EXPECT_EQ(L"Replacing a cartridge", probe.Text());
            EXPECT_EQ(3, guide.GetPageCount());
            EXPECT_EQ(LoadText(m_modules.Resources(), IDS_TSG_PAGE_1), probe.Text(IDC_TS_TEXT));
            EXPECT_TRUE(probe.IsVisible(IDC_TS_PICTURE));
            EXPECT_EQ(IDB_TS_INK_1, guide.GetPicture().GetBitmapId());
            EXPECT_EQ(0u, guide.GetPicture().GetTimer()) << "one picture does not animate";
            EXPECT_TRUE(probe.IsVisible(IDC_TS_NEXT) && probe.IsEnabled(IDC_TS_NEXT));
            EXPECT_FALSE(probe.IsVisible(IDC_TS_FINISH));
            EXPECT_FALSE(probe.IsEnabled(IDC_TS_BACK));
            EXPECT_TRUE(probe.IsVisible(IDC_TS_CLOSE));
            EXPECT_EQ(IDC_TS_NEXT, DefaultId(probe));
            EXPECT_TRUE(Focused(probe, IDC_TS_NEXT));
            // Lets the dialog paint before the picture is captured and the screenshot taken.
            probe.Pump(100);
            CCapturedImage picture;
            ASSERT_TRUE(probe.Capture(picture, IDC_TS_PICTURE));
            // The captured control has the dialog's fixed picture size.
            EXPECT_EQ(CTroubleShootDlg::kPictureWidth, picture.width);
            EXPECT_EQ(CTroubleShootDlg::kPictureHeight, picture.height);
            probe.Screenshot();

            EXPECT_TRUE(probe.Click(IDC_TS_NEXT));
            EXPECT_EQ(1, guide.GetPageIndex());
            EXPECT_EQ(LoadText(m_modules.Resources(), IDS_TSG_PAGE_2), probe.Text(IDC_TS_TEXT));
            EXPECT_TRUE(probe.IsEnabled(IDC_TS_BACK));
            EXPECT_EQ(3u, guide.GetPicture().GetFrameCount());
            EXPECT_NE(0u, guide.GetPicture().GetTimer()) << "three pictures cycle";
            // The frame index must move off 0 within 3000 ms, showing the timer really steps
            // through the three frames.
            EXPECT_TRUE(probe.WaitFor([&] { return guide.GetPicture().GetFrameIndex() != 0; }, 3000));
            probe.Screenshot(L"2");

            EXPECT_TRUE(probe.Click(IDC_TS_NEXT));
            EXPECT_EQ(2, guide.GetPageIndex());
            EXPECT_FALSE(probe.IsVisible(IDC_TS_PICTURE)) << "a page without pictures hides the picture";
            EXPECT_EQ(0u, guide.GetPicture().GetTimer());
            EXPECT_FALSE(probe.IsVisible(IDC_TS_NEXT));
            EXPECT_TRUE(probe.IsVisible(IDC_TS_FINISH) && probe.IsEnabled(IDC_TS_FINISH));
            EXPECT_EQ(IDC_TS_FINISH, DefaultId(probe));
            EXPECT_TRUE(Focused(probe, IDC_TS_FINISH));
            probe.Screenshot(L"3");

            EXPECT_TRUE(probe.Click(IDC_TS_BACK));
            EXPECT_EQ(1, guide.GetPageIndex());
            // Posted rather than clicked, because back is disabled on the first page. From page 1
            // the first post reaches page 0, and the second must leave the index there.
            probe.PostCommand(IDC_TS_BACK);
            probe.PostCommand(IDC_TS_BACK);
            probe.Pump(50);
            EXPECT_EQ(0, guide.GetPageIndex()) << "back stops at the first page";
            EXPECT_TRUE(probe.Click(IDC_TS_NEXT));
            EXPECT_TRUE(probe.Click(IDC_TS_NEXT));
            // Likewise the posted next arrives on page 2, where next is hidden, and must not move
            // past the last page.
            probe.PostCommand(IDC_TS_NEXT);
            probe.Pump(50);
            EXPECT_EQ(2, guide.GetPageIndex()) << "next stops at the last page";
            EXPECT_TRUE(probe.Click(IDC_TS_FINISH));
        });
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    // Finish ends the modal loop with IDOK.
    EXPECT_EQ(IDOK, run.result);
}

TEST_F(TroubleShootDlgTest, OnePageShowsOnlyTheTextAndFinish)
{
    CTroubleShootDlg guide;
    const DialogRun run = RunDialog(
        L"TroubleShootDlg_OnePage", [&] { return guide.DoModal(Page(IDR_TSG_ONE_PAGE)); },
        [&](CWindowProbe& probe) {
            EXPECT_EQ(L"Paper jam", probe.Text());
            // A single page shows finish alone; back stays disabled because there is no earlier
            // page.
            EXPECT_TRUE(probe.IsVisible(IDC_TS_FINISH));
            EXPECT_FALSE(probe.IsVisible(IDC_TS_NEXT));
            EXPECT_FALSE(probe.IsVisible(IDC_TS_CLOSE));
            EXPECT_FALSE(probe.IsEnabled(IDC_TS_BACK));
            EXPECT_EQ(IDC_TS_FINISH, DefaultId(probe));
            EXPECT_TRUE(Focused(probe, IDC_TS_FINISH)) << "the focus is on a button the user can see";
            EXPECT_TRUE(probe.IsVisible(IDC_TS_PICTURE));
            EXPECT_EQ(IDB_TS_PAPER_JAM, guide.GetPicture().GetBitmapId());
            probe.Pump(100);
            probe.Screenshot();
            // Return presses the default button.
            probe.Send(0, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(probe.Item(IDOK)));
        });
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    EXPECT_EQ(IDOK, run.result);
}

TEST_F(TroubleShootDlgTest, FirstPageWithoutNextOrFinishKeepsTheFocusOffTheDisabledNext)
{
    CTroubleShootDlg guide;
    const DialogRun run = RunDialog(
        L"TroubleShootDlg_NoNext", [&] { return guide.DoModal(Page(IDR_TSG_DISABLED_NEXT)); },
        [&](CWindowProbe& probe) {
            // This table's first page sets neither next nor finish, the last row of the button
            // table: next stays visible but disabled, and the focus goes to close instead.
            EXPECT_TRUE(probe.IsVisible(IDC_TS_NEXT));
            EXPECT_FALSE(probe.IsEnabled(IDC_TS_NEXT));
            EXPECT_FALSE(Focused(probe, IDC_TS_NEXT));
            EXPECT_TRUE(Focused(probe, IDC_TS_CLOSE));
            EXPECT_TRUE(probe.Click(IDC_TS_CLOSE));
        });
    EXPECT_TRUE(run.found);
    // Close ends the guide with IDOK, the same result as finish.
    EXPECT_EQ(IDOK, run.result);
}

TEST_F(TroubleShootDlgTest, TheInkPagesOfTheStatusObject)
{
    CTroubleShootDlg guide;
    const DialogRun run = RunDialog(
        L"TroubleShootDlg_Ink", [&] { return guide.DoModal(Page(IDR_TROUBLESHOOT_INK)); },
        [&](CWindowProbe& probe) {
            EXPECT_EQ(L"Replacing ink cartridges", probe.Text());
            // These pages name no pictures, so the picture control stays hidden.
            EXPECT_FALSE(probe.IsVisible(IDC_TS_PICTURE)) << "pages without pictures";
            probe.Pump(100);
            probe.Screenshot();
            EXPECT_TRUE(probe.Click(IDC_TS_NEXT));
            probe.Pump(100);
            probe.Screenshot(L"2");
            // The close box ends the guide as finish does.
            probe.Send(0, WM_CLOSE);
        });
    EXPECT_TRUE(run.found);
    EXPECT_FALSE(run.forced);
    EXPECT_EQ(IDOK, run.result);
}

TEST_F(TroubleShootDlgTest, MissingOrBrokenTablesCloseAtOnce)
{
    struct MissingCase
    {
        const char* name;
        int id;
    };
    const MissingCase cases[] = {
        {"no pages", IDR_TSG_NO_PAGES},
        {"rows past the end", IDR_TSG_SHORT},
        {"no resource", 0},
    };
    for (const MissingCase& c : cases) {
        // A fresh dialog for each case, so no page state carries over.
        CTroubleShootDlg guide;
        DialogRunOptions options;
        // Bounds the wait for a window that these tables should never open.
        options.timeoutMs = 3000;
        // An id of 0 passes a null resource instead of looking one up.
        const DialogRun run = RunDialog(
            L"TroubleShootDlg_Missing", [&] { return guide.DoModal(c.id ? Page(c.id) : nullptr); },
            [&](CWindowProbe& probe) { probe.Send(0, WM_CLOSE); }, options);
        // The WM_CLOSE script only matters if a window did appear; for these tables DoModal
        // returns IDOK without showing the guide.
        EXPECT_FALSE(run.found) << c.name << ": the guide never showed";
        EXPECT_FALSE(run.forced) << c.name;
        EXPECT_EQ(IDOK, run.result) << c.name;
    }
}

TEST_F(TroubleShootDlgTest, ATitleWithoutItsEndIsReadToTheResourcesEnd)
{
    CTroubleShootDlg guide;
    const DialogRun run = RunDialog(
        L"TroubleShootDlg_Unended", [&] { return guide.DoModal(Page(IDR_TSG_NO_TITLE_END)); },
        [&](CWindowProbe& probe) {
            // The title has no terminator, so the caption is read up to the resource's last byte,
            // as the "Cut" parse case shows.
            EXPECT_EQ(L"Unended", probe.Text());
            EXPECT_TRUE(probe.Click(IDC_TS_FINISH));
        });
    EXPECT_TRUE(run.found);
    EXPECT_EQ(IDOK, run.result);
}

} // namespace
