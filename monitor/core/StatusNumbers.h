#pragma once
// The status numbers of the monitor: the real status numbers (one row of the
// status tables each; what PrGetStatus reports as the real status), the
// simple status numbers that group them, the notify classes and the bits of
// the ink-condition mask. Callers of the exports see these values: they
// never change (docs/exports.md, "Status numbers").

// Real status numbers.
constexpr int kStatusReady = 1;
constexpr int kStatusInkOut = 2;
constexpr int kStatusPaperOut = 5;
constexpr int kStatusPaperJam = 6;
constexpr int kStatusError = 9;
constexpr int kStatusCleaning = 10;
constexpr int kStatusBusy = 11;
constexpr int kStatusPrinterError = 14;
constexpr int kStatusInUse = 16; // no channel: the printer is used by another program
constexpr int kStatusPrinting = 17;
constexpr int kStatusServiceRequired = 18;
constexpr int kStatusInkCharging = 19;
constexpr int kStatusInkLow = 20;
constexpr int kStatusCommunicationError = 21;  // a failed read, or a reply no row fits
constexpr int kStatusCommunicationError2 = 22; // a failed read when the caller asks for the second form
constexpr int kStatusCartridgeMissing = 25;
constexpr int kStatusCoverOpen = 30;
constexpr int kStatusPaperFeedError = 31;
constexpr int kStatusMaintenanceSoon = 32;
constexpr int kStatusCartridgeUnknown = 57;
constexpr int kStatusOffline = 59;     // set to work offline at the spooler
constexpr int kStatusSearching = 1000; // the status window before its first reply
// The default row of a reply kind (no status number of its own).
constexpr int kStatusDefaultRow = -1;

// Simple status numbers.
constexpr int kSimpleReady = 1;
constexpr int kSimplePaperOut = 3;
constexpr int kSimplePaperJam = 5;
constexpr int kSimpleInkLow = 9;
constexpr int kSimpleInkOut = 10;
constexpr int kSimpleCommunicationError = 11;
constexpr int kSimpleError = 12;
constexpr int kSimpleMaintenanceSoon = 13;
constexpr int kSimpleCommunicationError2 = 14;
constexpr int kSimpleBusy = 999;

// Notify classes that differ from the simple number of their rows.
constexpr int kNotifyMaintenanceSoon = 501;

// The four bits of one ink's group in the ink-condition mask (ink i: the
// bits shifted by 4i), by its level byte.
constexpr unsigned long kInkConditionEmpty = 0x1;        // level 0
constexpr unsigned long kInkConditionUnknown = 0x2;      // level 0xFE
constexpr unsigned long kInkConditionMissing = 0x4;      // level 0xFF
constexpr unsigned long kInkConditionUnrecognised = 0x8; // level 0xFD
// A condition bit in the group of each of the eight inks.
constexpr unsigned long InkConditionOfAnyInk(unsigned long bit)
{
    return bit * 0x11111111ul;
}
