// Animated bitmaps in a live dialog: the stand-in bitmap library's printer
// picture in every form (24 and 8 bits opaque and keyed, 16- and 32-bit bit
// fields, core header, 16 used colours), the control sized to the picture,
// frames stepped by the timer, overlay and blink icons, the module order,
// a missing picture, and the two ways of drawing keyed pictures.
//
// The picture (sim/resources/makeimages.py) is 96 x 64: magenta around a
// printer body RGB(90, 100, 120) with a green lamp at (78, 44); the sheet
// above it reaches up to row 18, 10 or 2 in frames 1, 2 and 3.
#include "AnimBitmap.h"
#include "FrameworkTestSupport.h"
#include "ResourceIds.h"
#include "WindowTest.h"
#include <gtest/gtest.h>
#include <cstdlib>

namespace {

const COLORREF kMagenta = RGB(255, 0, 255);
const COLORREF kBody = RGB(90, 100, 120);
const COLORREF kLamp = RGB(0, 200, 0);
const COLORREF kSheet = RGB(250, 250, 250);
const COLORREF kBackground = RGB(0, 128, 64); // back brush of the keyed pictures
const COLORREF kWarnYellow = RGB(255, 210, 0);
const COLORREF kBlinkRed = RGB(230, 30, 30);
// Each picture is 96 x 64; ExpectPicture checks that the captured control has this size.
const int kWidth = 96;
const int kHeight = 64;

// Compares each channel on its own; tolerance covers formats that drop low bits. For example, with
// tolerance 8, a 565 picture whose body red of 90 reads back as 88 still matches.
bool Near(COLORREF actual, COLORREF expected, int tolerance)
{
    return std::abs(GetRValue(actual) - GetRValue(expected)) <= tolerance &&
           std::abs(GetGValue(actual) - GetGValue(expected)) <= tolerance &&
           std::abs(GetBValue(actual) - GetBValue(expected)) <= tolerance;
}

struct PictureCase
{
    const char* name;
    int control;
    int bitmap;
    bool keyed;
    int frame;     // 0, 1, 2: the sheet's height
    int tolerance; // colour steps lost by the format
};

// The rows are in the same order as m_pictures, so m_pictures[i] shows row i; m_pictures[2] is the
// 8-bit control.
const PictureCase kPictures[] = {
    {"24 bits", IDC_FWT_PIC_24, IDB_FWT_PRINTER_24_1, false, 0, 0},
    {"24 bits keyed", IDC_FWT_PIC_24_KEYED, IDB_FWT_PRINTER_24_1, true, 0, 0},
    {"8 bits", IDC_FWT_PIC_8, IDB_FWT_PRINTER_8, false, 0, 0},
    {"8 bits keyed", IDC_FWT_PIC_8_KEYED, IDB_FWT_PRINTER_8, true, 0, 0},
    {"16-bit fields", IDC_FWT_PIC_565, IDB_FWT_PRINTER_565, false, 2, 8},
    {"32-bit fields", IDC_FWT_PIC_32BF, IDB_FWT_PRINTER_32BF, false, 0, 0},
    {"core header", IDC_FWT_PIC_CORE, IDB_FWT_PRINTER_CORE, false, 1, 0},
};
constexpr int kPictureCount = sizeof(kPictures) / sizeof(kPictures[0]);

// Samples five points. The corner is outside the printer, (48,44) is on the body and (78,44) on
// the lamp. Row 12 is sheet from frame index 1 on, and row 4 only at index 2. For example, frame
// index 1 fills the sheet up to row 10, so row 12 is sheet and row 4 is still background.
void ExpectPicture(CWindowProbe& probe, int control, bool keyed, int frame, int tolerance)
{
    CCapturedImage image;
    ASSERT_TRUE(probe.Capture(image, control));
    EXPECT_EQ(kWidth, image.width) << "the control takes the picture's size";
    EXPECT_EQ(kHeight, image.height);
    EXPECT_TRUE(Near(image.At(0, 0), keyed ? kBackground : kMagenta, tolerance)) << std::hex << image.At(0, 0);
    EXPECT_TRUE(Near(image.At(48, 44), kBody, tolerance)) << std::hex << image.At(48, 44);
    EXPECT_TRUE(Near(image.At(78, 44), kLamp, tolerance)) << std::hex << image.At(78, 44);
    // In a keyed picture the magenta around the printer is replaced by the back brush, so the
    // expected background depends on keyed.
    const COLORREF above = frame >= 1 ? kSheet : (keyed ? kBackground : kMagenta);
    EXPECT_TRUE(Near(image.At(48, 12), above, tolerance)) << std::hex << image.At(48, 12);
    const COLORREF top = frame == 2 ? kSheet : (keyed ? kBackground : kMagenta);
    EXPECT_TRUE(Near(image.At(48, 4), top, tolerance)) << std::hex << image.At(48, 4);
    if (keyed) {
        const RECT all = {0, 0, image.width, image.height};
        // A keyed picture must leave no key-colour pixel anywhere in the control.
        EXPECT_EQ(0, image.Count(all, kMagenta)) << "no key colour is left";
    }
}

class AnimBitmapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_modules.Loaded());
        m_back = CreateSolidBrush(kBackground);
        // Runs once the dialog window exists. Size and back brush are set before SetBitmap so the
        // picture is sized and keyed with them; the frames control gets no bitmap until a test
        // sets frames.
        m_dialog.onAttach = [this](HWND window) {
            for (int i = 0; i < kPictureCount; ++i) {
                m_pictures[i].Attach(GetDlgItem(window, kPictures[i].control), kPictures[i].keyed);
                m_pictures[i].m_nWidth = kWidth;
                m_pictures[i].m_nHeight = kHeight;
                m_pictures[i].m_hBackBrush = m_back;
                m_pictures[i].SetBitmap(kPictures[i].bitmap);
            }
            m_frames.Attach(GetDlgItem(window, IDC_FWT_PIC_FRAMES), FALSE);
            m_frames.m_nWidth = kWidth;
            m_frames.m_nHeight = kHeight;
        };
    }
    // Timers are stopped before the shared back brush that the keyed pictures paint with is
    // deleted.
    void TearDown() override
    {
        for (CAnimBitmap& picture : m_pictures)
            picture.StopAnimation();
        m_frames.StopAnimation();
        DeleteObject(m_back);
    }

    DialogRun Run(const std::wstring& name, const std::function<void(CWindowProbe&)>& script)
    {
        return RunDialog(
            name, [&] { return m_dialog.DoModal(); }, script);
    }

    CStandInModules m_modules;
    HBRUSH m_back = nullptr;
    CAnimBitmap m_pictures[kPictureCount];
    CAnimBitmap m_frames;
    CTestDialog m_dialog{IDD_FWT_PICTURES};
};

