/*
 * Registers itself as a listener on a processor for its own lifetime and tallies gesture callbacks
 * by parameter index, so a test can check that each begin has its end.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

namespace vk05test
{
/** Counts what the host is told through the processor's listeners: the
    gestures begun and ended, per parameter index.
*/
struct HostGestures : juce::AudioProcessorListener
{
    // Registration comes after all members are built, so a callback finds the maps ready. The
    // processor must outlive this object, whose destructor unregisters through the reference.
    explicit HostGestures (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostGestures() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    // The map creates a missing index at 0 before the increment.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begun[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ended[index]; }

    int totalBegun() const { return total (begun); }
    int totalEnded() const { return total (ended); }

    juce::AudioProcessor& processor;
    std::map<int, int> begun, ended;

private:
    static int total (const std::map<int, int>& counts)
    {
        int n = 0;

        for (const auto& [index, count] : counts)
            n += count;

        return n;
    }
};
} // namespace vk05test
