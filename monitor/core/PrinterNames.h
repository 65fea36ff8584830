#pragma once
// Printer names as the registration code takes them: the name part of a
// printer option ("name,further,fields"), the name the spooler keeps for a
// printer, its driver name, and whether the process runs under WOW64.
#include "WideString.h"
#include <windows.h>

// The text before the first comma (all of it without one), less one last
// character whose code is 32 or below. Always 1.
int SplitPrinterFriendlyName(LPCWSTR source, CWideString& output);

// The printer's own name (pPrinterName of level 2) when it opens by name, else
// by the text after the name's last backslash; empty when neither opens.
CWideString GetRealFriendlyName(LPCWSTR name);

// The printer's driver name into a kPathChars buffer; FALSE, leaving it
// empty, when the printer cannot be opened or the name is missing or does not
// fit (GetPrinterDriverName).
BOOL QueryPrinterDriverName(LPCWSTR printer, LPWSTR output);

// TRUE when the process is a 32-bit one on 64-bit Windows.
BOOL IsWow64();
