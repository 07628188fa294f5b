/*
 * Checks the equaliser graph: its mapping between pixels and Hz or dB, the curve's maths, where
 * handles sit, how ticks move the drawn settings and when a repaint is asked for. Tests typically
 * set parameters on a real processor, call animate() or take a snapshot, then read the graph's
 * state back through Access. The graph draws from its own copy of the filter settings, so a
 * changed parameter reaches that copy with a tick or, on a fresh graph, with the first paint.
 * Pixel values assume the fixture's 510 x 380 bounds. A test that advances the shared clock must
 * have it reset; the fixture does so when destroyed.
 */
#include "tests/panels/GraphTestSupport.h"

#include "panels/DrawTimes.h"

#include <algorithm>
#include <cmath>

namespace
{
using vk05::bandParamId;
using vk05graphtest::Access;
using vk05graphtest::GraphFixture;
using vk05graphtest::GraphRig;

using GraphTest = GraphFixture;

TEST_F (GraphTest, PlotAndAxisMappings)
{
    // The margins are 14 px left, 36 right, 28 top and 26 bottom. The pixel values in both tables
    // follow from them, so they need working out again if a margin changes.
    const auto plot = Access::plotArea (*graph);
    EXPECT_EQ (plot, juce::Rectangle<float> (14.0f, 28.0f, 460.0f, 326.0f));

    struct Case
    {
        double hz;
        float x;
    };

    const Case frequencies[] {
        { 20.0, 14.0f },
        { 20000.0, 474.0f },
        { 632.455532, 244.0f }, // the geometric middle
        { 10.0, 14.0f },        // clamped below
        { 40000.0, 474.0f },    // and above
    };

    for (const auto& c : frequencies)
    {
        SCOPED_TRACE (c.hz);
        EXPECT_NEAR (graph->xForFrequency (c.hz), c.x, 1.0e-3f);
        // The way back can give no more than the clamped value, so 10 Hz returns as 20. The
        // tolerance grows with the frequency because an error in x is a ratio on a logarithmic
        // axis.
        EXPECT_NEAR (graph->frequencyAtX (c.x), juce::jlimit (20.0, 20000.0, c.hz), c.hz * 1.0e-5);
    }

    // Positions outside the plot give the limit itself instead of extrapolating.
    EXPECT_DOUBLE_EQ (graph->frequencyAtX (-100.0f), 20.0);
    EXPECT_DOUBLE_EQ (graph->frequencyAtX (900.0f), 20000.0);

    struct GainCase
    {
        double db;
        float y;
    };

    const GainCase gains[] {
        { 0.0, 191.0f },
        { 22.0, 28.0f },
        { -22.0, 354.0f },
        { 11.0, 109.5f },
        { 30.0, 28.0f }, // clamped
    };

    for (const auto& c : gains)
    {
        SCOPED_TRACE (c.db);
        EXPECT_NEAR (graph->yForDb (c.db), c.y, 1.0e-3f);
        EXPECT_NEAR (graph->dbAtY (c.y), juce::jlimit (-22.0, 22.0, c.db), 1.0e-4);
    }

    EXPECT_DOUBLE_EQ (graph->dbAtY (0.0f), 22.0);
    EXPECT_DOUBLE_EQ (graph->dbAtY (400.0f), -22.0);

    // A graph too small for a plot keeps every mapping finite.
    graph->setBounds (0, 0, 30, 20);
    // The margins alone take 50 px of width and 54 of height, so at 30 x 20 no plot is left to
    // divide by.
    EXPECT_TRUE (std::isfinite (graph->frequencyAtX (10.0f)));
    EXPECT_TRUE (std::isfinite (graph->dbAtY (10.0f)));
}

// Section gains multiply, so their dB values add. The power is kept above a floor so that the
// logarithm stays finite; -300 dB is a power of 1e-30.
TEST (GraphResponseTest, SectionsSumAndPowerIsFloored)
{
    // A default chain passes the signal unchanged, so the cases below fill in just the sections
    // they need.
    vk05::ChainCoeffs identity;
    EXPECT_DOUBLE_EQ (velkui::Graph::responseDb (identity, 1000.0, 48000.0), 0.0);

    // Two sections of plain gain 2: +6.02 dB each.
    vk05::ChainCoeffs doubled;
    // With the other four values at zero, the first one simply scales the sample. Using sections 0
    // and 9 shows that the sum reaches along the chain: 2 * 6.02 = 12.04 dB.
    doubled.sections[0] = { 2.0, 0.0, 0.0, 0.0, 0.0 };
    doubled.sections[9] = { 2.0, 0.0, 0.0, 0.0, 0.0 };
    EXPECT_NEAR (velkui::Graph::responseDb (doubled, 5000.0, 48000.0), 40.0 * std::log10 (2.0), 1.0e-9);

    // A zero at Nyquist gives the floor, not minus infinity; so does a zero numerator.
    vk05::ChainCoeffs zero;
    // This averages a sample with the one before it. At 24000 Hz, half the rate, neighbouring
    // samples have opposite signs and cancel. Rounding may leave a tiny rest, hence the tolerance
    // in this check.
    zero.sections[3] = { 0.5, 0.5, 0.0, 0.0, 0.0 };
    EXPECT_NEAR (velkui::Graph::responseDb (zero, 24000.0, 48000.0), -300.0, 1.0e-6);
    zero.sections[3] = { 0.0, 0.0, 0.0, 0.0, 0.0 };
    EXPECT_DOUBLE_EQ (velkui::Graph::responseDb (zero, 1000.0, 48000.0), -300.0);
}

//==============================================================================
// The chains the curve is checked against: settings and the frequencies to measure.
struct Chain
{
    const char* name;
    std::vector<std::pair<juce::String, float>> settings;
};

// Settings that an entry does not name stay at their defaults, so a failure points to one kind of
// filter until the last entry combines them. Width is a power of two: -1 means half the normal
// width.
std::vector<Chain> chains()
{
    return {
        { "bell", { { bandParamId (2, "gain"), 9.0f }, { bandParamId (2, "freq"), 400.0f } } },
        { "narrow cut", { { bandParamId (3, "gain"), -12.0f }, { bandParamId (3, "width"), -1.0f } } },
        { "low shelf", { { bandParamId (0, "gain"), 8.0f } } },
        { "high shelf", { { bandParamId (5, "gain"), -8.0f }, { bandParamId (5, "width"), 0.6f } } },
        { "high-pass", { { "hp_on", 1.0f }, { "hp_freq", 150.0f } } },
        { "low-pass", { { "lp_on", 1.0f }, { "lp_freq", 4000.0f } } },
        { "everything", { { bandParamId (0, "gain"), -4.0f }, { bandParamId (1, "gain"), 5.0f }, { bandParamId (3, "gain"), -6.0f }, { bandParamId (4, "gain"), 3.0f }, { bandParamId (5, "gain"), 6.0f }, { "hp_on", 1.0f }, { "lp_on", 1.0f }, { "lp_freq", 12000.0f } } },
    };
}

// Plays a sine through the processor in place and compares the RMS of the same stretch before and
// after. The input must be measured first, because processing overwrites the buffer. The settling
// part lets the filters' start-up and the tail of the previous tone die away.
double measuredGainDb (Vk05AudioProcessor& processor, double hz, double rate)
{
    // Whole periods in the measured stretch, so its RMS is exact.
    constexpr int settle = 24000, measure = 9600;
    // At 48 kHz this is 0.5 s to settle and 0.2 s to measure. 0.2 s holds whole periods of any
    // multiple of 5 Hz, so 50 Hz fits 10 times; a new test frequency should keep to that.
    juce::AudioBuffer<float> buffer (2, settle + measure);
    vk05test::fillSine (buffer, hz, rate, 0.1f);
    const auto in = vk05test::rms (buffer, 0, settle, settle + measure);
    vk05test::processInBlocks (processor, buffer, 480);
    return 20.0 * std::log10 (vk05test::rms (buffer, 0, settle, settle + measure) / in);
}

// Ties the drawn curve to the sound: coefficients designed from the processor's own spec must
// predict the gain of audio sent through that processor to within 0.02 dB.
TEST (GraphResponseTest, MatchesTheAudioPathsMeasuredResponse)
{
    constexpr double rate = 48000.0;
    const double frequencies[] { 50.0, 100.0, 200.0, 400.0, 1000.0, 2000.0, 4000.0, 8000.0, 12000.0 };

    for (const auto& chain : chains())
    {
        SCOPED_TRACE (chain.name);
        Vk05AudioProcessor processor;

        for (const auto& [id, v] : chain.settings)
            vk05test::setParam (processor, id, v);

        processor.prepareToPlay (rate, 480);
        const auto coefficients = vk05::designFilterChain (processor.getFilterChainSpec(), rate);

        for (const auto hz : frequencies)
        {
            SCOPED_TRACE (hz);
            EXPECT_NEAR (velkui::Graph::responseDb (coefficients, hz, rate), measuredGainDb (processor, hz, rate), 0.02);
        }

        processor.releaseResources();
    }
}

//==============================================================================
TEST_F (GraphTest, ShownBands)
{
    struct Case
    {
        float gain;
        bool dyn;
        bool selected;
        bool shown;
    };

    // Any one reason is enough for a handle: a gain that is not zero once rounded to tenths, DYN
    // switched on, or being selected.
    const Case cases[] {
        { 0.0f, false, false, false },
        { 0.04f, false, false, false }, // the gain's tenths make it 0
        { -0.04f, false, false, false },
        { 0.05f, false, false, true }, // ... and this 0.1
        { -0.1f, false, false, true },
        { 0.0f, true, false, true },
        { 0.0f, false, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.gain) + (c.dyn ? " dyn" : "") + (c.selected ? " selected" : ""));
        set (bandParamId (2, "gain"), c.gain);
        set (bandParamId (2, "dyn"), c.dyn ? 1.0f : 0.0f);
        graph->selectedBand = c.selected ? 2 : -1;
        EXPECT_EQ (graph->isBandShown (2), c.shown);
    }