TEST_F(AnimBitmapTest, ShowsEveryBitmapFormOpaqueAndKeyed)
{
    const int frames[] = {IDB_FWT_PRINTER_24_1, IDB_FWT_PRINTER_24_2, IDB_FWT_PRINTER_24_3};
    const DialogRun run = Run(L"AnimBitmap_Pictures", [&](CWindowProbe& probe) {
        // The frames control gets its three frames here, since its row in kPictures expects frame
        // index 1 at the start.
        EXPECT_EQ(1, m_frames.SetFrames(3, frames));
        for (const PictureCase& row : kPictures) {
            SCOPED_TRACE(row.name);
            ExpectPicture(probe, row.control, row.keyed, row.frame, row.tolerance);
        }
        EXPECT_TRUE(probe.Screenshot());

        // Another picture in the same control: 16 colours used, frame 2.
        m_pictures[2].SetBitmap(IDB_FWT_PRINTER_8_USED);
        // The 8-bit control now shows the used-colours picture, which draws the sheet of frame
        // index 1.
        ExpectPicture(probe, IDC_FWT_PIC_8, false, 1, 0);
        EXPECT_TRUE(probe.Click(IDOK));
    });
    EXPECT_TRUE(run.found);
    EXPECT_EQ(IDOK, run.result);
}

