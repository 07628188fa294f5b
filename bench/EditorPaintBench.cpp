#include <benchmark/benchmark.h>

#include "editor/Vk05AudioProcessorEditor.h"
#include "panels/DrawTimes.h"
#include "platform/Clock.h"
#include "tests/support/MessagePump.h"
#include "ui_kit/Fonts.h"
#include "ui_kit/Palette.h"

#include <thread>

// What the user waits for when the window opens, and what every repaint of
// the whole window costs, with JUCE's software renderer.

namespace
{
void pump (int ms)
{
    vk05test::pumpMessages (ms);
}

bool waitFor (const std::function<bool()>& condition, int timeoutMs = 10000)
{
    for (int waited = 0; waited < timeoutMs; waited += 2)
    {
        if (condition())
            return true;

        pump (2);
    }

    return condition();
}

void waitUntilFontsReleased()
{
    waitFor ([]
             {
                 if (quorvelui::Fonts::isWarmingUp())
                     return false;

                 const juce::SharedResourcePointer<quorvelui::Fonts> probe;
                 return quorvelui::Fonts::warmUpState.load() == 0; });
}

/** A processor and its shown editor, with the Insights note on screen. */
struct OpenEditor
{
    explicit OpenEditor (int width, bool runStartUp = true)
    {
        processor->setEditorWidth (width);
        processor->setInsightsEnabled (true);
        processor->prepareToPlay (48000.0, 512);
        waitFor ([]
                 { return quorvelui::Fonts::warmUpState.load() == 2; });
        editor.reset (dynamic_cast<Vk05AudioProcessorEditor*> (processor->createEditor()));

        // The show-window step, then (optionally) the start-up slices.
        for (int i = 0; i < (runStartUp ? 120 : 12); ++i)
            editor->timerCallback();
    }

    ~OpenEditor()
    {
        editor.reset();
        processor.reset();
    }

    double paintOnce (juce::Image& image)
    {
        image.clear (image.getBounds());
        const auto start = vk05platform::highResolutionTicks();
        {
            juce::Graphics g (image);
            editor->paintEntireComponent (g, true);
        }
        return vk05platform::ticksToMilliseconds (vk05platform::highResolutionTicks() - start);
    }

