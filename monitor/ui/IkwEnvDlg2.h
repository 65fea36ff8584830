#pragma once
// The monitoring settings dialog of printers whose driver offers the
// ordering service (template 101): the settings of CIkwEnvDlg and three more
// boxes, the ink-order pop-up switch ("IoEnablePopup"), the promotion banner
// switch ("SS_GetBanner") and, when the template has it, the ink-package
// pop-up switch ("EnvCheck" under "IC_JP"). The first two exist only while
// the driver's ordering key (IoUrlKey.h) does.
#include "IkwEnvDlg.h"

class CIkwEnvDlg2 : public CIkwEnvDlg
{
public:
    CIkwEnvDlg2() = default;
    ~CIkwEnvDlg2() override = default;

    BOOL GetFromReg() override;
    BOOL SetToReg() override;
    void UpdateData(int toMembers) override;
    INT_PTR DoModal() override;

    // What the dialog holds, for tests.
    int IsIoUrlMissing() const { return m_bIoUrlMissing; }
    int IsPromoChkEnabled() const { return m_bIoPromoChkEnable; }
    int IsPackageBoxMissing() const { return m_bPackageBoxMissing; }

protected:
    BOOL OnInitDialog() override;
    const HelpContextEntry* HelpContexts() const override;
    DWORD ContextAtPoint(POINT screen) const override;

private:
    int m_bIoUrlMissing = 0;
    int m_bIoPromoHide = 0;
    int m_bIoPromoChkEnable = 0;
    int m_nIoEnablePopup = 0;
    int m_nGetBanner = 0;
    int m_bPackageBoxMissing = 1;
    int m_nEnvCheck = 1;
};
