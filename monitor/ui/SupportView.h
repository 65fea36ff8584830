#pragma once
// The support pane of the status window: one button that opens the support
// target the window found (a trouble-shooting tool or a support address).
#include "ViewPart.h"

class CSupportView : public CViewPart
{
public:
    CSupportView();

    // 0 without the band's markers.
    int Initialize(HWND dialog, HMODULE module, const ViewInitData* data) override;
    // The button is enabled only where pages can be opened (the window found
    // the ".HTM" file type).
    int SetEnabled(int flag) override;
    // The button is shown only when the window found a support target.
    int SetVisible(int flag) override;
    void Move(int x, int y) override;

    // What the window found; the button follows at once.
    void SetSupportFlags(int htmExists, int targetFound);

private:
    int m_bHtm;
    int m_bTarget;
};