    std::unique_ptr<Vk05AudioProcessor> processor = std::make_unique<Vk05AudioProcessor>();
    std::unique_ptr<Vk05AudioProcessorEditor> editor;
};

void paintWholeWindow (benchmark::State& state, int width)
{
    waitFor ([]
             { return quorvelui::Fonts::warmUpState.load() == 2; });
    OpenEditor open (width);
    juce::Image image (juce::Image::ARGB, open.editor->getWidth(), open.editor->getHeight(), true, juce::SoftwareImageType());
    open.paintOnce (image);

    velkui::drawTimes = {};

    for (auto _ : state)
        state.SetIterationTime (open.paintOnce (image) / 1000.0);

    state.counters["worst_canvas_ms"] = velkui::drawTimes.background;
}

/** Draws the interface's texts through a Graphics, as the window will: at its scale. */
void drawRealText (float scale)
{
    const juce::SharedResourcePointer<quorvelui::Fonts> holder;
    juce::Image image (juce::Image::ARGB, 400, 30, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    const juce::Rectangle<float> box (0.0f, 0.0f, 400.0f, 30.0f);
    const auto sample = juce::String ("ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 +-.,:/ abcdefghijklmnopqrstuvwxyz");

    for (auto size : { 7.5f, 8.5f, 9.0f, 9.5f, 10.0f, 10.5f, 11.0f, 11.5f, 12.5f, 13.0f, 13.5f, 14.0f, 15.0f, 20.0f, 22.0f })
    {
        for (int weight = 0; weight <= 2; weight += 2)
            for (float kerning : { 0.0f, 0.02f, 0.04f, 0.06f, 0.08f, 0.1f, 0.14f })
            {
                g.setFont (quorvelui::font (size, weight, kerning));
                g.drawText (sample, box, juce::Justification::centredLeft, false);
            }

        g.setFont (quorvelui::numberFont (size, true));
        g.drawText (sample, box, juce::Justification::centredLeft, false);
    }
}

enum class WarmUp
{
    none,
    fontJob,
    textJob,
    scaledTextJob
};

/** The first whole-window paint of a fresh editor on fresh fonts and an empty glyph cache. */
void firstPaint (benchmark::State& state, WarmUp warmUp)
{
    double canvasMs = 0.0;

    for (auto _ : state)
    {
        waitUntilFontsReleased();
        juce::Typeface::clearTypefaceCache();

        std::unique_ptr<juce::SharedResourcePointer<quorvelui::Fonts>> holder;
        std::thread textJob;

        if (warmUp != WarmUp::fontJob)
        {
            // Fonts made and marked warm before the processor, so it launches no job.
            holder = std::make_unique<juce::SharedResourcePointer<quorvelui::Fonts>>();
            quorvelui::Fonts::warmUpState = 2;

            if (warmUp == WarmUp::textJob || warmUp == WarmUp::scaledTextJob)
                textJob = std::thread (drawRealText, warmUp == WarmUp::textJob ? 1.0f : 0.78f);
        }

        {
            auto processor = std::make_unique<Vk05AudioProcessor>();
            processor->setInsightsEnabled (true);

            // The editor opens while the job runs; its window waits for the fonts' job (at most 1.5 s).
            if (textJob.joinable())
                textJob.join();

            waitFor ([]
                     { return quorvelui::Fonts::warmUpState.load() == 2; });

            std::unique_ptr<Vk05AudioProcessorEditor> editor (dynamic_cast<Vk05AudioProcessorEditor*> (processor->createEditor()));

            for (int i = 0; i < 12; ++i)
                editor->timerCallback(); // shows the window, no start-up slice yet

            juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());
            velkui::drawTimes = {};
            const auto start = vk05platform::highResolutionTicks();
            {
                juce::Graphics g (image);
                editor->paintEntireComponent (g, true);
            }
            state.SetIterationTime (vk05platform::ticksToMilliseconds (vk05platform::highResolutionTicks() - start) / 1000.0);
            canvasMs += velkui::drawTimes.background;

            editor.reset();
        }

        holder.reset();
    }

    state.counters["canvas_ms"] = benchmark::Counter (canvasMs, benchmark::Counter::kAvgIterations);
}

/** One full tick with a listen running, a DYN band working and the graph easing. */
void timerTick (benchmark::State& state)
{
    waitFor ([]
             { return quorvelui::Fonts::warmUpState.load() == 2; });
    OpenEditor open (780);
    auto& p = *open.processor;
    vk05platform::advanceClockForTesting (6000.0); // past the worker's start-up settle

    for (const auto* id : { "b3_dyn", "b3_on" })
        p.parameters.getParameter (id)->setValueNotifyingHost (1.0f);

    p.startListening();
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (7);
    int n = 0;

    for (auto _ : state)
    {
        state.PauseTiming();

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);

        p.processBlock (block, midi);

        // The graph always has somewhere to ease to.
        p.parameters.getParameter ("b4_gain")->setValueNotifyingHost ((n++ % 2) == 0 ? 0.3f : 0.7f);
        state.ResumeTiming();

        open.editor->timerCallback();
    }

    state.counters["listen"] = (double) p.getListenState();
}
} // namespace

static void BM_EditorWholeWindowPaint780 (benchmark::State& state)
{
    paintWholeWindow (state, 780);
}
BENCHMARK (BM_EditorWholeWindowPaint780)->UseManualTime()->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);

static void BM_EditorWholeWindowPaint2000 (benchmark::State& state)
{
    paintWholeWindow (state, 2000);
}
BENCHMARK (BM_EditorWholeWindowPaint2000)->UseManualTime()->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);

static void BM_EditorFirstPaintNoWarmUp (benchmark::State& state)
{
    firstPaint (state, WarmUp::none);
}
BENCHMARK (BM_EditorFirstPaintNoWarmUp)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (7)->Repetitions (3)->ReportAggregatesOnly (true);

static void BM_EditorFirstPaintAfterFontJob (benchmark::State& state)
{
    firstPaint (state, WarmUp::fontJob);
}
BENCHMARK (BM_EditorFirstPaintAfterFontJob)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (7)->Repetitions (3)->ReportAggregatesOnly (true);

static void BM_EditorFirstPaintAfterTextJob (benchmark::State& state)
{
    firstPaint (state, WarmUp::textJob);
}
BENCHMARK (BM_EditorFirstPaintAfterTextJob)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (7)->Repetitions (3)->ReportAggregatesOnly (true);

static void BM_EditorFirstPaintAfterScaledTextJob (benchmark::State& state)
{
    firstPaint (state, WarmUp::scaledTextJob);
}
BENCHMARK (BM_EditorFirstPaintAfterScaledTextJob)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (7)->Repetitions (3)->ReportAggregatesOnly (true);

static void BM_EditorTimerTick (benchmark::State& state)
{
    timerTick (state);
}
BENCHMARK (BM_EditorTimerTick)->Unit (benchmark::kMicrosecond)->Repetitions (5)->ReportAggregatesOnly (true);
