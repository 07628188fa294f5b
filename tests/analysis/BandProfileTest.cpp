/*
 * Checks how BandProfile::build reduces an accumulated spectrum to 1/24-octave bands with a mean
 * level, a power, a steadiness over time and a consistency between segments. Tests fill the
 * accumulator through addFrame, which also builds up its 48-frame segments, or write its mean,
 * variance and segment arrays directly to set up an exact case. build then takes a sample rate,
 * which decides how wide a bin is and how many bands fit. Expected values are worked out from the
 * bin positions.
 */
#include "analysis/BandProfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using velk::BandProfile;
using velk::SpectrumAccumulator;

namespace
{
constexpr int bins = SpectrumAccumulator::numBins;

std::unique_ptr<SpectrumAccumulator> makeAccumulator()
{
    return std::make_unique<SpectrumAccumulator>();
}

/** Adds `frames` frames whose bin values come from `dbOfBin`. */
void addFrames (SpectrumAccumulator& acc, int frames, const std::function<float (int)>& dbOfBin)
{
    // dbOfBin runs once per bin and the same frame is then added repeatedly, so these frames have
    // no spread between them. A test that needs frames to differ calls this with a count of 1 in a
    // loop.
    std::vector<float> frame ((size_t) bins);

    for (int bin = 0; bin < bins; ++bin)
        frame[(size_t) bin] = dbOfBin (bin);

    for (int i = 0; i < frames; ++i)
        acc.addFrame (frame.data());
}

// Gives a fractional bin: one bin is sampleRate / 8192 wide, 5.86 Hz at 48 kHz, so 30 Hz falls at
// 5.12.
double binOf (double hz, double sampleRate)
{
    return hz * 8192.0 / sampleRate;
}
} // namespace

TEST (BandProfile, BandCountFollowsTheSampleRate)
{
    struct Case
    {
        double sampleRate;
        int bands;
    };

    // At 8 kHz the last of the 166 centres is 30 * 2^(165/24), about 3.52 kHz, under the 4 kHz
    // Nyquist limit. From 44.1 kHz up the count stays at 218, which ends near 15.8 kHz.
    const Case cases[] = {
        { 192000.0, 218 },
        { 96000.0, 218 },
        { 48000.0, 218 },
        { 44100.0, 218 },
        { 32000.0, 214 },
        { 22050.0, 201 },
        { 8000.0, 166 },
    };

    auto acc = makeAccumulator();

    for (const auto& c : cases)
    {
        BandProfile profile;
        profile.build (*acc, c.sampleRate);
        EXPECT_EQ (profile.bandCount, c.bands) << c.sampleRate;
        EXPECT_EQ (profile.centreHz.size(), (size_t) c.bands);
        EXPECT_EQ (profile.meanDb.size(), (size_t) c.bands);
        EXPECT_EQ (profile.steadiness.size(), (size_t) c.bands);
        EXPECT_EQ (profile.power.size(), (size_t) c.bands);
        EXPECT_EQ (profile.consistency.size(), (size_t) c.bands);
        EXPECT_EQ (profile.segmentCount, 0);
    }
}

TEST (BandProfile, NoRateGivesNoBands)
{
    auto acc = makeAccumulator();
    addFrames (*acc, 200, [] (int)
               { return -20.0f; });

    // At 50 Hz even the 30 Hz band lies above half the rate. NaN has its own entry because a check
    // such as rate <= 0 is false for it. The 200 frames would fill four segments, so a count of 0
    // comes from the rate alone.
    for (double rate : { 0.0, -48000.0, 50.0, std::nan ("") })
    {
        BandProfile profile;
        profile.build (*acc, rate);
        EXPECT_EQ (profile.bandCount, 0) << rate;
        EXPECT_TRUE (profile.meanDb.empty());
        EXPECT_EQ (profile.segmentCount, 0);
    }
}

TEST (BandProfile, CentresAreTwentyFourPerOctaveFromThirtyHertz)
{
    auto acc = makeAccumulator();
    BandProfile profile;
    profile.build (*acc, 48000.0);

    EXPECT_FLOAT_EQ (profile.centreHz[0], 30.0f);
    EXPECT_FLOAT_EQ (profile.centreHz[24], 60.0f);
    EXPECT_FLOAT_EQ (profile.centreHz[216], 30.0f * 512.0f);
    EXPECT_NEAR (profile.centreHz[217], 30.0 * std::pow (2.0, 217.0 / 24.0), 0.01);
}

