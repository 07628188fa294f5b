/*
 * Feeds frames of per-bin dB values to a SpectrumAccumulator and checks the running mean and
 * variance, the split of the stream into segments, the return to empty on reset, and the behaviour
 * when the segment block could not be allocated. Expected numbers come from a second computation
 * over stored frames or from sums simple enough to do by hand. The order of calls matters
 * throughout: one accumulator takes frame after frame, and each expectation holds for exactly the
 * number of frames added so far.
 */
#include "analysis/SpectrumAccumulator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

using velk::SpectrumAccumulator;

namespace velk
{
struct SpectrumAccumulatorTestAccess
{
    // The lambda takes the place of the allocator and returns null whatever sizes it is given, so
    // the constructor ends with segmentMeanDb null. The last test depends on that.
    static std::unique_ptr<SpectrumAccumulator> withFailingAllocation()
    {
        return std::unique_ptr<SpectrumAccumulator> (new SpectrumAccumulator ([] (size_t, size_t) -> void*
                                                                              { return nullptr; }));
    }
};
} // namespace velk

namespace
{
constexpr int bins = SpectrumAccumulator::numBins;

// All bins get the same value, so a check of one bin, such as 5, 7 or 100, speaks for the whole
// frame.
std::vector<float> flatFrame (float db)
{
    return std::vector<float> ((size_t) bins, db);
}
} // namespace

TEST (SpectrumAccumulator, StartsEmptyWithAnAlignedZeroedBlock)
{
    auto acc = std::make_unique<SpectrumAccumulator>();

    EXPECT_EQ (acc->frameCount, 0);
    EXPECT_EQ (acc->segmentCount, 0);
    ASSERT_NE (acc->segmentMeanDb, nullptr);
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (acc->segmentMeanDb) % 32, 0u);

    // Samples the block at indices 0, 97, 194 and so on, through the rows of all maxSegments
    // segments.
    for (int i = 0; i < SpectrumAccumulator::maxSegments * bins; i += 97)
        ASSERT_EQ (acc->segmentMeanDb[i], 0.0f);

    for (int bin = 0; bin < bins; bin += 13)
    {
        ASSERT_EQ (acc->binMeanDb[bin], 0.0f);
        ASSERT_EQ (acc->binVarianceDb[bin], 0.0f);
    }
}

TEST (SpectrumAccumulator, OneFrameLeavesNoVariance)
{
    auto acc = std::make_unique<SpectrumAccumulator>();
    std::vector<float> frame ((size_t) bins);

    // A ramp gives each bin its own value (bin 0 is -140, bin 100 is -137), so a mean stored under
    // the wrong bin shows up.
    for (int bin = 0; bin < bins; ++bin)
        frame[(size_t) bin] = -140.0f + 0.03f * (float) bin;

    acc->addFrame (frame.data());

    EXPECT_EQ (acc->frameCount, 1);
    EXPECT_EQ (acc->segmentCount, 1);
    EXPECT_EQ (acc->segmentFrames[0], 1);

    for (int bin = 0; bin < bins; ++bin)
    {
        ASSERT_FLOAT_EQ (acc->binMeanDb[bin], frame[(size_t) bin]);
        ASSERT_EQ (acc->binVarianceDb[bin], 0.0f);
        ASSERT_FLOAT_EQ (acc->getSegmentMean (0)[bin], frame[(size_t) bin]);
    }
}

TEST (SpectrumAccumulator, MeanAndPopulationVarianceMatchATwoPassComputation)
{
    auto acc = std::make_unique<SpectrumAccumulator>();
    // The fixed seed repeats the same frames on every run, so the tolerances below meet the same
    // data each time.
    juce::Random random (1234);
    constexpr int frames = 150;
    constexpr int checkedBins[] = { 0, 1, 100, 2047, 4095 };

    std::vector<std::vector<float>> history;

    for (int i = 0; i < frames; ++i)
    {
        std::vector<float> frame ((size_t) bins);

        for (auto& x : frame)
            x = -90.0f + 60.0f * random.nextFloat();

        // Must come before the move: push_back takes over the vector's buffer, and frame no longer
        // holds the values afterwards.
        acc->addFrame (frame.data());
        history.push_back (std::move (frame));
    }

    for (int bin : checkedBins)
    {
        double sum = 0.0;

        for (const auto& frame : history)
            sum += frame[(size_t) bin];

        const double mean = sum / frames;
        // Dividing by all 150 frames gives the population variance. Values spread evenly over 60
        // dB have a variance near 300, so dividing by 149 would land about 2 higher, far outside
        // the tolerance of 0.01.
        double squares = 0.0;

        for (const auto& frame : history)
            squares += (frame[(size_t) bin] - mean) * (frame[(size_t) bin] - mean);

        EXPECT_NEAR (acc->binMeanDb[bin], mean, 1.0e-3) << bin;
        EXPECT_NEAR (acc->binVarianceDb[bin], squares / frames, 1.0e-2) << bin;
    }

    // Frames 97..144 form the third segment, 145..150 the fourth.
    for (int bin : checkedBins)
    {
        double sum = 0.0;

        // Positions count from zero here, so 96 to 143 are the frames 97 to 144 of the comment
        // above, and the third segment has index 2.
        for (int i = 96; i < 144; ++i)
            sum += history[(size_t) i][(size_t) bin];

        EXPECT_NEAR (acc->getSegmentMean (2)[bin], sum / 48.0, 1.0e-3) << bin;
    }
}

