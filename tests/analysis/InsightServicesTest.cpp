/*
 * Tests what the processor does with findings once they exist: which three are shown, which band a
 * finding would use, what applying it writes to the parameters, and how HEAR plays its area. Most
 * tests publish made-up findings or pass them straight to a service, then read the parameters
 * back, so no listen is needed. Bands are counted from zero in calls, with 0 to 5 for the bands, 6
 * for the high-pass, 7 for the low-pass and -1 for none, while parameter IDs count from one. The
 * later tests cover undo, which needs the message loop to run between steps, and the sound of
 * HEAR, measured on processed audio.
 */
#include "processor/Vk05AudioProcessor.h"

#include "processor/Parameters.h"
#include "support/ProcessorHarness.h"
#include "support/ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using Kind = velk::InsightKind;

// The undo test calls this after each use and each undo, so that pending message work is finished
// before the next step or check.
void pump()
{
    vk05test::pumpMessages (30);
}

// Builds a finding that offers a move. Both flags are set here because a default record is neither
// valid nor free of suppression. The title carries the frequency, so a test can see that text and
// numbers stay together.
velk::Insight finding (Kind kind, float hz, float gainDb = 0.0f, float q = 1.0f)
{
    velk::Insight insight;
    insight.valid = true;
    insight.suppressed = false;
    insight.kind = kind;
    insight.frequencyHz = hz;
    insight.gainDb = gainDb;
    insight.q = q;
    insight.title = "Finding at " + juce::String (hz);
    return insight;
}

// The final true marks the list as the result of the peak rules. The three shown findings are then
// picked from it, and the empty set in front is not used.
void publishPeakFindings (Vk05AudioProcessor& processor, std::vector<velk::Insight> list)
{
    Vk05ProcessorTestAccess::publishInsights (processor, {}, std::move (list), true);
}

