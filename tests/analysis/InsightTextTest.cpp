/*
 * Checks the functions that put a finding into words: its frequency and gain as text, its likely
 * cause and its short problem name. Cause and name share one signature (focus, frequency, excess,
 * narrow), so expectBoundedList can walk the tables of either one, testing both sides of each
 * frequency bound. Narrow excesses follow simpler rules and have tests of their own.
 */
#include "analysis/InsightText.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace velk;

namespace
{
// The minus sign U+2212, spelt out in UTF-8.
const juce::String minus = juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92"));

// The focus numbers given to the text functions. Numbers outside 0 to 7, such as -1 and 8 in the
// tables below, get the same texts as the mix.
constexpr int mix = 0, vocal = 1, guitar = 2, snare = 3, reverb = 4, bass = 5, drumBus = 6, keys = 7;

// One ladder of texts, shared by all the focuses listed. The bounds are in Hz and must rise; with
// n bounds there are n + 1 texts, the last of them for everything from the highest bound up.
struct BoundedList
{
    std::vector<int> focuses;
    std::vector<float> bounds;
    std::vector<const char*> texts;
};

using TextFunction = juce::String (*) (int, float, bool, bool);

/** Below each bound the list gives its text; at the bound itself, the next one. */
void expectBoundedList (TextFunction function, const BoundedList& list, bool excess, bool narrow)
{
    // Stops the helper before texts[i + 1] could run past the end of a list that is too short.
    ASSERT_EQ (list.texts.size(), list.bounds.size() + 1);

    for (int focus : list.focuses)
    {
        // A failure would otherwise show the same source line for every table, so the trace adds
        // the focus, and the one further down adds the bound.
        SCOPED_TRACE (focus);
        // 20 Hz and 20 kHz lie outside all the bounds used in this file (80 Hz to 10 kHz), so they
        // must give the first and the last text.
        EXPECT_EQ (function (focus, 20.0f, excess, narrow), list.texts.front());
        EXPECT_EQ (function (focus, 20000.0f, excess, narrow), list.texts.back());

        for (size_t i = 0; i < list.bounds.size(); ++i)
        {
            const float bound = list.bounds[i];
            SCOPED_TRACE (bound);
            // For a vocal excess with its bound at 220 Hz, 219.5 gives "singing close to the mic",
            // while 220 and 220.5 give "the room or the mic".
            EXPECT_EQ (function (focus, bound - 0.5f, excess, narrow), list.texts[i]);
            EXPECT_EQ (function (focus, bound, excess, narrow), list.texts[i + 1]);
            EXPECT_EQ (function (focus, bound + 0.5f, excess, narrow), list.texts[i + 1]);
        }
    }
}
} // namespace

