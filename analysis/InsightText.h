#pragma once

#include <juce_core/juce_core.h>

/** The wording that every finding is built from. Pure functions, callable on any thread. */
namespace velk
{
/** "85 Hz", "250 Hz", "2.5 kHz", "16 kHz": 5 Hz steps below 200 Hz, 10 Hz steps below 1 kHz,
    tenths of a kHz below 9950 Hz, whole kHz above; an exact half rounds to even. */
juce::String formatFrequency (float hz);

/** "+2.5 dB" for a boost; anything else gets the minus sign U+2212, never a hyphen,
    so 0 reads as minus 0.0 dB. One decimal. */
juce::String formatGain (float gainDb);

/** A likely cause in lower case, written to follow ". Often ".
    excess is true for a peak or a cut, false for a dip. */
juce::String describeCause (int focusIndex, float hz, bool excess, bool narrow);

/** A short capitalised problem name for a finding's title. */
juce::String nameProblem (int focusIndex, float hz, bool excess, bool narrow);
} // namespace velk