// Gives the value in the parameter's own units, not 0 to 1. The ID must exist, since JUCE returns
// null for an unknown one.
float raw (Vk05AudioProcessor& processor, const juce::String& id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

// The band counts from zero: band 2 with "gain" reads "b3_gain".
float band (Vk05AudioProcessor& processor, int b, const char* name)
{
    return raw (processor, vk05::bandParamId (b, name));
}

void setBand (Vk05AudioProcessor& processor, int b, const char* name, float value)
{
    vk05test::setParam (processor, vk05::bandParamId (b, name), value);
}

/** Everything one parameter tells its listeners. */
struct ParameterLog : public juce::AudioProcessorParameter::Listener
{
    // The log removes itself when destroyed, so it has to be declared after the processor that
    // owns the parameter.
    explicit ParameterLog (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ParameterLog() override { parameter.removeListener (this); }

    // JUCE passes the normalised value, 0 to 1; convert it before comparing it with decibels.
    void parameterValueChanged (int, float newValue) override { values.push_back (newValue); }
    // One complete gesture reads "be"; a second one makes it "bebe".
    void parameterGestureChanged (int, bool starting) override { events.push_back (starting ? 'b' : 'e'); }

    juce::AudioProcessorParameter& parameter;
    std::vector<float> values;
    std::string events;
};

// Only the second half is measured, after filters and gain changes have had time to settle. An
// untouched tone of amplitude 0.1 gives about 0.0707.
float sineRms (Vk05AudioProcessor& processor, double hz, double rate, int numSamples)
{
    juce::AudioBuffer<float> signal (2, numSamples);
    vk05test::fillSine (signal, hz, rate, 0.1f);
    vk05test::processInBlocks (processor, signal, 512);
    return vk05test::rms (signal, 0, numSamples / 2, numSamples);
}
} // namespace

//==============================================================================
TEST (InsightServices, DismissedFrequencyHidesFindingsWithinAThirdOfAnOctave)
{
    struct Case
    {
        float dismissedHz, findingHz;
        bool hidden;
    };

    // The limit is a third of an octave on either side: log2 (1250 / 1000) is 0.322 and hides the
    // finding, log2 (1260 / 1000) is 0.3334 and does not. Downwards, 800 Hz is 0.322 away and 790
    // Hz is 0.340.
    const Case cases[] = {
        { 1000.0f, 1250.0f, true },  // 0.32 octave
        { 1000.0f, 1260.0f, false }, // 0.333 octave
        { 1000.0f, 800.0f, true },
        { 1000.0f, 790.0f, false },
        { 1000.0f, 1000.0f, true },
    };

    for (const auto& c : cases)
    {
        Vk05AudioProcessor processor;
        // The finding at 5000 Hz is far from the dismissed frequency, so it moves up to first
        // place when the other one is hidden.
        publishPeakFindings (processor, { finding (Kind::bell, c.findingHz, -3.0f), finding (Kind::bell, 5000.0f, -2.0f) });
        processor.dismissFrequency (c.dismissedHz);

        const auto shown = processor.getCurrentInsights();
        EXPECT_FLOAT_EQ (shown[0].frequencyHz, c.hidden ? 5000.0f : c.findingHz) << c.findingHz;
        EXPECT_EQ (shown[0].number, 1);
        EXPECT_TRUE (shown[0].first);
    }
}

TEST (InsightServices, ShownFindingsSkipTextOnlyRecordsAndAreRenumbered)
{
    Vk05AudioProcessor processor;

    auto a = finding (Kind::bell, 100.0f, -3.0f);
    // The numbers and first flags set here contradict the list order on purpose; the shown copies
    // must get new ones.
    a.number = 7;
    auto textOnly = finding (Kind::bell, 300.0f);
    textOnly.suppressed = true;
    auto invalid = finding (Kind::bell, 400.0f);
    invalid.valid = false;
    auto d = finding (Kind::bell, 2000.0f, -2.0f);
    d.first = true;
    d.number = 1;

    // Of these seven, the text-only, the invalid and the dismissed record drop out. Four remain in
    // their order, and the one at 9000 Hz finds no slot.
    publishPeakFindings (processor, { a, textOnly, invalid, d, finding (Kind::bell, 5000.0f), finding (Kind::highShelf, 8000.0f), finding (Kind::bell, 9000.0f) });
    processor.dismissFrequency (5000.0f);
    EXPECT_EQ (processor.getNumDismissed(), 1);

    const auto shown = processor.getCurrentInsights();
    const float expectedHz[] = { 100.0f, 2000.0f, 8000.0f };

    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ (shown[i].frequencyHz, expectedHz[i]);
        EXPECT_EQ (shown[i].number, (int) i + 1);
        EXPECT_EQ (shown[i].first, i == 0);
        EXPECT_FALSE (shown[i].suppressed);
    }

    EXPECT_EQ (shown[2].kind, Kind::highShelf);
    EXPECT_EQ (shown[1].title, "Finding at 2000");

    // A new listen forgets the dismissals at once, without waiting for the worker.
    processor.startListening();
    EXPECT_EQ (processor.getNumDismissed(), 0);
}

TEST (InsightServices, PlaceholdersFillWhatTheFindingsLeave)
{
    struct Case
    {
        int numFindings;
        // A null title marks a slot that a real finding fills.
        const char* titles[3];
    };

    const Case cases[] = {
        { 0, { "Nothing stands out yet", "Nothing else stands out", "Nothing else stands out" } },
        { 1, { nullptr, "Nothing else stands out", "Nothing else stands out" } },
        { 2, { nullptr, nullptr, "Nothing else stands out" } },
    };

    for (const auto& c : cases)
    {
        Vk05AudioProcessor processor;

        // A listen that found nothing leaves only suppressed placeholders in the full list.
        std::vector<velk::Insight> list (2);
        // Valid but still suppressed by default, so neither this record nor its title may appear
        // among the shown ones. The second entry stays invalid.
        list[0].valid = true;
        list[0].title = "Looks balanced";

        for (int i = 0; i < c.numFindings; ++i)
            list.push_back (finding (Kind::bell, 500.0f * (float) (i + 1), -3.0f));

        publishPeakFindings (processor, list);
        const auto shown = processor.getCurrentInsights();

        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_TRUE (shown[i].valid);
            EXPECT_EQ (shown[i].number, (int) i + 1);

            if (c.titles[i] == nullptr)
                continue;

            EXPECT_TRUE (shown[i].suppressed);
            EXPECT_FALSE (shown[i].first);
            EXPECT_EQ (shown[i].title, c.titles[i]) << c.numFindings << " findings, slot " << i;
            // Only the first slot's placeholder carries advice, and it appears when there are no
            // findings at all.
            EXPECT_EQ (shown[i].detail, i == 0 ? "Play a longer, fuller part, then Listen again." : "");
        }
    }
}

