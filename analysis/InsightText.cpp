/*
 * Turns a finding's numbers and focus into the words shown for it. The two format functions round
 * to a whole count of steps first and build the text from that integer. describeCause and
 * nameProblem decide in the same order: a dip first, then a narrow peak, then a list chosen by
 * focus, in which pickByBound finds the text for the frequency. Nothing is stored between calls.
 */
#include "analysis/InsightText.h"

#include <cmath>
#include <initializer_list>

namespace velk
{
namespace
{
    // The values are matched against the plain int that callers pass in. A number without a case,
    // mixFocus included, gets the default lists.
    enum FocusIndex
    {
        mixFocus = 0,
        vocalFocus = 1,
        guitarFocus = 2,
        snareFocus = 3,
        reverbFocus = 4,
        bassFocus = 5,
        drumBusFocus = 6,
        keysFocus = 7
    };

    /** Nearest whole number, an exact half to even; non-finite or absurd values are kept printable. */
    juce::int64 roundHalfEven (double value) noexcept
    {
        if (! std::isfinite (value))
            return 0;

        // nearbyint follows the current rounding mode, by default half to even: 16.5 gives 16 and
        // 17.5 gives 18. The limit keeps the cast within 64 bits, since an overflow there would be
        // undefined.
        return (juce::int64) std::nearbyint (juce::jlimit (-1.0e15, 1.0e15, value));
    }

    /** "12.3" from a count of tenths (never negative here). */
    juce::String tenthsToText (juce::int64 tenths)
    {
        // 25 gives "2.5". A negative count would put a second minus sign after the point.
        jassert (tenths >= 0);
        return juce::String (tenths / 10) + "." + juce::String (tenths % 10);
    }

