#pragma once
// What the simulated printer says in the tests of the non-genuine cartridge
// checks, and what the stand-in English library's warnings are titled.
#include "ZunaWarnDlg.h"
#include <string>

// The titles of the four warning variants in IKWRES_ENU.DLL.
extern const wchar_t* const kZunaWarnTitles[kZunaWarnVariantCount];

// The local status channel and a device ID of the model given.
std::string ZunaLocalPrinter(const char* model = "SM-1");
// A status reply of four inks on the local channel with the RC code and
// logo result given (-1: not in the reply).
std::string ZunaStatusLine(long long rcCode, long long logoResult);
// Chip-data replies of the four slots on the local channel: slot 1 of
// another make, the others genuine.
std::string ZunaChipLines();
