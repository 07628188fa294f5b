/*
 * Measures how long the reference loader takes to analyse a whole song from disk. The song is
 * generated on first use and kept in the temp folder, so later runs skip that step. Each iteration
 * starts the loader, waits for its thread to end and reports the time by hand; a callback counts
 * the profiles delivered.
 */
#include "analysis/ReferenceLoader.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// A 4-minute stereo 44.1 kHz song of noise, written once.
juce::File getFourMinuteSong()
{
    static const juce::File song = []
    {
        auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vk05-bench-4min.wav");
        constexpr double rate = 44100.0;
        constexpr juce::int64 frames = (juce::int64) (240 * rate);

        // 16-bit stereo takes 4 bytes a frame, 42,336,000 in all, and the WAV header puts a
        // complete file above that. A file cut short is smaller and is written again.
        if (file.getSize() > frames * 4)
            return file;

        // FileOutputStream appends to an existing file, so the old one must go first.
        file.deleteFile();
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 16, {}, 0));

        if (writer == nullptr)
            return juce::File();

        // The writer owns the stream only once it has been created; until then the unique_ptr must
        // keep it, so that a failure still frees it.
        stream.release();
        juce::Random random (42);
        juce::AudioBuffer<float> buffer (2, 4096);

        for (juce::int64 start = 0; start < frames; start += buffer.getNumSamples())
        {
            // The last chunk is shorter: 4,032 frames.
            const auto n = (int) juce::jmin ((juce::int64) buffer.getNumSamples(), frames - start);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (c, i, 0.5f * (random.nextFloat() - 0.5f));

            writer->writeFromAudioSampleBuffer (buffer, 0, n);
        }

        return file;
    }();

    return song;
}
} // namespace

// Seconds to measure the song (the goal: well under a tenth of its 240 s).
static void BM_ReferenceLoaderFourMinuteSong (benchmark::State& state)
{
    const auto song = getFourMinuteSong();

    if (! song.existsAsFile())
    {
        state.SkipWithError ("could not write the song");
        return;
    }

    velk::ReferenceLoader loader;
    std::atomic<int> delivered { 0 };
    loader.onMeasured = [&delivered] (std::shared_ptr<velk::ReferenceProfile>)
    { ++delivered; };

    for (auto _ : state)
    {
        const auto startTicks = juce::Time::getHighResolutionTicks();
        loader.start (song.getFullPathName());

        while (loader.isThreadRunning())
            juce::Thread::sleep (1);

        state.SetIterationTime (juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks));
    }

    // A run that ends without a profile could look fast, so a count that doesn't match marks the
    // whole result as an error.
    if (delivered.load() != (int) state.iterations())
        state.SkipWithError ("a measurement failed");
}

BENCHMARK (BM_ReferenceLoaderFourMinuteSong)->UseManualTime()->Unit (benchmark::kSecond)->Iterations (3);
