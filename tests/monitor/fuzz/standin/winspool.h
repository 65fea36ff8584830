// Stand-in: only the names the readers' headers use.
#pragma once
#include <windows.h>
struct PRINTER_DEFAULTSW;
typedef PRINTER_DEFAULTSW* LPPRINTER_DEFAULTSW;
