#pragma once
// The prompt that offers to put the printer's icon into the notification
// area (tray program) and the named mutex that keeps one prompt per printer
// across processes: "ENTRY_ICON_DLG_MUOBJNAME_" + printer name (backslashes
// of network printer names written as "/", see NamedObject.h). The caller
// of CreateMutex holds the mutex while the prompt runs, then releases and
// closes it.
#include "AnimBitmap.h"
#include "CtrlWnd.h"
#include "DialogBase.h"
#include "WideString.h"
#include <vector>

class CEntryIconDlg : public CDialogBase
{
public:
    CEntryIconDlg();
    ~CEntryIconDlg() override;

    // IDOK or IDCANCEL as the user chose; -1 when the prompt could not be
    // shown (no template or resource library).
    INT_PTR DoModal() override;
    // The animation (bitmap library, else resource library) and the text.
    void OnAttach(HWND window) override;

    // The animation's pictures (bitmap ids), set by the creator before
    // DoModal; they change every second.
    void SetFrames(unsigned int count, const int* ids);

    // 1 when the prompt of that printer runs in any process (its mutex
    // exists); 0 otherwise and for a null name.
    static int MultiEntryIconDlgCheck(LPCWSTR printer);
    // 1 with the new mutex in *mutex when this caller created it (not
    // owned); 0 when it existed already (the handle that came back is
    // closed), could not be created, or no printer or out pointer is given.
    static int CreateMutex(LPCWSTR printer, HANDLE* mutex);
    static CWideString MutexName(LPCWSTR printer);

    static constexpr int kPictureWidth = 105;
    static constexpr int kPictureHeight = 80;
    static constexpr unsigned int kFramePeriod = 1000;

    const CAnimBitmap& GetPicture() const { return m_picture; }

protected:
    BOOL OnInitDialog() override;
    // IDOK and IDCANCEL end the prompt with that code.
    INT_PTR OnCommand(WORD id, WORD code, HWND control) override;
    INT_PTR OnDestroy() override;
    void End(int code);

    CAnimBitmap m_picture;
    CCtrlWnd m_text;
    std::vector<int> m_frames;
};