    // A grabbed band keeps its handle even at 0 dB: the press that adds it.
    graph->selectedBand = -1;
    set (bandParamId (2, "dyn"), 0.0f);
    // Band 2 was left at 0 dB and is now neither selected nor dynamic, so it has no handle. The
    // press on the empty plot near its frequency takes it into use.
    graph->pressAt (at (600.0, 0.0), 1);
    EXPECT_EQ (Access::grabbedBand (*graph), 2);
    // With the gain back at 0 dB the grab is what keeps the handle, and it goes with release().
    set (bandParamId (2, "gain"), 0.0f);
    EXPECT_TRUE (graph->isBandShown (2));
    graph->release();
    EXPECT_FALSE (graph->isBandShown (2));

    // The cut filters, 6 and 7, keep their handles without a gain or a selection. Indices outside
    // 0 to 7 answer false.
    for (const auto index : { 6, 7 })
        EXPECT_TRUE (graph->isBandShown (index));

    for (const auto index : { -1, 8 })
        EXPECT_FALSE (graph->isBandShown (index));
}

TEST_F (GraphTest, HandlesSitOnTheCurve)
{
    set (bandParamId (0, "gain"), 8.0f);
    // Bands 2 and 3 stack at 700 Hz to about 2 * 16.3 = 32.6 dB, well beyond the 22 dB scale, so
    // their handles must meet the limit at the top of the plot.
    set (bandParamId (2, "gain"), 16.3f);
    set (bandParamId (2, "freq"), 700.0f);
    set (bandParamId (3, "gain"), 16.3f);
    set (bandParamId (3, "freq"), 700.0f);
    set ("lp_on", 1.0f);
    set ("lp_freq", 6000.0f);

    const auto chain = processor.getFilterChainSpec();
    const auto coefficients = vk05::designFilterChain (chain, 48000.0);
    const auto plot = Access::plotArea (*graph);

    // A shelf's handle sits at the curve's value at its frequency, not at its gain.
    const auto shelfDb = velkui::Graph::responseDb (coefficients, 104.0, 48000.0);
    // The bounds lie clear of both 0 and the 8 dB that was set, so a handle placed at its gain
    // would fail the checks below.
    EXPECT_GT (shelfDb, 3.0);
    EXPECT_LT (shelfDb, 7.5);
    EXPECT_NEAR (handle (0).x, graph->xForFrequency (104.0), 1.0e-3f);
    EXPECT_NEAR (handle (0).y, graph->yForDb (shelfDb), 1.0e-3f);

    // A handle is kept 6 px (bands) or 8 px (cut filters) inside the plot.
    ASSERT_LT (graph->yForDb (velkui::Graph::responseDb (coefficients, 700.0, 48000.0)), plot.getY() + 6.0f);
    EXPECT_FLOAT_EQ (handle (2).y, plot.getY() + 6.0f);
    EXPECT_NEAR (handle (7).y, graph->yForDb (velkui::Graph::responseDb (coefficients, 6000.0, 48000.0)), 1.0e-3f);

    // A switched-off cut filter sits at 0 dB whatever the curve does there.
    set ("hp_freq", 110.0f);
    // The low shelf still lifts the curve at 110 Hz, so a handle that followed the curve would be
    // off the 0 dB line here.
    EXPECT_FLOAT_EQ (handle (6).y, graph->yForDb (0.0));
    set ("hp_freq", 20.0f);
    // Two deep cuts just above 20 Hz, with the high-pass added, take the curve below the plot. The
    // handle is then held at 354 - 8 = 346.
    set (bandParamId (0, "gain"), -17.8f);
    set (bandParamId (0, "freq"), 40.0f);
    set (bandParamId (1, "gain"), -21.4f);
    set (bandParamId (1, "freq"), 35.0f);
    set ("hp_on", 1.0f);
    ASSERT_GT (graph->yForDb (velkui::Graph::responseDb (vk05::designFilterChain (processor.getFilterChainSpec(), 48000.0), 20.0, 48000.0)), plot.getBottom() - 8.0f);
    EXPECT_FLOAT_EQ (handle (6).y, plot.getBottom() - 8.0f);
}

