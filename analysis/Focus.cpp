/*
 * Holds the fixed data behind a focus choice: its name, its tuning and whether a reference
 * applies, all addressed by the same index and so bound to the same order.
 */
#include "analysis/Focus.h"

namespace velk
{
const juce::StringArray& getFocusNames()
{
    // Built once on the first call, so the returned reference stays valid afterwards.
    static const juce::StringArray names { "Mix", "Vocal", "Guitar", "Snare", "Reverb", "Bass", "Drum Bus", "Keys" };
    return names;
}

// In each row Low ends where Mid begins and Mid where Top begins, so with half-open areas no band
// falls into two.
FocusTuning getFocusTuning (int focusIndex) noexcept
{
    // tilt, broad margin, peak margin, max cut, max boost, boosts, Low, Mid, Top
    static constexpr FocusTuning table[] = {
        { -4.5f, 2.5f, 4.0f, 3.0f, 2.0f, true, 30.0f, 250.0f, 250.0f, 2500.0f, 2500.0f, 16000.0f },  // Mix
        { -1.5f, 4.5f, 3.5f, 5.0f, 3.0f, true, 80.0f, 300.0f, 300.0f, 2500.0f, 2500.0f, 14000.0f },  // Vocal
        { -4.5f, 3.5f, 3.5f, 5.0f, 2.5f, true, 60.0f, 300.0f, 300.0f, 2500.0f, 2500.0f, 12000.0f },  // Guitar
        { -3.5f, 3.5f, 3.5f, 5.0f, 3.0f, true, 60.0f, 250.0f, 250.0f, 2500.0f, 2500.0f, 14000.0f },  // Snare
        { -5.0f, 3.0f, 4.0f, 6.0f, 1.5f, false, 30.0f, 300.0f, 300.0f, 3000.0f, 3000.0f, 16000.0f }, // Reverb
        { -6.0f, 3.5f, 3.5f, 5.0f, 3.0f, true, 30.0f, 150.0f, 150.0f, 1500.0f, 1500.0f, 8000.0f },   // Bass
        { -3.5f, 3.0f, 4.0f, 4.0f, 2.5f, true, 30.0f, 250.0f, 250.0f, 2500.0f, 2500.0f, 16000.0f },  // Drum Bus
        { -4.5f, 3.0f, 3.5f, 4.0f, 2.5f, true, 40.0f, 250.0f, 250.0f, 2500.0f, 2500.0f, 14000.0f },  // Keys
    };

    return table[focusIndex >= 1 && focusIndex <= 7 ? focusIndex : 0];
}

bool focusUsesReference (int focusIndex) noexcept
{
    // Negated so that unknown indices yield true: 5 gives false, 6 and -1 give true.
    return ! (focusIndex >= 1 && focusIndex <= 5);
}
} // namespace velk
