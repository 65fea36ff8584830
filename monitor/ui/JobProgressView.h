#pragma once
// The job-progress pane of the status window: the job being printed (its
// document, sheets, time left, paper and media, progress bar and a printing
// animation that shows a paused job), the job buttons (stop, pause or resume,
// cancel), the buy-now and the runner button.
#include "AnimBitmap.h"
#include "LevelBar.h"
#include "OwnerDrawButton.h"
#include "ProgressMeter.h"
#include "ViewPart.h"

class CJobProgressView : public CViewPart
{
public:
    CJobProgressView();

    // Logo, cleared texts, the bar at 0 of 100, the printing animation, the
    // buy-now button; the band from its marker to the client bottom. 0
    // without the marker.
    int Initialize(HWND dialog, HMODULE module, const ViewInitData* data) override;
    // Stops the animation.
    void Terminate() override;
    // Every control follows the flag; buy-now is shown only when the window
    // allows it.
    int SetEnabled(int flag) override;
    int SetVisible(int flag) override;
    void Move(int x, int y) override;
    // The progress copy's job, when it holds one.
    int SetViewStatus(const CPrinterStatus* status, CProgressInfo* progress) override;
    void OnDrawItem(int id, const DRAWITEMSTRUCT* item) override;

    // Shows one job record.
    void UpdateJob(const PMJobInfo& job);
    // Bit 0 enables, bit 1 shows the control, each only while the pane is
    // enabled or visible. 1 for the texts, animation, bar and job buttons,
    // else 0.
    int SetControlState(int id, int flags);
    // The window's request to disable (enable 0) or enable (1) a job
    // button (stop, pause or resume, cancel); visibility is kept, and
    // enabling takes effect only while the pane is enabled. 1 for those ids,
    // else 0.
    int EnableButton(int id, int enable);
    void SetBuyNowFlag(int flag);
    void SetBuyNowText(LPCWSTR text);

    const CLevelBar& ProgressBar() const { return m_bar; }
    const CAnimBitmap& Animation() const { return m_animation; }
    const COwnerDrawButton& BuyNowButton() const { return m_buyNow; }

private:
    // The bar at value of maximum.
    void SetBar(int value, int maximum);

    CAnimBitmap m_logo;
    CAnimBitmap m_animation;
    CLevelBar m_bar;
    COwnerDrawButton m_buyNow;
    int m_bBuyNow;
    bool m_bProperties; // property codes seen
    WORD m_wProperty[3];
    CWideString m_strPaper;
    int m_nPauseCaption; // string id shown on the pause button, 0 before the first job
};
