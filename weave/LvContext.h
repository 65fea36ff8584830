// The engine instance and the records it is made of.
#pragma once
#include <cstdint>

struct LvHost;

constexpr int kLvPhases = 6;
constexpr int kLvMaxPlanes = 12;
constexpr int kLvMaxInterleave = 32;
constexpr int32_t kLvUnlimited = 0xFFFFFF;
constexpr int32_t kLvPassesToCompute = -100;
// Largest page row an instance takes (the band window grows up to it).
constexpr int32_t kLvMaxPageRows = 0x3FFFFFFF;

struct LvSequence
{
    int32_t id; // -1: none
    int32_t length;
    int16_t* list; // owned
};

// Nozzle rows and pass counts of one phase (from the mode tables).
struct PhaseParams
{
    int32_t group[5]; // nozzle groups 1 to 5
    int32_t interleave;
    int32_t h;      // working horizontal pass count
    int32_t p;      // passes per group
    int32_t tableH; // the table's horizontal count (-1: computed)
    int32_t modeId;
    int32_t overrideH;      // -1: none
    uint8_t* grid[3][8][8]; // dot-mask tables; grid[g][0][0] owns each block
    // Per grid row: 1 + s when its four tables (2 bits per pixel, H 4) pick the
    // pixel at bit 2s of each source byte and pack the four into one output
    // byte, the first in the high bits (then masking needs no look-up); else 0.
    uint8_t pick[3][8];
    // 1 when P and H are 4 and grid 0's rows 0 to 3 each take one column of a
    // group of four pixels (2 bits) or of pixel pairs (1 bit: pixels k and k + 4)
    // from each of four source bytes: then a row's four masked forms are made
    // at once (LvMaskFourForms).
    uint8_t fourForms;
};

// The default transition method value of every phase; for the closing phase
// the seam search (or, with model parameter 13, the distance rule).
constexpr int32_t kLvCloseBySeam = 100;
// Rows a phase's row list holds (the first rows of its first passes).
constexpr int32_t kLvRowListMax = 255;

struct PhaseState
{
    int32_t index;
    int32_t startRow;
    int32_t passCount; // kLvPassesToCompute, kLvUnlimited or a count
    int32_t feedCode;
    LvSequence feed;
    LvSequence mask;
    int32_t method; // transition method value
    int32_t order;  // phase whose start row and feeds seed the row list
    int32_t rowList[kLvRowListMax];
    int32_t rowListLength;
    int32_t rowLimit;
    int32_t cutRow;
};

// How the instance treats its pages, from the init flags and the model.
struct LvModeRecord
{
    int32_t mirrored;         // the caller's rows are stored mirrored, from the right end of the row
    int16_t pageKind;         // 0, or bits 0, 1, 3, 4 that change the lead-in and the closing
    int8_t rleThreshold;      // magnitude: the shortest run coded as a run; sign: the literal rule
    int32_t longerThanWindow; // the page is longer than the window the passes are planned in
    int32_t endOfPage;        // a write ended the page: the passes left may run (cleared by the page reset)
    int32_t leftTrim;         // blank bytes at the left of a pass are cut (off when positions go by dot size)
    int32_t formFeed;         // a form feed follows each page (the sender swallows it: the caller ejects)
    int32_t lastPhase;        // 3; 4 with a lead-out (moving window); 5 with nozzle layouts
    int32_t sizeOnly;         // built only to size an instance (LV_MemSize): refuses writes
    int16_t boundaryByte;     // -1: no interleave-boundary command
    int32_t anySelector;      // every weave row matches whatever the selector
    int32_t restart;          // the instance takes page after page; else one page only
    int32_t extListPresent;   // the extension record gave per-plane shifts (also allows the direction command)
    int32_t blankSkip;        // 1: passes jump over rows without ink
    int32_t weaveRowFlag;     // init flag bit 14: weave rows must carry the same flag to match
};

// The model's command options: which commands and units its printer takes.
struct LvOptions
{
    int32_t colourKind;     // 12: the two-byte colour command; else the one-byte one
    int32_t crAfterPass;    // a carriage return after each plane of a pass
    int32_t subDot;         // positions go by the dot-size command instead of the horizontal position
    int32_t extendedRaster; // extended raster headers (colour code, 16-bit rows) instead of colour commands
    int32_t absoluteH;      // absolute horizontal positions instead of relative ones
    int32_t longFeed;       // one 32-bit feed command instead of 16-bit chunks
    int32_t fullUnits;      // left positions in the full horizontal resolution, not at most 720 per inch
    int32_t mode1B06;       // pass-end marker: 1 after every pass, 2 before a feed after printing, 0 never
    int32_t dotSizeAtStart; // the dot-size command with position 0 at the page start
    int32_t pageStartKind;  // page-start command: 0 none, 1 one byte, 2 with data
    int32_t fixedWidth;     // bytes the page's first pass sends at least (LV_SetOption 3); 0: none
    int32_t escUAllowed;    // the print-direction command may be sent
    int32_t colourTable;    // colour codes of the extended raster header (tables 0 to 4)
};

