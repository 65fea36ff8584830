#pragma once
// Stand-in for the ordering library that the driver value "SMRT_SORVIN"
// names, as far as the tray program uses it: its export FY07SorvinCloseExW,
// told that a printer has gone, records each call under
// HKEY_CURRENT_USER\<SORVIN_RECORD_ROOT>\<printer> (backslashes become '_'):
//   "Printer"       REG_SZ, the name it was given
//   "Calls"         DWORD, calls so far
//   "RunValueLeft"  DWORD, 1 when the printer's per-user Run value still
//                   existed at the call
//   "EntryLeft"     DWORD, 1 when the printer's target entry still existed
// It returns the DWORD "Result" of that key when a test put one there, else 0.
#include <windows.h>

#define SORVIN_RECORD_ROOT L"Software\\IKWSim\\Sorvin"
