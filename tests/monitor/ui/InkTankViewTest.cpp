// The ink pane's messages to its meters, recorded by a window class of the
// meters' name that this test registers in the stand-in resource library in
// place of the control library: the set-up at the start, levels (reported,
// unknown, not updated), ink conditions and warnings in their order, a reply
// whose ink count is not the model's, a change of cartridges, more inks than
// meters, and the pane's enabling and types.
#include "InkTankView.h"
#include "BaseInfo.h"
#include "ControlLibrary.h"
#include "DriverFixture.h"
#include "FrameworkTestSupport.h"
#include "ModelSettings.h"
#include "ResourceIds.h"
#include "ViewTestSupport.h"
#include "WindowTest.h"
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct MeterMessage
{
    int id;
    int style;
    bool block;
    InkMeterParam param;
};
std::vector<MeterMessage> g_messages;

// Window procedure of the registered meter class: it records each WM_USER and answers 0, and hands
// every other message to the default procedure so the meter windows can still be created, shown
// and enabled.
LRESULT CALLBACK RecordingMeterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER) {
        // The empty braces zero the block, so a message sent without a block is recorded with
        // all-zero values.
        MeterMessage record = {GetDlgCtrlID(window), static_cast<int>(wParam), lParam != 0, {}};
        // lParam is read as a pointer to the sender's block, and the block is copied so that later
        // checks see it as it was when sent.
        if (lParam)
            record.param = *reinterpret_cast<const InkMeterParam*>(lParam);
        g_messages.push_back(record);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// "<meter>:<style>" per message, "-" after a style sent without a block.
std::string Sequence()
{
    std::ostringstream text;
    for (const MeterMessage& m : g_messages)
        text << (text.tellp() > 0 ? " " : "") << m.id << ":" << m.style << (m.block ? "" : "-");
    return text.str();
}

// Returns the first match in arrival order, or null when that meter never got that style; the
// pointer goes stale at the next push or clear of g_messages.
const MeterMessage* Find(int id, int style)
{
    for (const MeterMessage& m : g_messages)
        if (m.id == id && m.style == style)
            return &m;
    return nullptr;
}

// Sets the model's ink count for a test and restores it.
class CInkColorNum
{
public:
    // The value is saved before it is overwritten, so the destructor restores it even when an
    // assertion ends the test early.
    explicit CInkColorNum(int inks) : m_saved(g_ModelSettings.INKCOLORNUM) { g_ModelSettings.INKCOLORNUM = inks; }
    ~CInkColorNum() { g_ModelSettings.INKCOLORNUM = m_saved; }

private:
    int m_saved;
};

// The suite installs a printer once, and each test registers the recording meter class, so the
// pane's meters are created as recording windows.
class InkTankViewTest : public CPrinterTest
{
protected:
    static void SetUpTestSuite() { InstallPrinter(L"InkTankView"); }
    static void TearDownTestSuite() { RemovePrinter(); }
    void SetUp() override
    {
        CPrinterTest::SetUp();
        // After a fatal failure in the base set-up, the class is not registered and the messages
        // are not cleared.
        if (HasFatalFailure())
            return;
        WNDCLASSW meterClass = {};
        meterClass.lpfnWndProc = RecordingMeterProc;
        // The class is registered under the resource module, and TearDown must name the same
        // module to unregister it.
        meterClass.hInstance = m_modules.Resources();
        meterClass.lpszClassName = L"TVInkMeterLIB";
        // Registration fails if the class name is already registered for this module, and the test
        // then stops.
        ASSERT_NE(0, RegisterClassW(&meterClass));
        g_messages.clear();
    }
    void TearDown() override
    {
        // Unregistered after each test so that the next SetUp can register the class again.
        UnregisterClassW(L"TVInkMeterLIB", m_modules.Resources());
        CPrinterTest::TearDown();
    }

    // Runs the host in a type, the script inside its loop.
    void Run(int type, const std::function<void(CWindowProbe&, CInkTankView&)>& script)
    {
        CViewHost host;
        // The type is set in the host's init handler, so the pane already has it when the script
        // starts.
        host.onInit = [&](CViewHost& h) { h.view.ChangeDialogType(type); };
        // RunDialog runs the modal host and calls back with a probe of its window; the script runs
        // inside that loop, and the posted end message then closes the host.
        const DialogRun run = RunDialog(
            L"InkTankView", [&] { return host.DoModal(); },
            [&](CWindowProbe& probe) {
                EXPECT_EQ(1, host.initResult);
                script(probe, host.view.InkTank());
                // Posted rather than sent, so the host ends from its own loop after the script has
                // returned.
                PostMessageW(probe.Window(), kEndHostMessage, 1, 0);
            });
        // The dialog must have been found and must have ended without being forced.
        EXPECT_TRUE(run.found);
        EXPECT_FALSE(run.forced);
    }
};

TEST_F(InkTankViewTest, MetersAreSetUpForTheDefaultCartridges)
{
    Run(IKW_DLGTYPE_DETAIL, [&](CWindowProbe& probe, CInkTankView& pane) {
        // At Initialize: per meter the white back and the set-up, then every
        // meter's empty level; the type change then enabled and showed them.
        const std::string start = "390:26 390:13 391:26 391:13 392:26 392:13 393:26 393:13 390:14 391:14 392:14 393:14";
        // Position 0 means the recorded sequence begins with these entries; later messages from
        // the type change may follow them.
        EXPECT_EQ(0u, Sequence().find(start)) << Sequence();
        const int colours[4] = {2, 3, 4, 1}; // cyan, magenta, yellow, black
        // Meters 390 to 393 are slots 0 to 3; Find checks each meter's first message of a style.
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            const MeterMessage* back = Find(390 + k, kInkStyleBackColor);
            ASSERT_NE(nullptr, back);
            // 0xFFFFFF is white as a Windows COLORREF.
            EXPECT_EQ(0xFFFFFF, back->param.anValue[kParamKind]);
            const MeterMessage* setup = Find(390 + k, kInkStyleScaledSetup);
            ASSERT_NE(nullptr, setup);
            EXPECT_EQ(colours[k], setup->param.anValue[kParamKind]);
            // The selected entry counts from 1, so slot k reports k + 1.
            EXPECT_EQ(k + 1, setup->param.anValue[kParamSelected]);
            EXPECT_EQ(100, setup->param.anValue[kParamHeightPercent]);
            EXPECT_EQ(0, setup->param.anValue[kParamFlag]);
            EXPECT_EQ(-1, setup->param.anValue[kParamExtra]);
            EXPECT_EQ(reinterpret_cast<ULONG_PTR>(m_modules.Bitmaps()),
                      InkMeterParamModule(setup->param, kParamTankMarkModule))
                << "the marks come from the bitmap library";
        }
        EXPECT_EQ(L"Cyan ink cartridge T0712/Cyan/Large", probe.Text(IDC_INK_LABEL_0));
        EXPECT_EQ(L"Magenta ink cartridge T0713", probe.Text(IDC_INK_LABEL_1));
        EXPECT_EQ(L"Yellow ink cartridge T0714/Yellow", probe.Text(IDC_INK_LABEL_2));
        EXPECT_EQ(L"Black ink cartridge T0711/Black", probe.Text(IDC_INK_LABEL_3));
        EXPECT_EQ(3, pane.Codes()[0]);
        EXPECT_EQ(1, pane.Codes()[3]);
    });
}