struct LvPageStartBytes
{
    int16_t id; // -1: none
    uint16_t count;
    uint8_t* bytes; // owned
};

// What the weave row adds beyond the columns every layout has.
struct LvWeaveRowExtra
{
    int32_t bodyStartRow;   // unsigned 16-bit, 0: none
    int32_t leadInStartRow; // 32767: computed
    int32_t halfBlockKind;  // low two bits of the layout-4 value
    int32_t halfBlockFlag;  // bit 2 of that value
    int32_t cutWindowCode;  // -13 turns the cut window on
    int32_t escMValue;      // -1: none
    int32_t pageStartId;    // -1: none
    int32_t dotDoubling;    // -1: none
};

struct LvJob
{
    int32_t colourMode;
    int32_t selector;
    uint16_t hRes;
    uint16_t vRes;
    int32_t scheduleMode;
    uint16_t flag0;
    uint8_t dotSizeCode;
    uint8_t pageStartByte;
    int16_t topFeed;
    int16_t secondDistance;
    int32_t leftPosition;
    int32_t coarseLeft;
    int32_t rowBytes;
    int32_t pageRows;
    int32_t windowFirstRow;
    int32_t windowEndRow;
    int32_t planes;
    int32_t bitsPerPixel;
    int32_t interleave;
    int32_t bytesAddedLeft;
    int32_t rightPadding;
    uint16_t pageStartDataCount;
    uint8_t pageStartData[16];
    int32_t rowPadding;
    int32_t bitShift;
    int32_t param4;
    int32_t windowStep;
    int32_t flag10;
    int32_t extensionKind;
    int32_t topLimit;
    int32_t firstPrintableRow;
    int16_t param7;
    int16_t param8;
    int32_t planeOffset[kLvMaxPlanes];
    int32_t planeOrder[kLvMaxPlanes];
    int32_t doubleHPasses;
    int32_t planeExtension[kLvMaxPlanes];
    LvWeaveRowExtra row;
    int32_t flag14;
    uint16_t extraRows; // model parameter 16, converted
    int32_t dotDoubling;
    // Values read at construction and used by later steps.
    int32_t weaveModeId;
    int32_t leadOutId;
    int16_t extValue; // sub-index of the mode-id maps
    uint8_t extensionByte;
    int32_t param11; // horizontal unit of the extension values
    int32_t param12; // largest extension value
    int32_t param13;
    int32_t topFeedOverride; // mode row word 18 (-1: 0)
    int32_t closingOffset;   // mode row word 19 (-1: 0)
};

struct RowSlot
{
    int32_t row;
    int32_t state;
    uint16_t mask;
    uint32_t flags;     // kLvSlot*
    uint32_t formsMade; // bit p: plane p's four masked forms are in the forms store
    uint8_t* buffer;
    int32_t leading[kLvMaxPlanes];
    int32_t trailing[kLvMaxPlanes];
    int32_t blank[kLvMaxPlanes];
    int32_t done[kLvMaxPlanes];
};
constexpr uint32_t kLvSlotFree = 1, kLvSlotOwnBuffer = 2, kLvSlotOwnsBlock = 4;
// Set only while a pass of the page end is consumed: the slot is out of the
// page end's counts until the pass has marked it (LvPageWriter.cpp).
constexpr uint32_t kLvSlotRecount = 8;

struct PassRow
{
    int32_t index;
    int32_t row;
    int32_t flags; // kLvRow*
    uint16_t mask;
    RowSlot* slot; // valid while the pass is built and consumed
};
constexpr int32_t kLvRowCut = 1, kLvRowCompletes = 2;

struct PassRecord
{
    int32_t firstRow;
    int32_t rowCount;
    int32_t leftOffset;
    int32_t rightCut;
    PassRow* rows; // owned, rowCount entries
    int16_t maskCode;
    int32_t width;
    uint8_t compress;
};