TEST (InsightServices, ComparisonResultsAreShownAsPublished)
{
    Vk05AudioProcessor processor;

    // Before any evaluation: the three default records.
    for (const auto& insight : processor.getCurrentInsights())
    {
        EXPECT_FALSE (insight.valid);
        EXPECT_EQ (insight.number, 0);
    }

    {
        velk::InsightSet three {};
        // Placed in the middle, so that any closing up of empty slots would be noticed.
        three[1] = finding (Kind::bell, 1000.0f, -2.0f);
        // The final false selects the set of three, so the finding at 3000 Hz in the list must not
        // be shown.
        Vk05ProcessorTestAccess::publishInsights (processor, three, { finding (Kind::bell, 3000.0f) }, false);
    }

    // Dismissing the finding's own frequency changes nothing here: comparison results are not
    // filtered, and the number stays 0.
    processor.dismissFrequency (1000.0f);
    const auto shown = processor.getCurrentInsights();

    EXPECT_FALSE (shown[0].valid);
    EXPECT_TRUE (shown[1].valid);
    EXPECT_FLOAT_EQ (shown[1].frequencyHz, 1000.0f);
    EXPECT_EQ (shown[1].number, 0);
    EXPECT_FALSE (shown[2].valid);
}

//==============================================================================
TEST (InsightServices, SetParameterValueIsOneSnappedGesture)
{
    Vk05AudioProcessor processor;
    auto* gain = processor.parameters.getParameter ("b3_gain");
    ParameterLog log (*gain);

    // 3.45 lies between two steps of the range and ends on 3.5. Listeners see one begin, one value
    // and one end.
    processor.setParameterValue ("b3_gain", 3.45f);
    EXPECT_NEAR (band (processor, 2, "gain"), 3.5f, 1e-4f);
    EXPECT_EQ (log.events, "be");
    ASSERT_EQ (log.values.size(), 1u);

    // Far above the range, so the value stops at its upper limit of 16.3 dB.
    processor.setParameterValue ("b3_gain", 40.0f);
    EXPECT_NEAR (band (processor, 2, "gain"), 16.3f, 1e-4f);
    EXPECT_EQ (log.events, "bebe");

    // Nothing happens for an unknown ID or a value that is not a number.
    processor.setParameterValue ("b9_gain", 1.0f);
    // Not even an empty gesture may be sent, so the log has to stay as it was.
    processor.setParameterValue ("b3_gain", std::nanf (""));
    EXPECT_EQ (log.events, "bebe");
    EXPECT_NEAR (band (processor, 2, "gain"), 16.3f, 1e-4f);

    processor.setParameterValue ("focus", 5.0f);
    EXPECT_FLOAT_EQ (raw (processor, "focus"), 5.0f);
}

