#pragma once

// What the developer tools share: reading their plans and audio, and listening to audio the way
// the analysis worker does, so every tool measures what the plug-in would.

#include "analysis/Spectrum.h"
#include "analysis/SpectrumAccumulator.h"
#include "processor/FilterDesign.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vk05tools
{
constexpr int hopSize = 2048;
constexpr float listenLengthSeconds = 15.0f;
constexpr float silentOutputRms = 0.001f;

/** The parts between separators; a trailing separator ends in an empty part. */
inline std::vector<std::string> splitText (const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream (text);

    while (std::getline (stream, part, separator))
        parts.push_back (part);

    if (! text.empty() && text.back() == separator)
        parts.push_back ({});

    return parts;
}

/** The file as one mono channel: the mean of its channels, as the audio path feeds the worker
    and the reference loader measures. */
inline bool readMono (const std::string& path, std::vector<float>& samples, double& sampleRate)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new juce::FileInputStream (juce::File (path)), true));

    if (reader == nullptr || reader->lengthInSamples <= 0)
        return false;

    const auto length = (int) reader->lengthInSamples;
    const auto channels = (int) reader->numChannels;
    juce::AudioBuffer<float> buffer (channels, length);
    reader->read (&buffer, 0, length, 0, true, true);

    samples.assign ((size_t) length, 0.0f);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            samples[(size_t) i] += buffer.getSample (c, i) / (float) channels;

    sampleRate = reader->sampleRate;
    return true;
}

/** Runs the samples through one cookbook section (a designRbjBiquad type). */
inline void applyCookbookSection (std::vector<float>& samples, int type, double fs, double hz, double q, double gainDb)
{
    vk05::Biquad section;
    section.setCoefficients (vk05::designRbjBiquad (type, fs, hz, q, gainDb));

    for (auto& s : samples)
        s = section.processSample (s);
}

/** argv[index] as a thread count of at least one, or one per core when it is not given. */
inline int threadCountArgument (int argc, char** argv, int index)
{
    return argc > index ? std::max (1, std::atoi (argv[index])) : (int) std::max (1u, std::thread::hardware_concurrency());
}

/** For per-thread work that keeps no state of its own. */
struct NoThreadState
{
};

/** Calls work (state, i) once for every i below count, on threadCount threads, each with a
    PerThread state of its own. Results written to slot i keep an order that does not depend on
    the threads. */
template <typename PerThread, typename Work>
void runInThreads (size_t count, int threadCount, Work&& work)
{
    std::atomic<size_t> next { 0 };
    std::vector<std::thread> threads;

    for (int t = 0; t < threadCount; ++t)
    {
        threads.emplace_back ([&]
                              {
                                  PerThread state;

                                  for (auto i = next++; i < count; i = next++)
                                      work (state, i); });
    }

    for (auto& thread : threads)
        thread.join();
}

/** The worker's ring of the last 8,192 samples and what taking its spectrum needs. */
class RingSpectrum
{
public:
    RingSpectrum()
        : fft (velk::spectrumFftOrder),
          ring ((size_t) velk::spectrumFftSize, 0.0f),
          window ((size_t) velk::spectrumFftSize),
          work ((size_t) velk::spectrumWorkSize),
          spectrumDb ((size_t) velk::spectrumBinCount)
    {
        velk::makeHannWindow (window.data(), velk::spectrumFftSize);
    }

    void clear()
    {
        std::fill (ring.begin(), ring.end(), 0.0f);
        writePos = 0;
    }

    void push (float sample)
    {
        ring[(size_t) writePos] = sample;
        writePos = (writePos + 1) % velk::spectrumFftSize;
    }

    /** The ring's spectrum, oldest sample first, into getSpectrumDb(); returns the ring's RMS. */
    float compute()
    {
        return velk::computeRingSpectrum (fft, ring.data(), writePos, window.data(), work.data(), spectrumDb.data());
    }

    const float* getSpectrumDb() const noexcept { return spectrumDb.data(); }

private:
    juce::dsp::FFT fft;
    std::vector<float> ring, window, work, spectrumDb;
    int writePos = 0;
};

/** The worker's listen: a hop every 2,048 samples over the last 8,192, starting once the ring
    holds only the listen's samples, counting only hops with signal, until 15 s are counted. */
class WorkerListen
{
public:
    /** Listens from sample `first` on; false when the samples end before the listen does. */
    bool listenTo (const std::vector<float>& samples, size_t first, double fs)
    {
        ring.clear();
        accumulator.reset();
        int hopFill = 0;
        float elapsed = 0.0f;

        for (size_t i = first; i < samples.size(); ++i)
        {
            ring.push (samples[i]);

            if (++hopFill < hopSize)
                continue;

            hopFill = 0;

            if (i + 1 - first < (size_t) velk::spectrumFftSize)
                continue;

            if (ring.compute() > silentOutputRms)
            {
                accumulator.addFrame (ring.getSpectrumDb());
                elapsed += (float) (hopSize / fs);

                if (elapsed >= listenLengthSeconds)
                    return true;
            }
        }

        return false;
    }

    const velk::SpectrumAccumulator& getAccumulator() const noexcept { return accumulator; }

private:
    RingSpectrum ring;
    velk::SpectrumAccumulator accumulator;
};
} // namespace vk05tools
