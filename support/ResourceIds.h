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

// Cartridge names, detail messages and trouble-shooting pages of the status
// object's services. A cartridge name is followed directly by the cartridge's
// type text from the driver data file, so it ends with its own separator. The
// four ids of each table are the slots 0 to 3: cyan, magenta, yellow, black.
#define IDS_CARTRIDGE_NAME_CY 30665 // name before the type text
#define IDS_CARTRIDGE_NAME_MA 30666
#define IDS_CARTRIDGE_NAME_YE 30667
#define IDS_CARTRIDGE_NAME_BK 30668
#define IDS_CARTRIDGE_VNAME_CY 31400 // colour names of the ink-order features
#define IDS_CARTRIDGE_VNAME_MA 31401
#define IDS_CARTRIDGE_VNAME_YE 31402
#define IDS_CARTRIDGE_VNAME_BK 31403
#define IDS_CARTRIDGE_DETAIL_CY 4150 // names in the detail messages
#define IDS_CARTRIDGE_DETAIL_MA 4151
#define IDS_CARTRIDGE_DETAIL_YE 4152
#define IDS_CARTRIDGE_DETAIL_BK 4153
// Detail messages of status rows. Those about cartridges hold one %s, which
// takes the names of the cartridges concerned, each followed by a line break.
#define IDS_DETAIL_PAPER_JAM 3010
#define IDS_DETAIL_INK_END 3024
#define IDS_DETAIL_INK_SETUP 3026
#define IDS_DETAIL_INK_MISSING 3029
#define IDS_DETAIL_INK_UNKNOWN 3032
#define IDS_DETAIL_INK_CHECK 3047
#define IDS_DETAIL_INK_LOW 3051
#define IDS_DETAIL_INK_LOW_SECOND 3052
// Trouble-shooting page n: RCDATA IDR_TROUBLESHOOT_PAGE_BASE + n, a page
// table (16-bit words: page count, then per page text string id, picture
// count, first picture id, flags 1 last / 2 next / 4 back / 8 close) followed
// by the title as a zero-terminated ANSI text. No page 0.
#define IDR_TROUBLESHOOT_PAGE_BASE 11010
#define IDR_TROUBLESHOOT_INK 11011
#define IDR_TROUBLESHOOT_PAPER_JAM 11012
#define IDS_TROUBLESHOOT_INK_1 11110
#define IDS_TROUBLESHOOT_INK_2 11111
#define IDS_TROUBLESHOOT_PAPER_JAM_1 11112
// Window tests of the dialog framework and the control wrappers: templates
// and texts of the stand-in language libraries, pictures and icons of the
// stand-in bitmap library (IKWBMP.DLL; IDB_FWT_PRINTER_24_1 also in the
// language libraries). Not read by the product.
#define IDD_FWT_BASIC 38000        // "MS Sans Serif" 8 points
#define IDD_FWT_BASIC10 38001      // the same in "MS Sans Serif" 10 points
#define IDD_FWT_TAHOMA 38002       // the same in "Tahoma" 8 points
#define IDD_FWT_HELV 38003         // the same in "Helv" 8 points
#define IDD_FWT_LABELS 38004
#define IDD_FWT_LEVELBARS 38005
#define IDD_FWT_PICTURES 38006
#define IDD_FWT_BUTTONS 38007
#define IDD_FWT_MISSING 38099      // no such template

#define IDB_FWT_PRINTER_24_1 38100 // 96 x 64, magenta = transparent; frames 1 to 3
#define IDB_FWT_PRINTER_24_2 38101
#define IDB_FWT_PRINTER_24_3 38102
#define IDB_FWT_PRINTER_8 38103      // 8 bits, 256 colours
#define IDB_FWT_PRINTER_8_USED 38104 // 8 bits, 16 colours used
#define IDB_FWT_PRINTER_565 38105    // 16 bits, bit fields
#define IDB_FWT_PRINTER_32BF 38106   // 32 bits, bit fields
#define IDB_FWT_PRINTER_CORE 38107   // 8 bits, core header
#define IDI_FWT_INK 38120
#define IDI_FWT_WARN 38121
#define IDI_FWT_BLINK 38122

