// Readers of the model tables: parameters, command options, plane offsets,
// page-start bytes, feed and mask sequences and the mode-id maps.
#pragma once
#include <cstdint>

#include "LvContext.h"

struct LvHost;

enum : int
{
    kLvTableModes = 1,
    kLvTableFeedSeq = 101,
    kLvTableMaskSeq = 102,
    kLvTableDotMask1 = 103,
    kLvTableDotMask2 = 104,
    kLvTablePhaseModes = 105,
    kLvTableNozzleLayouts = 106,
    kLvTablePlaneOffsets = 107,
    kLvTablePlaneCorrections = 108,
    kLvTablePageStart = 109,
    kLvTableModelParams = 1001,
    kLvTableCommandOptions = 1014,
    kLvTableModeMap = 1015,
    kLvTableLeadOutMap = 1016,
    kLvTableSelectorModes = 1106,
    kLvTableSelectorPageStart = 1107,
};

constexpr int kLvModelParams = 17;
constexpr int kLvCommandOptions = 12;

// Table 1001. Needs vRes > 0, the init flags and the window rows in job and mode.
bool LvReadModelParams(const LvHost* host, LvJob* job, LvModeRecord* mode);
// Table 1014; more than 12 options fail.
bool LvReadCommandOptions(const LvHost* host, LvOptions* options, LvModeRecord* mode);
// Table 107 row: per-plane offsets in rows; a negative row clears them.
bool LvReadPlaneOffsets(const LvHost* host, LvJob* job, int row);
// Table 108 row, applied only with a non-zero extension byte; re-sorts the planes.
bool LvReadPlaneCorrections(const LvHost* host, LvJob* job, int row);
// Plane indices sorted by offset, largest first; equal offsets keep index order.
void LvSortPlanes(LvJob* job);
// Table 109 entry pageStart->id (-1: none). Allocates the bytes.
bool LvReadPageStartBytes(LvPageStartBytes* pageStart, const LvHost* host);
// Entry id of table 101 or 102 into seq (id -1: none). Allocates the list.
bool LvReadSequence(const LvHost* host, int id, int table, LvSequence* seq);
void LvFreeSequence(LvSequence* seq);
// Table 1015 (which 0) or 1016 (which 1). subIndex: the extension value; a -1
// is replaced by the default and the replacement kept for the next look-up.
bool LvMapModeId(const LvHost* host, int modeId, int16_t* subIndex, const LvJob* job, int which, int* mapped);