TEST_F(AnimBitmapTest, FramesStepWithTheTimerAndWrap)
{
    const int frames[] = {IDB_FWT_PRINTER_24_1, IDB_FWT_PRINTER_24_2, IDB_FWT_PRINTER_24_3};
    const DialogRun run = Run(L"AnimBitmap_Frames", [&](CWindowProbe& probe) {
        HWND control = probe.Item(IDC_FWT_PIC_FRAMES);
        // A null list or a zero count is refused with 0.
        EXPECT_EQ(0, m_frames.SetFrames(3, nullptr));
        EXPECT_EQ(0, m_frames.SetFrames(0, frames));

        // One frame is shown but starts no timer.
        EXPECT_EQ(1, m_frames.SetFrames(1, frames + 1));
        EXPECT_EQ(0u, m_frames.GetTimer()) << "one picture does not animate";
        EXPECT_EQ(IDB_FWT_PRINTER_24_2, m_frames.GetBitmapId());

        EXPECT_EQ(1, m_frames.SetFrames(3, frames));
        EXPECT_EQ(CAnimBitmap::kTimerId, m_frames.GetTimer());
        EXPECT_EQ(IDB_FWT_PRINTER_24_1, m_frames.GetBitmapId());
        // Each tick moves one frame on and wraps after the third: 2, 3, 1, 2.
        const int expected[] = {IDB_FWT_PRINTER_24_2, IDB_FWT_PRINTER_24_3, IDB_FWT_PRINTER_24_1, IDB_FWT_PRINTER_24_2};
        for (int id : expected) {
            SendMessageW(control, WM_TIMER, CAnimBitmap::kTimerId, 0);
            EXPECT_EQ(id, m_frames.GetBitmapId());
        }
        SendMessageW(control, WM_TIMER, CAnimBitmap::kTimerId + 1, 0);
        EXPECT_EQ(IDB_FWT_PRINTER_24_2, m_frames.GetBitmapId()) << "another timer's tick changes nothing";
        // After the four ticks the control shows IDB_FWT_PRINTER_24_2, which draws frame index 1.
        ExpectPicture(probe, IDC_FWT_PIC_FRAMES, false, 1, 0);

        // The real timer at a short period runs through all frames.
        m_frames.m_nPeriod = 20;
        EXPECT_EQ(1, m_frames.SetFrames(3, frames));
        EXPECT_TRUE(probe.WaitFor([&] { return m_frames.GetBitmapId() == IDB_FWT_PRINTER_24_3; }, 2000));
        EXPECT_TRUE(probe.WaitFor([&] { return m_frames.GetBitmapId() == IDB_FWT_PRINTER_24_1; }, 2000));

        // StopAnimation clears both the timer and the frame list.
        m_frames.StopAnimation();
        EXPECT_EQ(0u, m_frames.GetTimer());
        EXPECT_EQ(0u, m_frames.GetFrameCount());
        EXPECT_TRUE(probe.Click(IDOK));
    });
    EXPECT_TRUE(run.found);
}

