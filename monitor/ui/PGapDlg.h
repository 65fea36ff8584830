#pragma once
// The platen-gap dialog: a job waits until the user has set the platen-gap
// lever for thick paper (wait reason 128) or back to normal after it (2048),
// then resumes it, or stops the job.
#include "AnimBitmap.h"
#include "JobWaitDlg.h"

class CPGapDlg : public CJobWaitDlg
{
public:
    static constexpr int kPictureWidth = 111;
    static constexpr int kPictureHeight = 88;

    CPGapDlg();

    using CJobWaitDlg::DoModal;
    // 1 at once without meter or job id.
    INT_PTR DoModal(DWORD reason, CProgressMeter* meter, int nameKind, LPCWSTR name, DWORD jobId) override;
    // The base's take-over; then the picture (and the text for reason 2048),
    // and the dialog comes up.
    BOOL OnInitDialog() override;
    // The job's status: ends with 2.
    void OnProgressIFStatus(WPARAM wParam, LPARAM lParam) override;
    // Another wait: handed to the owner, ends with 1 (the base's).
    // Resume (ends with 1) and stop (cancels the job, ends with 2).
    BOOL OnCommand(int id) override;

    const CAnimBitmap& Picture() const { return m_picture; }

private:
    void OnResumeBtn();
    void OnStopBtn();

    CAnimBitmap m_picture;
};
