// The ink meter's logic without a window: what each style takes from the
// parameter block, the level that decides the ink line, the colours, and
// which styles draw marks, text and gradients.
#include "InkMeter.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>

namespace {

// Tests the ink meter's pure functions through parameterised gtest suites, without a window. Each
// test builds a state with FreshState, sets only the fields the function under test reads, makes
// one call and compares the result with the row. The InkMeterSetData rows carry a fill callback
// that builds the parameter block and a check callback that inspects the resulting state. The
// display-level and colour rows are plain data, the mark and text table is looped inline, and the
// picture and gradient tests walk a range of inputs. kModule is a fixed handle value that is only
// compared against state.hModule after SetInkMeterParamModule has placed it in a block.
const HMODULE kModule = reinterpret_cast<HMODULE>(static_cast<ULONG_PTR>(0x12340000));

// A state as WM_CREATE leaves it, with every level at 77 so that a level a
// style must not touch shows.
InkMeterState FreshState()
{
    // Zeroing first means any field that InkMeterInitState leaves alone starts at 0, so checks
    // such as bMark or nMarkKind being 0 are defined.
    InkMeterState state = {};
    InkMeterInitState(state);
    // This runs after InitState, so whatever levels InitState sets are replaced. 77 differs from
    // every value a case writes (0, 1, 5, 100 and the 5, 15, …, 105 of LevelsFrom2), so an
    // untouched level always reads back as 77.
    for (int& level : state.anLevel)
        level = 77;
    return state;
}

// One InkMeterSetData case. The name becomes the gtest test name through the lambda at the end of
// the instantiation, so it must be unique and made only of letters, digits and underscores.
struct SetDataCase
{
    const char* name;
    int kindBefore;     // state.nKind before the message
    int selectedBefore; // state.nSelected before the message
    int style;
    std::function<void(InkMeterParam&)> fill; // null: no block
    // Runs after the shared assertions on nStyle and bEnabled, so it only checks what is specific
    // to the style.
    std::function<void(const InkMeterState&)> check;
};

class InkMeterSetDataTest : public ::testing::TestWithParam<SetDataCase>
{
};

// Levels of kinds first to last (others at 77).
void ExpectLevels(const InkMeterState& state, int first, int last, int value)
{
    // Kinds are 1-based and anLevel is 0-based, so kind k is anLevel[k - 1]. For example,
    // ExpectLevels(s, 2, 7, 0) wants anLevel[1] to anLevel[6] at 0 and the other six at 77.
    // Passing first greater than last, as (0, -1) does, asserts that all twelve levels are still
    // 77, meaning the message touched none.
    for (int kind = 1; kind <= kInkKindCount; ++kind)
        EXPECT_EQ(kind >= first && kind <= last ? value : 77, state.anLevel[kind - 1]) << "kind " << kind;
}

TEST_P(InkMeterSetDataTest, TakesWhatTheStyleReads)
{
    const SetDataCase& row = GetParam();
    InkMeterState state = FreshState();
    // nKind and nSelected are set before the call because many styles choose which levels to write
    // from them rather than from the block.
    state.nKind = row.kindBefore;
    state.nSelected = row.selectedBefore;
    // Cleared so that the assertion below proves InkMeterSetData itself sets bEnabled, for every
    // style including unknown ones.
    state.bEnabled = 0;
    // The block is value-initialised, so every slot a row's fill does not set reads as 0.
    InkMeterParam param = {};
    if (row.fill)
        row.fill(param);
    // A row with no fill passes nullptr. This covers styles that need no block, and
    // ReadingStyleWithoutBlock checks that a style which normally reads the block then writes no
    // level.
    InkMeterSetData(state, row.style, row.fill ? &param : nullptr);
    // Even style 40, which has no behaviour of its own, must be stored.
    EXPECT_EQ(row.style, state.nStyle);
    EXPECT_EQ(1, state.bEnabled) << "every message enables drawing";
    row.check(state);
}

void LevelsFrom2(InkMeterParam& param)
{
    // Slot k holds kind k's level, so it lands in anLevel[k - 1]. Kind 6 gets 6*10-15 = 45 in
    // anLevel[5]. Kind 1 gets -5, and kind 12 gets 105, which Style11Kind12Clamps expects clamped
    // to 100. Slot 0 is left alone, because styles that read the kind take it from there.
    for (int kind = 1; kind <= kInkKindCount; ++kind)
        param.anValue[kind] = kind * 10 - 15; // kind 2: 5, kind 3: 15, ..., kind 12: 105
}

INSTANTIATE_TEST_SUITE_P(Styles, InkMeterSetDataTest,
                         ::testing::Values(
                             SetDataCase{"Style0TakesKindAndModuleAndEmptiesBlack", 0, 0, 0,
                                         [](InkMeterParam& p) {
                                             // Slot 0 carries the kind for the styles that read
                                             // one.
                                             p.anValue[0] = 1;
                                             // The module handle goes in at kParamMarkModule;
                                             // style 13 uses kParamTankMarkModule instead.
                                             SetInkMeterParamModule(p, kParamMarkModule, kModule);
                                         },
                                         [](const InkMeterState& s) {
                                             EXPECT_EQ(1, s.nKind);
                                             EXPECT_EQ(reinterpret_cast<ULONG_PTR>(kModule), s.hModule);
                                             // Style 0 empties kind 1 (black) and leaves kind 2 at
                                             // 77.
                                             EXPECT_EQ(0, s.anLevel[0]);
                                             EXPECT_EQ(77, s.anLevel[1]);
                                         }},
                             SetDataCase{"Style1ClampsAbove100", 1, 0, 1, [](InkMeterParam& p) { p.anValue[1] = 150; },
                                         [](const InkMeterState& s) { EXPECT_EQ(100, s.anLevel[0]); }},
                             SetDataCase{"Style1ClampsBelow0", 1, 0, 1, [](InkMeterParam& p) { p.anValue[1] = -5; },
                                         [](const InkMeterState& s) { EXPECT_EQ(0, s.anLevel[0]); }},
                             SetDataCase{"Style2ShowsFive", 1, 0, 2, nullptr,
                                         [](const InkMeterState& s) { EXPECT_EQ(5, s.anLevel[0]); }},
                             SetDataCase{"Style3ShowsZero", 1, 0, 3, nullptr,
                                         [](const InkMeterState& s) { EXPECT_EQ(0, s.anLevel[0]); }},
                             SetDataCase{"Style4ChangesNothing", 1, 0, 4, nullptr,
                                         [](const InkMeterState& s) { ExpectLevels(s, 0, -1, 0); }},
                             SetDataCase{"Style5EmptiesKinds2To7", 0, 0, 5,
                                         [](InkMeterParam& p) {
                                             // Kind 6 is taken from the block even though the
                                             // state started at kind 0.
                                             p.anValue[0] = 6;
                                             SetInkMeterParamModule(p, kParamMarkModule, kModule);
                                         },
                                         [](const InkMeterState& s) {
                                             EXPECT_EQ(6, s.nKind);
                                             EXPECT_EQ(reinterpret_cast<ULONG_PTR>(kModule), s.hModule);
                                             // Kinds 2 to 7 drop to 0, while kind 1 and kinds 8 to
                                             // 12 stay at 77.
                                             ExpectLevels(s, 2, 7, 0);
                                         }},
                             SetDataCase{"Style6Set5TakesKinds2To6", 5, 0, 6, LevelsFrom2,
                                         [](const InkMeterState& s) {
                                             // With nKind 5, style 6 copies kinds 2 to 6: kind 2
                                             // gets 2*10-15 = 5 and kind 6 gets 45.
                                             EXPECT_EQ(5, s.anLevel[1]);
                                             EXPECT_EQ(45, s.anLevel[5]);
                                             EXPECT_EQ(77, s.anLevel[6]) << "kind 7 is no part of set 5";
                                         }},
                             SetDataCase{"Style6Set7TakesKinds2To7", 7, 0, 6, LevelsFrom2,
                                         [](const InkMeterState& s) {
                                             // Set 7 reaches one kind further: kind 7 gets 7*10-15
                                             // = 55, while kind 8 stays at 77.
                                             EXPECT_EQ(55, s.anLevel[6]);
                                             EXPECT_EQ(77, s.anLevel[7]);
                                         }},
                             SetDataCase{"Style7Set2TakesLevels", 2, 0, 7, LevelsFrom2,
                                         [](const InkMeterState& s) {
                                             // Kind 2 gets 5 and kind 5 gets 35. These are the two
                                             // kinds the display-level row Set2IsCyanOrLightCyan
                                             // reads for set 2.
                                             EXPECT_EQ(5, s.anLevel[1]);
                                             EXPECT_EQ(35, s.anLevel[4]);
                                         }},
                             SetDataCase{"Style7Set4ShowsFive", 4, 0, 7, nullptr,
                                         [](const InkMeterState& s) { ExpectLevels(s, 2, 6, 5); }},
                             SetDataCase{"Style8EmptiesTheCartridge", 7, 0, 8, nullptr,
                                         [](const InkMeterState& s) { ExpectLevels(s, 2, 7, 0); }},
                             SetDataCase{"Style9TakesKindAndEmptiesIt", 0, 0, 9,
                                         [](InkMeterParam& p) {
                                             // Kind 3 comes from slot 0 and is then the only level
                                             // emptied.
                                             p.anValue[0] = 3;
                                             SetInkMeterParamModule(p, kParamMarkModule, kModule);
                                         },
                                         [](const InkMeterState& s) {
                                             EXPECT_EQ(3, s.nKind);
                                             ExpectLevels(s, 3, 3, 0);
                                         }},
                             SetDataCase{"Style9KindOutsideTheTableIsNoIndex", 0, 0, 9,
                                         [](InkMeterParam& p) { p.anValue[0] = 13; },
                                         [](const InkMeterState& s) {
                                             // Kind 13 lies beyond kInkKindCount. It is stored as
                                             // given, but no level is written.
                                             EXPECT_EQ(13, s.nKind);
                                             ExpectLevels(s, 0, -1, 0);
                                         }},
                             SetDataCase{"Style10TakesTheKindsLevel", 4, 0, 10, LevelsFrom2,
                                         [](const InkMeterState& s) {
                                             // Only the current kind's level is copied: kind 4
                                             // gets 4*10-15 = 25, and kind 3 beside it keeps 77.
                                             EXPECT_EQ(25, s.anLevel[3]);
                                             EXPECT_EQ(77, s.anLevel[2]);
                                         }},
                             SetDataCase{"Style11Kind12Clamps", 12, 0, 11, LevelsFrom2,
                                         [](const InkMeterState& s) { EXPECT_EQ(100, s.anLevel[11]); }},
                             SetDataCase{"Style10NegativeKindIsNoIndex", -4, 0, 10, LevelsFrom2,
                                         [](const InkMeterState& s) { ExpectLevels(s, 0, -1, 0); }},
                             SetDataCase{"Style12EmptiesTheKind", 9, 0, 12, nullptr,
                                         [](const InkMeterState& s) { ExpectLevels(s, 9, 9, 0); }},
                             SetDataCase{"Style13TakesTheScaledFields", 0, 0, 13,
                                         [](InkMeterParam& p) {
                                             p.anValue[0] = 2;
                                             SetInkMeterParamModule(p, kParamTankMarkModule, kModule);
                                             // Style 13 reads the selection, the height, the flag
                                             // and the extra from their named slots, next to the
                                             // kind in slot 0.
                                             p.anValue[kParamSelected] = 5;
                                             p.anValue[kParamHeightPercent] = 60;
                                             // For this style the flag slot ends up in bAnchor.
                                             p.anValue[kParamFlag] = 1;
                                             // The extra slot ends up in nClickId unchanged.
                                             p.anValue[kParamExtra] = 4711;
                                         },
                                         [](const InkMeterState& s) {
                                             EXPECT_EQ(2, s.nKind);
                                             EXPECT_EQ(5, s.nSelected);
                                             EXPECT_EQ(60, s.nHeightPercent);
                                             EXPECT_EQ(1, s.bAnchor);
                                             EXPECT_EQ(4711, s.nClickId);
                                             EXPECT_EQ(reinterpret_cast<ULONG_PTR>(kModule), s.hModule);
                                             // The selected kind is emptied, not the current one.
                                             // Kind 5 (anLevel[4]) goes to 0, while kind 2, which
                                             // is nKind, stays at 77.
                                             ExpectLevels(s, 5, 5, 0);
                                         }},
                             SetDataCase{"Style21SelectionOutsideTheTableIsNoIndex", 0, 0, 21,
                                         [](InkMeterParam& p) { p.anValue[kParamSelected] = 70; },
                                         [](const InkMeterState& s) {
                                             // A selection of 70 is stored as given, but it is
                                             // outside the table, so no level changes.
                                             EXPECT_EQ(70, s.nSelected);
                                             ExpectLevels(s, 0, -1, 0);
                                         }},
                             SetDataCase{"Style14TakesTheSelectedLevel", 0, 6, 14, LevelsFrom2,
                                         [](const InkMeterState& s) {
                                             // Style 14 copies the level of the selected kind, 6,
                                             // which is 6*10-15 = 45.
                                             EXPECT_EQ(45, s.anLevel[5]);
                                             // Expects 1 because this style does not read
                                             // kParamFlag, so bText keeps the value
                                             // InkMeterInitState gave it.
                                             EXPECT_EQ(1, s.bText) << "the text flag is left";
                                         }},
                             SetDataCase{"Style15TakesTheTextFlag", 0, 6, 15,
                                         [](InkMeterParam& p) {
                                             LevelsFrom2(p);
                                             // Set after LevelsFrom2, so the flag slot holds 0
                                             // whatever LevelsFrom2 wrote.
                                             p.anValue[kParamFlag] = 0;
                                         },
                                         [](const InkMeterState& s) {
                                             EXPECT_EQ(45, s.anLevel[5]);
                                             // Style 15, unlike style 14, copies the flag into
                                             // bText.
                                             EXPECT_EQ(0, s.bText);
                                         }},
                             SetDataCase{"Style22SelectionOutsideTheTableIsNoIndex", 0, 13, 22, LevelsFrom2,
                                         [](const InkMeterState& s) { ExpectLevels(s, 0, -1, 0); }},
                             SetDataCase{"Style16EmptiesTheSelected", 0, 2, 16, nullptr,
                                         [](const InkMeterState& s) { ExpectLevels(s, 2, 2, 0); }},
                             SetDataCase{"Style17ClearsTheTextFlag", 0, 2, 17, nullptr,
                                         [](const InkMeterState& s) { EXPECT_EQ(0, s.bText); }},
                             SetDataCase{"Style18TakesLevelAndMark", 0, 3, 18,
                                         [](InkMeterParam& p) {
                                             LevelsFrom2(p);
                                             p.anValue[kParamFlag] = 1;
                                             // The extra slot is set to 1 so that nMarkKind can be
                                             // seen to change from its initial 0.
                                             p.anValue[kParamExtra] = 1;
                                         },
                                         [](const InkMeterState& s) {
                                             // The selected kind, 3, gets 3*10-15 = 15.
                                             EXPECT_EQ(15, s.anLevel[2]);
                                             EXPECT_EQ(1, s.bMark);
                                             EXPECT_EQ(1, s.nMarkKind);
                                         }},
                             SetDataCase{"Style19TakesBlackAndMark", 0, 0, 19,
                                         [](InkMeterParam& p) {
                                             // Style 19 reads black's level from slot 1 into
                                             // anLevel[0], as style 1 does.
                                             p.anValue[1] = 33;
                                             p.anValue[kParamFlag] = 1;
                                         },
                                         [](const InkMeterState& s) {
                                             EXPECT_EQ(33, s.anLevel[0]);
                                             EXPECT_EQ(1, s.bMark);
                                             // The extra slot is 0 in the zeroed block, so this
                                             // holds whether or not style 19 reads it.
                                             EXPECT_EQ(0, s.nMarkKind);
                                         }},
                             SetDataCase{"Style20TakesTheCartridgeAndMark", 3, 0, 20,
                                         [](InkMeterParam& p) {
                                             LevelsFrom2(p);
                                             p.anValue[kParamFlag] = 1;
                                         },
                                         [](const InkMeterState& s) {
                                             // With nKind 3, style 20 still copies kinds 2 to 6 (5
                                             // and 45) and leaves kind 7 at 77.
                                             EXPECT_EQ(5, s.anLevel[1]);
                                             EXPECT_EQ(45, s.anLevel[5]);
                                             EXPECT_EQ(77, s.anLevel[6]);
                                             EXPECT_EQ(1, s.bMark);
                                         }},
                             SetDataCase{"Style24ShowsOne", 0, 4, 24, nullptr,
                                         [](const InkMeterState& s) { ExpectLevels(s, 4, 4, 1); }},
                             SetDataCase{"Style26MakesItOpaque", 0, 0, 26,
                                         [](InkMeterParam& p) { p.anValue[0] = RGB(1, 2, 3); },
                                         [](const InkMeterState& s) {
                                             // Style 26 copies slot 0, read as a COLORREF, into
                                             // crBack and turns bOpaque on.
                                             EXPECT_EQ(1, s.bOpaque);
                                             EXPECT_EQ(RGB(1, 2, 3), s.crBack);
                                         }},
                             SetDataCase{"Style27AlternateBlack", 0, 0, 27, nullptr,
                                         [](const InkMeterState& s) { EXPECT_EQ(1, s.bAlternateBlack); }},
                             SetDataCase{"StyleAbove27OnlyRemembered", 0, 0, 40, LevelsFrom2,
                                         [](const InkMeterState& s) { ExpectLevels(s, 0, -1, 0); }},
                             SetDataCase{"ReadingStyleWithoutBlock", 3, 0, 10, nullptr,
                                         [](const InkMeterState& s) { ExpectLevels(s, 0, -1, 0); }}),
                         [](const ::testing::TestParamInfo<SetDataCase>& info) {
                             // Gives each instantiated test the row's own name instead of a
                             // numeric index.
                             return std::string(info.param.name);
                         });

// One InkMeterDisplayLevel case: the style, kind and selection it reads, all twelve levels, and
// the level expected to decide the ink line.
struct DisplayCase
{
    const char* name;
    int style;
    int kind;
    int selected;
    // Entry i is kind i + 1's level and overwrites anLevel[i]. The table's column comment lines
    // the entries up with their kinds.
    int levels[12];
    int expected;
};

class InkMeterDisplayLevelTest : public ::testing::TestWithParam<DisplayCase>
{
};

TEST_P(InkMeterDisplayLevelTest, ChoosesTheLevelOfTheStyle)
{
    const DisplayCase& row = GetParam();
    InkMeterState state = FreshState();
    // Only these three fields and the levels are set, so the result must depend on nothing else
    // FreshState leaves behind.
    state.nStyle = row.style;
    state.nKind = row.kind;
    state.nSelected = row.selected;
    // All twelve levels are replaced, so none of FreshState's 77s reach the result.
    for (int i = 0; i < kInkKindCount; ++i)
        state.anLevel[i] = row.levels[i];
    // For example, in Set5IsTheLowestOfFour kinds 2 to 5 hold 80, 10, 50 and 60, so the expected
    // level is their minimum, 10. Kind 1's 0 plays no part. Sets 1 and 13 yield 0 even though
    // every level is 9.
    EXPECT_EQ(row.expected, InkMeterDisplayLevel(state));
}

//                          kinds 1   2   3   4   5   6   7   8   9  10  11  12
INSTANTIATE_TEST_SUITE_P(
    Levels, InkMeterDisplayLevelTest,
    ::testing::Values(DisplayCase{"SingleUsesBlack", 1, 4, 0, {33, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 33},
                      DisplayCase{"SingleMarkUsesBlack", 19, 4, 0, {34, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 34},
                      DisplayCase{"Set2IsCyanOrLightCyan", 6, 2, 0, {0, 60, 1, 1, 40, 1, 1, 1, 1, 1, 1, 1}, 40},
                      DisplayCase{"Set3IsMagentaOrLightMagenta", 6, 3, 0, {0, 1, 30, 1, 1, 70, 1, 1, 1, 1, 1, 1}, 30},
                      DisplayCase{"Set5IsTheLowestOfFour", 6, 5, 0, {0, 80, 10, 50, 60, 1, 1, 1, 1, 1, 1, 1}, 10},
                      DisplayCase{"Set8IsTheLowestOfFour", 20, 8, 0, {0, 80, 90, 50, 60, 1, 1, 1, 1, 1, 1, 1}, 50},
                      DisplayCase{"Set4IsTheLowestOfThree", 7, 4, 0, {0, 80, 90, 70, 1, 1, 1, 1, 1, 1, 1, 1}, 70},
                      DisplayCase{"Set7IsTheLowestOfSix", 8, 7, 0, {0, 80, 90, 70, 60, 50, 40, 1, 1, 1, 1, 1}, 40},
                      DisplayCase{"SetOutsideTheTableIsEmpty", 6, 13, 0, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, 0},
                      DisplayCase{"SetOneIsEmpty", 6, 1, 0, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, 0},
                      DisplayCase{"TankUsesItsKind", 10, 9, 0, {1, 1, 1, 1, 1, 1, 1, 1, 45, 1, 1, 1}, 45},
                      DisplayCase{"ScaledUsesTheSelected", 14, 2, 6, {1, 1, 1, 1, 1, 64, 1, 1, 1, 1, 1, 1}, 64},
                      DisplayCase{"ScaledSelectionOutsideTheTable", 18, 2, 99, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, 0},
                      DisplayCase{"IsometricUsesTheSelected", 25, 2, 12, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 88}, 88},
                      DisplayCase{"BlankStyle", 4, 1, 1, {50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50}, 0},
                      DisplayCase{"OptionStyle", 26, 1, 1, {50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50}, 0}),
    [](const ::testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });

struct ColorCase
{
    const char* name;
    int style;
    int kind;
    bool alternateBlack;
    // The fill COLORREF that InkMeterInkColor should return for this style, kind and
    // alternate-black setting.
    COLORREF expected;
};

class InkMeterColorTest : public ::testing::TestWithParam<ColorCase>
{
};

TEST_P(InkMeterColorTest, FillsTheInk)
{
    const ColorCase& row = GetParam();
    InkMeterState state = FreshState();
    state.nStyle = row.style;
    // The bool is stored in the state's flag field as 0 or 1.
    state.bAlternateBlack = row.alternateBlack;
    // Style 18 inverts some colours: black becomes white, and with alternate black set it becomes
    // RGB(63, 63, 63). Cyan keeps its colour. Style 10 ignores alternate black, and a kind of 40
    // that is not in the table falls back to black.
    EXPECT_EQ(row.expected, InkMeterInkColor(state, row.kind));
}

INSTANTIATE_TEST_SUITE_P(Colors, InkMeterColorTest,
                         ::testing::Values(ColorCase{"SingleIsBlack", 1, kInkCyan, false, RGB(0, 0, 0)},
                                           ColorCase{"TankCyan", 10, kInkCyan, false, RGB(0, 255, 255)},
                                           ColorCase{"TankRed", 10, kInkRed, false, RGB(255, 0, 80)},
                                           ColorCase{"TankLightGrey", 11, kInkLightGrey, false, RGB(196, 196, 196)},
                                           ColorCase{"TankUnknownKindIsBlack", 10, 40, false, RGB(0, 0, 0)},
                                           ColorCase{"IsometricBlue", 22, kInkBlue, false, RGB(80, 0, 255)},
                                           ColorCase{"AlternateBlackOnlyInStyle18", 10, kInkBlack, true, RGB(0, 0, 0)},
                                           ColorCase{"InvertedBlack", 18, kInkBlack, false, RGB(255, 255, 255)},
                                           ColorCase{"InvertedAlternateBlack", 18, kInkBlack, true, RGB(63, 63, 63)},
                                           ColorCase{"InvertedDarkYellow", 18, kInkDarkYellow, false,
                                                     RGB(127, 127, 255)},
                                           ColorCase{"InvertedSilver", 18, kInkSilver, false, RGB(63, 63, 63)},
                                           ColorCase{"InvertedKeepsCyan", 18, kInkCyan, false, RGB(0, 255, 255)},
                                           ColorCase{"SingleMarkIsWhite", 19, kInkBlack, false, RGB(255, 255, 255)}),
                         [](const ::testing::TestParamInfo<ColorCase>& info) { return std::string(info.param.name); });

TEST(InkMeterLogicTest, MarksAndTextFollowTheStyle)
{
    // One row of the mark and text table.
    struct Row
    {
        int style;
        int kind;
        // Copied into bMark; several styles show a mark only when it is set.
        int markFlag;
        // Copied into nMarkKind.
        int markKind;
        // Copied into bText, which style 11 consults before wanting text.
        int text;
        // Copied into bEnabled. The last row turns it off.
        bool enabled;
        // The expected mark id, or 0 when no mark is drawn.
        int mark;
        bool wantsText;
    };
    const Row rows[] = {
        {2, 1, 0, 0, 1, true, kInkMarkWarningId, false},
        {3, 1, 0, 0, 1, true, kInkMarkErrorId, false},
        {7, 2, 0, 0, 1, true, kInkMarkWarningId, true},
        {7, 4, 0, 0, 1, true, kInkMarkWarningId, false},
        {8, 2, 0, 0, 1, true, kInkMarkErrorId, false},
        {10, 2, 0, 0, 1, true, 0, false},
        {11, 2, 0, 0, 1, true, kInkMarkWarningId, true},
        {11, 2, 0, 0, 0, true, kInkMarkWarningId, false},
        {12, 2, 0, 0, 1, true, kInkMarkErrorId, false},
        {15, 2, 0, 0, 1, true, kInkMarkWarningId, true},
        {16, 2, 0, 0, 1, true, kInkMarkErrorId, false},
        {18, 2, 0, 0, 1, true, 0, false},
        {18, 2, 1, 0, 1, true, kInkMarkWarningId, false},
        {19, 2, 1, 3, 1, true, kInkMarkErrorId, false},
        {20, 2, 1, 1, 1, true, kInkMarkErrorId, false},
        {23, 2, 0, 0, 1, true, kInkMarkWarningId, false},
        {24, 2, 0, 0, 1, true, kInkMarkErrorId, false},
        {25, 2, 1, 0, 1, true, kInkMarkWarningId, false},
        {11, 2, 0, 0, 1, false, 0, true},
    };
    // Each row starts from a fresh state, so no field carries over from the row before.
    for (const Row& row : rows) {
        InkMeterState state = FreshState();
        state.nStyle = row.style;
        state.nKind = row.kind;
        state.bMark = row.markFlag;
        state.nMarkKind = row.markKind;
        state.bText = row.text;
        state.bEnabled = row.enabled;
        // For example, style 18 shows no mark while bMark is 0 and the warning mark once it is 1.
        // Style 10 never shows one. With bEnabled off, style 11 shows no mark but still wants
        // text.
        EXPECT_EQ(row.mark, InkMeterMarkId(state)) << "style " << row.style << " kind " << row.kind;
        // Text is wanted only for style 7 with kind 2, style 15, and style 11 while bText is set;
        // the rest of the table expects no text.
        EXPECT_EQ(row.wantsText, InkMeterWantsText(state)) << "style " << row.style << " kind " << row.kind;
    }
}

TEST(InkMeterLogicTest, PicturesOfTheStyles)
{
    // The range starts at -1 and runs past 27, so a negative style and unknown styles are checked
    // to give kPictureNone.
    for (int style = -1; style <= 30; ++style) {
        // Styles 4, 17 and 26 to 30, as well as -1, keep this default.
        InkMeterPicture expected = kPictureNone;
        if ((style >= 0 && style <= 3) || (style >= 9 && style <= 16) || style == 18 || style == 19)
            expected = kPictureTank;
        else if ((style >= 5 && style <= 8) || style == 20)
            expected = kPictureCartridge;
        else if (style >= 21 && style <= 25)
            expected = kPictureTank3D;
        // The same condition written as a loop means every style in -1 to 30 is checked, not just
        // samples.
        EXPECT_EQ(expected, InkMeterPictureOf(style)) << "style " << style;
    }
}

// The isometric tank's gradients need more than 256 colours; 4- and 8-bit
// displays (which the test screen cannot have) get plain faces.
TEST(InkMeterLogicTest, GradientsOnlyAbove8BitsPerPixel)
{
    // Depths of 8 bits per pixel and below must give plain faces; depths from 15 up must give
    // gradients. Depths 9 to 14 are not probed.
    EXPECT_FALSE(InkMeterUsesGradients(1));
    EXPECT_FALSE(InkMeterUsesGradients(4));
    EXPECT_FALSE(InkMeterUsesGradients(8));
    EXPECT_TRUE(InkMeterUsesGradients(15));
    EXPECT_TRUE(InkMeterUsesGradients(16));
    EXPECT_TRUE(InkMeterUsesGradients(24));
    EXPECT_TRUE(InkMeterUsesGradients(32));
}

} // namespace