//==============================================================================
TEST_F (GraphTest, FreshGraphDrawsTheCurrentSettingsAtOnce)
{
    set (bandParamId (3, "gain"), 7.0f);
    set (bandParamId (3, "freq"), 2500.0f);

    // animate() returns true while something is still easing. The first tick copies the settings
    // outright, so nothing is left to move.
    EXPECT_FALSE (graph->animate());
    EXPECT_TRUE (Access::hasDrawnChain (*graph));
    EXPECT_EQ (Access::drawnChain (*graph).filters[3].hz, processor.getFilterChainSpec().filters[3].hz);
    EXPECT_EQ (Access::drawnChain (*graph).filters[3].gainDb, 7.0);

    // A paint before the first tick takes the snapshot too.
    GraphRig other;
    other.set (bandParamId (1, "gain"), -3.0f);
    other.graph->createComponentSnapshot (other.graph->getLocalBounds());
    EXPECT_TRUE (Access::hasDrawnChain (*other.graph));
    EXPECT_EQ (Access::drawnChain (*other.graph).filters[1].gainDb, -3.0);
    // The paint's copy already equals the settings, so this tick has no distance to cover.
    EXPECT_FALSE (other.graph->animate());
}

TEST_F (GraphTest, ChangesOfKindOrSwitchJumpAndFrequencyEasesInTheLogDomain)
{
    set (bandParamId (2, "gain"), 6.0f);
    set (bandParamId (2, "freq"), 200.0f);
    // This tick takes the starting copy. Without it the next change would be copied as a first
    // snapshot and would prove nothing about jumping.
    graph->animate();

    // Switching off jumps.
    set (bandParamId (2, "on"), 0.0f);
    EXPECT_FALSE (graph->animate());
    EXPECT_FALSE (Access::drawnChain (*graph).filters[2].enabled);
    set (bandParamId (2, "on"), 1.0f);
    graph->animate();

    // A frequency change eases in the log domain, the gain linearly; the width jumps.
    set (bandParamId (2, "freq"), 800.0f);
    set (bandParamId (2, "gain"), -4.0f);
    set (bandParamId (2, "width"), 0.5f);
    EXPECT_TRUE (graph->animate());
    // This is a reference into the graph's own copy, so the checks after the loop see what the
    // later ticks made of it.
    const auto& drawn = Access::drawnChain (*graph).filters[2];
    // One tick covers 0.32 of the distance. 200 to 800 Hz is a factor of 4, which gives about
    // 311.7 Hz, where linear easing would give 392. The gain goes from 6 to 2.8 dB.
    EXPECT_NEAR (drawn.hz, 200.0 * std::pow (4.0, 0.32), 1.0e-3);
    EXPECT_NEAR (drawn.gainDb, 6.0 - 10.0 * 0.32, 1.0e-4);
    EXPECT_NEAR (drawn.width, 0.5, 1.0e-6);

    // It settles in a few ticks and then lands exactly on the target.
    int ticks = 1;

    // The count starts at 1 for the tick above. Each tick leaves 0.68 of the distance, about 2 %
    // after 10 and 0.001 % after 30, so the end has to be a snap to the target.
    while (graph->animate())
        ++ticks;

    EXPECT_GE (ticks, 10);
    EXPECT_LE (ticks, 30);
    const auto target = processor.getFilterChainSpec().filters[2];
    EXPECT_EQ (drawn.hz, target.hz);
    EXPECT_EQ (drawn.gainDb, target.gainDb);
    EXPECT_FALSE (graph->animate());

    // The cut filters ease the same way, the high-pass in entry 6.
    set ("hp_on", 1.0f);
    // The switch jumps on this tick, which leaves the next one just the frequency to ease: 75 to
    // 150 Hz, reaching about 93.6.
    graph->animate();
    set ("hp_freq", 150.0f);
    EXPECT_TRUE (graph->animate());
    EXPECT_NEAR (Access::drawnChain (*graph).filters[6].hz, 75.0 * std::pow (2.0, 0.32), 1.0e-2);
}

