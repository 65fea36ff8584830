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
#define IDD_FWT_BASIC 38000   // "MS Sans Serif" 8 points
#define IDD_FWT_BASIC10 38001 // the same in "MS Sans Serif" 10 points
#define IDD_FWT_TAHOMA 38002  // the same in "Tahoma" 8 points
#define IDD_FWT_HELV 38003    // the same in "Helv" 8 points
#define IDD_FWT_LABELS 38004
#define IDD_FWT_LEVELBARS 38005
#define IDD_FWT_PICTURES 38006
#define IDD_FWT_BUTTONS 38007
#define IDD_FWT_MISSING 38099 // no such template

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

// Cartridge chips: the ink information dialog (one row per cartridge slot
// 0 to 3: production date, cartridge name, colour name, genuine text and the
// slot's ink icon), its texts and icons, and the hidden dialog of the chip
// checks.
#define IDD_INK_INFO 106
#define IDD_ZUNA_CHECK 107
#define IDC_ZUNAINFO_DATE_0 30615 // 30615 + 5 x slot
#define IDC_ZUNAINFO_DATE_1 30620
#define IDC_ZUNAINFO_DATE_2 30625
#define IDC_ZUNAINFO_DATE_3 30630
#define IDC_ZUNAINFO_CARTRIDGE_0 30616 // 30616 + 5 x slot
#define IDC_ZUNAINFO_CARTRIDGE_1 30621
#define IDC_ZUNAINFO_CARTRIDGE_2 30626
#define IDC_ZUNAINFO_CARTRIDGE_3 30631
#define IDC_ZUNAINFO_COLOR_0 30618 // 30618 + 5 x slot
#define IDC_ZUNAINFO_COLOR_1 30623
#define IDC_ZUNAINFO_COLOR_2 30628
#define IDC_ZUNAINFO_COLOR_3 30633
#define IDC_ZUNAINFO_GENUINE_0 30619 // 30619 + 5 x slot
#define IDC_ZUNAINFO_GENUINE_1 30624
#define IDC_ZUNAINFO_GENUINE_2 30629
#define IDC_ZUNAINFO_GENUINE_3 30634
#define IDC_ZUNAINFO_ICON_0 420 // 420 + slot
#define IDC_ZUNAINFO_ICON_1 421
#define IDC_ZUNAINFO_ICON_2 422
#define IDC_ZUNAINFO_ICON_3 423
#define IDS_ZUNAINFO_NONE 30690 // a field that stays empty or cannot be read
#define IDS_ZUNAINFO_DATE 30691 // production date: year mod 100 (%d), month (%d)
#define IDS_ZUNAINFO_GENUINE 30692
#define IDS_ZUNAINFO_NOT_GENUINE 30694
#define IDS_ZUNAINFO_AT_SIGN 30696    // stands for the code 0x40 in the model data's "ZUNA" names
#define IDS_ZUNAINFO_BLACK_NAME 30780 // + n: colour name of the "ZUNA" entry BLACKnn
#define IDS_ZUNAINFO_COLOR_NAME 30800 // + n: colour name of the "ZUNA" entry COLORnn
// Ink icons of the slots by the status reply's ink code (bitmap library).
#define IDI_ZUNA_BLACK 779
#define IDI_ZUNA_PHOTO_BLACK 780
#define IDI_ZUNA_CYAN 781
#define IDI_ZUNA_MAGENTA 782
#define IDI_ZUNA_LIGHT_CYAN 783
#define IDI_ZUNA_LIGHT_MAGENTA 784
#define IDI_ZUNA_YELLOW 785
#define IDI_ZUNA_RED 786
#define IDI_ZUNA_ORANGE 787
#define IDI_ZUNA_GREEN 788
#define IDI_ZUNA_BLUE 789
#define IDI_ZUNA_GREY 790
#define IDI_ZUNA_LIGHT_GREY 791
// Marks of the ink-meter control in the image library ("BmpDll"): the
// warning and the error mark, each in four square sizes, largest first, at
// the id, id + 4, id + 8 and id + 12; the mask of each picture is its id + 2
// (pictures white outside the mark, masks black on the mark, white
// elsewhere).
#define IDB_INKMETER_WARNING 15000
#define IDB_INKMETER_ERROR 15001

