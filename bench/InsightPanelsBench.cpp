#include <benchmark/benchmark.h>

#include "panels/InsightNote.h"
#include "panels/InsightStrip.h"
#include "processor/Vk05AudioProcessor.h"
#include "tests/panels/InsightTestData.h"

namespace
{
using vk05paneltest::peak;

struct Panels
{
    Panels()
    {
        strip.insightsOn = strip.listened = true;
        strip.suggestions[0] = peak (1, 420.0f, -6.0f, 6.0f, 1);
        strip.suggestions[1] = peak (2, 3100.0f, -3.5f, 1.0f, 1);
        strip.suggestions[2] = peak (3, 200.0f, -2.0f, 6.0f, 1);
        strip.changeTimeMs = -1.0e9; // long since faded in
        strip.shownFrequencyHz = 420.0f;
        note.pickedArea = 1;
        note.statusText = [] (int area)
        { return area == 1 ? juce::String ("LMID 400 TO 10 O'CLOCK") : juce::String ("DONE ON HPF"); };
    }

    Vk05AudioProcessor processor;
    velkui::InsightStrip strip { processor };
    velkui::InsightNote note { processor, strip };
};

void paintInto (benchmark::State& state, juce::Component& component, int width, int height)
{
    component.setSize (width, height);
    juce::Image image (juce::Image::ARGB, width, height, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        component.paintEntireComponent (g, false);
        benchmark::ClobberMemory();
    }
}
} // namespace

// The note as the editor shows it after a listen: three findings, one picked.
static void BM_InsightNotePaintThreeFindings (benchmark::State& state)
{
    Panels panels;
    paintInto (state, panels.note, 524, 198);
}
BENCHMARK (BM_InsightNotePaintThreeFindings)->Unit (benchmark::kMillisecond)->Repetitions (9)->ReportAggregatesOnly (true);

// The strip's advice face for the same results, at the note's size and at its own one-line height.
static void BM_InsightStripPaintAdvice (benchmark::State& state)
{
    Panels panels;
    paintInto (state, panels.strip, 524, (int) state.range (0));
}
BENCHMARK (BM_InsightStripPaintAdvice)->Arg (198)->Arg (44)->Unit (benchmark::kMillisecond)->Repetitions (9)->ReportAggregatesOnly (true);
