#pragma once
// A level bar with an icon centred over it. The owning dialog fills the two
// preset records and copies one of them into the current record.
#include "IconPlacement.h"
#include "LevelBar.h"

class CIconLevelBar : public CLevelBar
{
public:
    // Current record, show flag and module zero; presets left to the owner.
    CIconLevelBar();

    // The bar, then (when the show flag is set) the current icon at the
    // horizontal centre of the client area and at the record's y, at the
    // record's size.
    void OnPaint() override;

    IconPlacement m_preset[2];
    IconPlacement m_current;
    int m_bShowIcon;
    // Module of the icons; null: the bitmap library, else the resource
    // library. Not owned.
    HINSTANCE m_hIconModule;
};
