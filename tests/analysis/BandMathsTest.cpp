#include "analysis/BandMaths.h"

#include <gtest/gtest.h>

#include <array>

using namespace velk;

TEST (BandMaths, RoundToHalfGoesToTheNearestHalfDecibel)
{
    const std::pair<float, float> cases[] {
        { 0.0f, 0.0f },
        { 1.24f, 1.0f },
        { 1.25f, 1.5f }, // halves away from zero
        { -1.25f, -1.5f },
        { -0.2f, -0.0f },
        { 2.74f, 2.5f },
        { -5.8f, -6.0f },
    };

    for (const auto& [db, expected] : cases)
        EXPECT_EQ (roundToHalf (db), expected) << db;
}

TEST (BandMaths, QuantilesOfSortedValues)
{
    const std::vector<float> five { 1.0f, 2.0f, 4.0f, 8.0f, 16.0f };

    const std::pair<double, float> cases[] {
        { 0.0, 1.0f },
        { 0.5, 4.0f },
        { 0.75, 8.0f },
        { 0.9, 8.0f + 0.6f * 8.0f }, // linear between neighbours
        { 0.1, 1.4f },
        { 1.0, 16.0f },
    };

    for (const auto& [x, expected] : cases)
        EXPECT_FLOAT_EQ (quantileOfSorted (five, x), expected) << x;

    EXPECT_EQ (quantileOfSorted ({}, 0.5), 0.0f);
    EXPECT_EQ (quantileOfSorted ({ 3.0f }, 0.9), 3.0f);
}

TEST (BandMaths, NeighbourProminenceSkipsTheThreeBandsNextToTheCentre)
{
    std::array<float, 40> levels {};
    levels.fill (-20.0f);

    // The centre and its near neighbours are raised; only the centre counts.
    for (int i = 17; i <= 23; ++i)
        levels[(size_t) i] = -14.0f;
    levels[20] = -8.0f;

    EXPECT_FLOAT_EQ (neighbourProminence (levels.data(), 40, 20, -100.0f), 12.0f);
    EXPECT_FLOAT_EQ (neighbourProminence (levels.data(), 40, 36, -100.0f), 0.0f); // bands 24 to 32, all flat

    // At the edge only one side counts: band 0 sees bands 4 to 12.
    levels.fill (0.0f);
    levels[0] = 3.0f;
    for (int i = 4; i <= 12; ++i)
        levels[(size_t) i] = (float) i;
    EXPECT_FLOAT_EQ (neighbourProminence (levels.data(), 40, 0, -100.0f), 3.0f - 8.0f);

    // Fewer than four bands far enough away.
    EXPECT_EQ (neighbourProminence (levels.data(), 7, 0, -100.0f), -100.0f);           // bands 4..6
    EXPECT_FLOAT_EQ (neighbourProminence (levels.data(), 8, 0, -100.0f), 3.0f - 5.5f); // bands 4..7
}
