/*
 * Checks the band table and the conversions between knob travel, from 0 to 1, and gain in decibels
 * or frequency in hertz. Several tests read a band's limits and marks through getBandSpec and feed
 * them to the converters, so their expected values move with the table rows. Fixed numbers pin the
 * gain taper, the cut scale and the generic logarithmic range separately. The tests share no
 * state, and band arguments are zero-based indices.
 */
#include "processor/BandTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vk05;

TEST (BandTable, RowLookupClampsTheIndex)
{
    // Equal addresses prove that -1 and 9 land on the first and last row themselves, not on a
    // copy.
    EXPECT_EQ (&getBandSpec (-1), &bandTable[0]);
    EXPECT_EQ (&getBandSpec (9), &bandTable[5]);
    EXPECT_EQ (getBandSpec (0).kind, lowShelfKind);
    EXPECT_EQ (getBandSpec (5).kind, highShelfKind);

    for (int band = 1; band <= 4; ++band)
        EXPECT_EQ (getBandSpec (band).kind, bellKind);

    EXPECT_DOUBLE_EQ (getFirstKnobHz (1), 35.0);
    EXPECT_DOUBLE_EQ (getLastKnobHz (4), 15000.0);
}

TEST (BandTable, ZeroDecibelsSitsAtTheCentreOfEveryBand)
{
    for (int band = 0; band < numBands; ++band)
    {
        EXPECT_FLOAT_EQ (gainToNormalised (band, 0.0f), 0.5f) << band;
        EXPECT_FLOAT_EQ (normalisedToGain (band, 0.5f), 0.0f) << band;
    }

    // Negative zero has to keep its sign through the conversion; an equality check could not tell,
    // since -0.0 == 0.0.
    EXPECT_TRUE (std::signbit (gainToKnobPosition (2, -0.0)));
}

TEST (BandTable, GainScaleFollowsTheTaper)
{
    struct Case
    {
        int band;
        float normalised;
        float gainDb;
    };

    const Case cases[] = {
        { 1, 1.0f, 20.2f },
        { 1, 0.0f, -21.4f },
        { 2, 0.6f, 3.4556f },
        { 2, 0.70265f, 6.0f },
        { 0, 1.0f, 17.8f },
        { 5, 0.0f, -18.4f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (normalisedToGain (c.band, c.normalised), c.gainDb, 1e-3) << c.band << " " << c.normalised;

    // The knob position runs from -1 to 1 and the normalised value is (position + 1) / 2, so
    // 0.40530 at 6 dB becomes 0.70265.
    EXPECT_NEAR (gainToKnobPosition (2, 6.0), 0.40530, 1e-5);
    EXPECT_NEAR (gainToNormalised (2, 6.0f), 0.70265, 1e-5);
    // Gains past either limit pin to the end of the travel.
    EXPECT_FLOAT_EQ (gainToNormalised (1, 40.0f), 1.0f);
    EXPECT_FLOAT_EQ (gainToNormalised (1, -40.0f), 0.0f);
}

TEST (BandTable, GainRoundTripsWithinEveryBandsLimits)
{
    for (int band = 0; band < numBands; ++band)
    {
        const auto& spec = getBandSpec (band);

        for (double g = -spec.cutLimitDb; g <= spec.boostLimitDb; g += 0.05)
        {
            const auto gain = static_cast<float> (g);
            // The tolerance grows with the gain because the values are floats: 2e-5 dB up to 1 dB,
            // 4e-4 dB at 20 dB.
            EXPECT_NEAR (normalisedToGain (band, gainToNormalised (band, gain)), gain, 2e-5f * std::max (1.0f, std::abs (gain)))
                << band << " " << gain;
        }
    }
}

TEST (BandTable, FrequencyMarksTakeOneSixthOfTheTravelEach)
{
    for (int band = 0; band < numBands; ++band)
    {
        const auto& spec = getBandSpec (band);

        for (int k = 0; k < 7; ++k)
            EXPECT_NEAR (bandHzToNormalised (band, (float) spec.knobHz[k]), k / 6.0, 1e-6) << band << " " << k;

        EXPECT_FLOAT_EQ (normalisedToBandHz (band, 0.0f), (float) spec.knobHz[0]);
        EXPECT_FLOAT_EQ (normalisedToBandHz (band, 1.0f), (float) spec.knobHz[6]);
        EXPECT_FLOAT_EQ (bandHzToNormalised (band, 1.0f), 0.0f);
        EXPECT_FLOAT_EQ (bandHzToNormalised (band, 100000.0f), 1.0f);
    }

    // Band 2's "45" mark reaches 48 Hz; band 5's "1000" reaches 1060 Hz.
    EXPECT_NEAR (bandHzToNormalised (1, 48.0f), 1.0 / 6.0, 1e-6);
    EXPECT_GT (std::abs (bandHzToNormalised (1, 45.0f) - 1.0f / 6.0f), 1e-3);
    EXPECT_NEAR (bandHzToNormalised (4, 1060.0f), 2.0 / 6.0, 1e-6);
}

TEST (BandTable, FrequencyRoundTrips)
{
    for (int band = 0; band < numBands; ++band)
        for (float n = 0.0f; n <= 1.0f; n += 0.01f)
            EXPECT_NEAR (bandHzToNormalised (band, normalisedToBandHz (band, n)), n, 1e-5) << band << " " << n;
}

TEST (BandTable, CutAndLogScales)
{
    EXPECT_NEAR (cutHzToNormalised (20.0f), 0.0f, 1e-6);
    EXPECT_NEAR (cutHzToNormalised (75.0f), 0.5f, 1e-6);
    EXPECT_NEAR (cutHzToNormalised (300.0f), 1.0f, 1e-6);
    // The cut scale is logarithmic in two halves that meet at 75 Hz: 0.25 gives sqrt(20 * 75) =
    // 38.73 Hz and 0.75 gives sqrt(75 * 300) = 150 Hz.
    EXPECT_NEAR (normalisedToCutHz (0.25f), 38.73f, 0.01f);
    EXPECT_NEAR (normalisedToCutHz (0.75f), 150.0f, 0.01f);

    auto q = makeLogRange (0.3f, 8.0f);
    // ln(1 / 0.3) / ln(8 / 0.3) = 1.20397 / 3.28341 = 0.36668.
    EXPECT_NEAR (q.convertTo0to1 (1.0f), 0.36668f, 1e-5);
    auto lp = makeLogRange (2000.0f, 20000.0f);
    EXPECT_NEAR (lp.convertTo0to1 (18000.0f), 0.95424f, 1e-5);
    // The range has no step, so snapping leaves the value unchanged.
    EXPECT_FLOAT_EQ (lp.snapToLegalValue (12345.6f), 12345.6f);
}

TEST (BandTable, NonFiniteInputsStayInsideTheTables)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    for (int band = 0; band < numBands; ++band)
    {
        for (float bad : { nan, inf, -inf })
        {
            EXPECT_TRUE (std::isfinite (normalisedToGain (band, bad)));
            EXPECT_TRUE (std::isfinite (gainToNormalised (band, bad)));
            EXPECT_TRUE (std::isfinite (normalisedToBandHz (band, bad)));
            EXPECT_TRUE (std::isfinite (bandHzToNormalised (band, bad)));
        }
    }

    EXPECT_TRUE (std::isfinite (normalisedToCutHz (nan)));
    EXPECT_TRUE (std::isfinite (cutHzToNormalised (nan)));
}