//==============================================================================
TEST (InsightServices, ChooseBandForInsight)
{
    struct Case
    {
        const char* name;
        velk::Insight insight;
        std::vector<int> boostedBands; // zero-based, each set to +4 dB
        std::vector<int> switchedOff;
        int expected;
    };

    auto suppressed = finding (Kind::bell, 1200.0f, -3.0f);
    suppressed.suppressed = true;

    // Shelves and cut filters have a fixed place, which is returned even when that band is in use.
    // A bell takes the nearest free band that can reach its frequency. A band is busy when it is
    // switched on and has gain, so band 4 at +4 dB counts as free again once it is off.
    const Case cases[] = {
        { "low shelf", finding (Kind::lowShelf, 100.0f, 2.0f), { 0 }, {}, 0 },
        { "high shelf", finding (Kind::highShelf, 8000.0f, 2.0f), { 5 }, {}, 5 },
        { "high-pass", finding (Kind::highPass, 60.0f), {}, {}, 6 },
        { "low-pass", finding (Kind::lowPass, 15000.0f), {}, {}, 7 },
        { "suppressed", suppressed, {}, {}, -1 },
        { "bell, all free: band 4 sits nearest", finding (Kind::bell, 1200.0f, -3.0f), {}, {}, 3 },
        { "bell, band 4 busy: band 5 is nearer than band 3", finding (Kind::bell, 1200.0f, -3.0f), { 3 }, {}, 4 },
        { "bell, busy band switched off counts as free", finding (Kind::bell, 1200.0f, -3.0f), { 3 }, { 3 }, 3 },
        { "bell, bands 3 to 5 busy", finding (Kind::bell, 1200.0f, -3.0f), { 2, 3, 4 }, {}, -1 },
        { "bell below every bell band", finding (Kind::bell, 20.0f, -3.0f), {}, {}, -1 },
        { "bell only band 2 reaches", finding (Kind::bell, 40.0f, -3.0f), {}, {}, 1 },
    };

    for (const auto& c : cases)
    {
        Vk05AudioProcessor processor;

        for (auto b : c.boostedBands)
            setBand (processor, b, "gain", 4.0f);

        for (auto b : c.switchedOff)
            setBand (processor, b, "on", 0.0f);

        EXPECT_EQ (processor.chooseBandForInsight (c.insight), c.expected) << c.name;
    }
}

TEST (InsightServices, ChooseBandBreaksATieTowardsTheLowerBand)
{
    Vk05AudioProcessor processor;

    // 1000 Hz: band 3 at 2000 Hz and band 5 at 500 Hz are both one octave away.
    setBand (processor, 2, "freq", 2000.0f);
    setBand (processor, 4, "freq", 500.0f);
    setBand (processor, 3, "gain", 4.0f);
    // Bands 2 and 4 are made busy, which leaves just the two bands at equal distance.
    setBand (processor, 1, "gain", 4.0f);

    EXPECT_EQ (processor.chooseBandForInsight (finding (Kind::bell, 1000.0f, -3.0f)), 2);
}

TEST (InsightServices, FindBandNearInsightForASwap)
{
    struct Case
    {
        const char* name;
        float freq[3]; // bands 3, 4, 5
        float gain[3];
        int expected;
    };

    // At 1500 Hz band 4 is log2 (1500 / 1200) = 0.32 octave away and wins, although its 9 dB is
    // the largest gain. In the other rows all three bands are more than two octaves away, so the
    // smallest gain decides: 3 dB picks index 4, and a cut of 2 dB picks index 2.
    const Case cases[] = {
        { "nearest within half an octave", { 400.0f, 1500.0f, 3000.0f }, { 6.0f, 9.0f, 3.0f }, 3 },
        { "none near: least boosted", { 200.0f, 300.0f, 6000.0f }, { 6.0f, 9.0f, 3.0f }, 4 },
        { "none near: a cut counts by its size", { 200.0f, 300.0f, 6000.0f }, { -2.0f, 9.0f, 3.0f }, 2 },
        { "none near: tie goes to the lower band", { 200.0f, 300.0f, 6000.0f }, { 3.0f, 9.0f, -3.0f }, 2 },
    };

    for (const auto& c : cases)
    {
        Vk05AudioProcessor processor;

        for (int i = 0; i < 3; ++i)
        {
            setBand (processor, 2 + i, "freq", c.freq[i]);
            setBand (processor, 2 + i, "gain", c.gain[i]);
        }

        const auto bell = finding (Kind::bell, 1200.0f, -3.0f);
        // The swap is meant for the case where no band is free, so this is confirmed first.
        EXPECT_EQ (processor.chooseBandForInsight (bell), -1) << c.name;
        EXPECT_EQ (processor.findBandNearInsight (bell), c.expected) << c.name;
    }

    Vk05AudioProcessor processor;
    auto suppressed = finding (Kind::bell, 1200.0f);
    suppressed.suppressed = true;
    EXPECT_EQ (processor.findBandNearInsight (suppressed), -1);
    // A shelf already has its fixed band and needs no swap. The bell at 20 Hz lies outside the
    // reach of the bell bands.
    EXPECT_EQ (processor.findBandNearInsight (finding (Kind::lowShelf, 100.0f, 3.0f)), -1);
    EXPECT_EQ (processor.findBandNearInsight (finding (Kind::bell, 20.0f, 3.0f)), -1);
}

