/*
 * Measures what the audio path costs per stereo frame at 48 kHz, at three levels: the whole
 * processor in several states, a plain chain of ten biquads as a yardstick, and the cascade
 * kernels by themselves. Setup stays outside the timed loops. Each iteration starts again from the
 * same noise, so filtered output is never filtered a second time. The results share one unit,
 * ns_per_frame, and can be compared directly.
 */
#include "processor/FilterDesign.h"
#include "processor/Parameters.h"
#include "processor/Vk05AudioProcessor.h"

#include "support/ProcessorTestAccess.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

void setParam (Vk05AudioProcessor& p, const juce::String& id, float value)
{
    auto* param = p.parameters.getParameter (id);
    // The host-facing setter takes a normalised 0 to 1 value, so callers pass the parameter's own
    // units and the conversion happens here. The id must name an existing parameter.
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

juce::AudioBuffer<float> makeNoise()
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    // The fixed seed gives every benchmark and every run the same samples, which keeps timings
    // comparable.
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> dist (-0.3f, 0.3f);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, dist (rng));

    return buffer;
}

void configureBusy (Vk05AudioProcessor& p)
{
    // One gain per band, none of them zero; numBands must not exceed these six entries.
    const float gains[] = { 4.0f, -6.0f, 3.5f, -2.5f, 5.0f, -3.0f };

    for (int band = 0; band < vk05::numBands; ++band)
        setParam (p, vk05::bandParamId (band, "gain"), gains[band]);

    setParam (p, "hp_on", 1.0f);
    setParam (p, "lp_on", 1.0f);
}

