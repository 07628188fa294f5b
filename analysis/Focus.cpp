#include "analysis/Focus.h"

namespace velk
{
const juce::StringArray& getFocusNames()
{
    static const juce::StringArray names { "Mix", "Vocal", "Guitar", "Snare", "Reverb", "Bass", "Drum Bus", "Keys" };
    return names;
}
} // namespace velk