TEST_F(AnimBitmapTest, OverlayAndBlinkIcons)
{
    const int frames[] = {IDB_FWT_PRINTER_24_1, IDB_FWT_PRINTER_24_2};
    const DialogRun run = Run(L"AnimBitmap_Icons", [&](CWindowProbe& probe) {
        CAnimBitmap& still = m_pictures[0];
        HWND stillControl = probe.Item(IDC_FWT_PIC_24);

        // A steady overlay is shown at once, without a timer.
        const IconPlacement warn = {IDI_FWT_WARN, 60, 2, 32, 32, 0};
        still.SetOverlay(&warn);
        EXPECT_EQ(1, still.IsOverlayVisible());
        EXPECT_EQ(0u, still.GetTimer());
        CCapturedImage image;
        ASSERT_TRUE(probe.Capture(image, IDC_FWT_PIC_24));
        const RECT overlayArea = {60, 2, 92, 34};
        // More than 50 warning-yellow pixels inside the square show the overlay was painted.
        EXPECT_GT(image.Count(overlayArea, kWarnYellow), 50);
        EXPECT_TRUE(probe.Screenshot(L"overlay"));

        // A blinking one is toggled by the timer's ticks.
        IconPlacement blinking = warn;
        blinking.bBlink = 1;
        still.SetOverlay(&blinking);
        EXPECT_EQ(CAnimBitmap::kTimerId, still.GetTimer());
        // Whatever the current phase is, one tick must flip it.
        const int visible = still.IsOverlayVisible();
        SendMessageW(stillControl, WM_TIMER, CAnimBitmap::kTimerId, 0);
        EXPECT_NE(visible, still.IsOverlayVisible());
        // With no overlay and no frames left, nothing changes at a tick, so the timer stops.
        still.SetOverlay(nullptr);
        EXPECT_EQ(0, still.IsOverlayVisible());
        EXPECT_EQ(0u, still.GetTimer()) << "no overlay and no frames: the timer stops";

        // A steady overlay leaves running frames alone.
        EXPECT_EQ(1, m_frames.SetFrames(2, frames));
        m_frames.SetOverlay(&warn);
        EXPECT_EQ(CAnimBitmap::kTimerId, m_frames.GetTimer());

        // The blink icon: loaded at the extent, shown first, toggled, restarted, removed.
        still.SetBlinkIcon(IDI_FWT_BLINK, FALSE);
        EXPECT_NE(nullptr, still.GetBlinkIcon());
        EXPECT_EQ(1, still.GetBlinkPhase());
        EXPECT_EQ(CAnimBitmap::kTimerId, still.GetTimer());
        ASSERT_TRUE(probe.Capture(image, IDC_FWT_PIC_24));
        EXPECT_TRUE(image.At(48, 32) == kBlinkRed) << std::hex << image.At(48, 32);
        SendMessageW(stillControl, WM_TIMER, CAnimBitmap::kTimerId, 0);
        EXPECT_EQ(0, still.GetBlinkPhase());
        ASSERT_TRUE(probe.Capture(image, IDC_FWT_PIC_24));
        EXPECT_EQ(kBody, image.At(48, 44)) << "hidden in the second phase";
        // Setting the blink icon again with TRUE puts it back to phase 1.
        still.SetBlinkIcon(IDI_FWT_BLINK, TRUE);
        EXPECT_EQ(1, still.GetBlinkPhase());
        EXPECT_EQ(CAnimBitmap::kTimerId, still.GetTimer());
        // Icon id 0 removes the blink icon, and with it the reason for a timer.
        still.SetBlinkIcon(0, FALSE);
        EXPECT_EQ(nullptr, still.GetBlinkIcon());
        EXPECT_EQ(0u, still.GetTimer());
        EXPECT_TRUE(probe.Click(IDOK));
    });
    EXPECT_TRUE(run.found);
}

