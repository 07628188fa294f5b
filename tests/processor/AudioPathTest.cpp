/*
 * Drives the plug-in processor with noise, sines and hand-placed samples and checks what comes
 * out, sample by sample or by level. A test usually keeps a copy of its input, lets
 * processInBlocks overwrite the other buffer in place, and compares the two once gains and fades
 * have settled. Settings go in through setParam, and state without a parameter goes in through
 * Vk05ProcessorTestAccess. Whether they are made before or after the prepare matters, because the
 * prepare decides what the first block starts from. The timing tests swap the block clock for a
 * stepping one, so their results don't depend on the machine.
 */
#include "processor/FilterDesign.h"
#include "processor/Parameters.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorHarness.h"
#include "support/ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <complex>

using namespace vk05test;

namespace
{
constexpr double rate = 48000.0;

// GoogleTest builds a new fixture for each TEST_F, so every test starts with its own processor at
// default parameters.
struct AudioPath : ::testing::Test
{
    // Called by each test rather than by a set-up hook, so a test can set parameters first and
    // have them known at the prepare, or set them afterwards and exercise the glide.
    void prepare (double sampleRate = rate, int blockSize = 512)
    {
        processor.prepareToPlay (sampleRate, blockSize);
    }

    juce::AudioBuffer<float> noise (int samples, int channels = 2, unsigned seed = 1)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        fillNoise (buffer, seed);
        return buffer;
    }

    Vk05AudioProcessor processor;
};

// Evaluates the transfer function on the unit circle. Here z holds the one-sample delay e^(-jw),
// not its inverse, so the coefficients multiply rising powers of it, and a0 is taken as 1. At 0 Hz
// z is 1 and the result is |(b0 + b1 + b2) / (1 + a1 + a2)|.
double magnitudeAt (const vk05::BiquadCoeffs& c, double hz, double sampleRate)
{
    const auto z = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz / sampleRate);
    return std::abs ((c.b0 + c.b1 * z + c.b2 * z * z) / (1.0 + c.a1 * z + c.a2 * z * z));
}
} // namespace

TEST_F (AudioPath, FlatSettingsPassAudioBitExact)
{
    prepare();

    // 4800 samples are no multiple of 37 (129 blocks leave 27) or of 512 (9 blocks leave 192). The
    // processor isn't prepared again in between, so state from one block size carries into the
    // next.
    for (int blockSize : { 37, 512, 1 })
    {
        auto in = noise (4800, 2, (unsigned) blockSize);
        auto out = in;
        processInBlocks (processor, out, blockSize);
        EXPECT_EQ (peakDifference (in, out), 0.0f) << blockSize;
    }
}

TEST_F (AudioPath, FullBypassReturnsTheUntouchedInput)
{
    // All of this would alter the sound, and it is set before the prepare together with the
    // bypass. The comparison can therefore start at sample 0, with no fade to skip.
    setParam (processor, "input", 6.0f);
    setParam (processor, "b3_gain", 12.0f);
    setParam (processor, "hp_on", 1.0f);
    setParam (processor, "bypass", 1.0f);
    prepare();

    auto in = noise (2048);
    auto out = in;
    processInBlocks (processor, out, 256);
    EXPECT_EQ (peakDifference (in, out), 0.0f);
}

TEST_F (AudioPath, LinkKeepsTheLevelWhenTheInputRises)
{
    // The prepare comes first on purpose: the input change then arrives while running, and both
    // gains have to glide to their new values.
    prepare();
    setParam (processor, "input", 6.0f);
    setParam (processor, "output", 0.0f);

    auto in = noise (48000);
    auto out = in;
    processInBlocks (processor, out, 512);

    // Both gains glide for 20 ms; afterwards +6 in and -6 out cancel.
    EXPECT_LT (peakDifference (in, out, 9600), 1e-5f);

    // Without the link nothing offsets the input gain, so the level rises by 10^(6/20), about
    // 1.995. The measurement again starts at 9600, well past the 20 ms glide (960 samples).
    setParam (processor, "link", 0.0f);
    auto louder = in;
    processInBlocks (processor, louder, 512);
    EXPECT_NEAR (rms (louder, 0, 9600, 48000) / rms (in, 0, 9600, 48000), std::pow (10.0f, 6.0f / 20.0f), 1e-3f);
}

