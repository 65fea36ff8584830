// Long runs of blank rows (a band far down the page) and the pass budgets
// that end every pass loop with an error instead of looping.
//
// A long gap is taken row by row only until the engine is seen to repeat
// itself: the band buffer and the scheduler after some blank rows equal
// their state some rows earlier, moved down by those rows (each group's ring
// of row slots turned on by the slots those rows took) and, when passes ran,
// on by a whole number of the body's repeating passes. From there on the
// same blank rows would only repeat the same steps, so the state is moved on
// by as many whole periods as the gap and the page edges allow, and the rest
// of the gap is taken row by row again. The output is the same byte for byte:
// passes over blank rows send nothing, and the feeds they skip are added to
// the next pass that prints. The state is compared with one saved earlier;
// one that has not come back within the rows watched is saved afresh and
// watched twice as long, so a repeat is found within a few times its period
// and the rows it took to settle, however long the head.
#pragma once
#include <cstdint>

#include "LvContext.h"

// Construction: the passes after which every phase's feeds repeat, the
// refusal of unlimited phases that never move the paper, and the body's
// period for skipping gaps. False when a phase never advances.
bool LvPreparePassLimits(LvContext* lv);

// Passes a loop may run to move the pass window over `rows` rows.
int64_t LvPassBudget(const LvContext* lv, int64_t rows);

// Watches the rows of one long blank gap and skips whole periods of it.
class CLvGapSkipper
{
public:
    CLvGapSkipper(LvContext* lv, int32_t gapFirst, int32_t gapEnd);
    // Called after each gap row was taken (the row is the last row written);
    // may move the instance on by whole periods.
    void AfterRow();

private:
    bool Matches(int32_t rows, int32_t* passes) const;
    void Save();
    int64_t JumpLimit(int32_t rows, int32_t passes) const;
    void Move(int32_t rows, int32_t passes);

    LvContext* m_lv; // not owned
    int32_t m_gapFirst;
    int32_t m_gapEnd; // the first row after the gap
    bool m_saved = false;
    int32_t m_savedRow = 0; // last row written when the state was saved
    int64_t m_watch = 0;    // rows to watch for a repeat before saving afresh
    LvScheduler m_sched{};
    int32_t m_firstRow = 0;
    int32_t m_cutFirstRow = 0;
    int32_t m_lastUsed[kLvMaxInterleave] = {};
};
