#pragma once

#include <juce_core/juce_core.h>

namespace velk
{
/** The eight focus names in the order of the "focus" parameter, "Mix" first. */
const juce::StringArray& getFocusNames();

/** The comparison rules' tuning for one focus. Areas hold the bands whose centre lies in [from, to). */
struct FocusTuning
{
    float tiltDbPerOctave; // slope of the built-in target around 1 kHz
    float broadMarginDb;
    float peakMarginDb;
    float maxCutDb;
    float maxBoostDb;
    bool suggestBoosts;
    float lowFromHz, lowToHz;
    float midFromHz, midToHz;
    float topFromHz, topToHz;
};

/** The tuning of a focus index; an index outside 1..7 gets the "Mix" row. */
FocusTuning getFocusTuning (int focusIndex) noexcept;

/** Whether a loaded reference replaces the peak and hole rules for a focus:
    true for "Mix", "Drum Bus" and "Keys" (0, 6, 7) and for any index outside
    0..7, false for 1 to 5. */
bool focusUsesReference (int focusIndex) noexcept;
} // namespace velk
