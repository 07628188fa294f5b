#include "processor/SectionCascade.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
// One chain of sections with its stages, its states after a run and the frames it gave.
struct ChainRun
{
    std::vector<vk05::StereoSection> sections;
    std::vector<std::vector<float>> weights;
    std::vector<std::vector<vk05::StageMode>> modes;
    std::vector<vk05::CascadeStage> stages;
    std::vector<float> frames;
};

enum class Weights
{
    none,     // every stage replaces
    constant, // mixing stages hold their weight for the chunk
    perFrame, // mixing stages change their weight every frame
    perFrameModes
};

ChainRun makeChain (int numStages, int numFrames, Weights kind, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> coefficient (-0.4, 0.4);
    std::uniform_real_distribution<float> sample (-0.5f, 0.5f), weight (0.0f, 1.0f);

    ChainRun run;
    run.sections.resize ((size_t) numStages);
    run.weights.assign ((size_t) numStages, std::vector<float> ((size_t) numFrames));
    run.modes.assign ((size_t) numStages, std::vector<vk05::StageMode> ((size_t) numFrames));

    for (int k = 0; k < numStages; ++k)
    {
        auto& s = run.sections[(size_t) k];
        s.setCoefficients ({ 1.0 + coefficient (rng), coefficient (rng), coefficient (rng), coefficient (rng), coefficient (rng) * 0.5 });

        for (int ch = 0; ch < 2; ++ch)
        {
            s.s1[ch] = coefficient (rng);
            s.s2[ch] = coefficient (rng);
        }

        const bool mixes = kind != Weights::none && (rng() % 2 == 0);
        const float held = weight (rng);
        auto& w = run.weights[(size_t) k];
        auto& m = run.modes[(size_t) k];

        for (int j = 0; j < numFrames; ++j)
        {
            w[(size_t) j] = kind == Weights::constant ? held : weight (rng);
            m[(size_t) j] = (vk05::StageMode) (rng() % 4);
        }

        const auto mode = mixes ? vk05::StageMode::mix : vk05::StageMode::replace;
        run.stages.push_back ({ &s, kind == Weights::perFrameModes ? m.data() : nullptr, w.data(), mode });
    }

    run.frames.resize (2 * (size_t) numFrames);

    for (auto& x : run.frames)
        x = sample (rng);

    return run;
}

bool sameBits (const void* a, const void* b, size_t bytes)
{
    return std::memcmp (a, b, bytes) == 0;
}
} // namespace

// Where the machine has AVX, both kernels give the same frames and leave the same
// states for every length of chain (odd ones end in a half-used pair), every
// chunk length, mono and stereo, and every kind of weights.
TEST (SectionCascade, TheKernelsGiveTheSameSamplesAndStates)
{
    if (! vk05::cascadeKernelIsAvailable (vk05::CascadeKernel::avx))
        GTEST_SKIP() << "this machine has no AVX: only the SSE2 kernel runs";

    unsigned seed = 1;

    for (int numStages = 1; numStages <= vk05::maxCascadeStages; ++numStages)
        for (int numFrames : { 1, 2, 3, 5, 8, 13, 16 })
            for (int channels : { 1, 2 })
                for (auto kind : { Weights::none, Weights::constant, Weights::perFrame, Weights::perFrameModes })
                {
                    auto sse2 = makeChain (numStages, numFrames, kind, seed);
                    auto avx = makeChain (numStages, numFrames, kind, seed++);

                    vk05::runSectionCascade (sse2.stages.data(), numStages, sse2.frames.data(), numFrames, channels, vk05::CascadeKernel::sse2);
                    vk05::runSectionCascade (avx.stages.data(), numStages, avx.frames.data(), numFrames, channels, vk05::CascadeKernel::avx);

                    // A mono chain computes the right lane and ignores it.
                    for (int j = 0; j < numFrames; ++j)
                        ASSERT_TRUE (sameBits (&sse2.frames[2 * (size_t) j], &avx.frames[2 * (size_t) j], sizeof (float) * (size_t) channels))
                            << numStages << " stages, " << numFrames << " frames, " << channels << " channel(s), weights " << (int) kind << ": frame " << j;

                    for (int k = 0; k < numStages; ++k)
                    {
                        const auto& a = sse2.sections[(size_t) k];
                        const auto& b = avx.sections[(size_t) k];
                        ASSERT_TRUE (sameBits (a.s1, b.s1, sizeof (a.s1)) && sameBits (a.s2, b.s2, sizeof (a.s2)))
                            << numStages << " stages, " << numFrames << " frames, " << channels << " channel(s), weights " << (int) kind << ": states of stage " << k;
                    }
                }
}
