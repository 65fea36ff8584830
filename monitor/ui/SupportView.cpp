/*
 * Shows the support button only while the window has found a support target and the pane is
 * visible. It enables the button only while the ".HTM" type exists and the pane is enabled.
 * SetSupportFlags records both findings and applies them at once.
 */
#include "SupportView.h"
#include "ResourceIds.h"

CSupportView::CSupportView() : m_bHtm(0), m_bTarget(0) {}

int CSupportView::Initialize(HWND dialog, HMODULE module, const ViewInitData* data)
{
    CViewPart::Initialize(dialog, module, data);
    return MeasureBand(IDC_MARK_SUPPORT, IDC_MARK_INK) ? 1 : 0;
}

int CSupportView::SetEnabled(int flag)
{
    const int old = CViewPart::SetEnabled(flag);
    EnableItem(IDC_SUPPORT_BTN, flag && m_bHtm);
    return old;
}

int CSupportView::SetVisible(int flag)
{
    const int old = CViewPart::SetVisible(flag);
    ShowItem(IDC_SUPPORT_BTN, flag && m_bTarget);
    return old;
}

void CSupportView::Move(int x, int y)
{
    const int ids[] = {IDC_SUPPORT_BTN};
    MoveControls(ids, CountOf(ids), x, y);
}

void CSupportView::SetSupportFlags(int htmExists, int targetFound)
{
    m_bHtm = htmExists ? 1 : 0;
    m_bTarget = targetFound ? 1 : 0;
    EnableItem(IDC_SUPPORT_BTN, m_bEnabled && m_bHtm);
    ShowItem(IDC_SUPPORT_BTN, m_bVisible && m_bTarget);
}