struct LvScheduler
{
    int32_t passCounter;
    int32_t phase;
    int32_t pass;
    int32_t rowsFed;
    int32_t lastRowWritten;
    int32_t lastInkResidue;
    int32_t pageStarted;
    int32_t passPending;
    int32_t marker;
    int32_t passWindowFirstRow;
    int32_t nextInkRow;
    int32_t laidOut; // a pass of the page was laid out: blank skipping drops rows from then on
    int32_t firstRowParity;
    int32_t transitionDistance; // distance when the body ended, for the lead-out
    int32_t refused;            // the host refused a command: the page is lost
    int32_t pageDone;           // one-page instance after its page
    int32_t flushing;           // the page end runs the passes left (LvWriteRows)
    // The page end's counts of the slots in use and of those holding ink no
    // pass printed, kept by the passes once a flush has counted them.
    int32_t flushCounted;
    int32_t slotsInUse;
    int32_t slotsInkLeft;
};

struct LvSnapshot
{
    PhaseState state[kLvPhases];
    int32_t windowFirstRow;
    int32_t windowEndRow;
    // Owned copies of the feed and mask lists of phases 3 and 5, which the
    // closing transition rotates and aligns in place.
    int16_t* list[4];
};

struct LvCutWindow
{
    int32_t on;
    int32_t firstRow;
    int32_t extent;
    int32_t height;
};

struct LvContext
{
    LvModeRecord mode;
    LvOptions options;
    LvPageStartBytes pageStart;
    uint16_t maskCode;
    uint16_t maskCodeComplement;
    PhaseState state[kLvPhases];
    PhaseParams phase[kLvPhases];
    LvScheduler sched;
    int32_t error;
    LvJob job;
    PassRecord* pass; // owned
    int32_t slotCount;
    RowSlot* slots;    // owned
    void* storageHook; // always null: there is no external row store
    int32_t lastUsedSlot[kLvMaxInterleave];
    const LvHost* host; // not owned
    LvSnapshot snapshot;
    LvCutWindow cut;
    uint8_t* workRow; // owned
    uint8_t* packRow; // owned
    uint8_t* zeroRow; // owned
    // Pass limits (LvBlankGap.h): passes in which every phase's feeds repeat,
    // and after which the body repeats every rule (0: gaps are not skipped).
    int32_t passCycle;
    int32_t gapPeriod;
    RowSlot* gapSlots; // owned: the slots as a long gap's reference saw them
    // The compression estimate's coded rows of one plane of the current pass
    // (one block of packStride bytes per pass row), sent as they are when the
    // pass goes compressed and its rows unmasked.
    // The slots of the current pass, looked up once when it is laid out: per
    // pass row its own row's slot, then each plane's (row + plane offset).
    RowSlot** passSlots; // owned: pass rows x (1 + planes), null: no slot
    // Per slot and plane the four masked forms of its row (row bytes / 4 each)
    // when a phase has fourForms; made when a pass first masks the row.
    uint8_t* forms;      // owned, null: no phase masks that way
    uint8_t* packCache;  // owned
    int32_t* packLength; // owned: coded length per pass row, -1: not coded
    int32_t packStride;
    int32_t packPlane; // plane the cache holds, -1: none
};

// Error codes left in the instance by the operation that failed.
enum : int32_t
{
    kLvErrNoSlot = 1,
    kLvErrRowMissing = 3,
    kLvErrMemory = 4,
    kLvErrHost = 7,
    kLvErrTables = 8,
    kLvErrPageDone = 9,
    kLvErrSchedule = 10,
    kLvErrStore = 11,
    kLvErrRowWidth = 12,
};

// Distance in 1/360 inch to rows at the vertical resolution (vRes > 0).
int32_t LvToRows(int32_t value, int32_t vRes);

struct LvInitExt;

// The init arguments of LvInit2 and LV_MemSize.
struct LvInitArgs
{
    int colourMode;
    int hRes;
    int vRes;
    int selector;
    uint32_t flags;
    int left;
    int rowBytes;
    int pageRows;
    const LvInitExt* ext;
};

// Planes of a colour mode; 0 when the mode is invalid.
int LvColourPlanes(int colourMode);
// Construction steps 2 to 4: the job and mode records from the init
// arguments and the extension record. False when an argument is refused.
bool LvFillJob(LvContext* lv, const LvInitArgs& args);

// Records an error in the instance; always false, for "return LvFail(...)".
inline bool LvFail(LvContext* lv, int32_t error)
{
    lv->error = error;
    return false;
}

// Remainder that is never negative (m > 0).
inline int32_t LvMod(int64_t a, int64_t m)
{
    const int64_t r = a % m;
    return static_cast<int32_t>(r < 0 ? r + m : r);
}
