#pragma once
// The two-sided printing dialog: the first sides of a job are printed; the
// user turns the sheets over and continues, or cancels the job. It runs for
// wait reason 4 only (reason 2 ends it at once with 1), registers itself
// with the status window (its owner) while it is up, and follows the owner's
// moves while the owner is hidden. The text is shown in a rich-edit control,
// in a control of its own for right-to-left texts.
//
// A cancel waits for the progress meter to report the job; if the meter
// never reports again, the close item comes back after a bound, so the
// dialog can always be closed.
#include "AnimBitmap.h"
#include "JobWaitDlg.h"
#include "UniqueHandle.h"

class CDoubleSidesDlg : public CJobWaitDlg
{
public:
    // The timer after a cancel and its bound.
    static constexpr UINT_PTR kCloseTimer = 1;
    static constexpr DWORD kCloseBound = 30000;
    // The picture's frame.
    static constexpr int kPictureWidth = 418;
    static constexpr int kPictureHeight = 102;
    // Top of the right-to-left text control in the dialog's client area.
    static constexpr int kRtlTextTop = 150;

    // Loads the rich-edit library from the system folder.
    CDoubleSidesDlg();
    // Frees it.
    ~CDoubleSidesDlg() override;

    using CJobWaitDlg::DoModal;
    // 1 at once without meter or job id.
    INT_PTR DoModal(DWORD reason, CProgressMeter* meter, int nameKind, LPCWSTR name, DWORD jobId) override;
    // Unregisters from the owner, then the base end.
    void End(int result) override;
    BOOL OnInitDialog() override;
    // Another wait: handed to the owner, ends with 2.
    void OnProgressIFWait(WPARAM wParam, LPARAM lParam) override;
    // Cancel (the job is cancelled; the meter's report ends the dialog),
    // continue (ends with 1), Escape (as close).
    BOOL OnCommand(int id) override;
    using CJobWaitDlg::OnCommand;
    // Moves a hidden owner along.
    INT_PTR OnMove(int x, int y) override;
    // The close bound.
    INT_PTR OnTimer(UINT_PTR id) override;
    // The owner's error notice ends the dialog.
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Right-to-left when the dialog's style or the text says so: the text
    // goes into a rich-edit window of its own (control 390 when that cannot
    // be made). True for right-to-left.
    BOOL JudgeRtlRightReading();

    HWND GetTextControl() const { return m_hText; }
    bool IsRightToLeft() const { return m_bRtl != 0; }
    bool IsCloseEnabled() const { return m_bCloseEnabled; }
    bool IsRichEditLoaded() const { return m_hRichEdit.IsValid(); }

private:
    void OnCancel();
    void OnContinue();
    // The close bound ran out: the system menu's close item comes back.
    void OnCloseBound();
    // Close, Escape: only once the close item came back.
    INT_PTR OnClose() override;
    void SetCloseItem(bool enable) const;

    CModuleHandle m_hRichEdit;
    int m_bInitialized;
    CAnimBitmap m_picture;
    int m_bRtl;
    HWND m_hText;       // the rich-edit window or control 390, not owned
    bool m_bRegistered; // the owner was told this window
    bool m_bCloseEnabled;
    UINT_PTR m_uCloseTimer;
};