TEST_F (GraphTest, TheGrabbedHandleFollowsWithoutDelay)
{
    set (bandParamId (4, "gain"), 5.0f);
    set ("lp_on", 1.0f);
    graph->animate();

    for (const auto index : { 4, 7 })
    {
        SCOPED_TRACE (index);
        graph->pressAt (handle (index), 1);
        ASSERT_EQ (Access::grabbedBand (*graph), index);
        // 60 of 460 px over three decades is a factor of about 2.5 in frequency, far more than one
        // eased tick would cover.
        graph->dragTo (handle (index).translated (-60.0f, 0.0f));

        // Handle and filter numbers part at the low-pass: handle 7 is entry 8. The bands use one
        // number for both.
        const auto entry = index == 7 ? 8 : index;
        graph->animate();
        EXPECT_EQ (Access::drawnChain (*graph).filters[(size_t) entry].hz, processor.getFilterChainSpec().filters[(size_t) entry].hz);
        graph->release();
    }
}

//==============================================================================
TEST_F (GraphTest, TooltipTexts)
{
    struct Case
    {
        std::vector<std::pair<juce::String, float>> settings;
        juce::String text;
    };

    const juce::String tail (" Drag to move, scroll for width, double-click or drag off to remove.");
    const juce::String dynText (" DYN: the ring is its set gain, the small dot where it is now; it glows while DYN is cutting.");

    // Index 2 reads as Band 3 because the text counts from 1. Below 1000 Hz the value is rounded
    // to whole hertz, so 999.6 reads 1000 Hz but 1000 reads 1.00 kHz. Width is two to the power of
    // the setting: -0.5 gives 0.71x, while 0.004 gives 1.003, which rounds to 1.00 and gets the
    // neutral wording.
    const Case cases[] {
        { { { "freq", 400.0f }, { "gain", 3.0f } }, "Band 3: 400 Hz, +3.0 dB, width as the vorlo." + tail },
        { { { "freq", 999.6f }, { "gain", -2.5f }, { "width", 1.0f } }, "Band 3: 1000 Hz, -2.5 dB, width 2.00x." + tail },
        { { { "freq", 1000.0f }, { "gain", 0.0f }, { "width", -0.5f } }, "Band 3: 1.00 kHz, 0.0 dB, width 0.71x." + tail },
        { { { "freq", 1850.0f }, { "gain", 12.0f }, { "on", 0.0f } }, "Band 3: 1.85 kHz, +12.0 dB, width as the vorlo (off)." + tail },
        { { { "freq", 120.0f }, { "gain", -6.0f }, { "dyn", 1.0f }, { "width", 0.004f } }, "Band 3: 120 Hz, -6.0 dB, width as the vorlo." + dynText + tail },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // A fresh rig per case keeps one case's width, DYN or switch from carrying over into the
        // next.
        GraphRig t;

        for (const auto& [name, v] : c.settings)
            t.set (bandParamId (2, name), v);

        EXPECT_EQ (t.graph->getTooltip(), juce::String());
        Access::setHoveredBand (*t.graph, 2);
        EXPECT_EQ (t.graph->getTooltip(), c.text);
    }

    // Cut filters have no tooltip.
    Access::setHoveredBand (*graph, 6);
    EXPECT_EQ (graph->getTooltip(), juce::String());
}

