#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Parameter IDs and the texts the host shows for parameter values. */
namespace vk05
{
constexpr int numParameters = 72;

/** "b" + (band + 1) + "_" + name, for a zero-based band index: (2, "gain") gives b3_gain. */
juce::String bandParamId (int band, const juce::String& name);

juce::String gainToText (float value, int maximumLength = 0);
juce::String hzToText (float value, int maximumLength = 0);
juce::String twoDecimalsText (float value, int maximumLength = 0);
juce::String percentToText (float value, int maximumLength = 0);
juce::String widthToText (float value, int maximumLength = 0);

/** Rounds to the nearest 0.1, halves away from zero. */
float snapToTenth (float value) noexcept;
} // namespace vk05