//==============================================================================
TEST (InsightServices, ApplyInsightToBands)
{
    struct Expected
    {
        float freq, gain, width, dyn;
    };

    struct Case
    {
        const char* name;
        velk::Insight insight;
        // -1 leaves the choice of band to the processor; a band number is used as given.
        int target;
        int result;
        Expected e;
    };

    // On a bell band this turns the dynamic mode on and leaves the static gain at 0 dB. On the
    // high shelf, band 6, the same finding becomes a plain cut of 4 dB. A dynamic boost is applied
    // as a plain boost in either mode.
    auto dynamicCut = finding (Kind::bell, 2000.0f, -4.0f, 2.0f);
    dynamicCut.dynamic = true;
    auto dynamicBoost = finding (Kind::bell, 2000.0f, 4.0f, 1.0f);
    dynamicBoost.dynamic = true;

    // Widths: log2 of a cookbook Q's bandwidth (Q 1: 1.38848 oct, Q 2: 0.71404 oct) over the
    // band's own at that gain (band 3 at full boost 1.56 oct, band 4 at +4 dB 2.16532 oct,
    // at -4 dB 2.11316 oct), clamped to -1..1.
    const Case cases[] = {
        { "boost beyond the band's reach", finding (Kind::bell, 20.0f, 25.0f), 2, 2, { 80.0f, 16.3f, -0.17f, 0.0f } },
        { "dynamic cut on a bell", dynamicCut, 3, 3, { 2000.0f, 0.0f, -1.0f, 1.0f } },
        { "dynamic cut on the high shelf", dynamicCut, 5, 5, { 2000.0f, -4.0f, 0.0f, 0.0f } },
        { "dynamic boost stays static", dynamicBoost, 3, 3, { 2000.0f, 4.0f, -0.64f, 0.0f } },
        { "low shelf, chosen", finding (Kind::lowShelf, 500.0f, -20.0f), -1, 0, { 330.0f, -17.8f, 0.0f, 0.0f } },
        { "band 2 cut limit", finding (Kind::bell, 100.0f, -30.0f, 1.0f), 1, 1, { 100.0f, -21.4f, 1.0f, 0.0f } },
    };

    // Traced widths: the dynamic cut gives log2 (0.71404 / 2.11316) = -1.56, held at -1. The boost
    // of 4 dB gives log2 (1.38848 / 2.16532) = -0.64. The full boost on band 3 gives log2 (1.38848
    // / 1.56) = -0.17.
    for (const auto& c : cases)
    {
        Vk05AudioProcessor processor;
        const int b = c.result;
        // The band starts off, with the opposite dynamic setting, so the checks below cannot pass
        // on values that were there before.
        setBand (processor, b, "on", 0.0f);
        setBand (processor, b, "dyn", c.e.dyn > 0.5f ? 0.0f : 1.0f);
        setBand (processor, b, "dsens", 0.9f);
        Vk05ProcessorTestAccess::setAuditionActive (processor, true);

        EXPECT_EQ (processor.applyInsight (c.insight, c.target), c.result) << c.name;
        EXPECT_NEAR (band (processor, b, "freq"), c.e.freq, c.e.freq * 1e-4f) << c.name;
        EXPECT_NEAR (band (processor, b, "gain"), c.e.gain, 1e-3f) << c.name;
        EXPECT_NEAR (band (processor, b, "width"), c.e.width, 1e-4f) << c.name;
        EXPECT_FLOAT_EQ (band (processor, b, "on"), 1.0f) << c.name;
        EXPECT_FLOAT_EQ (band (processor, b, "dyn"), c.e.dyn) << c.name;
        // The sensitivity is set to 0.5 for a dynamic cut; otherwise the user's 0.9 has to
        // survive.
        EXPECT_NEAR (band (processor, b, "dsens"), c.e.dyn > 0.5f ? 0.5f : 0.9f, 1e-6f) << c.name;
        // A learn is requested just for the dynamic cut.
        EXPECT_EQ (Vk05ProcessorTestAccess::isLearnRequested (processor, (size_t) b), c.e.dyn > 0.5f) << c.name;
        EXPECT_FALSE (processor.isAuditionActive()) << c.name;
    }
}

