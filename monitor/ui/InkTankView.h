#pragma once
// The ink pane of the status window: four ink meters (one per cartridge
// slot) with the cartridges' names under them, a note, and in the detail type
// a row with the remaining-ink text and the button of the ink information
// dialog. The meters are controls of the control library (InkMeter.h); the
// pane sends them their styles and one parameter block.
//
// Whatever the model's ink count or a reply says, the pane drives only its
// four meters and the block's twelve levels.
#include "InkMeterParam.h"
#include "ViewPart.h"

class CInkTankView : public CViewPart
{
public:
    static constexpr int kMeterCount = 4;
    // Styles of the meters (InkMeterParam.h).
    static constexpr int kSetupStyle = kInkStyleScaledSetup;
    static constexpr int kLevelStyle = kInkStyleScaledLevel;
    static constexpr int kHeightPercent = 100;

    CInkTankView();

    // The marks' module in the block (the bitmap library, else the resource
    // library), the default cartridge codes, the meters set up
    // and sent their empty levels, the names under them. The band reaches
    // from its marker to the button band's marker, in the detail type to the
    // end of its detail row. 0 without those markers.
    int Initialize(HWND dialog, HMODULE module, const ViewInitData* data) override;
    // 0: the meters get their mark style with the block, the note and the
    // names are disabled. 1 with valid levels enables the note and the names.
    int SetEnabled(int flag) override;
    int SetVisible(int flag) override;
    // The detail type's band ends below the detail row.
    void GetSize(int* width, int* height) override;
    void Move(int x, int y) override;
    // Levels, cartridge codes and ink conditions of the status's reply.
    int SetViewStatus(const CPrinterStatus* status, CProgressInfo* progress) override;

    // Sets each meter up for the colour of its cartridge code.
    virtual void SetMeterStyle(HWND dialog, const WORD* codes);

    void SetType(int type) { m_nType = type; }
    int GetType() const { return m_nType; }
    // The block as last sent (levels 1 to 12 at the meters' kinds).
    const InkMeterParam& Param() const { return m_param; }
    int LevelsValid() const { return m_bLevelsValid; }
    const WORD* Codes() const { return m_wCodes; }

private:
    // Sends one style with the block (or none) to meter slot k.
    void SendToMeter(int slot, int style, const InkMeterParam* param) const;
    // The name of the cartridge of each slot's code under its meter.
    void WriteLabels() const;
    // Enables the note of the current type.
    void EnableNote(bool enable) const;
    // The ink-information button: disabled while the printer is busy with
    // another program (status 16).
    void EnableInfoButton(const CPrinterStatus* status) const;

    InkMeterParam m_param;
    int m_nInkColorNum;
    WORD m_wCodes[kMeterCount];
    int m_bLevelsValid;
    int m_nType;
    int m_nDetailBottom; // end of the detail row
};
