#pragma once

#include <juce_core/juce_core.h>

namespace velk
{
/** The eight focus names in the order of the "focus" parameter, "Mix" first. */
const juce::StringArray& getFocusNames();
} // namespace velk