// One case of MessagesToTheMetersPerStatus: the status to set, either a reply or a forced code,
// and what the meters and controls must show afterwards.
struct InkRow
{
    const char* name;
    const char* reply; // null: a status without reply (forced)
    // Used only when reply is null, as the code passed to MakeForcedStatus.
    int forced;
    std::string sequence; // after the status
    // Elements 1 to 4 of the pane's block, which are read back through Param() and not taken from
    // the messages.
    int levels[4];        // the block's levels 1 to 4 afterwards
    int flag, extra;      // elements 68 and 69 afterwards
    bool remainShown;     // detail type
    bool infoEnabled;
};

TEST_F(InkTankViewTest, MessagesToTheMetersPerStatus)
{
    // In the row "levels above 100 are 100", slot 0 is expected at 100 while the other levels
    // match the first row; in the row "three inks for a model of four", the levels stay 0 and the
    // remaining-ink control is hidden.
    const InkRow rows[] = {
        {"levels",
         "010104 0F0D03 030150 040240 050330 010020",
         0,
         "390:14 391:14 392:14 393:14",
         {80, 64, 48, 32},
         0,
         -1,
         true,
         true},
        {"levels above 100 are 100",
         "010104 0F0D03 030178 040240 050330 010020",
         0,
         "390:14 391:14 392:14 393:14",
         {100, 64, 48, 32},
         0,
         -1,
         true,
         true},
        {"an unknown level is not sent",
         "010104 0F0D03 030150 040240 050372 010020",
         0,
         "390:14 391:14 393:14 392:18",
         {80, 64, 100, 32},
         1,
         1,
         true,
         true},
        {"an empty cartridge",
         "010100 020105 0F0D03 030150 040240 050330 010000",
         0,
         "390:14 391:14 392:14 393:14 393:16-",
         {80, 64, 48, 0},
         0,
         -1,
         true,
         true},
        {"warnings, second kind first",
         "010104 04023011 0F0D03 030150 040240 050330 010020",
         0,
         "390:14 391:14 392:14 393:14 390:15 391:15",
         {80, 64, 48, 32},
         0,
         0,
         true,
         true},
        {"every row kind in order",
         "010104 04021332 0F0D03 03016E 040269 050330 010000",
         0,
         "392:14 393:14 392:15 393:15 390:18 393:16- 391:18",
         {100, 100, 48, 0},
         0,
         1,
         true,
         true},
        {"three inks for a model of four",
         "010104 0F0A03 030150 040240 050330",
         0,
         "390:18 391:18 392:18 393:18",
         {0, 0, 0, 0},
         0,
         0,
         false,
         true},
        {"no reply", nullptr, 21, "390:18 391:18 392:18 393:18", {0, 0, 0, 0}, 0, 0, false, true},
        {"printer in use", nullptr, 16, "390:18 391:18 392:18 393:18", {0, 0, 0, 0}, 0, 0, false, false},
    };
    for (const InkRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A row with a reply builds its status through MakeStatus, and a row without one builds it
        // from its forced code.
        const std::unique_ptr<CPrinterStatus> status =
            row.reply ? MakeStatus(StatusReply(row.reply)) : MakeForcedStatus(row.forced);
        ASSERT_NE(nullptr, status);
        // Each row opens a fresh dialog, so the meters start from the default set-up and not from
        // the previous row's state.
        Run(IKW_DLGTYPE_DETAIL, [&](CWindowProbe& probe, CInkTankView& pane) {
            // The start-up messages are dropped, so only the messages caused by this status are
            // compared.
            g_messages.clear();
            pane.SetViewStatus(status.get(), nullptr);
            EXPECT_EQ(row.sequence, Sequence());
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(row.levels[k], pane.Param().anValue[k + 1]) << "level " << k;
            EXPECT_EQ(row.flag, pane.Param().anValue[kParamFlag]);
            EXPECT_EQ(row.extra, pane.Param().anValue[kParamExtra]);
            EXPECT_EQ(reinterpret_cast<ULONG_PTR>(m_modules.Bitmaps()),
                      InkMeterParamModule(pane.Param(), kParamTankMarkModule))
                << "the mark module stays in the block";
            EXPECT_EQ(row.remainShown, probe.IsVisible(IDC_INK_REMAIN));
            // The remaining-ink control is shown exactly when the pane reports its levels as
            // valid.
            EXPECT_EQ(row.remainShown, pane.LevelsValid() != 0);
            EXPECT_EQ(row.infoEnabled, probe.IsEnabled(IDC_ZUNAINFO_BTN));
            // Block rows carry their mark flag and table.
            for (const MeterMessage& m : g_messages)
                if (m.style == kInkStyleScaledWarning) {
                    EXPECT_EQ(0, m.param.anValue[kParamFlag]);
                    EXPECT_EQ(0, m.param.anValue[kParamExtra]);
                }
        });
    }
}