TEST (BandProfile, FlatSteadySpectrumGivesFlatFullProfile)
{
    for (double rate : { 8000.0, 44100.0, 48000.0 })
    {
        auto acc = makeAccumulator();
        addFrames (*acc, 5 * 48, [] (int)
                   { return -20.0f; });

        BandProfile profile;
        profile.build (*acc, rate);
        ASSERT_GT (profile.bandCount, 0);
        EXPECT_EQ (profile.segmentCount, 5);
        ASSERT_EQ (profile.segmentDb.size(), (size_t) (5 * profile.bandCount));

        for (int i = 0; i < profile.bandCount; ++i)
        {
            const auto band = (size_t) i;
            ASSERT_NEAR (profile.meanDb[band], -20.0f, 1.0e-4) << rate << " band " << i;
            // Identical frames have zero variance, and -20 dB is a power of 10^-2 = 0.01.
            ASSERT_EQ (profile.steadiness[band], 1.0f);
            ASSERT_NEAR (profile.power[band], 0.01f, 1.0e-6);
            ASSERT_NEAR (profile.consistency[band], 1.0f, 1.0e-6);
        }

        for (auto level : profile.segmentDb)
            ASSERT_NEAR (level, -20.0f, 1.0e-3);
    }
}

TEST (BandProfile, BandLevelsAverageDecibelsButSegmentLevelsAveragePower)
{
    // Bins alternate between 0 dB and -20 dB.
    auto acc = makeAccumulator();
    addFrames (*acc, 3 * 48, [] (int bin)
               { return bin % 2 == 0 ? 0.0f : -20.0f; });

    BandProfile profile;
    profile.build (*acc, 48000.0);
    ASSERT_EQ (profile.segmentCount, 3);

    const double powerAverage = 10.0 * std::log10 ((1.0 + 0.01) / 2.0); // -2.97 dB

    // Wide bands (dozens of bins) show both averages clearly.
    for (int band = 190; band < profile.bandCount; ++band)
    {
        // Band 190 is about 35 bins wide. An odd count leaves one extra bin of either level, which
        // moves the mean by about 10 / 35 = 0.29 dB, hence the wide tolerance.
        EXPECT_NEAR (profile.meanDb[(size_t) band], -10.0, 0.5) << band;

        // segmentDb holds one full run of bands per segment, so segment k starts at k * bandCount.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR (profile.segmentDb[(size_t) (k * profile.bandCount + band)], powerAverage, 0.3) << band;
    }
}

TEST (BandProfile, BandNarrowerThanABinReadsBetweenTwoBins)
{
    // At 48 kHz the 30 Hz band spans bins 5.05 to 5.19: no bin lies inside it.
    auto acc = makeAccumulator();
    acc->binMeanDb[5] = -10.0f;
    acc->binMeanDb[6] = -20.0f;
    acc->binVarianceDb[5] = 4.0f;
    acc->binVarianceDb[6] = 100.0f;

    BandProfile profile;
    profile.build (*acc, 48000.0);

    // The band lies 12 percent of the way from bin 5 to bin 6, so the level is -11.2 dB. The
    // variance is interpolated before the root is taken: 15.52 gives a spread of 3.94 dB and a
    // steadiness of about 0.76.
    const double t = binOf (30.0, 48000.0) - 5.0; // 0.12
    const double variance = 4.0 + 96.0 * t;
    EXPECT_NEAR (profile.meanDb[0], -10.0 - 10.0 * t, 1.0e-4);
    EXPECT_NEAR (profile.steadiness[0], 1.0 - (std::sqrt (variance) - 2.0) / 8.0, 1.0e-4);
}