TEST (SpectrumAccumulator, SegmentsOpenEvery48FramesUpTo16)
{
    struct Step
    {
        // The running total after the step, not the number of frames the step adds.
        int frames;
        int segments;
        int lastSegmentFrames;
    };

    const Step steps[] = {
        { 1, 1, 1 },
        { 48, 1, 48 },
        { 49, 2, 1 },
        { 96, 2, 48 },
        { 97, 3, 1 },
        { 767, 16, 47 },
        { 768, 16, 48 },
        { 769, 16, 49 },
        { 1000, 16, 280 },
    };

    // One accumulator serves all steps, so the table must rise in frames. After 768 = 16 * 48
    // frames no further segment opens and the last one keeps growing: 1000 - 15 * 48 = 280.
    auto acc = std::make_unique<SpectrumAccumulator>();
    int added = 0;

    for (const auto& step : steps)
    {
        while (added < step.frames)
        {
            // Each frame carries its own number, so a segment's mean tells which frames it holds.
            const auto frame = flatFrame ((float) added);
            acc->addFrame (frame.data());
            ++added;
        }

        SCOPED_TRACE (step.frames);
        EXPECT_EQ (acc->frameCount, step.frames);
        ASSERT_EQ (acc->segmentCount, step.segments);
        EXPECT_EQ (acc->segmentFrames[step.segments - 1], step.lastSegmentFrames);

        for (int k = 0; k < step.segments - 1; ++k)
            EXPECT_EQ (acc->segmentFrames[k], 48) << k;
    }

    // Segment k of 0..14 holds frames 48k .. 48k + 47; the last one frames 720 .. 999.
    for (int k = 0; k < 15; ++k)
        EXPECT_NEAR (acc->getSegmentMean (k)[7], 48.0 * k + 23.5, 1.0e-3) << k;

    // Numbers in equal steps average to the midpoint of the first and last, here 859.5 over 280
    // frames.
    EXPECT_NEAR (acc->getSegmentMean (15)[7], (720.0 + 999.0) / 2.0, 1.0e-2);
}

TEST (SpectrumAccumulator, ResetStartsAFreshListen)
{
    auto acc = std::make_unique<SpectrumAccumulator>();
    const auto loud = flatFrame (-10.0f);
    const auto quiet = flatFrame (-70.0f);

    // Leaves a mean of -40 and a variance of 900 spread over three segments, so anything that
    // survives reset() is visible.
    for (int i = 0; i < 100; ++i)
        acc->addFrame (i % 2 == 0 ? loud.data() : quiet.data());

    acc->reset();
    EXPECT_EQ (acc->frameCount, 0);
    EXPECT_EQ (acc->segmentCount, 0);

    for (int k = 0; k < SpectrumAccumulator::maxSegments; ++k)
        EXPECT_EQ (acc->segmentFrames[k], 0);

    EXPECT_EQ (acc->binMeanDb[5], 0.0f);
    EXPECT_EQ (acc->binVarianceDb[5], 0.0f);

    // Had the first segment kept its 48 old frames, two more at -70 would give a mean of -41.2
    // instead of -70.
    acc->addFrame (quiet.data());
    acc->addFrame (quiet.data());

    // The reopened segment forgets what the old one held.
    EXPECT_FLOAT_EQ (acc->getSegmentMean (0)[5], -70.0f);
    EXPECT_FLOAT_EQ (acc->binMeanDb[5], -70.0f);
    EXPECT_EQ (acc->binVarianceDb[5], 0.0f);
    EXPECT_EQ (acc->segmentFrames[0], 2);
}

TEST (SpectrumAccumulator, WithoutItsSegmentBlockItKeepsTheWholeStreamAndOpensNoSegments)
{
    auto acc = velk::SpectrumAccumulatorTestAccess::withFailingAllocation();
    ASSERT_EQ (acc->segmentMeanDb, nullptr);

    const auto quiet = flatFrame (-40.0f), loud = flatFrame (-20.0f);

    for (int frame = 0; frame < 100; ++frame)
        acc->addFrame (frame % 2 == 0 ? quiet.data() : loud.data());

    EXPECT_EQ (acc->frameCount, 100);
    // With the count at 0, a loop bounded by segmentCount never reaches the null block.
    EXPECT_EQ (acc->segmentCount, 0);
    // Equal numbers of -40 and -20 give a mean of -30; each frame lies 10 away from it, so the
    // variance is 100.
    EXPECT_NEAR (acc->binMeanDb[100], -30.0f, 1.0e-3f);
    EXPECT_NEAR (acc->binVarianceDb[100], 100.0f, 1.0e-2f);

    acc->reset();
    EXPECT_EQ (acc->frameCount, 0);
}
