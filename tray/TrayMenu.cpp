// The icon's pop-up menu and its commands.
#include "MainFrame.h"
#include "ResourceIds.h"
#include "TraceScope.h"

bool CMainFrame::BuildMenu()
{
    m_hMenu = LoadMenuW(m_resLib.Get(), MAKEINTRESOURCEW(IDR_TRAY_MENU));
    const HMENU popup = m_hMenu ? GetSubMenu(m_hMenu, 0) : nullptr;
    if (!popup)
        return false;
    // The first item opens the status window and carries the printer's name.
    MENUITEMINFOW item = {};
    item.cbSize = sizeof(item);
    item.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE;
    item.wID = IDM_TRAY_STATUS;
    item.fState = MFS_DEFAULT;
    item.dwTypeData = const_cast<LPWSTR>(KeyName());
    SetMenuItemInfoW(popup, 0, TRUE, &item);
    return true;
}

void CMainFrame::OnCommand(int id)
{
    if (id == IDM_TRAY_STATUS)
        OnPrinterStatus();
}

void CMainFrame::OnPrinterStatus()
{
    // The status window is started by the runner program (to come with the
    // menu's commands).
    AppendLog(L"CMainFrame::OnPrinterStatus");
}