TEST (InsightServices, ApplyInsightToTheCutFilters)
{
    Vk05AudioProcessor processor;

    // With -1 the kind alone picks the filter. The low-pass must stay off when the high-pass is
    // used.
    EXPECT_EQ (processor.applyInsight (finding (Kind::highPass, 90.0f), -1), 6);
    EXPECT_NEAR (raw (processor, "hp_freq"), 90.0f, 0.01f);
    EXPECT_FLOAT_EQ (raw (processor, "hp_on"), 1.0f);
    EXPECT_FLOAT_EQ (raw (processor, "lp_on"), 0.0f);

    EXPECT_EQ (processor.applyInsight (finding (Kind::lowPass, 12000.0f), 7), 7);
    EXPECT_NEAR (raw (processor, "lp_freq"), 12000.0f, 1.0f);
    EXPECT_FLOAT_EQ (raw (processor, "lp_on"), 1.0f);

    // Out of the filter's range: the parameter's own range holds it.
    EXPECT_EQ (processor.applyInsight (finding (Kind::highPass, 1000.0f), 6), 6);
    // 1000 Hz is beyond the high-pass range, so it ends at 300 Hz, and the use still counts as
    // done.
    EXPECT_NEAR (raw (processor, "hp_freq"), 300.0f, 0.01f);
}

TEST (InsightServices, AirShelfGoesToBandSixOnlyWhenItIsFree)
{
    struct Case
    {
        const char* name;
        float band6Gain, band6On, airHz;
        bool placed;
        float expectedHz;
    };

    // Band 6 is free when its gain is 0 dB or when it is switched off. If it is busy, the air part
    // is left out and all its settings stay, including the frequency of 5200 Hz.
    const Case cases[] = {
        { "free", 0.0f, 1.0f, 10000.0f, true, 10000.0f },
        { "boosted but switched off", -3.0f, 0.0f, 10000.0f, true, 10000.0f },
        { "far above the shelf's reach", 0.0f, 1.0f, 20000.0f, true, 12000.0f },
        { "busy", -3.0f, 1.0f, 10000.0f, false, 5200.0f },
    };

    for (const auto& c : cases)
    {
        Vk05AudioProcessor processor;
        setBand (processor, 5, "gain", c.band6Gain);
        setBand (processor, 5, "on", c.band6On);
        // A width other than 0 shows whether placing the shelf resets it.
        setBand (processor, 5, "width", 0.5f);

        auto insight = finding (Kind::bell, 300.0f, -2.0f);
        insight.hasAirShelf = true;
        insight.airFrequencyHz = c.airHz;
        insight.airGainDb = 2.5f;

        // The result names the band of the main move, here 2, whether or not the air shelf found a
        // place.
        EXPECT_EQ (processor.applyInsight (insight, 2), 2) << c.name;
        EXPECT_NEAR (band (processor, 2, "gain"), -2.0f, 1e-3f) << c.name;
        EXPECT_NEAR (band (processor, 5, "freq"), c.expectedHz, 0.5f) << c.name;
        EXPECT_NEAR (band (processor, 5, "gain"), c.placed ? 2.5f : c.band6Gain, 1e-3f) << c.name;
        EXPECT_NEAR (band (processor, 5, "width"), c.placed ? 0.0f : 0.5f, 1e-4f) << c.name;
        EXPECT_FLOAT_EQ (band (processor, 5, "on"), c.placed ? 1.0f : c.band6On) << c.name;
    }
}

