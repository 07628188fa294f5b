/*
 * Runs the processor and a plain scalar reference over the same input, cut into the same blocks,
 * and requires the outputs to agree in every bit. scenarios() describes the settings, timed
 * changes and automation; runScenario() plays one of them through both paths and reports the first
 * differing sample. The parameterised test repeats the whole table for each block size and kernel,
 * in stereo and mono. A separate test checks which kernel prepareToPlay() chooses.
 */
#include "ScalarAudioPath.h"
#include "analysis/AuditionFilter.h"
#include "support/ProcessorHarness.h"
#include "support/ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iostream>

using namespace vk05test;

namespace
{
// Both paths see the same settings at the same sample; a change is applied
// before the first block that starts at or after its time.
struct Change
{
    // Counted from the start of the run and applied at a block boundary: 1000 takes effect at
    // sample 1024 with blocks of 512, and at 4096 with blocks of 4096. Keep a scenario's changes
    // in ascending order, because runScenario() walks the list once with a single index.
    int atSample;
    // Gets both paths because parameters are set on the processor alone, while compare and
    // audition are flags that have to be switched on the reference by hand.
    std::function<void (Vk05AudioProcessor&, ScalarAudioPath&)> apply;
};

struct Scenario
{
    // More than a label: testSignal() compares it with "flat" and "silenceAndNaN" to alter the
    // input, so renaming either of those here alone would quietly lose its special samples.
    const char* name;
    // Runs before prepareToPlay(), so these settings are the starting state and not a change made
    // during playback.
    std::function<void (Vk05AudioProcessor&)> setUp;
    std::vector<Change> changes;
    // Called before every block with the block's first sample: automation.
    std::function<void (Vk05AudioProcessor&, int)> everyBlock;
    // Last and with a default, so that an entry can leave it out of its braces.
    double sampleRate = 48000.0;
};

// Bands count from 0 here, so band 5 is the sixth.
void setBand (Vk05AudioProcessor& p, int band, const char* name, float value)
{
    setParam (p, vk05::bandParamId (band, name), value);
}

// Gives the bands different gains and widths and turns both cuts on, as a common base for other
// scenarios. Both tables hold six values indexed by band, so a seventh band needs another entry in
// each.
void busy (Vk05AudioProcessor& p)
{
    const float gains[] = { 4.0f, -6.0f, 3.5f, -2.5f, 5.0f, -3.0f };
    const float widths[] = { 0.3f, -0.4f, 0.0f, 1.0f, -1.0f, 0.5f };

    for (int band = 0; band < vk05::numBands; ++band)
    {
        setBand (p, band, "gain", gains[band]);
        setBand (p, band, "width", widths[band]);
    }

    setParam (p, "hp_on", 1.0f);
    setParam (p, "lp_on", 1.0f);
}

// Starts the audition in the processor and builds the matching state in the reference. It needs
// the current sample rate, so it belongs in a timed change, which runs after prepareToPlay(), and
// not in setUp.
void startHear (Vk05AudioProcessor& p, ScalarAudioPath& reference, velk::InsightKind kind, float hz, float liftDb)
{
    velk::Insight insight;
    insight.valid = true;
    insight.suppressed = false;
    insight.kind = kind;
    insight.frequencyHz = hz;
    insight.q = 2.0f;
    insight.auditionGainDb = liftDb;
    p.startAudition (insight);

    // Uses the same insight and the same design function as the source of the coefficients; values
    // worked out another way could differ in the last bit and fail the comparison.
    reference.hearCoeffs = velk::designAuditionFilter (insight, p.getSampleRateNow());
    // Decibels to a linear factor: a lift of 18 dB gives about 7.94, and 24 dB about 15.85.
    reference.hearGain = std::pow (10.0f, liftDb / 20.0f);
    reference.hearOn = true;
}

std::vector<Scenario> scenarios()
{
    using P = Vk05AudioProcessor;
    using R = ScalarAudioPath;
    std::vector<Scenario> list;

    list.push_back ({ "flat", [] (P&) {}, {}, {} });
    list.push_back ({ "busy", busy, {}, {} });

    // Every band kind at its extremes; band 6's corner near Nyquist takes the clean-corner search.
    list.push_back ({ "extremeKinds", [] (P& p)
                      {
                          setBand (p, 0, "gain", 18.0f);
                          setBand (p, 0, "freq", 30.0f);
                          setBand (p, 1, "gain", -18.0f);
                          setBand (p, 2, "gain", 18.0f);
                          setBand (p, 2, "width", -1.0f);
                          setBand (p, 3, "gain", -12.0f);
                          setBand (p, 4, "gain", 9.0f);
                          setBand (p, 4, "width", 1.0f);
                          setBand (p, 5, "gain", -18.0f);
                          // Close to the 22050 Hz limit that this scenario's 44100 Hz rate sets;
                          // at the default 48000 Hz the corner would sit further from it.
                          setBand (p, 5, "freq", 20000.0f);
                          setBand (p, 5, "width", -1.0f);
                      },
                      {},
                      {},
                      44100.0 });

    // Band 2 leaves and re-enters its dyn state during the run, and band 5 is switched off while
    // its dyn is on, so both transitions are compared as well as the steady state.
    list.push_back ({ "dynamicCuts", [] (P& p)
                      {
                          busy (p);

                          for (int band : { 0, 2, 5 })
                          {
                              setBand (p, band, "dyn", 1.0f);
                              setBand (p, band, "dthr", -40.0f);
                          }

                          setBand (p, 2, "dsens", 0.9f);
                          setBand (p, 0, "dspeed", 0.8f);
                      },
                      { { 4000, [] (P& p, R&)
                          { setBand (p, 2, "dyn", 0.0f); } },
                        { 6000, [] (P& p, R&)
                          { setBand (p, 5, "on", 0.0f); } },
                        { 7000, [] (P& p, R&)
                          { setBand (p, 2, "dyn", 1.0f); } } },
                      {} });

    // The second start arrives while the first audition is still on, so one filter replaces
    // another without a stop between them. The stop then has to reach both paths before the same
    // block.
    list.push_back ({ "hear", busy, { { 1000, [] (P& p, R& r)
                                        { startHear (p, r, velk::InsightKind::bell, 2500.0f, 18.0f); } },
                                      { 4000, [] (P& p, R& r)
                                        { startHear (p, r, velk::InsightKind::highShelf, 6000.0f, 24.0f); } },
                                      { 6000, [] (P& p, R& r)
                                        {
                                            p.stopAudition();
                                            r.hearOn = false;
                                        } } },
                      {} });

    list.push_back ({ "compare", [] (P& p)
                      {
                          busy (p);
                          setParam (p, "input", 5.0f);
                          setParam (p, "link", 0.0f);
                      },
                      { { 1500, [] (P& p, R& r)
                          {
                              p.setCompareOn (true);
                              r.compareOn = true;
                          } },
                        { 6000, [] (P& p, R& r)
                          {
                              p.setCompareOn (false);
                              r.compareOn = false;
                          } } },
                      {} });

    // The first bypass is a change at sample 0 and not part of setUp, so it reaches a processor
    // that is already prepared.
    list.push_back ({ "bypassCrossfade", busy, { { 0, [] (P& p, R&)
                                                   { setParam (p, "bypass", 1.0f); } },
                                                 { 2000, [] (P& p, R&)
                                                   { setParam (p, "bypass", 0.0f); } },
                                                 { 6500, [] (P& p, R&)
                                                   { setParam (p, "bypass", 1.0f); } } },
                      {} });

    // The spacing matters only for blocks short enough to separate the changes. With blocks of
    // 4096, those from 1000 to 3100 are all applied before sample 4096, where the offs and ons
    // cancel and only "lp_on" ends up changed.
    list.push_back ({ "bandAndCutFades", busy, { { 1000, [] (P& p, R&)
                                                   {
                                                       setBand (p, 1, "on", 0.0f);
                                                       setParam (p, "hp_on", 0.0f);
                                                   } },
                                                 { 1300, [] (P& p, R&)
                                                   { setBand (p, 4, "on", 0.0f); } },
                                                 { 3000, [] (P& p, R&)
                                                   {
                                                       setBand (p, 1, "on", 1.0f);
                                                       setParam (p, "hp_on", 1.0f);
                                                       setParam (p, "lp_on", 0.0f);
                                                   } },
                                                 { 3100, [] (P& p, R&)
                                                   { setBand (p, 4, "on", 1.0f); } },
                                                 { 7000, [] (P& p, R&)
                                                   { setParam (p, "lp_on", 1.0f); } } },
                      {} });

    // Every smoothed parameter moving in every block.
    list.push_back ({ "automation", busy, {}, [] (P& p, int at)
                      {
                          // A ramp from 0 to just under 1 that restarts every 4800 samples, so it
                          // runs twice in a scenario. At each restart the cut frequencies and
                          // levels jump back: "hp_freq" climbs from 40 to nearly 240 Hz, then
                          // returns to 40.
                          const float t = (float) (at % 4800) / 4800.0f;

                          for (int band = 0; band < vk05::numBands; ++band)
                          {
                              // Shifts each band by 0.17 of a cycle from the one before, so that
                              // the bands do not all reach their peaks together.
                              const float phase = t + 0.17f * (float) band;
                              const float wave = std::sin (6.2831853f * phase);
                              setBand (p, band, "gain", 9.0f * wave);
                              setBand (p, band, "width", 0.8f * std::cos (6.2831853f * phase));
                              // The wave runs from -1 to 1, so the frequency swings one octave
                              // either way around knobHz[3], from half of it to twice.
                              setBand (p, band, "freq", (float) vk05::getBandSpec (band).knobHz[3] * std::pow (2.0f, wave));
                          }

                          setParam (p, "hp_freq", 40.0f + 200.0f * t);
                          setParam (p, "lp_freq", 18000.0f - 12000.0f * t);
                          setParam (p, "input", -6.0f + 12.0f * t);
                          setParam (p, "output", 4.0f - 8.0f * t);
                          // On for the first 4800 samples and off for the rest of the run.
                          setParam (p, "link", at % 9600 < 4800 ? 1.0f : 0.0f);
                      },
                      96000.0 });

    // Silence lets the tails decay through the tiny-state flush; a NaN resets the chain.
    list.push_back ({ "silenceAndNaN", busy, {}, {} });

    return list;
}

// The result also becomes part of the test names below, so it has to stay free of spaces and
// punctuation.
const char* kernelName (vk05::CascadeKernel kernel)
{
    return kernel == vk05::CascadeKernel::avx ? "AVX" : "SSE2";
}

juce::AudioBuffer<float> testSignal (const Scenario& s, int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    fillNoise (buffer, 11, 0.4f);

    // Samples of -0 take the sign rules of a flat section, not a shortcut around it.
    if (juce::String (s.name) == "flat")
        for (int i = 100; i < samples; i += 97)
            buffer.setSample (0, i, -0.0f);

    if (juce::String (s.name) == "silenceAndNaN")
    {
        // Silence covers samples 2000 to 6999, and noise returns before the broken samples arrive.
        for (int ch = 0; ch < channels; ++ch)
            buffer.clear (ch, 2000, 5000);

        // The NaN goes into the first channel and the infinity into the last; in mono both land in
        // the only one. The samples after 8500 show whether the two paths recover alike.
        buffer.setSample (0, 8000, std::numeric_limits<float>::quiet_NaN());
        buffer.setSample (channels - 1, 8500, std::numeric_limits<float>::infinity());
    }

    return buffer;
}

// Plays one scenario from a fresh processor and reference, so no filter state carries over between
// runs. Both finish the whole signal before the outputs are compared.
void runScenario (const Scenario& s, int channels, int blockSize, vk05::CascadeKernel kernel)
{
    constexpr int length = 9600;

    Vk05AudioProcessor processor;
    processor.stopThread (2000); // the worker would move the level match under COMPARE
    // Built on the processor, so it is declared after it and destroyed first.
    ScalarAudioPath reference (processor);

    s.setUp (processor);
    processor.prepareToPlay (s.sampleRate, blockSize);
    // Has to follow prepareToPlay(), which picks a kernel by itself and would overwrite the one
    // under test.
    Vk05ProcessorTestAccess::setCascadeKernel (processor, kernel);
    reference.prepareToPlay (s.sampleRate);

    const auto input = testSignal (s, channels, length);
    // Each path works in place on its own copy; sharing one buffer would feed the second path the
    // first one's output.
    auto fast = input, plain = input;
    juce::MidiBuffer midi;
    size_t nextChange = 0;

    for (int start = 0; start < length; start += blockSize)
    {
        // A loop, because long blocks can step over several changes at once; they are then applied
        // in list order.
        while (nextChange < s.changes.size() && s.changes[nextChange].atSample <= start)
            s.changes[nextChange++].apply (processor, reference);

        if (s.everyBlock)
            s.everyBlock (processor, start);

        // The last block may be shorter: blocks of 37 leave 17 samples at the end, since 259 x 37
        // = 9583.
        const int n = juce::jmin (blockSize, length - start);
        // These views point into the full buffers and copy nothing, so each block's result lands
        // at its place in the whole signal.
        juce::AudioBuffer<float> fastView (fast.getArrayOfWritePointers(), channels, start, n);
        juce::AudioBuffer<float> plainView (plain.getArrayOfWritePointers(), channels, start, n);
        processor.processBlock (fastView, midi);
        reference.processBlock (plainView);
    }

    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* a = fast.getReadPointer (ch);
        const auto* b = plain.getReadPointer (ch);

        for (int i = 0; i < length; ++i)
        {
            // Compares bytes, not values: == would take -0 and 0 as equal, and would reject two
            // identical NaNs.
            if (std::memcmp (a + i, b + i, sizeof (float)) != 0)
            {
                ADD_FAILURE() << s.name << ", " << kernelName (kernel) << " kernel, " << channels << " channel(s), blocks of " << blockSize
                              << ": sample " << i << " of channel " << ch << " is " << a[i] << ", not " << b[i];
                // One report is enough, as a difference in a recursive filter tends to spread to
                // the samples after it. Only this run ends; the test goes on with the next.
                return;
            }
        }
    }
}
} // namespace