TEST_F(AnimBitmapTest, TheTimerRunsOnlyWhileATickChangesWhatIsShown)
{
    const int frames[] = {IDB_FWT_PRINTER_24_1, IDB_FWT_PRINTER_24_2, IDB_FWT_PRINTER_24_3};
    const int oneFrame[] = {IDB_FWT_PRINTER_24_2, IDB_FWT_PRINTER_24_2};
    const DialogRun run = Run(L"AnimBitmap_Timer", [&](CWindowProbe& probe) {
        HWND control = probe.Item(IDC_FWT_PIC_FRAMES);
        m_frames.m_nPeriod = 20;
        // Hidden before the frames are set, so SetFrames must not start a timer for a control
        // nobody can see.
        ShowWindow(control, SW_HIDE);
        EXPECT_EQ(1, m_frames.SetFrames(3, frames));
        EXPECT_EQ(0u, m_frames.GetTimer()) << "hidden frames change nothing on screen";
        probe.Pump(100);
        EXPECT_EQ(IDB_FWT_PRINTER_24_1, m_frames.GetBitmapId());

        // SW_SHOWNA shows the control without activating it; the timer starts again as soon as it
        // is visible.
        ShowWindow(control, SW_SHOWNA);
        EXPECT_EQ(CAnimBitmap::kTimerId, m_frames.GetTimer()) << "shown: the frames step again at once";
        EXPECT_TRUE(probe.WaitFor([&] { return m_frames.GetBitmapId() == IDB_FWT_PRINTER_24_3; }, 2000));

        ShowWindow(control, SW_HIDE);
        EXPECT_EQ(0u, m_frames.GetTimer());
        const int hiddenAt = m_frames.GetBitmapId();
        probe.Pump(100); // five periods
        EXPECT_EQ(hiddenAt, m_frames.GetBitmapId()) << "no step while hidden";
        ShowWindow(control, SW_SHOWNA);
        EXPECT_EQ(CAnimBitmap::kTimerId, m_frames.GetTimer());

        // Frames that are all one picture show nothing new at a tick.
        EXPECT_EQ(1, m_frames.SetFrames(2, oneFrame));
        EXPECT_EQ(0u, m_frames.GetTimer());
        EXPECT_EQ(IDB_FWT_PRINTER_24_2, m_frames.GetBitmapId());

        // A blink icon and a blinking overlay blink only while shown.
        CAnimBitmap& still = m_pictures[0];
        HWND stillControl = probe.Item(IDC_FWT_PIC_24);
        ShowWindow(stillControl, SW_HIDE);
        still.SetBlinkIcon(IDI_FWT_BLINK, FALSE);
        EXPECT_EQ(0u, still.GetTimer());
        ShowWindow(stillControl, SW_SHOWNA);
        EXPECT_EQ(CAnimBitmap::kTimerId, still.GetTimer());
        still.SetBlinkIcon(0, FALSE);
        EXPECT_EQ(0u, still.GetTimer());
        const IconPlacement blinking = {IDI_FWT_WARN, 60, 2, 32, 32, 1};
        ShowWindow(stillControl, SW_HIDE);
        still.SetOverlay(&blinking);
        EXPECT_EQ(0u, still.GetTimer());
        ShowWindow(stillControl, SW_SHOWNA);
        EXPECT_EQ(CAnimBitmap::kTimerId, still.GetTimer());
        // A blinking placement with icon id 0, which has nothing to show.
        const IconPlacement noIcon = {0, 60, 2, 32, 32, 1};
        still.SetOverlay(&noIcon);
        // Stopping first clears the timer left from the previous overlay, so the next check sees
        // only what the icon-less overlay starts.
        still.StopAnimation();
        still.SetOverlay(&noIcon);
        EXPECT_EQ(0u, still.GetTimer()) << "a blinking overlay without an icon shows nothing";
        still.SetOverlay(nullptr);
        EXPECT_TRUE(probe.Click(IDOK));
    });
    EXPECT_TRUE(run.found);
}