TEST (InsightServices, ApplyInsightRefusesWhatOffersNoMove)
{
    auto suppressed = finding (Kind::bell, 1000.0f, -3.0f);
    suppressed.suppressed = true;
    auto invalid = finding (Kind::bell, 1000.0f, -3.0f);
    invalid.valid = false;
    // A frequency that is not a number must be refused before anything is written, even with an
    // explicit band.
    auto notANumber = finding (Kind::bell, std::nanf (""), -3.0f);

    struct Case
    {
        const char* name;
        velk::Insight insight;
        int target;
    };

    const Case cases[] = {
        { "suppressed, explicit band", suppressed, 3 },
        { "suppressed, chosen", suppressed, -1 },
        { "invalid, explicit band", invalid, 3 },
        { "invalid, high-pass", invalid, 6 },
        { "target above the low-pass", finding (Kind::bell, 1000.0f, -3.0f), 8 },
        { "target below none", finding (Kind::bell, 1000.0f, -3.0f), -2 },
        { "frequency not a number", notANumber, 3 },
        { "no free band", finding (Kind::bell, 20.0f, -3.0f), -1 },
    };

    for (const auto& c : cases)
    {
        Vk05AudioProcessor processor;
        Vk05ProcessorTestAccess::setAuditionActive (processor, true);

        // Normalised values of all parameters, to prove that a refused finding leaves no partial
        // change behind.
        std::vector<float> before;

        for (auto* p : processor.getParameters())
            before.push_back (p->getValue());

        EXPECT_EQ (processor.applyInsight (c.insight, c.target), -1) << c.name;
        // A refusal also leaves HEAR playing, while a finding that is applied stops it.
        EXPECT_TRUE (processor.isAuditionActive()) << c.name;

        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ (processor.getParameters()[(int) i]->getValue(), before[i]) << c.name << ", parameter " << i;
    }
}

TEST (InsightServices, DynamicCutNeverShowsTheFullStaticCut)
{
    Vk05AudioProcessor processor;
    // The band starts with a boost and switched off, so its gain really has to move to 0 dB.
    setBand (processor, 3, "gain", 3.0f);
    setBand (processor, 3, "on", 0.0f);

    auto* gain = processor.parameters.getParameter ("b4_gain");
    ParameterLog log (*gain);

    auto insight = finding (Kind::bell, 2500.0f, -6.0f, 4.0f);
    insight.dynamic = true;
    EXPECT_EQ (processor.applyInsight (insight, 3), 3);

    EXPECT_EQ (log.events, "be");
    // Exactly one change is allowed. Writing the cut of 6 dB first and 0 dB afterwards would end
    // in the same place, but it would add a second value to the log.
    ASSERT_EQ (log.values.size(), 1u);
    EXPECT_NEAR (gain->convertFrom0to1 (log.values[0]), 0.0f, 1e-4f);
}

//==============================================================================
TEST (InsightServices, EachUseIsOneUndoStep)
{
    Vk05AudioProcessor processor;
    // Lets work left from the construction finish before the starting values are taken.
    pump();
    auto& undo = processor.getUndo();

    std::vector<float> defaults;

    for (auto* p : processor.getParameters())
        defaults.push_back (p->getValue());

    // The cut and its air shelf change several parameters on two bands, and all of that has to
    // become a single undo step.
    auto dynamicCut = finding (Kind::bell, 2000.0f, -4.0f, 2.0f);
    dynamicCut.dynamic = true;
    dynamicCut.hasAirShelf = true;
    dynamicCut.airGainDb = 1.5f;

    ASSERT_EQ (processor.applyInsight (dynamicCut, 3), 3);
    pump();

    std::vector<float> afterFirst;

    for (auto* p : processor.getParameters())
        afterFirst.push_back (p->getValue());

    ASSERT_EQ (processor.applyInsight (finding (Kind::bell, 300.0f, 5.0f), 2), 2);
    // Pumping between the two uses lets the first one close, so that they do not merge into one
    // step.
    pump();

    EXPECT_NEAR (band (processor, 2, "gain"), 5.0f, 1e-3f);
    EXPECT_TRUE (undo.canUndo());

    // One press takes back the whole second USE, a second press the whole first.
    const auto allEqual = [&processor] (const std::vector<float>& expected)
    {
        for (size_t i = 0; i < expected.size(); ++i)
            if (std::abs (processor.getParameters()[(int) i]->getValue() - expected[i]) > 1e-6f)
                return false;

        return true;
    };

    ASSERT_TRUE (undo.undo());
    pump();
    EXPECT_TRUE (allEqual (afterFirst));

    ASSERT_TRUE (undo.undo());
    pump();
    EXPECT_TRUE (allEqual (defaults));
    // Band 4 is back at its default of 1500 Hz and the air shelf on band 6 is gone too, so one
    // press took back both parts of the first use.
    EXPECT_NEAR (band (processor, 3, "freq"), 1500.0f, 0.01f);
    EXPECT_FLOAT_EQ (band (processor, 3, "dyn"), 0.0f);
    EXPECT_NEAR (band (processor, 5, "gain"), 0.0f, 1e-4f);
    EXPECT_FALSE (undo.canUndo());

    // One redo brings back the first use alone; the second stays undone.
    ASSERT_TRUE (undo.redo());
    EXPECT_TRUE (allEqual (afterFirst));
}

