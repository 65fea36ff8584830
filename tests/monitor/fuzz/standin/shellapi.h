// Stand-in: only the names the readers' headers use.
#pragma once
#include <windows.h>
struct NOTIFYICONDATAW;
typedef NOTIFYICONDATAW* PNOTIFYICONDATAW;
enum SHSTOCKICONID : int
{
};
struct SHSTOCKICONINFO;
