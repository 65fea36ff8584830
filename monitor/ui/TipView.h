#pragma once
// The tips pane of the status window: a button that shows or hides the
// tips, and a tip text with its help button that change every 15 seconds
// while a job prints (not during its last seconds). Tips are strings of the
// resource library: a count, then pairs of a text and a help context; an
// error tip is added while the printer warns about its ink.
#include "ViewPart.h"
#include <vector>

class CTipView : public CViewPart
{
public:
    // The tip timer of the tip text control and its period.
    static constexpr UINT_PTR kTipTimer = 1;
    static constexpr DWORD kTipPeriod = 3000;
    // Timer ticks a tip stays.
    static constexpr int kTipTicks = 5;
    // A job this close to its end (seconds) keeps its tip.
    static constexpr DWORD kLastSeconds = 14;
    // At most this many tips are read (their ids would run into the help
    // ids' range beyond).
    static constexpr int kMaxTips = 100;

    struct Tip
    {
        UINT uTextId;
        UINT uHelpId;
    };

    CTipView();
    // Gives the tip text control its procedure back.
    ~CTipView() override;

    // Reads the tips, subclasses the tip text control, shows the first tip.
    // 0 without the band's markers or the tip text control.
    int Initialize(HWND dialog, HMODULE module, const ViewInitData* data) override;
    // Kills the tip timer.
    void Terminate() override;
    int SetEnabled(int flag) override;
    // Showing starts the tip timer; hiding kills it and forgets the current tip.
    int SetVisible(int flag) override;
    // The whole band with the tips shown, only the tips button's row without.
    void GetSize(int* width, int* height) override;
    void Move(int x, int y) override;
    // While a job prints: the error tip while the printer warns about ink, a
    // new tip for a new job, the job's time left.
    int SetViewStatus(const CPrinterStatus* status, CProgressInfo* progress) override;

    // The user's choice (DisplayTips): tip text, help button and icon shown.
    void SetTipsShown(int flag);
    int GetTipsShown() const { return m_bTipsShown; }
    // 1 adds the error tip (once), 0 removes it.
    void SetErrorTip(int flag);
    // The current tip's text (the first tip's before any was chosen); empty
    // without tips.
    CWideString GetTipText() const;
    // The current tip's help string id (the first tip's before any was
    // chosen); 0 without tips.
    UINT GetHelpId() const;
    void AddTip(UINT textId, UINT helpId);
    // The next tip (the first after the last); the index stays -1 without tips.
    void ChangeNextTip();
    // One tick of the tip timer.
    void OnTipTimer();

    const std::vector<Tip>& Tips() const { return m_tips; }
    int GetIndex() const { return m_nIndex; }
    int GetCountdown() const { return m_nCountdown; }
    bool IsTimerRunning() const { return m_uTimer != 0; }

private:
    static LRESULT CALLBACK TipWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The tip text control shows the current tip.
    void ShowTipText() const;
    void ApplyTipControls() const;
    void StartTimer();
    void KillTimer();

    std::vector<Tip> m_tips;
    int m_nIndex;
    int m_nCountdown;
    bool m_bErrorPair; // the error tip's strings exist
    int m_bErrorTipPresent;
    DWORD m_dwLastJob;
    bool m_bJobSeen;
    int m_nInfo104Result;
    DWORD m_dwRemaining;
    int m_bTipsShown;
    int m_nShortBottom; // the band's end with the tips hidden
    HWND m_hTipText;    // not owned
    UINT_PTR m_uTimer;
    WNDPROC m_pfnPrevious;
};