TEST (InsightText, FrequencyTextAtEveryStepAndBound)
{
    struct Case
    {
        float hz;
        const char* text;
    };

    // Steps are 5 Hz below 200 Hz, 10 Hz below 1 kHz, a tenth of a kHz below 9.95 kHz and whole
    // kHz from there. Ties go to the even step: 985 Hz is 98.5 steps and becomes 980, while 995 is
    // 99.5 steps and becomes 1000. The unit is chosen before rounding, which is why 999.9 reads
    // "1000 Hz" and not "1.0 kHz".
    const Case cases[] = {
        { 20.0f, "20 Hz" },
        { 83.0f, "85 Hz" },
        { 87.4f, "85 Hz" },
        { 192.5f, "190 Hz" }, // 38.5 steps: half to even
        { 197.5f, "200 Hz" }, // 39.5 steps
        { 199.0f, "200 Hz" },
        { 199.9f, "200 Hz" },
        { 200.0f, "200 Hz" },
        { 205.0f, "200 Hz" }, // 20.5 steps
        { 215.0f, "220 Hz" }, // 21.5 steps
        { 250.0f, "250 Hz" },
        { 985.0f, "980 Hz" },
        { 995.0f, "1000 Hz" },
        { 996.0f, "1000 Hz" },
        { 999.9f, "1000 Hz" },
        { 1000.0f, "1.0 kHz" },
        { 1050.0f, "1.0 kHz" }, // 10.5 tenths
        { 1150.0f, "1.2 kHz" }, // 11.5 tenths
        { 2500.0f, "2.5 kHz" },
        { 9949.0f, "9.9 kHz" },
        { 9949.9f, "9.9 kHz" },
        { 9950.0f, "10 kHz" },
        { 10499.0f, "10 kHz" },
        { 12500.0f, "12 kHz" }, // half to even
        { 13500.0f, "14 kHz" },
        { 16000.0f, "16 kHz" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (formatFrequency (c.hz), c.text) << c.hz;
}

TEST (InsightText, FrequencyTextOfBrokenInputsIsStillAText)
{
    // Values that are not finite read the same as zero, so no "nan" or "inf" reaches the text.
    EXPECT_EQ (formatFrequency (std::numeric_limits<float>::quiet_NaN()), "0 Hz");
    EXPECT_EQ (formatFrequency (std::numeric_limits<float>::infinity()), "0 Hz");
    EXPECT_EQ (formatFrequency (0.0f), "0 Hz");
}

TEST (InsightText, GainTextSignsAndMinusSign)
{
    struct Case
    {
        float gainDb;
        juce::String text;
    };

    // Only gains above zero get a plus. Zero takes the minus sign, whether or not the float itself
    // is negative.
    const Case cases[] = {
        { 2.5f, "+2.5 dB" },
        { 0.5f, "+0.5 dB" },
        { 12.0f, "+12.0 dB" },
        { 0.0f, minus + "0.0 dB" },
        { -0.0f, minus + "0.0 dB" },
        { -0.5f, minus + "0.5 dB" },
        { -3.0f, minus + "3.0 dB" },
        { -6.0f, minus + "6.0 dB" },
        { -12.5f, minus + "12.5 dB" },
    };

    for (const auto& c : cases)
    {
        const auto text = formatGain (c.gainDb);
        EXPECT_EQ (text, c.text) << c.gainDb;
        // An ASCII hyphen would mean that the number was printed with its own sign instead of, or
        // next to, U+2212.
        EXPECT_FALSE (text.containsChar ('-')) << c.gainDb;
    }

    const auto cut = formatGain (-3.0f);
    EXPECT_EQ ((int) cut[0], 0x2212);
    // Seven characters: the minus sign, "3.0", a space and "dB". The minus sign alone takes three
    // bytes in UTF-8, so a byte count would give nine.
    EXPECT_EQ (cut.length(), 7);
    // The literal is split because a hex escape takes in every hex digit that follows it: written
    // as one piece, the 3 would become part of \x92.
    EXPECT_STREQ (cut.toRawUTF8(), "\xe2\x88\x92"
                                   "3.0 dB");
}

TEST (InsightText, CauseOfADipIgnoresTheFocus)
{
    expectBoundedList (describeCause,
                       { { mix, vocal, guitar, snare, reverb, bass, drumBus, keys, -1, 8 },
                         { 150.0f, 600.0f, 5000.0f },
                         { "too much high-pass", "something cut too hard", "parts tucked too far back", "a dark recording or a low-pass" } },
                       false,
                       false);

    // Narrowness does not matter for a dip. The same call with excess set would give "the drum
    // ringing".
    EXPECT_EQ (describeCause (snare, 100.0f, false, true), "too much high-pass");
}

TEST (InsightText, CauseOfANarrowExcess)
{
    // The cause of a narrow excess does not depend on frequency, unlike its name, which changes
    // for the snare at 150 Hz and 1500 Hz.
    for (float hz : { 50.0f, 150.0f, 1000.0f, 1500.0f, 12000.0f })
    {
        EXPECT_EQ (describeCause (snare, hz, true, true), "the drum ringing");

        for (int focus : { mix, vocal, guitar, reverb, bass, drumBus, keys, -1, 8 })
            EXPECT_EQ (describeCause (focus, hz, true, true), "a room mode or one ringing note") << focus;
    }
}

TEST (InsightText, CauseOfABroadExcessByFocus)
{
    // These bounds match the ones in ProblemNameOfABroadExcessByFocus for every focus but keys,
    // which has its own causes here but shares the mix's names there. A bound moved in just one of
    // the two functions would pair a name with the cause of the neighbouring range.
    const BoundedList lists[] = {
        { { vocal }, { 220.0f, 700.0f, 1800.0f, 5000.0f, 10000.0f }, { "singing close to the mic", "the room or the mic", "the mic or the singer's tone", "a bright mic or heavy compression", "loud esses", "a bright mic" } },
        { { guitar }, { 250.0f, 800.0f, 2000.0f, 5000.0f }, { "the cab or mic distance", "the cab or the room", "the amp's mid setting", "amp gain or a bright mic", "amp fizz" } },
        { { snare }, { 150.0f, 900.0f, 6000.0f }, { "kick spill", "the drum's body or the room", "the stick or hi-hat spill", "hi-hat spill" } },
        { { reverb }, { 300.0f, 3000.0f }, { "low end going into the send", "a long, dense tail", "a bright plate or room" } },
        { { bass }, { 80.0f, 400.0f, 1500.0f }, { "the sub or the room", "the amp and DI blend", "the amp's mids", "string and fret noise" } },
        { { drumBus }, { 150.0f, 800.0f, 6000.0f }, { "the kick", "toms or the snare's body", "snare crack or cymbals", "cymbals" } },
        { { keys }, { 250.0f, 1800.0f }, { "the left hand or pads", "pads stacking up", "bright patches" } },
        { { mix, -1, 8, 42 }, { 100.0f, 500.0f, 1800.0f, 6000.0f }, { "kick and bass overlapping", "guitars and keys stacking", "guitars or keys poking out", "guitars, vocals or cymbals", "cymbals and hi-hats" } },
    };

    for (const auto& list : lists)
        expectBoundedList (describeCause, list, true, false);

    EXPECT_EQ (describeCause (vocal, 700.0f, true, false), "the mic or the singer's tone");
}

TEST (InsightText, ProblemNameOfADip)
{
    // A vocal dip differs from the others in one range only: from 600 Hz to 5 kHz it lacks
    // presence, where the others have recessed mids. The bounds are those of the dip causes.
    expectBoundedList (nameProblem,
                       { { vocal }, { 150.0f, 600.0f, 5000.0f }, { "Thin low end", "Lacks body", "Lacks presence", "Dull top" } },
                       false,
                       false);
    expectBoundedList (nameProblem,
                       { { mix, guitar, snare, reverb, bass, drumBus, keys, -1, 8 }, { 150.0f, 600.0f, 5000.0f }, { "Thin low end", "Lacks body", "Recessed mids", "Dull top" } },
                       false,
                       false);
}

TEST (InsightText, ProblemNameOfANarrowExcess)
{
    struct Case
    {
        int focus;
        float hz;
        const char* name;
    };

    // "Ring" needs the snare and a frequency strictly between 150 and 1500 Hz. Both ends are open,
    // so 150 Hz itself is still "Resonance", whereas in the broad tables a bound already belongs
    // to the range above.
    const Case cases[] = {
        { snare, 149.0f, "Resonance" },
        { snare, 150.0f, "Resonance" },
        { snare, 150.5f, "Ring" },
        { snare, 1000.0f, "Ring" },
        { snare, 1499.5f, "Ring" },
        { snare, 1500.0f, "Resonance" },
        { snare, 5000.0f, "Resonance" },
        { mix, 1000.0f, "Resonance" },
        { vocal, 1000.0f, "Resonance" },
        { drumBus, 1000.0f, "Resonance" },
        { -1, 1000.0f, "Resonance" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (nameProblem (c.focus, c.hz, true, true), c.name) << c.focus << " at " << c.hz;
}

TEST (InsightText, ProblemNameOfABroadExcessByFocus)
{
    const BoundedList lists[] = {
        { { vocal }, { 220.0f, 700.0f, 1800.0f, 5000.0f, 10000.0f }, { "Boomy", "Boxy", "Nasal", "Harsh", "Sibilant", "Splashy" } },
        { { guitar }, { 250.0f, 800.0f, 2000.0f, 5000.0f }, { "Boomy", "Boxy", "Honky", "Harsh", "Fizzy" } },
        { { snare }, { 150.0f, 900.0f, 6000.0f }, { "Boomy", "Boxy", "Harsh", "Splashy" } },
        { { reverb }, { 300.0f, 3000.0f }, { "Muddy tail", "Clouding the mids", "Bright, splashy tail" } },
        { { bass }, { 80.0f, 400.0f, 1500.0f }, { "Boomy", "Muddy", "Honky", "Clacky" } },
        { { drumBus }, { 150.0f, 800.0f, 6000.0f }, { "Boomy", "Boxy", "Harsh", "Splashy" } },
        { { mix, keys, -1, 8 }, { 100.0f, 500.0f, 1800.0f, 6000.0f }, { "Boomy", "Build-up", "Honky", "Harsh", "Brittle top" } },
    };

    for (const auto& list : lists)
        expectBoundedList (nameProblem, list, true, false);
}
