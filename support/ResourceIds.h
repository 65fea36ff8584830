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

// Monitoring registration: the message box of the settings dialog that tells
// that shared printers cannot be monitored on this system, and its caption.
#define IDS_MONITOR_CAPTION 1100
#define IDS_SHARED_MONITOR_UNAVAILABLE 1226
