#pragma once

#include <juce_data_structures/juce_data_structures.h>

class Vk05AudioProcessor;

/** Saved-state helpers: the "PARAM" children of a loaded tree and the migration of older formats. */
namespace vk05
{
constexpr int currentStateVersion = 7;
constexpr int oldestLoadableStateVersion = 3;

void writeParamValue (juce::ValueTree& tree, const juce::String& id, float value);
float readParamValue (const juce::ValueTree& tree, const juce::String& id, float fallback);

/** Rewrites a tree of an older version in place and adds every missing parameter at its default. */
void migrateState (Vk05AudioProcessor& processor, juce::ValueTree& tree, int version);

/** Removes attributes that would reach JUCE's unbounded base-64 decoder, and non-finite
    or absurd values, before the XML becomes a tree. What remains can always be loaded.
*/
void sanitiseStateXml (juce::XmlElement& xml);
} // namespace vk05
