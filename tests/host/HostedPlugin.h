/*
 * Loads the plug-in bundle that the VK05_VST3_BUNDLE macro names and hands the instance to the
 * caller, who owns it. Beside that it offers two buffer helpers, one to make random input and one
 * to check samples for NaN or infinity.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "support/MessagePump.h"

#include <memory>
#include <random>

/** Loads the built VST3 bundle the way a host does. */
namespace vk05test
{
inline std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (double sampleRate = 48000.0,
                                                                   int blockSize = 512,
                                                                   juce::String* errorOut = nullptr)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, VK05_VST3_BUNDLE);

    if (found.isEmpty())
    {
        if (errorOut != nullptr)
            *errorOut = "no plug-in found in " VK05_VST3_BUNDLE;
        return {};
    }

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);

    // Written on success too, so text left in the string by an earlier call does not survive.
    if (errorOut != nullptr)
        *errorOut = error;

    return instance;
}

// The caller owns the generator, so the same seed and order of calls repeat the same samples; the
// channels differ from each other.
inline void fillNoise (juce::AudioBuffer<float>& buffer, std::mt19937& rng, float level = 0.3f)
{
    std::uniform_real_distribution<float> dist (-level, level);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, dist (rng));
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;

    return true;
}
} // namespace vk05test
