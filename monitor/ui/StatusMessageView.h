#pragma once
// The status-message pane of the status window: the logo, the status
// picture of the status category with its blinking icon, the main message in
// a large font, the detail message, the trouble-shooting icon and button
// (shown while the status offers trouble-shooting) and, in the pop-up type,
// the document being printed.
#include "AnimBitmap.h"
#include "UniqueHandle.h"
#include "ViewPart.h"

class CStatusMessageView : public CViewPart
{
public:
    CStatusMessageView();
    // Deletes the main message's font.
    ~CStatusMessageView() override;

    // Logo and picture attached, the main message's 12-point font, the
    // trouble-shooting icon; the band from the client top to the support
    // band's marker. 0 without that marker.
    int Initialize(HWND dialog, HMODULE module, const ViewInitData* data) override;
    // Stops the picture's and the logo's timers.
    void Terminate() override;
    int SetEnabled(int flag) override;
    int SetVisible(int flag) override;
    void Move(int x, int y) override;
    int SetViewStatus(const CPrinterStatus* status, CProgressInfo* progress) override;

    // Types above 5 are ignored. A change clears the document name; the
    // detail type hides the document name and lets the detail message reach
    // up to the picture's top.
    void SetType(int type);
    int GetType() const { return m_nType; }
    // Bit 0 enables, bit 1 shows the control, each only while the pane is
    // enabled or visible. 1 for the pane's controls, else 0.
    int SetControlState(int id, int flags);

    const CAnimBitmap& Picture() const { return m_picture; }
    HFONT MainMessageFont() const { return m_hMainFont.Get(); }

private:
    // The trouble-shooting icon and button, and the document name, as pane
    // state, type and status say.
    void ApplyTroubleControls() const;
    void ApplyDocument() const;
    // The detail message's rectangle (its own or the alternate one), at the
    // pane's current position.
    void PlaceDetail() const;

    int m_nType;
    CAnimBitmap m_logo;
    CAnimBitmap m_picture;
    CGdiObject<HFONT> m_hMainFont;
    bool m_bDetailRect;
    RECT m_rcDetail;    // as in the template, client coordinates
    RECT m_rcDetailAlt; // the same reaching up to the picture's top
    DWORD m_dwTroubleType;
    bool m_bDetailShown;
    CWideString m_strDetail;
    int m_nMainMessageId;
};