// Window tests of the control library (ink meter, track bar): templates of
// the stand-in language libraries. Not read by the product.
#define IDD_CTT_INKMETERS 38400
#define IDD_CTT_TRACKBARS 38401
#define IDC_CTT_TANK 38410 // style 9 / 10, click id IDC_CTT_CLICK
#define IDC_CTT_CARTRIDGE 38411
#define IDC_CTT_SCALED 38412
#define IDC_CTT_TANK3D 38413
#define IDC_CTT_OPAQUE 38414
#define IDC_CTT_CLICK 38415       // command id a click on a scaled meter sends
#define IDC_CTT_TRACK 38420       // normal layout
#define IDC_CTT_TRACK_SMALL 38421 // small layout (at most 22 pixels high)
#define IDC_CTT_TRACK_NEXT 38422  // a button in the track bar's group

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
// Small dialogs of the status window, the sound module and the ink-package
// pop-up. Templates and texts of the language resource library, pictures of
// the bitmap library, sounds of the sound library ("WAVRES", else the
// language resource library).
#define IDD_TROUBLESHOOT 103 // trouble-shooting guide
#define IDC_TS_FINISH IDOK   // finish button of the last page
#define IDC_TS_PICTURE 230   // the page's pictures (160 x 120)
#define IDC_TS_TEXT 231
#define IDC_TS_BACK 232
#define IDC_TS_NEXT 233
#define IDC_TS_CLOSE 234
#define IDB_TS_INK_1 11210 // pictures of the trouble-shooting pages, 160 x 120
#define IDB_TS_INK_2 11211
#define IDB_TS_INK_3 11212
#define IDB_TS_PAPER_JAM 11213

#define IDD_VERSION 104      // versions of the package's parts
#define IDC_VER_MODEL 289    // model data ("TVWVER")
#define IDC_VER_VIEWER 290   // status viewer program
#define IDC_VER_LIBRARY 291  // the monitor library itself
#define IDC_VER_QBAPI 292    // communication library
#define IDC_VER_RECEIVER 293 // status receiver program
#define IDC_VER_ENV_MARK 294 // notice: the communication library reports no environment
#define IDC_VER_ENV_TEXT 295
#define IDC_VER_QBAPI_LABEL 296
#define IDC_VER_RECEIVER_LABEL 297

#define IDD_ENTRY_ICON 145    // tray-icon registration prompt
#define IDC_ENTRY_PICTURE 245 // animation, 105 x 80
#define IDC_ENTRY_TEXT 246
#define IDS_ENTRY_ICON_TEXT 247
#define IDB_ENTRY_ICON_OFF 500 // notification area without the printer's icon
#define IDB_ENTRY_ICON_ON 501  // ... with it

// Notification sounds (WAVE resources): the sound ids of the status rows.
#define IDW_STATUS_SOUND_1 16001
#define IDW_STATUS_SOUND_3 16003
#define IDW_STATUS_SOUND_7 16007
#define IDW_STATUS_SOUND_8 16008
#define IDW_STATUS_SOUND_9 16009
#define IDW_STATUS_SOUND_10 16010
#define IDW_STATUS_SOUND_11 16011

// Ink-package pop-up (variant 1: 120, variant 2 with the address button: 129)
// and its print confirmation (121).
#define IDD_PACKAGE_POPUP 120
#define IDD_PACKAGE_CONFIRM 121
#define IDD_PACKAGE_POPUP2 129
#define IDS_PACKAGE_CAPTION 31131
#define IDS_PACKAGE_PRINT 31132
#define IDS_PACKAGE_CLOSE 31133
#define IDS_PACKAGE_NO_MORE 31134
#define IDS_PACKAGE_CONFIRM_TEXT 31135
#define IDS_PACKAGE_CONFIRM_CANCEL 31136
#define IDS_PACKAGE_CONFIRM_PRINT 31137
#define IDS_PACKAGE_OPEN 31138
#define IDS_PACKAGE_URL 31139 // address format: model ID, package text, site number (%s each)
#define IDC_PACKAGE_PRINT 31141
#define IDC_PACKAGE_CLOSE 31142
#define IDC_PACKAGE_PICTURE 31143 // owner-drawn static
#define IDC_PACKAGE_NO_MORE 31144
#define IDC_PACKAGE_OPEN 31145
#define IDC_CONFIRM_PRINT 31151
#define IDC_CONFIRM_CANCEL 31152
#define IDC_CONFIRM_TEXT 31153
// Ink table of variant 2: 16-bit records {ink number, bitmap id, string id},
// ended by ink number 0xFFFF.
#define IDR_PACKAGE_INK_TABLE 31190
// Package pictures by colour code (bitmap library).
#define IDB_PACKAGE_CL 31199
#define IDB_PACKAGE_BK 31200
#define IDB_PACKAGE_C 31201
#define IDB_PACKAGE_M 31202
#define IDB_PACKAGE_Y 31203
#define IDB_PACKAGE_LC 31204
#define IDB_PACKAGE_LM 31205
#define IDB_PACKAGE_DY 31206
#define IDB_PACKAGE_GR 31207
#define IDB_PACKAGE_PH 31208
#define IDB_PACKAGE_MB 31209
#define IDB_PACKAGE_RD 31210
#define IDB_PACKAGE_BL 31221
#define IDB_PACKAGE_CLR 31222
// Package texts of the stand-in ink table: IDS_PACKAGE_INK_BASE + ink number
// (0 to 12), and IDS_PACKAGE_INK_CL for ink number 99.
#define IDS_PACKAGE_INK_BASE 31160
#define IDS_PACKAGE_INK_CL 31179

