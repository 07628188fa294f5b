#include "analysis/ReferenceProfile.h"
#include "panels/Graph.h"
#include "processor/Parameters.h"
#include "processor/Vk05AudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
void setParam (Vk05AudioProcessor& p, const juce::String& id, float value)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

/** The graph at its size in a 1000-unit window with Insights off: six bands in
    use (two of them DYN), both cut filters, a spectrum, a reference line and a
    finding marked. */
struct BusyGraph
{
    BusyGraph()
    {
        const float gains[] { -4.0f, 5.0f, 3.0f, -6.0f, 2.5f, 4.0f };

        for (int band = 0; band < vk05::numBands; ++band)
            setParam (processor, vk05::bandParamId (band, "gain"), gains[band]);

        setParam (processor, vk05::bandParamId (1, "dyn"), 1.0f);
        setParam (processor, vk05::bandParamId (4, "dyn"), 1.0f);
        setParam (processor, "hp_on", 1.0f);
        setParam (processor, "lp_on", 1.0f);
        setParam (processor, "lp_freq", 14000.0f);

        auto profile = velk::makeReferenceProfile();
        profile->bandCount = velk::ReferenceProfile::maxBands;

        for (int i = 0; i < profile->bandCount; ++i)
            profile->medianDb[(size_t) i] = (float) (2.0 * std::sin (i * 0.1));

        processor.setReferenceProfile (profile);

        for (int k = 0; k < 512; ++k)
        {
            const auto f = 20.0 * std::pow (1000.0, k / 512.0);
            spectra.outputDb[k] = (float) (-35.0 - 4.5 * std::log2 (f / 1000.0) + 3.0 * std::sin (k * 0.37));
        }

        spectra.signalPresent = true;
        graph.setSpectra (spectra);
        graph.setBounds (0, 0, 510, 380);

        velk::Insight ring;
        ring.valid = true;
        ring.suppressed = false;
        ring.frequencyHz = 250.0f;
        ring.gainDb = -3.0f;
        graph.suggestions[0] = ring;
        graph.showSuggestions = true;

        graph.animate();

        while (graph.animate())
        {
        }
    }

    Vk05AudioProcessor processor;
    velkui::Graph graph { processor };
    Vk05AudioProcessor::DisplaySpectra spectra {};
};

void paintAtScale (benchmark::State& state, float scale)
{
    BusyGraph busy;
    juce::Image image (juce::Image::ARGB, juce::roundToInt (510 * scale), juce::roundToInt (380 * scale), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        busy.graph.paintEntireComponent (g, false);
        benchmark::ClobberMemory();
    }
}

// One paint as the editor shows it at 1000 wide, and at 2000 wide (twice the pixels each way).
void BM_GraphPaint510x380 (benchmark::State& state) { paintAtScale (state, 1.0f); }
void BM_GraphPaintAt2000Wide (benchmark::State& state) { paintAtScale (state, 2.0f); }

// One editor tick's animation, with a frequency gliding, plus every handle's position.
void BM_GraphAnimateAndHandles (benchmark::State& state)
{
    BusyGraph busy;
    auto* freq = busy.processor.parameters.getRawParameterValue (vk05::bandParamId (3, "freq"));
    int tick = 0;

    for (auto _ : state)
    {
        // A new target now and then keeps the easing busy, as a knob turn does.
        if (++tick % 16 == 0)
            freq->store (tick % 32 == 0 ? 1500.0f : 2500.0f);

        benchmark::DoNotOptimize (busy.graph.animate());
        const auto chain = busy.processor.getFilterChainSpec();

        for (int index = 0; index <= velkui::Graph::lowPassHandle; ++index)
            benchmark::DoNotOptimize (busy.graph.handlePosition (index, chain));
    }
}
} // namespace

BENCHMARK (BM_GraphPaint510x380)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (BM_GraphPaintAt2000Wide)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (BM_GraphAnimateAndHandles)->Unit (benchmark::kMicrosecond)->Repetitions (5)->ReportAggregatesOnly (true);