//==============================================================================
TEST (InsightServices, HearPlaysTheFindingsAreaThroughTheAudioPath)
{
    constexpr double rate = 48000.0;
    constexpr int length = 24000;

    Vk05AudioProcessor processor;
    processor.prepareToPlay (rate, 512);

    // Nothing moved: the path passes a tone unchanged.
    EXPECT_NEAR (sineRms (processor, 1000.0, rate, length), 0.1f / std::sqrt (2.0f), 1e-3f);

    auto insight = finding (Kind::bell, 1000.0f, -3.0f, 1.0f);
    // HEAR uses this gain, not the finding's own cut of 3 dB.
    insight.auditionGainDb = 6.0f;

    const int generation = Vk05ProcessorTestAccess::auditionGeneration (processor);
    processor.startAudition (insight);

    // The generation rises with each accepted start, also when HEAR is already playing, as the
    // second start below shows.
    EXPECT_EQ (Vk05ProcessorTestAccess::auditionGeneration (processor), generation + 1);
    EXPECT_TRUE (processor.isAuditionActive());

    // The band-pass passes its centre at unity, and the lift of +6 dB doubles it...
    const float centre = sineRms (processor, 1000.0, rate, length) / (0.1f / std::sqrt (2.0f));
    EXPECT_NEAR (centre, std::pow (10.0f, 6.0f / 20.0f), 0.03f);

    // ...while a tone three octaves away is mostly gone.
    EXPECT_LT (sineRms (processor, 125.0, rate, length) / (0.1f / std::sqrt (2.0f)), 0.2f);

    // A lift of -100 dB silences the heard area.
    insight.auditionGainDb = -100.0f;
    processor.startAudition (insight);
    EXPECT_EQ (Vk05ProcessorTestAccess::auditionGeneration (processor), generation + 2);
    // A gain of -100 dB is a factor of 0.00001, which brings the level of 0.0707 down to about
    // 7e-7, just under the limit.
    EXPECT_LT (sineRms (processor, 1000.0, rate, length), 1e-6f);

    processor.stopAudition();
    EXPECT_FALSE (processor.isAuditionActive());
    // After the stop the tone must be back at its full level, with nothing of the filter or the
    // lift left.
    EXPECT_NEAR (sineRms (processor, 1000.0, rate, length), 0.1f / std::sqrt (2.0f), 1e-3f);
}

TEST (InsightServices, HearIgnoresTextOnlyRecords)
{
    Vk05AudioProcessor processor;
    velk::Insight placeholder;
    // Valid, but suppressed by default, like the placeholders in empty slots.
    placeholder.valid = true;

    processor.startAudition (placeholder);

    EXPECT_EQ (Vk05ProcessorTestAccess::auditionGeneration (processor), 0);
    EXPECT_FALSE (processor.isAuditionActive());

    const auto audition = Vk05ProcessorTestAccess::audition (processor);
    // The audition still holds its neutral values, a b0 and a gain of 1, so the refused start
    // wrote nothing there.
    EXPECT_EQ (audition.coeffs.b0, 1.0);
    EXPECT_EQ (audition.gain, 1.0f);
}
