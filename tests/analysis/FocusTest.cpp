/*
 * Pins the tuning values of the eight focuses, their names, and which of them a reference
 * comparison may judge. The expected table is written out a second time here, so a changed value
 * in the code under test shows up as a failure. Indexes outside 0 to 7 are checked too and must
 * act like focus 0, "Mix".
 */
#include "analysis/Focus.h"

#include <gtest/gtest.h>

#include <climits>

using namespace velk;

namespace
{
// Four frequencies describe three ranges, because each range starts where the one below ends. Row
// 0 means low 30 to 250 Hz, mid 250 to 2500 Hz and top 2500 to 16000 Hz.
struct TuningRow
{
    int index;
    float tilt, broad, peak, maxCut, maxBoost;
    bool boosts;
    float lowFrom, midFrom, topFrom, topTo;
};

const TuningRow expectedRows[] = {
    { 0, -4.5f, 2.5f, 4.0f, 3.0f, 2.0f, true, 30.0f, 250.0f, 2500.0f, 16000.0f },
    { 1, -1.5f, 4.5f, 3.5f, 5.0f, 3.0f, true, 80.0f, 300.0f, 2500.0f, 14000.0f },
    { 2, -4.5f, 3.5f, 3.5f, 5.0f, 2.5f, true, 60.0f, 300.0f, 2500.0f, 12000.0f },
    { 3, -3.5f, 3.5f, 3.5f, 5.0f, 3.0f, true, 60.0f, 250.0f, 2500.0f, 14000.0f },
    { 4, -5.0f, 3.0f, 4.0f, 6.0f, 1.5f, false, 30.0f, 300.0f, 3000.0f, 16000.0f },
    { 5, -6.0f, 3.5f, 3.5f, 5.0f, 3.0f, true, 30.0f, 150.0f, 1500.0f, 8000.0f },
    { 6, -3.5f, 3.0f, 4.0f, 4.0f, 2.5f, true, 30.0f, 250.0f, 2500.0f, 16000.0f },
    { 7, -4.5f, 3.0f, 3.5f, 4.0f, 2.5f, true, 40.0f, 250.0f, 2500.0f, 14000.0f },
};

// The asked index is passed apart from the row, since an index outside the list is compared with
// row 0 and a failure should name the index that was asked for.
void expectRow (const FocusTuning& t, const TuningRow& row, int askedIndex)
{
    SCOPED_TRACE (askedIndex);
    EXPECT_EQ (t.tiltDbPerOctave, row.tilt);
    EXPECT_EQ (t.broadMarginDb, row.broad);
    EXPECT_EQ (t.peakMarginDb, row.peak);
    EXPECT_EQ (t.maxCutDb, row.maxCut);
    EXPECT_EQ (t.maxBoostDb, row.maxBoost);
    EXPECT_EQ (t.suggestBoosts, row.boosts);
    EXPECT_EQ (t.lowFromHz, row.lowFrom);
    EXPECT_EQ (t.lowToHz, row.midFrom);
    EXPECT_EQ (t.midFromHz, row.midFrom);
    EXPECT_EQ (t.midToHz, row.topFrom);
    EXPECT_EQ (t.topFromHz, row.topFrom);
    EXPECT_EQ (t.topToHz, row.topTo);
}
} // namespace

TEST (FocusTuning, EveryRowOfTheTable)
{
    for (const auto& row : expectedRows)
        expectRow (getFocusTuning (row.index), row, row.index);
}

TEST (FocusTuning, IndexesOutsideTheListGetTheMixRow)
{
    // The neighbours on both sides of the valid range, then the extremes of int, which would
    // expose an index used before it is checked.
    for (int index : { -1, 8, 9, 100, INT_MIN, INT_MAX })
        expectRow (getFocusTuning (index), expectedRows[0], index);
}

TEST (FocusTuning, OnlyReverbSuggestsNoBoosts)
{
    for (int index = 0; index < 8; ++index)
        EXPECT_EQ (getFocusTuning (index).suggestBoosts, index != 4) << index;
}

TEST (FocusTuning, NamesMatchTheIndexes)
{
    const auto& names = getFocusNames();
    ASSERT_EQ (names.size(), 8);
    EXPECT_EQ (names[0], "Mix");
    EXPECT_EQ (names[4], "Reverb");
    EXPECT_EQ (names[6], "Drum Bus");
    EXPECT_EQ (names[7], "Keys");
    // Both calls must return the same object, not a new list each time.
    EXPECT_EQ (&names, &getFocusNames());
}

TEST (FocusTuning, AReferenceReplacesThePeakRulesForMixDrumBusKeysAndOutOfRangeFocuses)
{
    const std::pair<int, bool> cases[] {
        { 0, true },
        { 1, false },
        { 2, false },
        { 3, false },
        { 4, false },
        { 5, false },
        { 6, true },
        { 7, true },
        { 8, true }, // out of range either way: as "Mix"
        { 100, true },
        { -1, true },
        { INT_MIN, true },
    };

    for (const auto& [index, expected] : cases)
        EXPECT_EQ (focusUsesReference (index), expected) << index;
}