//==============================================================================
TEST_F (GraphTest, SpectrumLevelJumpsFirstThenSettles)
{
    Vk05AudioProcessor::DisplaySpectra spectra {};

    // A flat output spectrum: its tilted level's upper median, worked out here by sorting.
    const auto levelOf = [] (float flatDb)
    {
        std::vector<float> values;

        for (int k = 0; k < 512; k += 2)
        {
            // Every second of 512 logarithmic steps counts if it lies between 100 and 8000 Hz,
            // which is k = 120 to 444, 163 values. The tilt is 4.5 dB per octave around 1 kHz. The
            // middle one, near 898 Hz, puts the level about 0.7 dB below the flat input.
            const auto f = 20.0 * std::pow (1000.0, k / 512.0);

            if (f >= 100.0 && f <= 8000.0)
                values.push_back (flatDb + (float) (4.5 * std::log2 (f / 1000.0)));
        }

        std::sort (values.begin(), values.end());
        return values[values.size() / 2];
    };

    const auto show = [&] (float flatDb, bool signal)
    {
        std::fill (std::begin (spectra.outputDb), std::end (spectra.outputDb), flatDb);
        spectra.signalPresent = signal;
        graph->setSpectra (spectra);
        graph->createComponentSnapshot (graph->getLocalBounds());
    };

    show (-50.0f, false);
    EXPECT_FLOAT_EQ (Access::spectrumLevel (*graph), -1000.0f) << "nothing is measured without signal";

    show (-50.0f, true);
    EXPECT_FLOAT_EQ (Access::spectrumLevel (*graph), levelOf (-50.0f));

    // A rise of 10 dB after a long pause (dt is capped at half a second).
    vk05platform::advanceClockForTesting (1000.0);
    show (-40.0f, true);
    // The level covers 1 - exp (-dt / 0.6) of the distance. The 1000 ms count as 0.5 s, so it
    // rises by about 5.65 of the 10 dB.
    const auto risen = levelOf (-50.0f) + (1.0f - std::exp (-0.5f / 0.6f)) * 10.0f;
    EXPECT_NEAR (Access::spectrumLevel (*graph), risen, 1.0e-3f);

    // A fall eases more slowly.
    vk05platform::advanceClockForTesting (1000.0);
    show (-60.0f, true);
    // Falling uses 2.5 s in place of 0.6 s, so the same half second covers 18 % of the way: from
    // about -45.0 to -47.9 dB.
    EXPECT_NEAR (Access::spectrumLevel (*graph), risen + (1.0f - std::exp (-0.5f / 2.5f)) * (levelOf (-60.0f) - risen), 1.0e-3f);

    // More than 24 dB above jumps.
    show (-20.0f, true);
    // The new level, about -20.7 dB, is some 27 dB above the -47.9 reached before, so it is taken
    // over at once.
    EXPECT_FLOAT_EQ (Access::spectrumLevel (*graph), levelOf (-20.0f));

    // Without signal the level keeps its value.
    show (-90.0f, false);
    EXPECT_FLOAT_EQ (Access::spectrumLevel (*graph), levelOf (-20.0f));
}