    /** The text of the first bound that hz lies below; the last text when it lies above them all. */
    const char* pickByBound (float hz, std::initializer_list<float> bounds, std::initializer_list<const char*> texts) noexcept
    {
        jassert (texts.size() == bounds.size() + 1);

        auto text = texts.begin();

        for (auto bound : bounds)
        {
            // A bound belongs to the range above it: with 150 and 600, exactly 150 Hz gets the
            // second text. NaN is below no bound and ends at the last text.
            if (hz < bound)
                return *text;

            ++text;
        }

        return *text;
    }
} // namespace

juce::String formatFrequency (float hz)
{
    const double f = std::isfinite (hz) ? (double) hz : 0.0;

    // From here on tenths would round up to "10.0", so whole kHz take over: 9949 reads 9.9 kHz and
    // 9950 reads 10 kHz.
    if (f >= 9950.0)
        return juce::String (roundHalfEven (f / 1000.0)) + " kHz";

    if (f >= 1000.0)
        return tenthsToText (roundHalfEven (f / 100.0)) + " kHz";

    // Dividing, rounding and multiplying back gives the steps: 254 becomes 25.4, then 25, then 250
    // Hz. Below 200 the same is done with 5, so 87 reads 85 Hz.
    if (f >= 200.0)
        return juce::String (roundHalfEven (f / 10.0) * 10) + " Hz";

    return juce::String (roundHalfEven (f / 5.0) * 5) + " Hz";
}

juce::String formatGain (float gainDb)
{
    const double g = std::isfinite (gainDb) ? (double) gainDb : 0.0;
    // The sign is taken before rounding, and only the size goes on to tenthsToText, which can't
    // take a negative count. Building the minus from its code point keeps it independent of the
    // source file's encoding.
    const auto sign = g > 0.0 ? juce::String ("+") : juce::String::charToString (juce::juce_wchar (0x2212));

    return sign + tenthsToText (roundHalfEven (std::abs (g) * 10.0)) + " dB";
}

juce::String describeCause (int focusIndex, float hz, bool excess, bool narrow)
{
    // A dip gets the same causes for every focus, and narrow plays no part.
    if (! excess)
        return pickByBound (hz, { 150.0f, 600.0f, 5000.0f }, { "too much high-pass", "something cut too hard", "parts tucked too far back", "a dark recording or a low-pass" });

    if (narrow)
        return focusIndex == snareFocus ? "the drum ringing" : "a room mode or one ringing note";

    switch (focusIndex)
    {
        case vocalFocus:
            return pickByBound (hz, { 220.0f, 700.0f, 1800.0f, 5000.0f, 10000.0f }, { "singing close to the mic", "the room or the mic", "the mic or the singer's tone", "a bright mic or heavy compression", "loud esses", "a bright mic" });
        case guitarFocus:
            return pickByBound (hz, { 250.0f, 800.0f, 2000.0f, 5000.0f }, { "the cab or mic distance", "the cab or the room", "the amp's mid setting", "amp gain or a bright mic", "amp fizz" });
        case snareFocus:
            return pickByBound (hz, { 150.0f, 900.0f, 6000.0f }, { "kick spill", "the drum's body or the room", "the stick or hi-hat spill", "hi-hat spill" });
        case reverbFocus:
            return pickByBound (hz, { 300.0f, 3000.0f }, { "low end going into the send", "a long, dense tail", "a bright plate or room" });
        case bassFocus:
            return pickByBound (hz, { 80.0f, 400.0f, 1500.0f }, { "the sub or the room", "the amp and DI blend", "the amp's mids", "string and fret noise" });
        case drumBusFocus:
            return pickByBound (hz, { 150.0f, 800.0f, 6000.0f }, { "the kick", "toms or the snare's body", "snare crack or cymbals", "cymbals" });
        // Keys have their own causes here, while nameProblem gives them the default names with
        // different bounds.
        case keysFocus:
            return pickByBound (hz, { 250.0f, 1800.0f }, { "the left hand or pads", "pads stacking up", "bright patches" });
        default:
            return pickByBound (hz, { 100.0f, 500.0f, 1800.0f, 6000.0f }, { "kick and bass overlapping", "guitars and keys stacking", "guitars or keys poking out", "guitars, vocals or cymbals", "cymbals and hi-hats" });
    }
}

juce::String nameProblem (int focusIndex, float hz, bool excess, bool narrow)
{
    // Same bounds as the dips in describeCause, so title and cause change at the same frequency.
    // Only the third name depends on the focus.
    if (! excess)
        return pickByBound (hz, { 150.0f, 600.0f, 5000.0f }, { "Thin low end", "Lacks body", focusIndex == vocalFocus ? "Lacks presence" : "Recessed mids", "Dull top" });

    // A narrow snare peak at 200 Hz is a "Ring"; at 3 kHz, or at exactly 150 Hz, it is a
    // "Resonance".
    if (narrow)
        return focusIndex == snareFocus && hz > 150.0f && hz < 1500.0f ? "Ring" : "Resonance";

    // Each case here repeats the bounds of its case in describeCause. Move a bound in one and the
    // other has to follow, or a name will be paired with the cause of the neighbouring range.
    switch (focusIndex)
    {
        case vocalFocus:
            return pickByBound (hz, { 220.0f, 700.0f, 1800.0f, 5000.0f, 10000.0f }, { "Boomy", "Boxy", "Nasal", "Harsh", "Sibilant", "Splashy" });
        case guitarFocus:
            return pickByBound (hz, { 250.0f, 800.0f, 2000.0f, 5000.0f }, { "Boomy", "Boxy", "Honky", "Harsh", "Fizzy" });
        case snareFocus:
            return pickByBound (hz, { 150.0f, 900.0f, 6000.0f }, { "Boomy", "Boxy", "Harsh", "Splashy" });
        case reverbFocus:
            return pickByBound (hz, { 300.0f, 3000.0f }, { "Muddy tail", "Clouding the mids", "Bright, splashy tail" });
        case bassFocus:
            return pickByBound (hz, { 80.0f, 400.0f, 1500.0f }, { "Boomy", "Muddy", "Honky", "Clacky" });
        case drumBusFocus:
            return pickByBound (hz, { 150.0f, 800.0f, 6000.0f }, { "Boomy", "Boxy", "Harsh", "Splashy" });
        default: // Mix, Keys and anything else
            return pickByBound (hz, { 100.0f, 500.0f, 1800.0f, 6000.0f }, { "Boomy", "Build-up", "Honky", "Harsh", "Brittle top" });
    }
}
} // namespace velk
