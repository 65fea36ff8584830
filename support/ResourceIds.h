#pragma once
// Ids of the resources that ikwmon and ikwtray read from the driver's
// resource libraries (the language resource library named by "ResDll", the
// bitmap library named by "BmpDll"). The libraries are the driver's, not
// ours: the ids are the contract, what stands behind them is the library's.
// The stand-in libraries of sim/resources include this header, so it holds
// preprocessor definitions only (the resource compiler reads it too).

// Notification items of the settings dialog: IDS_NOTIFY_ITEM_COUNT holds the
// number of items as decimal text, followed by one text per item.
#define IDS_NOTIFY_ITEM_COUNT 1000
#define IDS_NOTIFY_ITEM_ERROR 1001
#define IDS_NOTIFY_ITEM_WARNING 1002
#define IDS_NOTIFY_ITEM_INK 1003
#define IDS_NOTIFY_ITEM_OTHER 1004

// Polling period of local printers in seconds (decimal text), used when the
// driver sets none.
#define IDS_LOCAL_MONITORING_TIMER 1340

// Ink-status web address of models that enable it ("EnableStatUrl",
// "EnableStUrlHdr" in their model data). The query part takes the number of
// levels (%d, always 4), four level texts and two more (%s each: a decimal
// percentage or "NA"); the header in front of it takes the model's address
// name (%s) and the nation number (%d).
#define IDS_INK_STATUS_URL 31086
#define IDS_INK_STATUS_URL_HEADER 31087

// Tray program. The language resource library holds the pop-up menu (its
// sub-menu 0 is the icon's menu; its first item becomes the status-window
// command, labelled with the printer's name); the bitmap library (else the
// language resource library) holds the three icons the user chooses from,
// loaded at 16 x 16.
#define IDR_TRAY_MENU 801
#define IDM_TRAY_STATUS 900
#define IDM_TRAY_PREFERENCES 901
#define IDI_TRAY_ICON_FIRST 700
#define IDI_TRAY_ICON_SECOND 701
#define IDI_TRAY_ICON_THIRD 702
