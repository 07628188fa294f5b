#pragma once

#include "platform/Clock.h"
#include "processor/Vk05AudioProcessor.h"
#include "tests/ui_kit/UiTestHelpers.h"

#include <atomic>
#include <functional>
#include <random>
#include <thread>

namespace vk05edtest
{
/** Plays audio into a processor from its own thread, as a host's audio
    callback would, faster than real time but in steps the worker can follow.
*/
class AudioFeeder
{
public:
    using Fill = std::function<void (juce::AudioBuffer<float>&, int64_t startSample)>;

    AudioFeeder (Vk05AudioProcessor& p, Fill fillToUse) : processor (p), fill (std::move (fillToUse))
    {
        thread = std::thread ([this]
                              { run(); });
    }

    ~AudioFeeder()
    {
        running = false;
        thread.join();
    }

    static Fill noise (float level = 0.25f)
    {
        return [level] (juce::AudioBuffer<float>& b, int64_t at)
        {
            std::mt19937 rng ((unsigned) at);
            std::uniform_real_distribution<float> dist (-level, level);

            for (int ch = 0; ch < b.getNumChannels(); ++ch)
                for (int i = 0; i < b.getNumSamples(); ++i)
                    b.setSample (ch, i, dist (rng));
        };
    }

    static Fill sine (double hz, float amplitude)
    {
        return [hz, amplitude] (juce::AudioBuffer<float>& b, int64_t at)
        {
            for (int ch = 0; ch < b.getNumChannels(); ++ch)
                for (int i = 0; i < b.getNumSamples(); ++i)
                    b.setSample (ch, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) (at + i) / 48000.0));
        };
    }

    static Fill silence()
    {
        return [] (juce::AudioBuffer<float>& b, int64_t)
        { b.clear(); };
    }

    std::atomic<int64_t> samplesPlayed { 0 };

private:
    void run()
    {
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        int64_t at = 0;

        while (running)
        {
            // About ten times real time: the worker drains the FIFO before it takes a
            // listen request, so it must keep up, also in a sanitizer build.
            for (int i = 0; i < 2 && running; ++i)
            {
                fill (block, at);
                processor.processBlock (block, midi);
                at += block.getNumSamples();
                samplesPlayed = at;
            }

            processor.notify();
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }

    Vk05AudioProcessor& processor;
    Fill fill;
    std::atomic<bool> running { true };
    std::thread thread;
};

/** Runs whole listens with the start-up settle skipped by the test clock. */
class ListenDriver
{
public:
    explicit ListenDriver (Vk05AudioProcessor& p) : processor (p) { vk05platform::advanceClockForTesting (6000.0); }

    /** Pumps the message loop while noise plays, until the condition holds. */
    bool feedUntil (const std::function<bool()>& condition, int timeoutMs = 60000)
    {
        AudioFeeder feeder (processor, AudioFeeder::noise());
        return vk05uitest::waitFor (condition, timeoutMs);
    }

    bool runToEnd()
    {
        processor.setInsightsEnabled (true);
        processor.startListening();
        return feedUntil ([this]
                          { return processor.getListenState() == 2; });
    }

private:
    Vk05AudioProcessor& processor;
};
} // namespace vk05edtest