TEST (DrawTimesTest, ScopedTimerKeepsTheWorst)
{
    velkui::DrawTimes times;
    {
        // The timer reports when its scope ends, which is why it sits in its own braces.
        const velkui::ScopedDrawTimer timer (times.strip);
        vk05platform::advanceClockForTesting (7.0);
    }
    EXPECT_GE (times.strip, 7.0);
    EXPECT_LT (times.strip, 1000.0);

    const auto worst = times.strip;
    {
        const velkui::ScopedDrawTimer timer (times.strip);
    }
    EXPECT_EQ (times.strip, worst);
    EXPECT_EQ (times.graph, 0.0);
    // There is no fixture here to undo the advanced clock.
    vk05platform::resetClockForTesting();

    // The graph's paint reports into the shared record.
    Vk05AudioProcessor processor;
    velkui::Graph graph (processor);
    graph.setBounds (0, 0, 510, 380);
    // The record is shared by the whole program and keeps its maximum, so a paint in an earlier
    // test could otherwise satisfy the check below.
    velkui::drawTimes.graph = 0.0;
    graph.createComponentSnapshot (graph.getLocalBounds());
    EXPECT_GT (velkui::drawTimes.graph, 0.0);
}
} // namespace

namespace
{
/** Counts the repaints a component asks for, without painting anything. */
struct RepaintProbe : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    // Returning false tells JUCE to take the request no further, so it does not travel up to a
    // parent.
    bool invalidateAll() override { return ++repaints, false; }
    bool invalidate (const juce::Rectangle<int>&) override { return ++repaints, false; }
    void releaseResources() override {}