TEST_F (AudioPath, CompareGivesTheLevelMatchedInputWhateverTheEqualiser)
{
    Vk05ProcessorTestAccess::setLevelMatchDb (processor, -3.0f);
    processor.setCompareOn (true);
    setParam (processor, "input", 4.0f);
    setParam (processor, "link", 0.0f);
    // The band boost and the low-pass are there to be ignored: if either leaked into the compare
    // signal, the plain gain expected below would no longer fit.
    setParam (processor, "b2_gain", 15.0f);
    setParam (processor, "lp_on", 1.0f);
    prepare();

    auto in = noise (9600);
    auto out = in;
    processInBlocks (processor, out, 480);

    // The input gain still counts in compare mode: +4 dB and -3 dB leave +1 dB, a factor of about
    // 1.122.
    const float expectedGain = std::pow (10.0f, 4.0f / 20.0f) * std::pow (10.0f, -3.0f / 20.0f);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 4800; i < 9600; ++i)
            ASSERT_NEAR (out.getSample (ch, i), in.getSample (ch, i) * expectedGain, 2e-6f) << i;
}

TEST_F (AudioPath, NonFiniteLevelMatchNeverReachesTheOutput)
{
    processor.setCompareOn (true);
    prepare();

    // The last value is finite in decibels, but as a linear gain it is 10^50000, which overflows
    // to infinity. Checking only the decibel value for finiteness would not catch it.
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1.0e6f })
    {
        Vk05ProcessorTestAccess::setLevelMatchDb (processor, bad);
        auto out = noise (2048);
        processInBlocks (processor, out, 512);

        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (out.getSample (0, i))) << bad;
    }
}

TEST_F (AudioPath, HearIsClippedBeforeItsCrossfade)
{
    prepare();
    Vk05ProcessorTestAccess::installAudition (processor, {}, 10.0f);

    // Samples of +-0.5 become +-5 after the tenfold gain, far enough over full scale for the
    // clipped result to be exactly +-1.
    juce::AudioBuffer<float> buffer (2, 4800);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4800; ++i)
            buffer.setSample (ch, i, i % 2 == 0 ? 0.5f : -0.5f);

    processInBlocks (processor, buffer, 480);

    // 20 ms to fade in fully; then the tenfold gain is clipped at full scale.
    for (int i = 960; i < 4800; ++i)
        ASSERT_FLOAT_EQ (buffer.getSample (0, i), i % 2 == 0 ? 1.0f : -1.0f) << i;
}