// Window tests of the small dialogs: trouble-shooting page tables of odd
// shapes (language libraries). Not read by the product.
#define IDR_TSG_ONE_PAGE 39000      // one page, finish only
#define IDR_TSG_THREE_PAGES 39001   // three pages with pictures
#define IDR_TSG_NO_PAGES 39002      // page count 0
#define IDR_TSG_SHORT 39003         // says three pages, holds one and a half
#define IDR_TSG_NO_TITLE_END 39004  // title without its terminator
#define IDR_TSG_DISABLED_NEXT 39005 // a first page that offers neither next nor finish
#define IDS_TSG_PAGE_1 39010
#define IDS_TSG_PAGE_2 39011
#define IDS_TSG_PAGE_3 39012
// Monitoring settings dialogs and the status agent's wait dialog. Templates
// and texts of the language resource library; the on/off strip (16 pixels
// per picture, picture 0 off and 1 on, RGB(0, 0, 128) transparent), the
// previews, the small icons and the three tray icons (32 x 32) of the bitmap
// library, else of the language library. The tray program shows the same
// three icons.
#define IDD_IKWENV 100     // the settings dialog
#define IDD_IKWENV2 101    // the same with the ink-order boxes
#define IDD_WAIT_AGENT 111 // shown while the status agent is switched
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
#define IDB_ENV_PREVIEW_FIRST 501 // 501 to 503: icons 0 to 2
#define IDI_ENV_TRAY 611
#define IDI_ENV_SOUND 612
// Status window parts: the status window's dialog (one band of controls per
// pane, each band's top marked by a hidden control), the print-job wait
// dialogs, their texts, pictures and icons.
#define IDD_STATUS_WINDOW 102
#define IDD_DOUBLE_SIDES 105 // two-sided printing (also the wait dialogs' default)
#define IDD_PLATEN_GAP 124
// Pane markers (hidden): the top of the support, ink, button, tips and job
// bands, and the end of the ink band's detail row.
#define IDC_MARK_SUPPORT 380
#define IDC_MARK_INK 385
#define IDC_MARK_BUTTONS 381
#define IDC_MARK_TIPS 379
#define IDC_MARK_JOB 382
#define IDC_MARK_INK_DETAIL 30603
// Status message pane.
#define IDC_STATUS_LOGO 377
#define IDC_STATUS_PICTURE 210
#define IDC_MAIN_MESSAGE 384
#define IDC_DETAIL_MESSAGE 212
#define IDC_TROUBLE_ICON 241
#define IDC_TROUBLE_SHOOT_BTN 215
#define IDC_STATUS_DOCUMENT 307
// Support pane.
#define IDC_SUPPORT_BTN 386
// Ink pane: meters 390 + slot, labels 359 + slot.
#define IDC_INK_METER_0 390
#define IDC_INK_METER_1 391
#define IDC_INK_METER_2 392
#define IDC_INK_METER_3 393
#define IDC_INK_LABEL_0 359
#define IDC_INK_LABEL_1 360
#define IDC_INK_LABEL_2 361
#define IDC_INK_LABEL_3 362
#define IDC_INK_NOTE 311 // other types than the detail window
#define IDC_ZUNAINFO_BTN 30600
#define IDC_INK_REMAIN 30601
#define IDC_INK_DETAIL_NOTE 30602 // the detail window
// Button pane (and IDOK, the main button).
#define IDC_SUB_BTN 325
#define IDC_BUYNOW_BTN 388
#define IDC_RUNNER_BTN 410
// Tips pane.
#define IDC_TIP_BTN 317
#define IDC_TIP_TEXT 318
#define IDC_TIP_ICON 319
#define IDC_HELP_BTN 320
#define IDC_TIP_LINE 216
// Job-progress pane.
#define IDC_JOB_LOGO 378
#define IDC_JOB_DOCUMENT 300
#define IDC_JOB_PAGES 301
#define IDC_JOB_TIME 302
#define IDC_JOB_ANIMATION 304
#define IDC_JOB_PROGRESS 305
#define IDC_JOB_PAPER 306
#define IDC_PRNSTOP_BTN 308
#define IDC_PRNPAUSE_BTN 309
#define IDC_PRNCANCEL_BTN 310
#define IDC_JOB_BUYNOW_BTN 389
#define IDC_JOB_RUNNER_BTN 411
// Two-sided printing dialog: the text (a rich-edit control), the one made
// for right-to-left texts, the picture, cancel and continue.
#define IDC_DS_TEXT 390
#define IDC_DS_RTL_TEXT 3999
#define IDC_DS_PICTURE 391
#define IDC_DS_CANCEL 308
#define IDC_DS_CONTINUE 309
// Platen-gap dialog.
#define IDC_PG_RESUME 31300
#define IDC_PG_STOP 31301
#define IDC_PG_PICTURE 31302
#define IDC_PG_TEXT 31304
// Texts. Captions of the main and sub buttons are IDS_BUTTON_* (the status
// rows' button ids); IDS_JOB_SHEETS takes two numbers (%d, %d: the sheet
// printed and the sheets), IDS_JOB_MINUTES and IDS_JOB_SECONDS one (%d).
#define IDS_STATUS_TITLE 1100 // the same text as IDS_MESSAGE_CAPTION
#define IDS_JOB_PAPER_SIZE 1500
#define IDS_JOB_MEDIA_TYPE 1560
#define IDS_BUTTON_NONE 1600
#define IDS_BUTTON_STOP 1601
#define IDS_JOB_PAUSE 1602
#define IDS_JOB_RESUME 1603
#define IDS_BUTTON_DISCHARGE_PAPER 1605
#define IDS_BUTTON_INK_CANCEL 1606
#define IDS_BUTTON_INK_RETURN 1608
#define IDS_BUTTON_INK_STOPRESET 1612
#define IDS_BUTTON_INK_OFFLINE_CANCEL 1614
#define IDS_JOB_SHEETS 1700
#define IDS_JOB_MINUTES 1702
#define IDS_JOB_SECONDS 1703
// Tips: IDS_TIP_COUNT the number of tips as decimal text (the error tip
// counted), tip k text IDS_TIP_TEXT + k and help context IDS_TIP_HELP + k
// (decimal, or hexadecimal after "0x"), the error tip's text and help.
#define IDS_ERROR_TIP_TEXT 2201
#define IDS_ERROR_TIP_HELP 2202
#define IDS_TIP_COUNT 2203
#define IDS_TIP_TEXT 2300
#define IDS_TIP_HELP 2400
#define IDS_DOUBLE_SIDES_TEXT 4000
#define IDS_BUYNOW 31299
#define IDS_PLATEN_GAP_RETURN 31305
// Pictures (bitmap library; magenta is transparent) and icons.
#define IDB_STATUS_LOGO 595 // 120 x 42
#define IDB_PRINTING_1 589  // 111 x 88, frames of the printing animation
#define IDB_PRINTING_2 590
#define IDB_PRINTING_3 591
#define IDB_DOUBLE_SIDES 30500      // 418 x 102
#define IDB_PLATEN_GAP 31303        // 111 x 88
#define IDB_PLATEN_GAP_RETURN 31306 // 111 x 88
#define IDI_STATUS_WINDOW 621
#define IDI_TROUBLE 631 // trouble-shooting and tips
#define IDI_PAUSED 640  // blinking over the printing animation
// Status pictures of the status categories (111 x 88) and their blinking icons.
#define IDB_STATUS_COMM_ERROR 750
#define IDB_STATUS_PAPER 752
#define IDB_STATUS_ERROR 758
#define IDB_STATUS_READY 759
#define IDB_STATUS_WARNING 760
#define IDB_STATUS_INK 761
#define IDI_STATUS_BLINK_WARNING 770
#define IDI_STATUS_BLINK_INK 777
// The status window: the system menu's version item and its text, the
// messages of its start, its support button and its status reading (caption
// IDS_MESSAGE_CAPTION unless said), and the remaining-ink texts of the detail
// window (each takes a value and a slot number, %d each).
#define IDM_STATUS_VERSION 912
#define IDS_STATUS_VERSION_MENU 1131
#define IDS_STATUS_MAP_ERROR 1202
#define IDS_STATUS_NO_DRIVER_KEY 1223
#define IDS_STATUS_SUPPORT_FAILED 1225 // followed by " 3" or " 4"
#define IDS_COMMON_RST_FREPLACE 1233
#define IDS_COMMON_QBAPI_IN_USE 1234
#define IDS_COMMON_OTHERS 1235
#define IDS_SUPPORT_ERROR_CAPTION 1609
#define IDS_SUPPORT_QUESTION_CAPTION 1610
#define IDS_SUPPORT_QUESTION 1611
#define IDS_REMAIN_FULL_FIRST 30650  // the smaller value 100 or more, the first not above the second
#define IDS_REMAIN_SOME_FIRST 30651  // 1 to 99
#define IDS_REMAIN_NONE_FIRST 30652  // 0 or less
#define IDS_REMAIN_FULL_SECOND 30653 // the same with the first above the second
#define IDS_REMAIN_SOME_SECOND 30654
#define IDS_REMAIN_NONE_SECOND 30655