TEST_F(AnimBitmapTest, PicturesComeFromOwnModuleElseBitmapElseResourceLibrary)
{
    const DialogRun run = Run(L"AnimBitmap_Modules", [&](CWindowProbe& probe) {
        CAnimBitmap& picture = m_pictures[0];
        {
            // No bitmap library: the language library's copy of the picture.
            CDefaultModulesScope resourcesOnly(m_modules.Resources(), nullptr);
            picture.SetBitmap(IDB_FWT_PRINTER_24_1);
            ExpectPicture(probe, IDC_FWT_PIC_24, false, 0, 0);
            // Only the bitmap library holds this one.
            picture.SetBitmap(IDB_FWT_PRINTER_24_3);
            // The picture's own module is looked in first; it is reset afterwards so later lookups
            // go back to the default order.
            picture.m_hModule = m_modules.Bitmaps();
            ExpectPicture(probe, IDC_FWT_PIC_24, false, 2, 0);
            picture.m_hModule = nullptr;
        }
        // A picture that is nowhere: the wrapper paints nothing, the static
        // its own background, and the control keeps its size.
        HWND control = probe.Item(IDC_FWT_PIC_24);
        // The control is shrunk to 40 x 30 first, so a missing picture keeping that size can be
        // seen instead of 96 x 64.
        SetWindowPos(control, nullptr, 0, 0, 40, 30, SWP_NOMOVE | SWP_NOZORDER);
        // An id 50 past the first picture, which the shown code expects no module to hold.
        picture.SetBitmap(IDB_FWT_PRINTER_24_1 + 50);
        CCapturedImage image;
        ASSERT_TRUE(probe.Capture(image, IDC_FWT_PIC_24));
        EXPECT_EQ(40, image.width);
        // Nothing is drawn by the wrapper, so the pixel is the static control's button-face
        // background.
        EXPECT_EQ(GetSysColor(COLOR_BTNFACE), image.At(5, 5)) << std::hex << image.At(5, 5);
        EXPECT_TRUE(probe.Click(IDOK));
    });
    EXPECT_TRUE(run.found);
}

// Draws a picture with magenta columns onto blue, one way or the other.
void DrawKeyedStripes(CDibPicture& dest, bool useMaskBlt)
{
    const int width = 24;
    const int height = 8;
    // A 24 x 8 red picture with magenta columns 0-5 and 12-13 to be keyed out.
    CDibPicture work(width, height, RGB(200, 0, 0));
    work.Fill({0, 0, 6, height}, kMagenta);
    work.Fill({12, 0, 14, height}, kMagenta);
    HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
    HDC maskDc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(maskDc, mask);
    // With the source's background colour set to magenta, the colour-to-monochrome blit sets the
    // mask to 1 on magenta pixels and to 0 elsewhere.
    SetBkColor(work.Dc(), kMagenta);
    BitBlt(maskDc, 0, 0, width, height, work.Dc(), 0, 0, SRCCOPY);
    SelectObject(maskDc, old);
    DeleteDC(maskDc);
    // The same mask and source are drawn either through MaskBlt or through the plain-blit path, as
    // the flag chooses.
    EXPECT_TRUE(CAnimBitmap::DrawMasked(dest.Dc(), work.Dc(), mask, width, height, useMaskBlt));
    DeleteObject(mask);
}

TEST(AnimBitmapDrawTest, MaskBltAndPlainBlitsGiveTheSamePixels)
{
    CDibPicture maskBltPicture(24, 8, RGB(0, 0, 255));
    CDibPicture blitsPicture(24, 8, RGB(0, 0, 255));
    DrawKeyedStripes(maskBltPicture, true);
    DrawKeyedStripes(blitsPicture, false);
    const CCapturedImage withMaskBlt = maskBltPicture.Pixels();
    const CCapturedImage withBlits = blitsPicture.Pixels();
    // The key columns must show the blue underneath and every other pixel the red, identically for
    // both ways of drawing.
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 24; ++x) {
            const bool key = x < 6 || (x >= 12 && x < 14);
            const COLORREF expected = key ? RGB(0, 0, 255) : RGB(200, 0, 0);
            EXPECT_EQ(expected, withMaskBlt.At(x, y)) << x << "," << y;
            EXPECT_EQ(expected, withBlits.At(x, y)) << x << "," << y;
        }
    }
}

} // namespace
