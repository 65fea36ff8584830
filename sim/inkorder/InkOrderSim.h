#pragma once
// The stand-in ink-order program's own settings (inkordersim.exe, see
// README.md). It keeps its records, log and settings as the recording
// program does (sim/recorder/RecorderLog.h: the copy's key, "Log",
// "ExitCode"); these values add its behaviours.
#include "RecorderLog.h"

// DWORD "HoldMs": holds the printer's ordering mutex this long (0).
constexpr wchar_t kInkOrderSimHoldValue[] = L"HoldMs";
// DWORD "CallBack": 1 asks the monitor library for the ink-order dialog (0).
constexpr wchar_t kInkOrderSimCallBackValue[] = L"CallBack";
// DWORD "MessageBoxAnswer": what every message box answers (IDOK).
constexpr wchar_t kInkOrderSimAnswerValue[] = L"MessageBoxAnswer";
