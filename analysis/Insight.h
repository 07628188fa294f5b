#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace velk
{
/** The filter of a move that a finding suggests.

    Not the band table's kinds: a finding's bell is 0 here.
*/
enum class InsightKind : int32_t
{
    bell = 0,
    lowShelf = 1,
    highShelf = 2,
    highPass = 3,
    lowPass = 4
};

/** One finding, or one placeholder line.

    A default record is not valid and is suppressed: it shows nothing and offers no move.
    Gains are multiples of 0.5 dB; a second move, when present, is always a 10 kHz high shelf of Q 1.
*/
struct Insight
{
    bool valid = false;
    bool suppressed = true;
    InsightKind kind = InsightKind::bell;
    float frequencyHz = 1000.0f;
    float gainDb = 0.0f;
    float q = 1.0f;

    bool hasAirShelf = false;
    InsightKind airKind = InsightKind::highShelf;
    float airFrequencyHz = 10000.0f;
    float airGainDb = 0.0f;
    float airQ = 1.0f;

    float score = 0.0f;
    float auditionGainDb = 0.0f; // level lift while the area is heard alone, 0 to 24
    bool first = false;
    int32_t number = 0;      // 1-based place in a numbered list; 0 for comparison results
    int32_t confidence = -1; // peaks 0..2, holes 0, everything else -1
    bool dynamic = false;
    float swingDb = 0.0f;

    juce::String title;
    juce::String detail;
    juce::String move;
};

/** The three findings the user sees at a time.

    For a comparison, slot 0 is the Low area, 1 the Mid area and 2 the Top area.
*/
struct InsightSet
{
    static constexpr size_t size() noexcept { return 3; }

    Insight& operator[] (size_t index) noexcept { return insights[index]; }
    const Insight& operator[] (size_t index) const noexcept { return insights[index]; }

    Insight* begin() noexcept { return insights.data(); }
    Insight* end() noexcept { return insights.data() + insights.size(); }
    const Insight* begin() const noexcept { return insights.data(); }
    const Insight* end() const noexcept { return insights.data() + insights.size(); }

    std::array<Insight, 3> insights;
};

/** What the worker asks of the peak and comparison rules. */
struct InsightOptions
{
    bool ignoreExcess = false;   // look at dips only
    float dynamicSwingDb = 3.0f; // a peak swinging this much across the listen is dynamic
};
} // namespace velk