// One test per block size and kernel, so that the table runs in parallel.
struct AudioPathIdentity : ::testing::TestWithParam<std::tuple<int, vk05::CascadeKernel>>
{
};

TEST_P (AudioPathIdentity, SamplesMatchThePlainScalarPathBitForBit)
{
    const auto [blockSize, kernel] = GetParam();

    // Skipping keeps a machine without the kernel from failing, while the message shows that
    // nothing was compared.
    if (! vk05::cascadeKernelIsAvailable (kernel))
        GTEST_SKIP() << "this machine has no " << kernelName (kernel) << ": the " << kernelName (kernel) << " kernel did not run";

    std::cout << "[ kernel   ] " << kernelName (kernel) << " ran, blocks of " << blockSize << std::endl;

    for (const auto& scenario : scenarios())
        for (int channels : { 2, 1 })
            runScenario (scenario, channels, blockSize, kernel);
}

// On an AVX machine the processor picks the AVX kernel by itself.
TEST (AudioPathKernel, PrepareToPlayPicksTheFastestKernelTheMachineRuns)
{
    Vk05AudioProcessor processor;
    processor.stopThread (2000);
    // Starts from SSE2, so that finding AVX afterwards proves prepareToPlay() made the choice.
    Vk05ProcessorTestAccess::setCascadeKernel (processor, vk05::CascadeKernel::sse2);
    processor.prepareToPlay (48000.0, 512);

    const auto expected = vk05::cascadeKernelIsAvailable (vk05::CascadeKernel::avx) ? vk05::CascadeKernel::avx : vk05::CascadeKernel::sse2;
    EXPECT_EQ (Vk05ProcessorTestAccess::cascadeKernel (processor), expected);
    std::cout << "[ kernel   ] this machine runs " << kernelName (expected) << std::endl;
}

// Six block sizes and two kernels make twelve tests with names such as AVX_512, which stay unique
// as long as no size is listed twice.
INSTANTIATE_TEST_SUITE_P (BlockSizes,
                          AudioPathIdentity,
                          ::testing::Combine (::testing::Values (1, 7, 16, 37, 512, 4096),
                                              ::testing::Values (vk05::CascadeKernel::sse2, vk05::CascadeKernel::avx)),
                          [] (const auto& testInfo)
                          { return std::string (kernelName (std::get<1> (testInfo.param))) + "_" + std::to_string (std::get<0> (testInfo.param)); });