TEST (BandProfile, LowBandsAtEightKilohertzInterpolate)
{
    // A level rising linearly with the bin reads as the level at the band's centre wherever
    // the band holds no whole bin.
    auto acc = makeAccumulator();

    for (int bin = 0; bin < bins; ++bin)
        acc->binMeanDb[bin] = 0.1f * (float) bin;

    BandProfile profile;
    profile.build (*acc, 8000.0);
    ASSERT_EQ (profile.bandCount, 166);

    int interpolated = 0;

    for (int band = 0; band < 24; ++band)
    {
        const double f = 30.0 * std::pow (2.0, band / 24.0);
        const double lowEdge = binOf (f * std::pow (2.0, -1.0 / 48.0), 8000.0);
        const double highEdge = binOf (f * std::pow (2.0, 1.0 / 48.0), 8000.0);

        // True when no whole bin lies between the edges. Band 3 spans bins 33.02 to 33.99 and must
        // read 3.35 dB, the level at 33.50; band 0 spans 30.28 to 31.17, holds bin 31 and reads
        // 3.1 dB.
        if (std::floor (highEdge) < std::ceil (lowEdge))
        {
            EXPECT_NEAR (profile.meanDb[(size_t) band], 0.1 * binOf (f, 8000.0), 1.0e-3) << band;
            ++interpolated;
        }
        else
        {
            // One or two whole bins: their plain mean.
            const double mean = 0.05 * (std::ceil (lowEdge) + std::floor (highEdge));
            EXPECT_NEAR (profile.meanDb[(size_t) band], mean, 1.0e-3) << band;
        }
    }

    // Without this the loop could pass on plain means alone and leave interpolation untested.
    EXPECT_GT (interpolated, 0);
}

