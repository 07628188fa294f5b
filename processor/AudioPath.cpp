#include "processor/Vk05AudioProcessor.h"

void Vk05AudioProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate.store (newSampleRate);
    levelMatchResetRequest.store (true);
}

void Vk05AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // Channels beyond the input's carry nothing.
    for (auto channel = getTotalNumInputChannels(); channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}
