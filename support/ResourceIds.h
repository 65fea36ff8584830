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
#define IDS_ZUNAINFO_NONE 30690        // a field that stays empty or cannot be read
#define IDS_ZUNAINFO_DATE 30691        // production date: year mod 100 (%d), month (%d)
#define IDS_ZUNAINFO_GENUINE 30692
#define IDS_ZUNAINFO_NOT_GENUINE 30694
#define IDS_ZUNAINFO_AT_SIGN 30696     // stands for the code 0x40 in the model data's "ZUNA" names
#define IDS_ZUNAINFO_BLACK_NAME 30780  // + n: colour name of the "ZUNA" entry BLACKnn
#define IDS_ZUNAINFO_COLOR_NAME 30800  // + n: colour name of the "ZUNA" entry COLORnn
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