TEST_F(InkTankViewTest, MarkFlagsOfTheInkConditionRows)
{
    // 'n' (no cartridge) in slot 0, 'r' in slot 1, 'i' in slot 2.
    const std::unique_ptr<CPrinterStatus> status = MakeStatus(StatusReply("010104 0F0D03 03016E 040272 050369 010020"));
    ASSERT_NE(nullptr, status);
    Run(IKW_DLGTYPE_POPUP, [&](CWindowProbe&, CInkTankView& pane) {
        g_messages.clear();
        pane.SetViewStatus(status.get(), nullptr);
        // Only meter 393 gets a level; the other three get the mark style, in the order the pane
        // handles their conditions.
        EXPECT_EQ("393:14 391:18 390:18 392:18", Sequence());
        const struct
        {
            int meter, flag;
        } marks[] = {{391, 1}, {390, 1}, {392, 0}};
        for (const auto& mark : marks) {
            const MeterMessage* m = Find(mark.meter, kInkStyleScaledMark);
            ASSERT_NE(nullptr, m) << mark.meter;
            EXPECT_EQ(mark.flag, m->param.anValue[kParamFlag]) << mark.meter;
            EXPECT_EQ(1, m->param.anValue[kParamExtra]) << mark.meter << ": the ink-condition table";
        }
    });
}

