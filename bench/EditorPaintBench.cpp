#include <benchmark/benchmark.h>

#include "editor/Vk05AudioProcessorEditor.h"
#include "panels/DrawTimes.h"
#include "platform/Clock.h"
#include "tests/support/MessagePump.h"
#include "ui_kit/Fonts.h"
#include "ui_kit/Palette.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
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

/** One full tick with a listen running, a DYN band working and the graph
    easing. The audio and the worker run while timing is paused; on one core
    the worker can still take the core during a tick, so the tick's own cost
    is its thread's CPU time (the CPU column).
*/
void timerTick (benchmark::State& state)
{
    waitFor ([]
             { return quorvelui::Fonts::warmUpState.load() == 2; });
    OpenEditor open (780);
    auto& p = *open.processor;
    vk05platform::advanceClockForTesting (6000.0); // past the worker's start-up settle

    for (const auto* id : { "b3_dyn", "b3_on" })
        p.parameters.getParameter (id)->setValueNotifyingHost (1.0f);

    // On the display, so that the repaints it asks for reach a window.
    open.editor->stopTimer();
    open.editor->addToDesktop (0);
    open.editor->setVisible (true);
    pump (100);

    open.editor->selectBand (2); // the gain knob follows band 3's dynamics
    p.startListening();
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (7);
    int n = 0, listening = 0, dynamicWorking = 0;

    for (auto _ : state)
    {
        state.PauseTiming();

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);

        p.processBlock (block, midi);

        // A listen lasts 15 s of audio: start the next one as soon as it ends.
        if (p.getListenState() == (int) Vk05AudioProcessor::ListenState::done)
            p.startListening();

        // The graph always has somewhere to ease to.
        p.parameters.getParameter ("b4_gain")->setValueNotifyingHost ((n++ % 2) == 0 ? 0.3f : 0.7f);
        listening += p.getListenState() == (int) Vk05AudioProcessor::ListenState::listening ? 1 : 0;
        dynamicWorking += p.getDynamicOffsetDb (2) != 0.0f ? 1 : 0;
        state.ResumeTiming();

        open.editor->timerCallback();
    }

    state.counters["listening"] = benchmark::Counter ((double) listening, benchmark::Counter::kAvgIterations);
    state.counters["dyn_working"] = benchmark::Counter ((double) dynamicWorking, benchmark::Counter::kAvgIterations);
}

//==============================================================================
double threadCpuMilliseconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

/** Runs the message loop as the application's does: it sleeps until something arrives. */
void runMessageLoop (double milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

/** Plays a tone in noise into the processor from its own thread at the pace of a
    48 kHz device: 512 samples every 10.7 ms.
*/
class RealTimeAudio
{
public:
    explicit RealTimeAudio (Vk05AudioProcessor& p) : processor (p) {}

    ~RealTimeAudio()
    {
        running = false;
        thread.join();
    }

private:
    void run()
    {
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (3);
        const auto period = std::chrono::microseconds (512 * 1000000 / 48000);
        auto next = std::chrono::steady_clock::now();
        int64_t at = 0;

        while (running)
        {
            for (int i = 0; i < block.getNumSamples(); ++i, ++at)
            {
                const auto tone = 0.2f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * (double) at / 48000.0);

                for (int ch = 0; ch < 2; ++ch)
                    block.setSample (ch, i, tone + random.nextFloat() * 0.2f - 0.1f);
            }

            processor.processBlock (block, midi);
            next += period;
            std::this_thread::sleep_until (next);
        }
    }

    Vk05AudioProcessor& processor;
    std::atomic<bool> running { true };
    std::thread thread { [this]
                         { run(); } };
};

/** The editor in a window on the display for a while, audio playing: the share
    of one core the message thread spends (ticks, paints, the window system),
    by its own CPU clock over the wall clock.
*/
void messageThreadLoad (benchmark::State& state, bool listenAndDynamics)
{
    waitFor ([]
             { return quorvelui::Fonts::warmUpState.load() == 2; });

    auto processor = std::make_unique<Vk05AudioProcessor>();
    processor->setEditorWidth (780);
    processor->setInsightsEnabled (true);
    processor->prepareToPlay (48000.0, 512);

    if (listenAndDynamics)
        for (const auto* id : { "b3_dyn", "b3_on" })
            processor->parameters.getParameter (id)->setValueNotifyingHost (1.0f);

    auto audio = std::make_unique<RealTimeAudio> (*processor);
    std::unique_ptr<Vk05AudioProcessorEditor> editor (dynamic_cast<Vk05AudioProcessorEditor*> (processor->createEditor()));
    editor->addToDesktop (0);
    editor->setTopLeftPosition (0, 0);
    editor->setVisible (true);
    runMessageLoop (3000.0); // shown, started up, and past the worker's settle

    if (listenAndDynamics)
        editor->selectBand (2);

    double load = 0.0;
    int listening = 0;
    velkui::drawTimes = {};

    for (auto _ : state)
    {
        if (listenAndDynamics && processor->getListenState() != (int) Vk05AudioProcessor::ListenState::listening)
            processor->startListening();

        const auto cpuStart = threadCpuMilliseconds();
        const auto wallStart = juce::Time::getMillisecondCounterHiRes();
        runMessageLoop (4000.0);
        const auto wall = juce::Time::getMillisecondCounterHiRes() - wallStart;
        const auto cpu = threadCpuMilliseconds() - cpuStart;

        state.SetIterationTime (wall / 1000.0);
        load += cpu / wall;
        listening += processor->getListenState() == (int) Vk05AudioProcessor::ListenState::listening ? 1 : 0;
    }

    state.counters["msg_thread_pct"] = benchmark::Counter (100.0 * load, benchmark::Counter::kAvgIterations);

    // The worst paints seen in the window: the loop did paint it.
    state.counters["worst_graph_paint_ms"] = velkui::drawTimes.graph;
    state.counters["worst_canvas_paint_ms"] = velkui::drawTimes.background;
    state.counters["worst_tick_ms"] = velkui::drawTimes.timer;

    if (listenAndDynamics)
        state.counters["listening_at_end"] = benchmark::Counter ((double) listening, benchmark::Counter::kAvgIterations);

    editor.reset();
    audio.reset();
}

