/*
 * Helpers that play the host's part for tests: they set parameters, make repeatable signals, run
 * them through processBlock and measure the result.
 */
#pragma once

#include "processor/Vk05AudioProcessor.h"
#include "support/MessagePump.h"

#include <random>

/** Drives a processor in-process: sets parameters as a host does and runs blocks. */
namespace vk05test
{
// Takes the value in the parameter's own units and converts it to the 0 to 1 form the host call
// expects. The id must exist.
inline void setParam (Vk05AudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto* p = processor.parameters.getParameter (id);
    jassert (p != nullptr);
    p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
}

// One generator fills the channels in turn, so they differ from each other, while the same seed
// gives the same buffer again.
inline void fillNoise (juce::AudioBuffer<float>& buffer, unsigned seed, float level = 0.25f)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-level, level);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, dist (rng));
}

// Pass the number of samples already made as startSample to continue the phase across buffers.
inline void fillSine (juce::AudioBuffer<float>& buffer, double hz, double sampleRate, float amplitude, int64_t startSample = 0)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) (startSample + i) / sampleRate));
}

/** Processes a long signal in blocks of the given size, in place. */
inline void processInBlocks (Vk05AudioProcessor& processor, juce::AudioBuffer<float>& signal, int blockSize)
{
    juce::MidiBuffer midi;

    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        // The last block may be shorter: 1000 samples in blocks of 256 end with one of 232. The
        // block size must be above 0 or the loop never advances.
        const int n = juce::jmin (blockSize, signal.getNumSamples() - start);
        // The view refers to the signal's own memory, so the output replaces the input.
        juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, n);
        processor.processBlock (view, midi);
    }
}

// Compares only the channels and samples both buffers have; with no overlap the result is 0.
inline float peakDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from = 0)
{
    float worst = 0.0f;

    for (int ch = 0; ch < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++ch)
        for (int i = from; i < juce::jmin (a.getNumSamples(), b.getNumSamples()); ++i)
            worst = juce::jmax (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));

    return worst;
}

// The end index is exclusive. An empty range gives 0, because the divisor is at least 1.
inline float rms (const juce::AudioBuffer<float>& buffer, int channel, int from, int to)
{
    double sum = 0.0;

    for (int i = from; i < to; ++i)
        sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);

    return (float) std::sqrt (sum / juce::jmax (1, to - from));
}
} // namespace vk05test