TEST (BandProfile, SteadinessFromTheFrameToFrameSpread)
{
    struct Case
    {
        float variance;
        float steadiness;
    };

    // The spread is the root of the variance. Steadiness is 1 up to 2 dB and falls in a straight
    // line to 0 at 10 dB: 6 dB gives 1 - 4 / 8 = 0.5.
    const Case cases[] = {
        { 0.0f, 1.0f },
        { 4.0f, 1.0f },   // 2 dB
        { 36.0f, 0.5f },  // 6 dB
        { 100.0f, 0.0f }, // 10 dB
        { 400.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        auto acc = makeAccumulator();
        std::fill (std::begin (acc->binVarianceDb), std::end (acc->binVarianceDb), c.variance);

        BandProfile profile;
        profile.build (*acc, 44100.0);

        for (int band = 0; band < profile.bandCount; ++band)
            ASSERT_NEAR (profile.steadiness[(size_t) band], c.steadiness, 1.0e-5) << c.variance << " band " << band;
    }
}

TEST (BandProfile, FewerThanThreeUsableSegmentsMeanFullConsistency)
{
    struct Case
    {
        int frames;
        // Counts segments of at least 16 frames, and is 0 when there are fewer than three of them.
        // 145 frames leave one stray frame that is dropped, while 160 leave 16 and so a fourth
        // segment.
        int usable;
    };

    // 48 + 48 + 15 leaves a third segment of 15 frames, too short to use; one more frame makes it count.
    const Case cases[] = { { 30, 0 }, { 96, 0 }, { 111, 0 }, { 112, 3 }, { 144, 3 }, { 145, 3 }, { 160, 4 } };

    for (const auto& c : cases)
    {
        auto acc = makeAccumulator();
        // Noise between -60 and -20 dB makes the segments differ, so a consistency of exactly 1
        // has to come from the lack of segments. Using the frame count as seed keeps each run the
        // same.
        juce::Random random (c.frames);

        for (int i = 0; i < c.frames; ++i)
            addFrames (*acc, 1, [&] (int)
                       { return -60.0f + 40.0f * random.nextFloat(); });

        BandProfile profile;
        profile.build (*acc, 48000.0);
        EXPECT_EQ (profile.segmentCount, c.usable) << c.frames;
        EXPECT_EQ (profile.segmentDb.size(), (size_t) (c.usable * profile.bandCount)) << c.frames;

        if (c.usable == 0)
        {
            for (auto value : profile.consistency)
                ASSERT_EQ (value, 1.0f) << c.frames;
        }
    }
}

TEST (BandProfile, TwoSegmentsOfThirtyFramesAreTooFew)
{
    auto acc = makeAccumulator();
    addFrames (*acc, 60, [] (int bin)
               { return bin < 2000 ? -10.0f : -50.0f; });
    // Sixty frames would split into 48 and 12, so the segment table is overwritten by hand. Thirty
    // frames each is long enough to use; it is the number of segments that falls short.
    acc->segmentCount = 2;
    acc->segmentFrames[0] = 30;
    acc->segmentFrames[1] = 30;

    BandProfile profile;
    profile.build (*acc, 48000.0);
    EXPECT_EQ (profile.segmentCount, 0);
    EXPECT_TRUE (profile.segmentDb.empty());

    for (auto value : profile.consistency)
        ASSERT_EQ (value, 1.0f);
}

TEST (BandProfile, ConsistencyFollowsTheSpreadAcrossSegments)
{
    // Four segments; around 7.3 kHz the level moves by 0, 2, 4, 6 dB from one segment to the next.
    const float offsets[] = { 0.0f, 2.0f, 4.0f, 6.0f };
    constexpr double rate = 48000.0;
    const int band = 190; // 7.25 kHz, well outside the 200 Hz .. 5 kHz reference range
    const double f = 30.0 * std::pow (2.0, band / 24.0);
    const int centreBin = (int) binOf (f, rate);

    auto acc = makeAccumulator();

    // The change reaches 59 bins to either side, while the band reaches only about 18 from its
    // centre, so the whole band moves by the offset.
    for (float offset : offsets)
        addFrames (*acc, 48, [&] (int bin)
                   { return std::abs (bin - centreBin) < 60 ? -30.0f + offset : -30.0f; });

    BandProfile profile;
    profile.build (*acc, rate);
    ASSERT_EQ (profile.segmentCount, 4);

    double mean = 0.0;

    for (float offset : offsets)
        mean += offset / 4.0;

    double squares = 0.0;

    for (float offset : offsets)
        squares += (offset - mean) * (offset - mean);

    const double sd = std::sqrt (squares / 3.0); // 2.58 dB
    // The mean is 3 dB and the squares add to 20. Dividing by 3, the sample form for four values,
    // gives a spread of 2.58 dB and a consistency of 1 - 1.58 / 5 = 0.68.
    EXPECT_NEAR (profile.consistency[(size_t) band], 1.0 - (sd - 1.0) / 5.0, 1.0e-3);

    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR (profile.segmentDb[(size_t) (k * profile.bandCount + band)], -30.0 + offsets[k], 1.0e-3) << k;

    // Bands away from the change stay fully consistent.
    EXPECT_NEAR (profile.consistency[100], 1.0f, 1.0e-5);
    EXPECT_NEAR (profile.consistency[217], 1.0f, 1.0e-5);
}

TEST (BandProfile, ConsistencyIsRelativeToEachSegmentsOwnLevel)
{
    // Whole segments louder or quieter: every band keeps its place against the mids.
    const float levels[] = { -40.0f, -20.0f, -35.0f, -10.0f };
    auto acc = makeAccumulator();

    // The slope across bins is the same in each segment, so taking off a segment's own mid level
    // leaves nothing that varies.
    for (float level : levels)
        addFrames (*acc, 48, [&] (int bin)
                   { return level - 0.002f * (float) bin; });

    BandProfile profile;
    profile.build (*acc, 48000.0);
    ASSERT_EQ (profile.segmentCount, 4);

    for (int band = 0; band < profile.bandCount; ++band)
        ASSERT_NEAR (profile.consistency[(size_t) band], 1.0f, 1.0e-4) << band;
}

TEST (BandProfile, LargeSpreadGivesNoConsistency)
{
    const float offsets[] = { 0.0f, 12.0f, 0.0f, 12.0f };
    const int band = 200;
    const int centreBin = (int) binOf (30.0 * std::pow (2.0, band / 24.0), 48000.0);
    auto acc = makeAccumulator();

    for (float offset : offsets)
        addFrames (*acc, 48, [&] (int bin)
                   { return std::abs (bin - centreBin) < 80 ? -30.0f + offset : -30.0f; });

    BandProfile profile;
    profile.build (*acc, 48000.0);
    // 1 - 5.9 / 5 is below zero, so the value is clamped and can be compared exactly.
    EXPECT_EQ (profile.consistency[(size_t) band], 0.0f); // sd 6.9 dB
}