// Non-genuine cartridge warnings: one dialog in four variants (templates
// IDD_ZUNA_WARN + variant 0 to 3), each with a block of strings of its own
// that sets its texts, icon, colours and fonts (offsets from the block in
// monitor/ink/ZunaWarnDlg.h). The first variant's help file name and icon
// position lie one string later than the others' (its block's twelfth
// string is the last variant's purchase link).
#define IDD_ZUNA_WARN 132
#define IDD_ZUNA_WARN2 133
#define IDD_ZUNA_WARN3 134
#define IDD_ZUNA_WARN4 135
#define IDC_ZUNAWARN_OK 32102
#define IDC_ZUNAWARN_HELP 32103
#define IDC_ZUNAWARN_BUY 32104 // the last variant only
#define IDC_ZUNAWARN_TITLE 32110
#define IDC_ZUNAWARN_SECOND 32111 // always hidden
#define IDC_ZUNAWARN_TEXT1 32112
#define IDC_ZUNAWARN_TEXT2 32113
#define IDC_ZUNAWARN_TEXT3 32114
#define IDC_ZUNAWARN_TEXT4 32115 // the last two variants only
#define IDC_ZUNAWARN_LINE0 32900 // + line 0 to 3: names of the flagged cartridges
#define IDC_ZUNAWARN_LINE1 32901
#define IDC_ZUNAWARN_LINE2 32902
#define IDC_ZUNAWARN_LINE3 32903
#define IDS_ZUNAWARN_CAPTION 32122
#define IDI_ZUNAWARN_FALLBACK 32124 // bitmap library: the icon when the language library has none
#define IDI_ZUNAWARN 32125          // language library
#define IDS_ZUNAWARN_BLOCK1 33000   // string blocks of the variants
#define IDS_ZUNAWARN_BLOCK2 33200
#define IDS_ZUNAWARN_BLOCK3 33400
#define IDS_ZUNAWARN_BLOCK4 33600
#define IDS_ZUNAWARN_BUY_LINK 33012 // the last variant's purchase link

