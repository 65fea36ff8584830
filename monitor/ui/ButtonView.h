#pragma once
// The button pane of the status window: the main button (IDOK) and the sub
// button, whose captions are the string ids of their actions (the status
// row's button ids), the buy-now button and the runner button. The main and
// sub buttons exist only in the pop-up and detail types.
#include "OwnerDrawButton.h"
#include "ViewPart.h"

class CButtonView : public CViewPart
{
public:
    CButtonView();

    // The buy-now button drawn in its own colours; 0 without the band's markers.
    int Initialize(HWND dialog, HMODULE module, const ViewInitData* data) override;
    // Pop-up and detail types with 1: the main and sub buttons enabled as
    // their captions allow; otherwise both disabled. Buy-now and runner
    // follow the flag.
    int SetEnabled(int flag) override;
    // Pop-up and detail types with 1: main and sub shown as their captions
    // allow, buy-now when the window allows it, the runner; otherwise all
    // four hidden.
    int SetVisible(int flag) override;
    // While the pane is enabled and visible: the sub button in the pop-up
    // type, the main button in the detail type, when that one is shown.
    int SetFocus() override;
    void Move(int x, int y) override;
    void OnDrawItem(int id, const DRAWITEMSTRUCT* item) override;

    // The dialog type (1 to 4) the pane is shown in.
    void SetType(int type) { m_nType = type; }
    int GetType() const { return m_nType; }
    // Captions: a non-zero id with a non-empty string shows and enables its
    // button with that text; otherwise the button is hidden and disabled. A
    // button whose id changes is no longer held (EnableButton).
    void SetCondition(int mainId, int subId);
    // The window's request to disable (enable 0) or enable again (1) the
    // main button (IDOK) or the sub button: a held button stays disabled
    // whatever its caption allows. 1 for those two ids, else 0.
    int EnableButton(int id, int enable);
    // The main button (IDOK) or the sub button is held disabled by the window.
    bool IsHeld(int id) const;
    // The window's buy-now flag: the buy-now button may be shown.
    void SetBuyNowFlag(int flag);
    // Caption of the buy-now button (string 31299 until set).
    void SetBuyNowText(LPCWSTR text);

    const COwnerDrawButton& BuyNowButton() const { return m_buyNow; }

private:
    // Shows, hides, enables and disables the main and sub buttons as
    // captions, pane state, type and holds say.
    void ApplyConditionButtons() const;
    bool InButtonTypes() const { return m_nType == 1 || m_nType == 2; }

    int m_nType;
    int m_nConditions[2]; // caption ids of the main and sub buttons
    bool m_bCaption[2];   // the caption id has a string
    bool m_bHeld[2];      // held disabled by the window
    int m_bBuyNow;
    COwnerDrawButton m_buyNow;
};
