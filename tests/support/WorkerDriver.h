#pragma once

#include "platform/Clock.h"
#include "support/ProcessorHarness.h"
#include "support/ProcessorTestAccess.h"
#include "support/WaitUntil.h"

#include <functional>

/** Feeds a processor's analysis worker and waits for it, with the start-up
    settle skipped by moving the clock instead of sleeping.
*/
namespace vk05test
{
inline void skipStartUpSettle()
{
    vk05platform::advanceClockForTesting (6000.0);
}

/** Waits for the worker step that emptied the FIFO to end: the FIFO is empty
    while that step still analyses its last hop.
*/
inline void waitForWorkerStep (Vk05AudioProcessor& processor)
{
    const auto before = Vk05ProcessorTestAccess::analysisStepsDone (processor);
    processor.notify();
    waitUntil ([&processor, before]
               { return Vk05ProcessorTestAccess::analysisStepsDone (processor) > before; });
}

/** Processes the signal in blocks and lets the worker drain the FIFO as it goes. */
inline void feedWorker (Vk05AudioProcessor& processor, juce::AudioBuffer<float>& signal, int blockSize = 512)
{
    juce::MidiBuffer midi;
    constexpr int slice = 8192;

    for (int start = 0; start < signal.getNumSamples(); start += slice)
    {
        const int end = juce::jmin (start + slice, signal.getNumSamples());

        for (int p = start; p < end; p += blockSize)
        {
            const int n = juce::jmin (blockSize, end - p);
            juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), signal.getNumChannels(), p, n);
            processor.processBlock (view, midi);
        }

        processor.notify();
        waitUntil ([&processor]
                   { return Vk05ProcessorTestAccess::samplesWaitingForWorker (processor) == 0; });
        waitForWorkerStep (processor);
    }
}

/** Seconds of a generated signal through the processor, in slices. */
inline void feedSeconds (Vk05AudioProcessor& processor,
                         double seconds,
                         const std::function<void (juce::AudioBuffer<float>&, int64_t)>& fill)
{
    const double fs = processor.getSampleRateNow();
    const int total = (int) (seconds * fs);
    constexpr int piece = 16384;

    for (int done = 0; done < total; done += piece)
    {
        juce::AudioBuffer<float> buffer (2, juce::jmin (piece, total - done));
        fill (buffer, done);
        feedWorker (processor, buffer);
    }
}
} // namespace vk05test