#define IDC_FWT_TEXT 38200
#define IDC_FWT_CHECK 38201
#define IDC_FWT_RETRY 38202
#define IDC_FWT_HIDDEN 38203
#define IDC_FWT_SIMPLE 38210
#define IDC_FWT_SIMPLE_BOLD 38211
#define IDC_FWT_STATIC_LABEL 38212
#define IDC_FWT_FITTED 38213
#define IDC_FWT_FITS 38214
#define IDC_FWT_TINY 38215
#define IDC_FWT_BAR_LTR 38220
#define IDC_FWT_BAR_TTB 38221
#define IDC_FWT_BAR_RTL 38222
#define IDC_FWT_BAR_BTT 38223
#define IDC_FWT_BAR_ICON 38224
#define IDC_FWT_PIC_24 38230
#define IDC_FWT_PIC_24_KEYED 38231
#define IDC_FWT_PIC_8 38232
#define IDC_FWT_PIC_8_KEYED 38233
#define IDC_FWT_PIC_565 38234
#define IDC_FWT_PIC_32BF 38235
#define IDC_FWT_PIC_CORE 38236
#define IDC_FWT_PIC_FRAMES 38237
#define IDC_FWT_ODB_PLAIN 38240
#define IDC_FWT_ODB_ICON 38241
#define IDC_FWT_ODB_DISABLED 38242
#define IDC_FWT_ODB_PRESSED 38243

#define IDS_FWT_READY 38300
#define IDS_FWT_LONG_TEXT 38301

// Monitoring settings dialogs and the status agent's wait dialog. Templates
// and texts of the language resource library; the on/off strip (16 pixels
// per picture, picture 0 off and 1 on, RGB(0, 0, 128) transparent), the
// previews, the small icons and the three tray icons (32 x 32) of the bitmap
// library, else of the language library. The tray program shows the same
// three icons.
#define IDD_IKWENV 100       // the settings dialog
#define IDD_IKWENV2 101      // the same with the ink-order boxes
#define IDD_WAIT_AGENT 111   // shown while the status agent is switched
#define IDC_ENV_NOTIFY_LIST 200
#define IDC_ENV_SOUND_ICON 201
#define IDC_ENV_SOUND 202
#define IDC_ENV_DEFAULTS 203
#define IDC_ENV_TRAY_ICON 204
#define IDC_ENV_ICON_LIST 205
#define IDC_ENV_TRAY 206
#define IDC_ENV_PREVIEW 207
#define IDC_ENV_SHARED 208
#define IDC_ENV_NOTIFY_FRAME 220
#define IDC_ENV_TRAY_FRAME 221
#define IDC_ENV_ICON_LABEL 222
#define IDC_ENV_PREVIEW_LABEL 223
#define IDC_WAIT_MESSAGE 222
#define IDC_ENV_IO_POPUP 31036
#define IDC_ENV_IO_BANNER 31037
#define IDC_ENV_PACKAGE 31038
#define IDM_HELP_WHATS_THIS 243
#define IDS_HELP_WHATS_THIS 244
#define IDS_ENV_IO_BANNER 250
#define IDS_ENV_PACKAGE 260
#define IDS_MESSAGE_CAPTION 1100
#define IDS_ENV_NOTIFY_HEADER 1120
#define IDS_ENV_STATE_HEADER 1121
#define IDS_ENV_ON 1122
#define IDS_ENV_OFF 1123
#define IDS_SHARED_NWLINK 1226
#define IDS_SETTINGS_CAPTION 1360
#define IDS_WAIT_AGENT 3003
#define IDB_ENV_ONOFF 400
#define IDB_ENV_PREVIEW_NONE 500
#define IDB_ENV_PREVIEW_FIRST 501  // 501 to 503: icons 0 to 2
#define IDI_ENV_TRAY 611
#define IDI_ENV_SOUND 612
#define IDI_TRAY_ICON_FIRST 700
#define IDI_TRAY_ICON_SECOND 701
#define IDI_TRAY_ICON_THIRD 702
