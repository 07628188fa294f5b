#include <benchmark/benchmark.h>

#include "ui_kit/Fonts.h"

// The fonts are made on the message thread when the first processor or
// editor appears; this is what that costs.
static void BM_MakeFonts (benchmark::State& state)
{
    for (auto _ : state)
    {
        quorvelui::Fonts fonts;
        benchmark::DoNotOptimize (fonts.regular.get());
    }
}
BENCHMARK (BM_MakeFonts)->Unit (benchmark::kMillisecond);

// One run of the warm-up job's work, on the calling thread.
static void BM_WarmUpJob (benchmark::State& state)
{
    const juce::SharedResourcePointer<quorvelui::Fonts> holder;

    for (auto _ : state)
        quorvelui::Fonts::warmUp();
}
BENCHMARK (BM_WarmUpJob)->Unit (benchmark::kMillisecond);
