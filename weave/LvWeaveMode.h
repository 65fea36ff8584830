// Weave-mode selection: the weave row of the job and the mode rows behind it.
#pragma once
#include "LvContext.h"

struct LvHost;

// Weave table of a colour mode (param7 1 takes the second id); 0 when invalid.
int LvWeaveTableId(int colourMode, int param7);
// Words of a weave row for model parameter 7.
int LvWeaveRowLength(int param7);
// Whether weave row `row` (at least 13 words, plus the row flag) fits the job.
bool LvWeaveRowMatches(const int16_t* row, int rowFlag, const LvJob* job, const LvModeRecord* mode);
// Passes per group P and working count H of a phase from its groups and table values.
void LvDerivePasses(PhaseParams* phase, int selector);
// Fills the six PhaseParams and the first PhaseState values of lv from the tables.
bool LvSelectWeaveMode(LvContext* lv, const LvHost* host, LvJob* job, LvModeRecord* mode, LvOptions* options);
// False when a phase's pass count is one no print head has: past the limit
// that the counts the tables give are held to when the weave mode is read,
// and the lead-in and closing counts computed from them when the phases are
// prepared.
bool LvPassCountsFit(const LvContext* lv);
// Construction steps 5 to 8 and 10: model parameters, command options, the
// weave mode, plane offsets and order, page-start bytes. False on any missing
// or short table.
bool LvReadModelTables(LvContext* lv, const LvHost* host);
