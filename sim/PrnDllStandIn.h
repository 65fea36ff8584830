#pragma once
// Stand-in for the model's printer library (a build of ikwmon) as far as the
// target entries use it: its export PrSetRegDefaultValue records each call
// under HKEY_CURRENT_USER\<kPrnDllRecordRoot>\<name> (name: the printer, or
// the port when there is no printer; backslashes become '_'):
//   "Printer", "Driver", "Port", "ModelId", "ModelFile"  REG_SZ, the arguments
//                                     (a null argument is not written)
//   "EntryPath"  REG_SZ, the target entry found for the name when called
//   "Calls"      DWORD, calls so far
// It returns the DWORD "Result" of that key when the test put one there, else
// 0 when it found the entry and 1 when not, as the real export does.
#include <windows.h>

#define PRNDLL_RECORD_ROOT L"Software\\IKWSim\\PrnDll"