TEST_F(InkTankViewTest, NewCartridgesSetTheMetersAndLabelsUpAgain)
{
    // Black in slot 0, cyan in slot 3.
    const std::unique_ptr<CPrinterStatus> swapped =
        MakeStatus(StatusReply("010104 0F0D03 010050 040240 050330 030120"));
    ASSERT_NE(nullptr, swapped);
    Run(IKW_DLGTYPE_POPUP, [&](CWindowProbe& probe, CInkTankView& pane) {
        g_messages.clear();
        pane.SetViewStatus(swapped.get(), nullptr);
        // A cartridge change replays the whole start-up sequence: the back colour and the set-up
        // for each meter, and then every level.
        EXPECT_EQ("390:26 390:13 391:26 391:13 392:26 392:13 393:26 393:13 390:14 391:14 392:14 393:14", Sequence());
        // Setup kinds follow the new slots: slot 0 now sends the kind that slot 3 sent at
        // start-up, and slot 3 sends the one slot 0 sent.
        EXPECT_EQ(1, Find(390, kInkStyleScaledSetup)->param.anValue[kParamKind]) << "black";
        EXPECT_EQ(2, Find(393, kInkStyleScaledSetup)->param.anValue[kParamKind]) << "cyan";
        EXPECT_EQ(L"Black ink cartridge T0711/Black", probe.Text(IDC_INK_LABEL_0));
        EXPECT_EQ(L"Cyan ink cartridge T0712/Cyan/Large", probe.Text(IDC_INK_LABEL_3));
        // The same cartridges again: levels only.
        g_messages.clear();
        // The same status again finds the cartridges unchanged, so only the levels go out.
        pane.SetViewStatus(swapped.get(), nullptr);
        EXPECT_EQ("390:14 391:14 392:14 393:14", Sequence());
    });
}

TEST_F(InkTankViewTest, MoreInksThanMetersReachOnlyTheFourMeters)
{
    // Raises the model's ink count to 10 for this test, and it is restored when inks leaves scope.
    const CInkColorNum inks(10);
    const std::unique_ptr<CPrinterStatus> status =
        MakeStatus(StatusReply("010104 0F1F03 030101 040202 050303 010004 030105 040206 050307 010008 030109 04020A"));
    ASSERT_NE(nullptr, status);
    StatusBuffer buffer;
    // The status itself must hold all ten inks before the pane is checked.
    ASSERT_EQ(1, status->GetStatusBuffer(&buffer));
    ASSERT_EQ(10, buffer.bInkCount);
    Run(IKW_DLGTYPE_POPUP, [&](CWindowProbe&, CInkTankView& pane) {
        g_messages.clear();
        pane.SetViewStatus(status.get(), nullptr);
        // Ten inks still bring only one message for each of the four meters.
        EXPECT_EQ("390:14 391:14 392:14 393:14", Sequence());
        for (int k = 0; k < 10; ++k)
            EXPECT_EQ(k + 1, pane.Param().anValue[k + 1]) << k;
        EXPECT_EQ(0, pane.Param().anValue[11]) << "nothing past the reply's inks";
    });
}

TEST_F(InkTankViewTest, EnablingAndTypes)
{
    const std::unique_ptr<CPrinterStatus> status = MakeStatus(StatusReply("010104 0F0D03 030150 040240 050330 010020"));
    // The popup type shows and enables the note but hides the info button and the detail note.
    Run(IKW_DLGTYPE_POPUP, [&](CWindowProbe& probe, CInkTankView& pane) {
        pane.SetViewStatus(status.get(), nullptr);
        EXPECT_TRUE(probe.IsVisible(IDC_INK_NOTE));
        EXPECT_TRUE(probe.IsEnabled(IDC_INK_NOTE));
        EXPECT_FALSE(probe.IsVisible(IDC_ZUNAINFO_BTN));
        EXPECT_FALSE(probe.IsVisible(IDC_INK_DETAIL_NOTE));
        g_messages.clear();
        // Disabling sends the mark style to every meter and carries the current levels with it.
        pane.SetEnabled(0);
        EXPECT_EQ("390:18 391:18 392:18 393:18", Sequence());
        // 80 is slot 0's level from this reply, the same as in the row "levels" of the status
        // table.
        EXPECT_EQ(80, g_messages[0].param.anValue[1]) << "the levels go with the mark style";
        EXPECT_FALSE(probe.IsEnabled(IDC_INK_NOTE));
        EXPECT_FALSE(probe.IsEnabled(IDC_INK_LABEL_0));
        g_messages.clear();
        pane.SetEnabled(1);
        // Enabling sends nothing to the meters and only enables the controls again.
        EXPECT_EQ("", Sequence());
        EXPECT_TRUE(probe.IsEnabled(IDC_INK_NOTE));
        EXPECT_TRUE(probe.IsEnabled(IDC_INK_LABEL_0));
        // A disabled pane sends levels no more, only the resets.
        pane.SetEnabled(0);
        g_messages.clear();
        // While disabled, a status is handled without a single meter message.
        pane.SetViewStatus(status.get(), nullptr);
        EXPECT_EQ("", Sequence());
        // Hiding the pane hides its meters, labels and note.
        pane.SetVisible(0);
        EXPECT_FALSE(probe.IsVisible(IDC_INK_METER_0));
        EXPECT_FALSE(probe.IsVisible(IDC_INK_LABEL_3));
        EXPECT_FALSE(probe.IsVisible(IDC_INK_NOTE));
    });
}

} // namespace
