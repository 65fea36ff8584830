#pragma once
// The ink-order pop-up rule: after every status update the status window
// decides from the remaining ink levels and the borders stored in the
// printer's per-user entry (CurrentBaseInfo().CurrentUserKey) whether to start the
// ink-order program now, and with which border (InkOrder.h):
//
// - Nothing while the user's switch is off, without a status buffer, or when
//   the status reports no inks (no ink data is no ink level).
// - A level above the one of the previous status (inks 1 to 4) is a new
//   cartridge: the stored border becomes the largest border not above the
//   lowest level (the last border when all are above it).
// - An offer comes when the lowest level of all inks is 0 (border value 0),
//   or when it lies below the stored border; its border value is then found
//   step by step: 0; border 1, 2 or 3 when it lies above the lowest level
//   (the last such one); border 4 when it equals the lowest level.
// - No offer while "InkOrderDisable" is 1, while the ink-order program's
//   dialog is open, or when the same offer (kind, border and levels) was
//   made before and the levels have not changed since: a program that ends
//   without showing its dialog is not started again at every status.
// - The levels of inks 1 to 4 are stored for the next status in every case.
//
// The rule runs on the status window's thread; it reports nothing.
#include "PrinterStatus.h"

// The rule for the status object of the last update (null or without a
// buffer: only the switch is read).
void PopupInkOrder(const CPrinterStatus* status);
// The rule for a copy of a status buffer.
void PopupInkOrder(const StatusBuffer& status);

// The offer as remembered in "InkOrderOffer": kind, border value and the
// levels of all inks (two hexadecimal digits each), separated by commas.
CWideString InkOrderOfferText(LPCWSTR kind, int border, const StatusBuffer& status);