/** What the slice at an index is, in the order the editor builds them. */
juce::String sliceName (int index, int count)
{
    constexpr int textSlices = 14;
    const char* lastFive[] = { "graph appears", "strip state 0", "strip state 1", "strip state 2", "note appears" };

    if (index < textSlices)
        return "text " + juce::String (index + 1);

    if (index >= count - 5)
        return lastFive[index - (count - 5)];

    return "tooltips " + juce::String (index - textSlices + 1);
}

/** The staged start-up of a window on the display, one slice at a time with
    the loop (and the window's paints) running between them as between ticks.
    Cold: fresh typefaces and glyph caches, warmed only by the fonts' own job,
    as when the first editor of a session opens. Prints each slice's time.
*/
void startupSlices (benchmark::State& state, bool cold)
{
    std::vector<std::vector<double>> sliceMs;
    double total = 0.0, worst = 0.0;

    for (auto _ : state)
    {
        if (cold)
        {
            waitUntilFontsReleased();
            juce::Typeface::clearTypefaceCache();
        }

        auto processor = std::make_unique<Vk05AudioProcessor>();
        processor->setInsightsEnabled (true);
        waitFor ([]
                 { return quorvelui::Fonts::warmUpState.load() == 2; });

        std::unique_ptr<Vk05AudioProcessorEditor> editor (dynamic_cast<Vk05AudioProcessorEditor*> (processor->createEditor()));
        editor->stopTimer(); // this loop is the timer
        editor->addToDesktop (0);
        editor->setVisible (true);

        for (int i = 0; i < 12; ++i)
        {
            editor->showWindowStep();
            pump (33);
        }

        std::vector<double> times;
        double iterationWorst = 0.0;

        for (bool done = false; ! done && times.size() < 200;)
        {
            const auto start = vk05platform::highResolutionTicks();
            done = editor->runStartupSlices();
            times.push_back (vk05platform::ticksToMilliseconds (vk05platform::highResolutionTicks() - start));
            iterationWorst = std::max (iterationWorst, times.back());
            total += times.back();
            pump (33);
        }

        state.SetIterationTime (iterationWorst / 1000.0);
        worst = std::max (worst, iterationWorst);
        sliceMs.push_back (std::move (times));
        editor.reset();
        processor.reset();
    }

    state.counters["worst_slice_ms"] = worst;
    state.counters["all_slices_ms"] = benchmark::Counter (total, benchmark::Counter::kAvgIterations);

    const auto count = sliceMs.front().size();
    std::fprintf (stderr, "start-up slices (%s): median and worst of %d opens, ms\n", cold ? "cold" : "warm", (int) sliceMs.size());

    for (size_t i = 0; i < count; ++i)
    {
        std::vector<double> column;

        for (const auto& run : sliceMs)
            if (i < run.size())
                column.push_back (run[i]);

        std::sort (column.begin(), column.end());
        std::fprintf (stderr, "  %-16s %7.3f %7.3f\n", sliceName ((int) i, (int) count).toRawUTF8(), column[column.size() / 2], column.back());
    }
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
BENCHMARK (BM_EditorFirstPaintNoWarmUp)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (7)->Repetitions (5)->ReportAggregatesOnly (true);

static void BM_EditorFirstPaintAfterFontJob (benchmark::State& state)
{
    firstPaint (state, WarmUp::fontJob);
}
BENCHMARK (BM_EditorFirstPaintAfterFontJob)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (7)->Repetitions (5)->ReportAggregatesOnly (true);

static void BM_EditorFirstPaintAfterTextJob (benchmark::State& state)
{
    firstPaint (state, WarmUp::textJob);
}
BENCHMARK (BM_EditorFirstPaintAfterTextJob)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (7)->Repetitions (5)->ReportAggregatesOnly (true);

static void BM_EditorFirstPaintAfterScaledTextJob (benchmark::State& state)
{
    firstPaint (state, WarmUp::scaledTextJob);
}
BENCHMARK (BM_EditorFirstPaintAfterScaledTextJob)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (7)->Repetitions (5)->ReportAggregatesOnly (true);

static void BM_EditorTimerTick (benchmark::State& state)
{
    timerTick (state);
}
BENCHMARK (BM_EditorTimerTick)->Unit (benchmark::kMicrosecond)->Repetitions (5)->ReportAggregatesOnly (true);

static void BM_EditorMessageThreadLoad780 (benchmark::State& state)
{
    messageThreadLoad (state, false);
}
BENCHMARK (BM_EditorMessageThreadLoad780)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (5)->ReportAggregatesOnly (true);

static void BM_EditorMessageThreadLoad780ListenDyn (benchmark::State& state)
{
    messageThreadLoad (state, true);
}
BENCHMARK (BM_EditorMessageThreadLoad780ListenDyn)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (5)->ReportAggregatesOnly (true);

static void BM_EditorStartupSlicesCold (benchmark::State& state)
{
    startupSlices (state, true);
}
BENCHMARK (BM_EditorStartupSlicesCold)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5)->Repetitions (1);

static void BM_EditorStartupSlicesWarm (benchmark::State& state)
{
    startupSlices (state, false);
}
BENCHMARK (BM_EditorStartupSlicesWarm)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5)->Repetitions (1);