TEST_F (AudioPath, NonFiniteInputIsSilencedAndTheChainRecovers)
{
    setParam (processor, "b4_gain", 10.0f);
    setParam (processor, "hp_on", 1.0f);
    prepare();

    auto buffer = noise (4096);
    // The three bad samples sit side by side in the second block of 512 and touch both channels,
    // so each channel's filters meet at least one.
    buffer.setSample (0, 1000, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (1, 1001, std::numeric_limits<float>::infinity());
    buffer.setSample (0, 1002, -std::numeric_limits<float>::infinity());
    processInBlocks (processor, buffer, 512);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << ch << " " << i;

    // Absurd but finite input must not leave the filters ringing at absurd levels.
    auto huge = noise (4096);
    // A step of 7 from 100 alternates even and odd indices, so both signs occur. 3.0e38 is close
    // to the largest float (about 3.4e38), so even a modest boost in single precision overflows to
    // infinity.
    for (int i = 100; i < 4096; i += 7)
        huge.setSample (0, i, i % 2 == 0 ? 3.0e38f : -1.0e30f);
    processInBlocks (processor, huge, 512);
    // No prepare in between: whatever the huge samples left in the filters is still there when
    // this ordinary noise starts.
    auto after = noise (8192, 2, 7);
    processInBlocks (processor, after, 512);

    for (int i = 0; i < after.getNumSamples(); ++i)
        ASSERT_TRUE (std::isfinite (after.getSample (0, i)));

    // Only the second half is measured, which leaves 4096 samples to recover. The lower bound
    // catches a chain that stays silent, the upper one a chain that still rings.
    EXPECT_GT (rms (after, 0, 4096, 8192), 0.05f);
    EXPECT_LT (rms (after, 0, 4096, 8192), 2.0f);
}

TEST_F (AudioPath, ExtraChannelsAreZeroedAndMonoRuns)
{
    prepare();

    juce::AudioBuffer<float> three (3, 512);
    fillNoise (three, 3);
    const auto original = three;
    processInBlocks (processor, three, 512);

    for (int i = 0; i < 512; ++i)
    {
        ASSERT_EQ (three.getSample (2, i), 0.0f);
        ASSERT_EQ (three.getSample (0, i), original.getSample (0, i));
    }

    juce::AudioBuffer<float> mono (1, 512);
    fillNoise (mono, 4);
    const auto monoIn = mono;
    processInBlocks (processor, mono, 512);
    EXPECT_EQ (peakDifference (mono, monoIn), 0.0f);
}

TEST_F (AudioPath, EmptyBlocksOnlyRecordTiming)
{
    prepare();
    // Taking the statistics also clears them, so the next take covers just the two calls below.
    processor.takeTimingStats();

    juce::AudioBuffer<float> empty (2, 0);
    juce::AudioBuffer<float> noChannels (0, 256);
    juce::MidiBuffer midi;
    processor.processBlock (empty, midi);
    processor.processBlock (noChannels, midi);

    const auto stats = processor.takeTimingStats();
    EXPECT_EQ (stats.blocks, 2);
    // 256 comes from the buffer without channels: its length is recorded although it holds no
    // audio.
    EXPECT_EQ (stats.blockSize, 256);
    EXPECT_EQ (processor.takeOutputPeak(), 0.0f);
}

TEST_F (AudioPath, BandOffFadesOutOverTenMilliseconds)
{
    struct Case
    {
        double sampleRate;
        int rampSamples;
    };

    // The ramp is fixed in time, not in samples: 10 ms is 441 samples at 44.1 kHz and 960 at 96
    // kHz.
    for (const auto c : { Case { 44100.0, 441 }, Case { 48000.0, 480 }, Case { 96000.0, 960 } })
    {
        Vk05AudioProcessor p;
        setParam (p, "b3_gain", 12.0f);
        p.prepareToPlay (c.sampleRate, 512);

        // 100 ms of noise with the band at +12 dB, so that the switch-off fades a band that is
        // really working.
        juce::AudioBuffer<float> warm (2, (int) c.sampleRate / 10);
        fillNoise (warm, 9);
        processInBlocks (p, warm, 512);

        setParam (p, "b3_on", 0.0f);
        juce::AudioBuffer<float> in (2, 4 * c.rampSamples);
        fillNoise (in, 10);
        auto out = in;
        // Blocks of 16 split the ramp over many calls. At 44.1 kHz it ends inside a block, as 441
        // is 27 blocks and 9 samples.
        processInBlocks (p, out, 16);

        // Still fading just before the end of the ramp, exactly the input after it.
        EXPECT_GT (std::abs (out.getSample (0, c.rampSamples - 20) - in.getSample (0, c.rampSamples - 20)), 0.0f) << c.sampleRate;
        // Exact equality demands that the band leaves the path altogether once faded; a filter
        // that is merely almost flat would fail.
        EXPECT_EQ (peakDifference (in, out, c.rampSamples + 1), 0.0f) << c.sampleRate;
    }
}

TEST_F (AudioPath, SettledBandMatchesItsDesign)
{
    struct Case
    {
        int band;
        float hz, gainDb, width;
        double probeHz;
    };

    // Band indices count from 0, so index 2 is "b3". Bands 0 and 5 are the shelves and are probed
    // on their shelving side: 60 Hz below 104 Hz, 9000 Hz above 5200 Hz.
    const Case cases[] = {
        { 2, 400.0f, 9.0f, 0.0f, 400.0 },
        { 3, 2500.0f, -12.0f, 0.5f, 3000.0 },
        { 0, 104.0f, 6.0f, 0.0f, 60.0 },
        { 5, 5200.0f, -8.0f, -0.5f, 9000.0 },
    };

    for (const auto& c : cases)
    {
        Vk05AudioProcessor p;
        setParam (p, vk05::bandParamId (c.band, "freq"), c.hz);
        setParam (p, vk05::bandParamId (c.band, "gain"), c.gainDb);
        setParam (p, vk05::bandParamId (c.band, "width"), c.width);
        p.prepareToPlay (rate, 512);

        // The design uses the values read back from the processor, not those in the table, so any
        // rounding by a parameter's range affects both sides alike.
        const auto* freq = p.parameters.getRawParameterValue (vk05::bandParamId (c.band, "freq"));
        const auto* gain = p.parameters.getRawParameterValue (vk05::bandParamId (c.band, "gain"));
        const auto* width = p.parameters.getRawParameterValue (vk05::bandParamId (c.band, "width"));
        const auto design = vk05::designBandFilter (c.band, rate, freq->load(), gain->load(), width->load());
        const auto expected = magnitudeAt (design, c.probeHz, rate);

        juce::AudioBuffer<float> sine (2, 48000);
        fillSine (sine, c.probeHz, rate, 0.1f);
        const auto in = sine;
        processInBlocks (p, sine, 512);

        // The first half second is left out as settling time. The tolerance is relative, 0.2 % of
        // the expected gain, so cuts and boosts are judged equally strictly.
        EXPECT_NEAR (rms (sine, 0, 24000, 48000) / rms (in, 0, 24000, 48000), expected, expected * 2e-3) << c.band;
    }
}

TEST_F (AudioPath, FeedsTheAnalysisOnlyWhenSomeoneListens)
{
    processor.stopThread (2000); // nobody drains the FIFO while it is counted
    prepare();
    auto buffer = noise (1024);
    processInBlocks (processor, buffer, 512);
    EXPECT_EQ (Vk05ProcessorTestAccess::samplesWaitingForWorker (processor), 0);

    processor.setEditorOpen (true);
    buffer = noise (1024);
    processInBlocks (processor, buffer, 512);
    // Two channels of 1024 samples count as 1024, so the FIFO is filled per sample frame and not
    // per channel.
    EXPECT_EQ (Vk05ProcessorTestAccess::samplesWaitingForWorker (processor), 1024);
}

TEST_F (AudioPath, ProcessBlockDoesNotAllocate)
{
    // These settings put many stages to work at once: a static and a dynamic band, both pass
    // filters, the analysis feed and the compare path.
    setParam (processor, "b1_gain", 5.0f);
    setParam (processor, "b4_dyn", 1.0f);
    setParam (processor, "hp_on", 1.0f);
    setParam (processor, "lp_on", 1.0f);
    processor.setEditorOpen (true);
    processor.setCompareOn (true);
    prepare();

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    long allocations = 0;

    for (int block = 0; block < 50; ++block)
    {
        fillNoise (buffer, (unsigned) block);
        // Moves the frequency from 300 Hz to 790 Hz over the 50 blocks, so the filter has to
        // follow during processing. Storing into the raw value skips the usual parameter
        // notification.
        processor.parameters.getRawParameterValue (vk05::bandParamId (2, "freq"))->store (300.0f + 10.0f * (float) block);

        // Created after the noise and the parameter lookup, so that only allocations from
        // processBlock onwards are counted.
        ScopedAllocationCounter counter;
        processor.processBlock (buffer, midi);
        allocations += counter.count();
    }

    EXPECT_EQ (allocations, 0);
}

TEST_F (AudioPath, DisplayBinMapSpansTwentyHertzToTwentyKilohertz)
{
    prepare (48000.0);
    // The expected values fit bins of 48000 / 8192 = 5.86 Hz: 20 Hz falls at 3.41 and 20 kHz at
    // 3413.3.
    EXPECT_EQ (Vk05ProcessorTestAccess::displayBin (processor, 0), 3);
    EXPECT_EQ (Vk05ProcessorTestAccess::displayBin (processor, 512), 3413);

    prepare (8000.0);
    // At 8 kHz the top of the display lies above the 4 kHz Nyquist limit, so the last point is
    // held at bin 4095.
    EXPECT_EQ (Vk05ProcessorTestAccess::displayBin (processor, 512), 4095);

    // Neighbouring points may share a bin, but the map must never step back.
    for (int j = 1; j < 513; ++j)
        ASSERT_GE (Vk05ProcessorTestAccess::displayBin (processor, j), Vk05ProcessorTestAccess::displayBin (processor, j - 1));
}

//==============================================================================
namespace
{
// Each reading moves this clock on by one step: a block lasts one step, and
// the starts of two blocks lie two steps apart.
std::atomic<int64_t> steppingNowTicks { 1000000000 };
std::atomic<int64_t> stepTicks { 0 };

// Returns the time before the step is added. The state is global and runs on from test to test, so
// only differences between readings mean anything.
int64_t steppingClock() noexcept
{
    return steppingNowTicks.fetch_add (stepTicks.load());
}
} // namespace

TEST (BlockTiming, BudgetOverloadsAndLatenessFromTheBlockClock)
{
    struct Case
    {
        int64_t stepUs;
        int overloads; // of three blocks
        float maxLateUs;
    };

    // 480 samples at 48 kHz: a 10 ms budget, overloaded above 5 ms.
    const Case cases[] = {
        { 4000, 0, 0.0f },    // starts 8 ms apart: early, not late
        { 5000, 0, 0.0f },    // exactly half the budget is no overload
        { 6000, 3, 2000.0f }, // starts 12 ms apart: 2 ms late
    };

    for (const auto& c : cases)
    {
        Vk05AudioProcessor processor;
        Vk05ProcessorTestAccess::setBlockClock (processor, steppingClock);
        // A tick is a nanosecond here: 4000 us become 4000000 ticks.
        stepTicks = c.stepUs * 1000;
        processor.prepareToPlay (rate, 480);

        juce::AudioBuffer<float> buffer (2, 480 * 3);
        fillNoise (buffer, 1);
        processInBlocks (processor, buffer, 480);

        const auto stats = processor.takeTimingStats();
        EXPECT_EQ (stats.blocks, 3) << c.stepUs;
        EXPECT_EQ (stats.blockSize, 480) << c.stepUs;
        EXPECT_FLOAT_EQ (stats.blockBudgetUs, 10000.0f) << c.stepUs;
        // One step exactly, which holds because a block reads the clock at its start and at its
        // end and not in between.
        EXPECT_FLOAT_EQ (stats.maxBlockUs, (float) c.stepUs) << c.stepUs;
        EXPECT_EQ (stats.overloads, c.overloads) << c.stepUs;
        EXPECT_FLOAT_EQ (stats.maxLateUs, c.maxLateUs) << c.stepUs;
    }
}

TEST (BlockTiming, TheFirstBlockAfterAPrepareIsNeverLate)
{
    Vk05AudioProcessor processor;
    Vk05ProcessorTestAccess::setBlockClock (processor, steppingClock);
    stepTicks = 1000000; // 1 ms blocks, 2 ms apart: never late at 10 ms
    processor.prepareToPlay (rate, 480);

    juce::AudioBuffer<float> buffer (2, 480);
    fillNoise (buffer, 2);
    processInBlocks (processor, buffer, 480);
    // Discards the first block's statistics, so the final count covers only what follows the
    // second prepare.
    processor.takeTimingStats();

    // The host stops for a minute and prepares again.
    steppingNowTicks += (int64_t) 60 * 1000000000;
    // The prepare has to forget the last block's start; otherwise the pause would show up as
    // almost 60 s of lateness. The second block after it starts 2 ms after the first, well within
    // the 10 ms budget.
    processor.prepareToPlay (rate, 480);
    processInBlocks (processor, buffer, 480);
    processInBlocks (processor, buffer, 480);

    const auto stats = processor.takeTimingStats();
    EXPECT_EQ (stats.blocks, 2);
    EXPECT_EQ (stats.maxLateUs, 0.0f);
}

TEST_F (AudioPath, MetersKeepTheLoudestSampleUntilTaken)
{
    // With the link off, the output gain is the -12 dB set here and doesn't follow the input gain.
    setParam (processor, "link", 0.0f);
    setParam (processor, "input", 6.0f);
    setParam (processor, "output", -12.0f);
    prepare (rate, 480);

    // The output gain glides from 0 dB at a prepare: let it arrive.
    juce::AudioBuffer<float> settle (2, 48000);
    settle.clear();
    processInBlocks (processor, settle, 480);
    processor.takeInputPeak();
    processor.takeOutputPeak();

    const auto inputGain = std::pow (10.0f, 6.0f / 20.0f);
    const auto outputGain = std::pow (10.0f, -12.0f / 20.0f);

    // The loudest sample of two blocks, on either channel, either sign.
    juce::AudioBuffer<float> blocks (2, 960);
    blocks.clear();
    // The louder sample is negative, on channel 1 and in the first block, so the peak has to
    // survive a second, quieter block. With the gains it reads 0.4 x 1.995 = 0.798 at the input
    // and 0.798 x 0.251 = 0.2 at the output.
    blocks.setSample (1, 100, -0.4f);
    blocks.setSample (0, 700, 0.25f);
    processInBlocks (processor, blocks, 480);

    EXPECT_NEAR (processor.takeInputPeak(), 0.4f * inputGain, 1e-5f);
    EXPECT_NEAR (processor.takeOutputPeak(), 0.4f * inputGain * outputGain, 1e-5f);
    EXPECT_EQ (processor.takeInputPeak(), 0.0f);
    EXPECT_EQ (processor.takeOutputPeak(), 0.0f);

    // Bypassed, the output meter reads the untouched input.
    setParam (processor, "bypass", 1.0f);
    // A second of silence gives the bypass time to take over, and the take after it clears the
    // output meter for the real check.
    processInBlocks (processor, settle, 480);
    processor.takeOutputPeak();
    blocks.clear();
    blocks.setSample (0, 10, 0.3f);
    processInBlocks (processor, blocks, 480);
    EXPECT_NEAR (processor.takeOutputPeak(), 0.3f, 1e-6f);
    // The input meter still includes the +6 dB while bypassed: 0.3 reads as about 0.599, against
    // 0.3 at the output.
    EXPECT_NEAR (processor.takeInputPeak(), 0.3f * inputGain, 1e-5f);
}