// Ink ordering: the order dialog (template 140) with its texts and the level
// bar's two icons in the language resource library, its picture in the
// bitmap library, and the texts of the buy buttons' confirmation.
#define IDD_INK_ORDER 140
#define IDC_INKORDER_TEXT 31000       // text of the shut-off layout
#define IDC_INKORDER_MESSAGE 31001    // main message
#define IDC_INKORDER_GAUGE 31002      // placeholder of the remaining-ink gauge
#define IDC_INKORDER_GAUGE_LEFT 31003 // bold labels at the gauge's ends
#define IDC_INKORDER_GAUGE_RIGHT 31004
#define IDC_INKORDER_LEVEL_BAR 31005   // shut-off layout
#define IDC_INKORDER_METER_BLACK 31010 // meters of fixed kind
#define IDC_INKORDER_METER_COLOR 31011
#define IDC_INKORDER_METER_FIRST 31012 // one meter per ink on consecutive ids
#define IDC_INKORDER_BUY 31020         // owner-drawn
#define IDC_INKORDER_REMIND 31021
#define IDC_INKORDER_CANCEL 31023
#define IDC_INKORDER_POPUP 31036 // check box: pop-ups on
#define IDC_INKORDER_NAME_BLACK 31040
#define IDC_INKORDER_NAME_COLOR 31041
#define IDC_INKORDER_PICTURE 31083 // 120 x 42
#define IDC_INKORDER_HEADING 31084
#define IDC_INKORDER_CARTRIDGE_FIRST 31450 // names of inks 1 to 8
#define IDC_INKORDER_DETAIL_FIRST 31470    // details of inks 1 to 8
#define IDS_INKORDER_GAUGE_LEFT 2600
#define IDS_INKORDER_GAUGE_RIGHT 2601
#define IDS_INKORDER_HEADING_EMPTY_OLD 3524 // headings when 3599 / 3600 are missing (the status
#define IDS_INKORDER_HEADING_LOW_OLD 3555   // window's "ink out" and "ink low" texts)
#define IDS_INKORDER_HEADING_EMPTY 3599
#define IDS_INKORDER_HEADING_LOW 3600
#define IDS_INKORDER_SHUTOFF_TEXT 4200
#define IDS_INKORDER_BUY_TEXT 31081    // the buy button's name in the messages
#define IDS_INKORDER_REMIND_TEXT 31082 // the remind button's name in the messages
#define IDS_INKORDER_LAYOUT 31101      // "1" or "3": which arguments the messages take
// Main messages by order type (menu, 20, 10, 05, 00): with the shut-off
// layout and, "_PLAIN", without it. Their arguments (%s each) by layout:
//   menu:        1: buy, list / 3: buy, list      plain 1: buy, printer / 3: buy
//   20, 10, 05:  1: buy, list, remind / 3: list, buy, remind
//                plain 1: list, buy, printer, remind / 3: list, buy, remind
//   00:          1: buy, list / 3: list, buy      plain 1: list, buy, printer / 3: list, buy
// (list: the cartridges concerned, one per line after a line break).
#define IDS_INKORDER_MSG_MENU 31250
#define IDS_INKORDER_MSG_20 31251
#define IDS_INKORDER_MSG_10 31252
#define IDS_INKORDER_MSG_05 31253
#define IDS_INKORDER_MSG_00 31254
#define IDS_INKORDER_MSG_MENU_PLAIN 31600
#define IDS_INKORDER_MSG_20_PLAIN 31601
#define IDS_INKORDER_MSG_10_PLAIN 31602
#define IDS_INKORDER_MSG_05_PLAIN 31603
#define IDS_INKORDER_MSG_00_PLAIN 31604
#define IDS_BUYINK_CONFIRM 31080        // asked before the ordering address opens
#define IDS_BUYINK_ADDRESS_PREFIX 31085 // put in front of the ordering address
#define IDS_BUYINK_CAPTION 31090
#define IDS_BUYINK_NO_ADDRESS 31091  // told when there is no ordering address to open
#define IDI_INKORDER_BAR_FIRST 15110 // the level bar's icons, 32 x 32
#define IDI_INKORDER_BAR_SECOND 15111
// Window tests of the order dialog: templates of other shapes (language
// libraries). Not read by the product.
#define IDD_IOT_SHUTOFF 38500     // with the level bar (shut-off layout)
#define IDD_IOT_FIVE_METERS 38501 // five per-ink meters and the fixed meters
#define IDD_IOT_BARE 38502        // buttons only

