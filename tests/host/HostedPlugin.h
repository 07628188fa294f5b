#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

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

    if (errorOut != nullptr)
        *errorOut = error;

    return instance;
}

/** Lets queued host-side messages arrive. */
inline void pumpMessages (int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace vk05test
