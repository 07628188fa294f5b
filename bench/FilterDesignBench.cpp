/*
 * Times the filter design functions alone, with no audio running through them. One benchmark
 * sweeps all the settings together, one holds a single setting per registered case, and one
 * designs the high-pass and low-pass cuts as a pair. Each reports designs per second through its
 * items count.
 */
#include "processor/FilterDesign.h"

#include <benchmark/benchmark.h>

namespace
{
// Every band swept through its range, as the audio path redesigns them while
// knobs move.
void designBandFilterSweep (benchmark::State& state)
{
    const double sampleRate = (double) state.range (0);
    int step = 0;

    for (auto _ : state)
    {
        // The periods 6, 97, 101 and 89 share no factor, so band, frequency, gain and width drift
        // against each other and the same combination returns only after 5,231,598 steps.
        // Frequency runs from 30 Hz to 15 kHz, gain from -18 to 18 dB and width from -1 to 1.
        const int band = step % 6;
        const double t = (step % 97) / 96.0;
        const double hz = 30.0 * std::pow (500.0, t);
        const double gainDb = -18.0 + 36.0 * ((step * 7) % 101) / 100.0;
        const double width = -1.0 + 2.0 * ((step * 13) % 89) / 88.0;

        benchmark::DoNotOptimize (vk05::designBandFilter (band, sampleRate, hz, gainDb, width));
        ++step;
    }

    state.SetItemsProcessed (state.iterations());
}

// One kind of band at a fixed setting.
void designBandFilterAt (benchmark::State& state, int band, double sampleRate, double hz, double gainDb, double width)
{
    for (auto _ : state)
    {
        // Makes the compiler treat the rate as changeable, so it can't work the design out once
        // and reuse it.
        benchmark::DoNotOptimize (sampleRate);
        benchmark::DoNotOptimize (vk05::designBandFilter (band, sampleRate, hz, gainDb, width));
    }

    state.SetItemsProcessed (state.iterations());
}

void cutFilters (benchmark::State& state)
{
    double hz = 75.0;

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (hz);
        benchmark::DoNotOptimize (vk05::designMatchedHighPass (48000.0, hz, 1.0, vk05::cutFilterDamping, 1.0));
        benchmark::DoNotOptimize (vk05::designMatchedLowPass (48000.0, hz * 200.0, 1.0, vk05::cutFilterDamping, vk05::lowPassMatchRatio (48000.0, hz * 200.0)));
    }

    // Two filters are designed per pass, so the count is doubled.
    state.SetItemsProcessed (2 * state.iterations());
}
} // namespace

BENCHMARK (designBandFilterSweep)->Arg (44100)->Arg (48000)->Arg (96000);
BENCHMARK_CAPTURE (designBandFilterAt, bell, 2, 48000.0, 1000.0, 6.0, 0.0);
BENCHMARK_CAPTURE (designBandFilterAt, lowShelf, 0, 48000.0, 100.0, -9.0, 0.0);
BENCHMARK_CAPTURE (designBandFilterAt, highShelf, 5, 48000.0, 7000.0, 12.0, 0.0);
// A high shelf whose corner is held below Nyquist: the slowest case.
BENCHMARK_CAPTURE (designBandFilterAt, highShelfNearNyquist, 5, 44100.0, 12000.0, -18.4, -1.0);
BENCHMARK (cutFilters);