    int repaints = 0;
};
} // namespace

// A switch the graph draws reaches it on the next tick, whoever flips it.
TEST_F (GraphTest, EverySwitchItDrawsRepaintsItOnTheNextTick)
{
    auto* probe = new RepaintProbe();
    graph->setCachedComponentImage (probe); // owned by the graph from here
    // JUCE drops repaint requests of an invisible component before they reach the cached image,
    // and the probe would count nothing.
    graph->setVisible (true);
    graph->animate();

    // The order matters: each entry must differ from the value its parameter has by then, or there
    // is no change to draw. The cut filters start off and the bands start on.
    const std::pair<juce::String, float> switches[] {
        { "hp_on", 1.0f },
        { "hp_on", 0.0f },
        { "lp_on", 1.0f },
        { "lp_on", 0.0f },
        { bandParamId (2, "on"), 0.0f },
        { bandParamId (2, "on"), 1.0f },
        { bandParamId (4, "dyn"), 1.0f },
        { bandParamId (4, "dyn"), 0.0f },
        { "voicing", 1.0f },
        { "voicing", 0.0f },
    };

    for (const auto& [id, value] : switches)
    {
        SCOPED_TRACE (id + " " + juce::String (value));
        probe->repaints = 0;
        set (id, value);
        graph->animate();
        EXPECT_GE (probe->repaints, 1);

        // Settled: nothing more to draw.
        probe->repaints = 0;
        EXPECT_FALSE (graph->animate());
        EXPECT_EQ (probe->repaints, 0);
    }

    // This deletes the probe, so the pointer must not be used afterwards.
    graph->setCachedComponentImage (nullptr);
}