void runProcessor (benchmark::State& state, bool busy, bool automate, bool bypassed = false, bool sse2Only = false)
{
    Vk05AudioProcessor processor;

    if (busy)
        configureBusy (processor);

    if (bypassed)
        setParam (processor, "bypass", 1.0f);

    processor.prepareToPlay (rate, blockSize);

    // Chosen after prepareToPlay, so nothing done while preparing can replace the forced kernel.
    if (sse2Only)
        Vk05ProcessorTestAccess::setCascadeKernel (processor, vk05::CascadeKernel::sse2);

    const auto source = makeNoise();
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // Automated runs raise this by 5% a block: 1,575 in the first, about 5,080 in the 25th, then
    // back to 1,500 in the 26th.
    float freq = 1500.0f;
    auto* band4Freq = processor.parameters.getRawParameterValue ("b4_freq");

    for (auto _ : state)
    {
        // The copy is timed too, so its small cost is part of the reported figure. Passing true
        // lets the buffer keep its memory instead of reallocating.
        buffer.makeCopyOf (source, true);

        if (automate)
        {
            // A new target every block keeps the band's smoother, and so its redesign, busy in every chunk.
            freq = freq > 5000.0f ? 1500.0f : freq * 1.05f;
            // Writing the raw atomic skips the host notification, which would otherwise be timed
            // along with the audio work.
            band4Freq->store (freq);
        }

        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // The rate divides by the measured seconds and the inversion turns that into time per frame.
    // For example, 1,000 iterations are 512,000 frames; in 5.12 ms the rate is 0.000512 / 0.00512
    // = 0.1, inverted to 10 ns.
    state.counters["ns_per_frame"] = benchmark::Counter ((double) state.iterations() * blockSize * 1.0e-9,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Leaves the parameters at their defaults, the baseline for the busy variants below.
void BM_ProcessBlockFlat (benchmark::State& state) { runProcessor (state, false, false); }
void BM_ProcessBlockBusy (benchmark::State& state) { runProcessor (state, true, false); }
void BM_ProcessBlockAutomated (benchmark::State& state) { runProcessor (state, true, true); }
// The busy chain fully bypassed: the filters keep running, so that leaving the bypass does not click.
void BM_ProcessBlockBypassed (benchmark::State& state) { runProcessor (state, true, false, true); }
// The busy chain as a machine without AVX runs it.
void BM_ProcessBlockBusySse2 (benchmark::State& state) { runProcessor (state, true, false, false, true); }

// What the hardware allows: ten double-precision sections per channel, nothing else.
void BM_BareTenSectionCascade (benchmark::State& state)
{
    std::array<std::array<vk05::Biquad, 10>, 2> chain;

    // Each channel has its own ten sections, because a section carries filter state from sample to
    // sample and the channels must not mix.
    for (auto& channel : chain)
        for (int k = 0; k < 10; ++k)
            channel[(size_t) k].setCoefficients (vk05::designRbjBiquad (vk05::rbjPeaking, rate, 200.0 * (k + 1), 1.0, 3.0));

    const auto source = makeNoise();
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);

        for (int ch = 0; ch < 2; ++ch)
        {
            auto* data = buffer.getWritePointer (ch);
            auto& sections = chain[(size_t) ch];

            for (int i = 0; i < blockSize; ++i)
            {
                float y = data[i];

                // Each section needs the previous one's output for the same sample, so the ten
                // form a serial chain.
                for (auto& s : sections)
                    y = s.processSample (y);

                data[i] = y;
            }
        }

        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["ns_per_frame"] = benchmark::Counter ((double) state.iterations() * blockSize * 1.0e-9,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// The cascade kernels alone on the busy chain's shape: a crossfading cut
// filter, six replacing bands and another crossfading cut filter, 16 frames a call.
void runKernel (benchmark::State& state, vk05::CascadeKernel kernel)
{
    if (! vk05::cascadeKernelIsAvailable (kernel))
    {
        // SkipWithError only marks the run as failed; the return is what keeps the unsupported
        // kernel from being called.
        state.SkipWithError ("this machine cannot run the kernel");
        return;
    }

    // The chunk must divide blockSize, or the last call would run past the end of frames. Here 512
    // / 16 makes 32 calls a block.
    constexpr int numStages = 8, chunk = 16;
    vk05::StereoSection sections[numStages];
    vk05::CascadeStage stages[numStages];
    float ones[chunk];
    std::fill (std::begin (ones), std::end (ones), 1.0f);

    for (int k = 0; k < numStages; ++k)
    {
        sections[k].setCoefficients (vk05::designRbjBiquad (vk05::rbjPeaking, rate, 200.0 * (k + 1), 1.0, 3.0));
        const bool cut = k == 0 || k == numStages - 1;
        // A stage holds pointers to its section and to the shared ones array, so both must outlive
        // the timed loop.
        stages[k] = { &sections[k], nullptr, ones, cut ? vk05::StageMode::mix : vk05::StageMode::replace };
    }

    const auto source = makeNoise();
    alignas (16) float frames[2 * blockSize];

    for (auto _ : state)
    {
        // Interleaves the channels, left at 2i and right at 2i + 1, and restores the input that
        // the last iteration overwrote.
        for (int i = 0; i < blockSize; ++i)
        {
            frames[2 * i] = source.getSample (0, i);
            frames[2 * i + 1] = source.getSample (1, i);
        }

        // p counts frames, each two floats wide, so the chunk at frame 16 starts at float 32.
        for (int p = 0; p < blockSize; p += chunk)
            vk05::runSectionCascade (stages, numStages, frames + 2 * p, chunk, 2, kernel);

        benchmark::DoNotOptimize (frames);
    }

    state.counters["ns_per_frame"] = benchmark::Counter ((double) state.iterations() * blockSize * 1.0e-9,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CascadeKernelSse2 (benchmark::State& state) { runKernel (state, vk05::CascadeKernel::sse2); }
void BM_CascadeKernelAvx (benchmark::State& state) { runKernel (state, vk05::CascadeKernel::avx); }
} // namespace

BENCHMARK (BM_BareTenSectionCascade);
BENCHMARK (BM_CascadeKernelSse2);
BENCHMARK (BM_CascadeKernelAvx);
BENCHMARK (BM_ProcessBlockFlat);
BENCHMARK (BM_ProcessBlockBusy);
BENCHMARK (BM_ProcessBlockAutomated);
BENCHMARK (BM_ProcessBlockBypassed);
BENCHMARK (BM_ProcessBlockBusySse2);
