#pragma once
// The print-job wait dialogs: while a print job waits for the user (turn the
// sheets for two-sided printing, set the platen-gap lever), the status
// window runs one of them until the wait is settled. A wait dialog takes the
// progress meter's notices over while it runs and gives them back when it
// ends. Its result: 1 go on (the window clears the wait reason), 2 the job
// was cancelled or the wait ended otherwise (the reason stays set).
//
// A wait dialog ends once: the first end's result stands, later ends do
// nothing; a dialog ended from outside (the status window or the thread
// ended first) answers 2. Every wait notice for the owner
// (WM_PROGRESSIF_WAIT) that arrives while the dialog runs - the dialog's own
// hand-over included - is kept (a repeat of one kept already only once) and
// posted to the owner again after the dialog's loop, so the owner never
// handles one inside the dialog's loop and none is lost.
#include "ModelessDlgBase.h"
#include "WideString.h"
#include <vector>

class CProgressMeter;

// From the two-sided dialog to its owner: lParam the dialog's window while
// it runs, 0 at its end.
#define WM_USERWAITDLG (WM_USER + 70)
// From the owner to the two-sided dialog: an error status arrived.
#define WM_USERWAITERR (WM_USER + 71)

// Results of the wait dialogs.
constexpr int kWaitGoOn = 1;
constexpr int kWaitEnded = 2;

// Delete reasons the dialogs give the progress meter.
constexpr DWORD kCancelReasonDoubleSides = 0xFFFF0000;
constexpr DWORD kCancelReasonPlatenGap = 0x00070000;

class CJobWaitDlg : public CModelessDlgBase
{
public:
    explicit CJobWaitDlg(int templateId);
    ~CJobWaitDlg() override;

    using CModelessDlgBase::DoModal;
    // Keeps the owner's wait notices for after the loop.
    BOOL PreTranslateMessage(MSG* message) override;
    // The dialogs open no status channel of their own: nothing to release.
    virtual void ReleaseStatusChannel();
    // Runs the dialog for a waiting job of the meter (owner: SetOwner):
    // nameKind 1 with the printer name, 0 with the port name. 1 at once
    // without meter, name or job id, and when the dialog cannot be made; 2
    // when it was ended from outside.
    virtual INT_PTR DoModal(DWORD reason, CProgressMeter* meter, int nameKind, LPCWSTR name, DWORD jobId);
    // Ends the dialog with the result, unless it has ended already: the
    // meter's notices go back to where they went before.
    virtual void End(int result);
    // Takes the meter's notices over; ends with 1 (and answers FALSE) when
    // the meter has no wait reason left.
    BOOL OnInitDialog() override;
    // The meter's status notice: the job goes on (or is gone): ends with 2.
    virtual void OnProgressIFStatus(WPARAM wParam, LPARAM lParam);
    // Another wait: handed to the owner, ends with 1.
    virtual void OnProgressIFWait(WPARAM wParam, LPARAM lParam);
    // A status channel could not be opened: ends with 1.
    virtual void OnStatusChannelFailure(WPARAM wParam, LPARAM lParam);
    // A status of a watched printer: nothing (no dialog watches one).
    virtual void OnStatusResult(WPARAM wParam, LPARAM lParam);
    // A command of the dialog's controls while it has not ended (the buttons
    // of an ended dialog do nothing more); TRUE when handled. The base
    // handles none.
    virtual BOOL OnCommand(int id);
    // Gives the command to OnCommand(int) until the dialog has ended.
    INT_PTR OnCommand(WORD id, WORD code, HWND control) override;
    // The meter's and the status channel's notices.
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    bool HasEnded() const { return m_bEnded; }
    int EndResult() const { return m_nResult; }
    DWORD GetWaitReason() const { return m_dwWaitReason; }
    DWORD GetJobId() const { return m_dwJobId; }

protected:
    // The meter's notice window becomes this dialog.
    void TakeOverNotices();
    void RestoreNotices();
    // Shown and brought to the foreground (when that fails: raised topmost
    // and back without activation).
    void BringUp() const;
    // Both answer buttons disabled: the user has answered.
    void DisableAnswers(int first, int second) const;
    // Posts the wait notice to the owner (kept until the loop has ended).
    void PassWaitToOwner(WPARAM wParam, LPARAM lParam) const;
    CWideString LoadText(UINT id) const;

    HWND m_hPrevNotice; // the meter's notice window before, not owned
    bool m_bNoticeTaken;
    DWORD m_dwWaitReason;
    CProgressMeter* m_pMeter; // borrowed for one DoModal
    DWORD m_dwJobId;
    int m_bWatchPrinter; // 0: no status channel is opened
    int m_nNameKind;
    CWideString m_strName;

private:
    bool m_bEnded;
    int m_nResult;
    std::vector<MSG> m_deferred;
};
