#include "processor/Vk05AudioProcessor.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

struct AnalysisHopBenchAccess
{
    static void prepare (Vk05AudioProcessor& p)
    {
        std::mt19937 rng (2);
        std::uniform_real_distribution<float> dist (-0.3f, 0.3f);

        for (size_t i = 0; i < p.inputRing.size(); ++i)
        {
            p.inputRing[i] = dist (rng);
            p.outputRing[i] = 0.8f * p.inputRing[i];
        }

        p.setEditorOpen (true);
        p.listenState = (int) Vk05AudioProcessor::ListenState::listening;
        p.listenRate = p.sampleRate.load();
        p.listenElapsed = -1.0e9f; // never reaches the end of a listen
    }

    static void hop (Vk05AudioProcessor& p) { p.analyseHop(); }
};

namespace
{
// One hop: two 8,192-point spectra, the level match, a listen frame and the display.
void BM_AnalysisHop (benchmark::State& state)
{
    Vk05AudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    AnalysisHopBenchAccess::prepare (processor);

    for (auto _ : state)
        AnalysisHopBenchAccess::hop (processor);

    // A hop is 2,048 samples: 42.7 ms of audio at 48 kHz.
    state.counters["share_of_real_time"] = benchmark::Counter ((double) state.iterations() * 2048.0 / 48000.0,
                                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One of the hop's two spectra: window, 8,192-point transform and dB, with the FFT engine the build has.
void BM_RingSpectrum (benchmark::State& state)
{
    juce::dsp::FFT fft (velk::spectrumFftOrder);
    std::vector<float> ring ((size_t) velk::spectrumFftSize), window ((size_t) velk::spectrumFftSize);
    std::vector<float> work ((size_t) velk::spectrumWorkSize), spectrumDb ((size_t) velk::spectrumBinCount);
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> dist (-0.3f, 0.3f);

    for (auto& x : ring)
        x = dist (rng);

    velk::makeHannWindow (window.data(), velk::spectrumFftSize);

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (velk::computeRingSpectrum (fft, ring.data(), 100, window.data(), work.data(), spectrumDb.data()));
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK (BM_AnalysisHop)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_RingSpectrum)->Unit (benchmark::kMicrosecond);