// Tray menu: the extension items. Item n (920 to 998; the driver's "Menu"
// value n says what it runs, from 950 on through the shell) takes string n
// of the language resource library as its text and bitmap n of the image
// library as its picture; an item without a text is not shown. The stand-in
// libraries hold these (tests and the demo give them "Menu" values); the
// right-to-left stand-in (IKWRES_RTL.DLL) holds the menu and the texts only.
#define IDM_TRAY_EX_FIRST 920
#define IDM_TRAY_EX_LAST 998
#define IDM_TRAY_EX_NOZZLE 920    // text and picture
#define IDM_TRAY_EX_CLEANING 921  // text and picture
#define IDM_TRAY_EX_ALIGNMENT 922 // text and picture
#define IDM_TRAY_EX_AUTOCLEAN 923 // text and picture
#define IDM_TRAY_EX_ORDER 924     // text and picture
#define IDM_TRAY_EX_UPDATE 925    // text and picture
#define IDM_TRAY_EX_PHOTO 926     // text only
#define IDM_TRAY_EX_TOOL 927      // text and picture
#define IDM_TRAY_EX_NO_TEXT 928   // picture only: never shown
#define IDM_TRAY_EX_MANUAL 950    // text and picture
#define IDM_TRAY_EX_WEB 951       // text only
