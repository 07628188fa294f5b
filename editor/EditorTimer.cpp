/*
 * Polls the processor on each timer tick and copies what changed into the panels, repainting as
 * little as it can. Until the window is shown, a tick only takes one step towards that. After that
 * the small tick methods run in a fixed order, partly because the audio and worker threads change
 * state between two reads. Results are copied into graph and strip when a listen ends or a new
 * generation appears, and the remaining methods compare against those copies.
 */
#include "editor/Vk05AudioProcessorEditor.h"

#include "editor/SlotTimer.h"
#include "panels/DrawTimes.h"
#include "platform/Clock.h"
#include "ui_kit/Palette.h"

namespace
{
// Worth acting on: filled in and not suppressed. The keys and computeAllHandled share this test.
bool isLive (const velk::Insight& r) noexcept
{
    return r.valid && ! r.suppressed;
}

// A focus that a reference is not compared with: "Vocal" to "Bass".
bool referenceApplies (int focus) noexcept
{
    // True outside 1 to 5, so focus 0 is compared with the reference and focus 3 is not.
    return focus < 1 || focus > 5;
}
} // namespace

//==============================================================================
void Vk05AudioProcessorEditor::timerCallback()
{
    // Stands before the early return so that it runs on ticks where the window is not yet shown.
    knobGestures.checkShowing();

    if (! windowShown)
    {
        showWindowStep();
        return;
    }

    const int focus = processor.getFocusIndex();

    if (focus != lastFocus)
    {
        lastFocus = focus;
        strip.repaint();
    }

    // The start-up work waits for the third tick after the window is shown. Once startupDone is
    // set, the counter is no longer touched.
    if (! startupDone && ++startupTicks >= 3)
        runStartupSlices();

    graph.animate();

    // Keeps the strip repainting for 300 ms after a change, so that something drawn against
    // changeTimeMs can move.
    if (vk05platform::nowMilliseconds() - strip.changeTimeMs < 300.0)
        strip.repaint();

    const SlotTimer passTimer (velkui::drawTimes.timer);

    auto& times = velkui::drawTimes;
    // Summed into a local now, because the shared times are cleared below and tickActionLog still
    // needs this value.
    const double drawMs = times.strip + times.graph + times.background;

    if (auto* trace = processor.getTrace(); trace != nullptr && trace->hasOutputStream())
    {
        // Waits for a tick with some drawing time on record and logs it once. That tick skips the
        // slow-draw check.
        if (! firstPaintLogged && drawMs > 0.0)
        {
            firstPaintLogged = true;
            trace->write ("editor: first paint " + juce::String (drawMs, 1) + " ms");
        }
        else
        {
            // The limit is 4 ms for the trace's first 20 seconds and 15 ms after that. A 6 ms draw
            // is logged at second 5 but not at second 30.
            const double limit = trace->elapsedMs() < 20000.0 ? 4.0 : 15.0;

            if (drawMs > limit || times.timer > limit)
                trace->write ("editor: draw graph " + juce::String (times.graph, 1) + " strip " + juce::String (times.strip, 1)
                              + " window " + juce::String (times.background, 1) + " timer " + juce::String (times.timer, 1) + " ms");
        }

        // Cleared after reading, so the next line does not count the same drawing again.
        times = {};
    }

    if (logStream != nullptr)
        tickActionLog (drawMs);

    tickLearnedThresholds();
    tickSelectedBandDynamics();

    ++tickCount;

    if (tickCount % 6 == 0)
        dynKeys.repaint();

    bool anyDynamic = false;

    // Bands are asked only until the first dynamic one is found.
    for (int band = 0; band < vk05::numBands; ++band)
        anyDynamic = anyDynamic || processor.isBandDynamic (band);

    // A moving band changes the curve without any new spectra, so the graph is refreshed every
    // third tick.
    if (anyDynamic && tickCount % 3 == 0)
        repaintGraph();

    // Read once and passed on, so the note's mark and the keys' enabled state refer to the same
    // area in this pass.
    const int area = activeArea();
    tickActiveArea (area);

    // Layout runs only when the area has to open or close. tickReferencePanel sets referenceFlag
    // later in the pass, so a change there reaches the layout on the next tick.
    if ((processor.isInsightsEnabled() || strip.referenceFlag) != canvasState.insightsAreaShown)
    {
        layout();
        content.repaint();
    }

    if (idleTicks % 3 == 0)
        note.repaint();

    tickKeys (area);
    tickReferenceBar();

    if (idleTicks % 2 == 0)
        for (int band = 0; band < vk05::numBands; ++band)
            if (processor.isBandDynamic (band))
                dynButtons[band].repaint();

    // The output before the input: the audio thread raises the input's peak first,
    // so a block whose output reaches a meter has reached the other one too.
    const auto outputPeak = processor.takeOutputPeak();
    inputMeter.update (processor.takeInputPeak());
    outputMeter.update (outputPeak);

    tickSpectra();

    const bool on = processor.isInsightsEnabled();
    // The request before the state: the worker shows the listen before it clears the
    // request, so one of the two always reads as listening while it is taken.
    const bool startAsked = processor.isListenStartRequested();
    const int listenState = processor.getListenState();
    // Takes the values read above and does not read them again, so the panels' flags and the
    // results below rest on one and the same state.
    tickListenState (on, startAsked, listenState);
    tickResults (listenState);
    tickAppliedMarks();
    tickReferencePanel();

    // Findings are drawn on the graph only while Insights is on and a listen is done.
    graph.showSuggestions = on && listenState == (int) Vk05AudioProcessor::ListenState::done;
    listenStatus.repaint();

    // Progress needs a repaint on each tick during a listen; otherwise the strip is refreshed far
    // less often.
    if (listenState == (int) Vk05AudioProcessor::ListenState::listening || idleTicks % 15 == 0)
        strip.repaint();

    bandKeys.repaint();
    shapeKeys.repaint();

    // The readout is printed in this box, so this is the box to refresh.
    if (processor.isCompareOn() && idleTicks % 6 == 0)
        content.repaint (vk05layout::compareReadout);
}

//==============================================================================
void Vk05AudioProcessorEditor::repaintGraph()
{
    // Counts the repaints asked for through this method; direct calls to graph.repaint are not
    // included.
    ++graphRepaints;
    graph.repaint();
}

void Vk05AudioProcessorEditor::tickLearnedThresholds()
{
    // The processor writes each waiting value once, as one gesture, and empties its slot.
    const auto written = processor.deliverLearnedThresholds();

    for (int band = 0; band < vk05::numBands; ++band)
        if (written[(size_t) band] >= -999.0f)
            writeActionLog ("DYN band " + juce::String (band + 1) + " threshold set from Listen: " + juce::String (written[(size_t) band], 1) + " dB");
}

void Vk05AudioProcessorEditor::tickSelectedBandDynamics()
{
    // The range check comes first, so the processor is not asked about band -1 when nothing is
    // selected.
    const bool dynamic = juce::isPositiveAndBelow (selectedBand, vk05::numBands) && processor.isBandDynamic (selectedBand);

    const auto colour = dynamic ? quorvelui::palette::dyn : quorvelui::palette::accent;
    // Stored as a 64-bit integer so that it compares equal to the value kept in the slider's
    // properties, and the knob is repainted only when the colour changes.
    const juce::var colourValue ((juce::int64) colour.getARGB());

    if (gainKnob.getProperties()["accent"] != colourValue)
    {
        gainKnob.getProperties().set ("accent", colourValue);
        gainKnob.repaint();
    }

    const float gain = dynamic ? processor.getBandGainWithDynamics (selectedBand) : 0.0f;

    // Changes of up to 0.05 dB are not worth a repaint. The second test catches a small remainder:
    // if 0.03 is shown and the dynamics go off, the gain is 0 and the step is too small for the
    // first test, but the readout is still refreshed.
    if (std::abs (gain - shownDynGainDb) > 0.05f || (gain == 0.0f && dynamic != (shownDynGainDb != 0.0f)))
    {
        shownDynGainDb = gain;
        content.repaint (vk05layout::dynGainReadout.getIntersection (content.getLocalBounds()));
    }
}

void Vk05AudioProcessorEditor::tickActiveArea (int area)
{
    // One rule per tick decides the marked finding: the area the note shows.
    if (area != note.pickedArea)
    {
        note.pickedArea = area;
        note.repaint();
    }

    // Both copies are compared separately because a click handler may have changed only one of
    // them.
    if (area != graph.noteHoverArea)
    {
        graph.noteHoverArea = area;
        repaintGraph();
    }
}

void Vk05AudioProcessorEditor::tickKeys (int area)
{
    const bool listened = processor.getListenState() == (int) Vk05AudioProcessor::ListenState::done && processor.isInsightsEnabled();
    // Also the guard for the array access below: an area outside 0 to 2 never reaches suggestions.
    const bool hasArea = listened && juce::isPositiveAndBelow (area, 3);
    const bool live = hasArea && isLive (strip.suggestions[(size_t) area]);

    hearKey.setEnabled (live);
    // A target of 0 or more means that the move is already on a band, so USE stays off until the
    // move is taken back.
    useKey.setEnabled (live && processor.getAppliedTarget (area) < 0);
    // SKIP needs only an area, so it still works on a finding that is suppressed.
    skipKey.setEnabled (hasArea);

    for (auto* key : { &listenKey, &hearKey, &useKey, &skipKey, &compareKey, &freezeKey })
        key->repaint();
}

void Vk05AudioProcessorEditor::tickReferenceBar()
{
    // The loader's state before the profile: the loader installs a profile before it
    // leaves measuring, so an ending measurement never shows as no reference at all.
    auto& loader = processor.getReferenceLoader();
    const auto state = loader.getState();
    const auto profile = processor.getReferenceProfile();

    // Without a profile the name is emptied, so the old one does not linger after a removal.
    referenceBar.referenceName = profile != nullptr ? profile->name : juce::String();
    referenceBar.measuring = state == velk::ReferenceLoader::State::measuring;
    referenceBar.failed = state == velk::ReferenceLoader::State::failed;
    referenceBar.loaderText = loader.getErrorText();
    referenceBar.progress = loader.getProgress();
    referenceBar.applies = referenceApplies (processor.getFocusIndex());

    if (idleTicks % 3 == 0)
        referenceBar.repaint();
}

void Vk05AudioProcessorEditor::tickSpectra()
{
    // New spectra return early, before idleTicks advances. The counter therefore measures ticks
    // without new spectra, and the idleTicks checks elsewhere are paced by that count and not by
    // time.
    if (processor.pullDisplaySpectra (spectraCopy))
    {
        graph.setSpectra (spectraCopy);
        repaintGraph();
        return;
    }

    // The lock was busy or nothing new came: the graph still moves now and then.
    if (++idleTicks % 10 == 0)
        repaintGraph();
}

void Vk05AudioProcessorEditor::tickListenState (bool on, bool startAsked, int listenState)
{
    const bool compare = processor.isCompareOn();

    // The compare state can change from the key as well as from the button, so the button is
    // brought in line here, without a notification that would set it again. The graph is dimmed
    // while compare is on.
    if (compare != compareButton.getToggleState())
    {
        compareButton.setToggleState (compare, juce::dontSendNotification);
        graph.setAlpha (compare ? 0.55f : 1.0f);
        content.repaint();
    }

    // While a request is pending, the button may run ahead of the processor and is not pushed
    // back.
    if (insightsButton.getToggleState() != on && ! insightsRequested)
        insightsButton.setToggleState (on, juce::dontSendNotification);

    // A start that was asked for but not yet taken up already reads as listening, though only with
    // Insights on.
    const bool listening = listenState == (int) Vk05AudioProcessor::ListenState::listening || (on && startAsked);
    const bool listened = listenState == (int) Vk05AudioProcessor::ListenState::done;

    strip.insightsOn = listenStatus.insightsOn = on;
    listenStatus.idle = listenState == (int) Vk05AudioProcessor::ListenState::idle;
    strip.listening = listenStatus.listening = listening;
    strip.listened = listenStatus.listened = listened;
    listenStatus.progress = processor.getListenProgress();
    listenStatus.seconds = processor.getListenSeconds();
}

// True when no live finding is left and at least one was dismissed. A listen that found nothing
// and had nothing dismissed gives false.
bool Vk05AudioProcessorEditor::computeAllHandled() const
{
    for (const auto& r : strip.suggestions)
        if (isLive (r))
            return false;

    return processor.getNumDismissed() > 0;
}

void Vk05AudioProcessorEditor::copyResultsIn()
{
    const auto results = processor.getCurrentInsights();
    // The strip's suggestions must be in place before computeAllHandled, which reads them.
    graph.suggestions = results;
    strip.suggestions = results;
    strip.allHandled = computeAllHandled();
    // A new set of results releases the hold; the block at the end takes it again if the processor
    // remembers a skipped area.
    strip.holdArea = false;

    for (int a = 0; a < 3; ++a)
        strip.appliedBand[a] = processor.getAppliedTarget (a);

    // The area an earlier window's SKIP moved on to stays the one shown.
    if (const int skipped = processor.getSkippedTo(); skipped >= 0)
    {
        note.pickedArea = skipped;
        strip.currentArea = skipped;
        strip.holdArea = true;
    }
}

void Vk05AudioProcessorEditor::tickAppliedMarks()
{
    // An undo, a knob turned back or a state load takes a move off its band; a redo puts it back.
    bool changed = false;

    for (int a = 0; a < 3; ++a)
    {
        const int target = processor.getAppliedTarget (a);

        // Compared with the strip's copy, so an unchanged move costs no repaint.
        if (target != strip.appliedBand[a])
        {
            strip.appliedBand[a] = target;
            changed = true;
        }
    }

    if (changed)
    {
        strip.repaint();
        note.repaint();
    }
}

// Copies results in two cases: when the state has just become done, and when the generation
// changes while it stays done. The second case also clears what belonged to the previous results.
void Vk05AudioProcessorEditor::tickResults (int listenState)
{
    const bool listened = listenState == (int) Vk05AudioProcessor::ListenState::done;

    if (listenState != lastListenState)
    {
        lastListenState = listenState;

        if (listened)
        {
            copyResultsIn();
            // Recorded together with the copy, so the check below does not treat the same results
            // as new.
            seenGeneration = processor.getInsightsGeneration();
        }
    }

    const int generation = processor.getInsightsGeneration();

    if (listened && generation != seenGeneration)
    {
        seenGeneration = generation;
        setHearArea (-1);
        // Has to come before copyResultsIn, which reads the applied targets and the skipped area
        // back from the processor.
        processor.clearInsightMarks();

        for (int a = 0; a < 3; ++a)
        {
            strip.appliedBand[a] = -1;
            strip.swapBand[a] = -1;
        }

        strip.setAllBusyNotes ({});
        copyResultsIn();
        strip.repaint();
        repaintGraph();
    }
}

void Vk05AudioProcessorEditor::tickReferencePanel()
{
    const auto profile = processor.getReferenceProfile();
    const auto state = processor.getReferenceLoader().getState();
    const bool applies = referenceApplies (processor.getFocusIndex());

    // Once a profile is there and the loader is idle, the panel has done its job and closes by
    // itself.
    if (profile != nullptr && referencePanelShown && state == velk::ReferenceLoader::State::idle)
        referencePanelShown = false;

    // A loader that is measuring or has failed shows the panel even if it was not opened by hand,
    // but not for a focus the reference does not apply to.
    const bool want = applies && (referencePanelShown || state != velk::ReferenceLoader::State::idle);

    if (want != strip.referenceFlag)
    {
        strip.referenceFlag = want;
        strip.repaint();
    }

    if (want && (state == velk::ReferenceLoader::State::measuring || idleTicks % 10 == 0))
        strip.repaint();

    referenceButton.setToggleState (profile != nullptr && applies, juce::dontSendNotification);
    const float alpha = applies ? 1.0f : 0.4f;

    // The button is dimmed, not disabled, and touched only when the value differs.
    if (referenceButton.getAlpha() != alpha)
    {
        referenceButton.setAlpha (alpha);
        referenceButton.repaint();
    }
}

//==============================================================================
void Vk05AudioProcessorEditor::tickActionLog (double drawMs)
{
    const auto now = vk05platform::millisecondCounter();
    auto& times = velkui::drawTimes;

    // 0 means that there was no earlier tick, so the first one adds no false gap.
    if (lastTickMs != 0)
        maxGapMs = juce::jmax (maxGapMs, (double) (now - lastTickMs));

    lastTickMs = now;
    maxDrawMs = juce::jmax (maxDrawMs, drawMs);
    maxTimerMs = juce::jmax (maxTimerMs, times.timer);

    // Results are logged when their generation differs from the last one logged, and only after
    // the listen is done.
    if (processor.getInsightsGeneration() != loggedGeneration && processor.getListenState() == (int) Vk05AudioProcessor::ListenState::done)
        writeFindLine();

    // At most one line per second. The maxima above keep growing in between, so a single slow tick
    // is not lost.
    if (now - lastPerfLineMs < 1000)
        return;

    lastPerfLineMs = now;
    // Taken only when a line is due. Fields ending in Us are divided by 1000 for the log: 1500 is
    // printed as 1.500.
    const auto t = processor.takeTimingStats();
    const auto ms = [] (double v)
    { return juce::String (v, 3); };

    writeActionLog ("T audio_ms " + ms (t.maxBlockUs / 1000.0) + " budget_ms " + ms (t.blockBudgetUs / 1000.0) + " block " + juce::String (t.blockSize)
                    + " blocks " + juce::String (t.blocks) + " late " + juce::String (t.overloads) + " host_gap_ms " + ms (t.maxLateUs / 1000.0)
                    + " analysis_ms " + ms (t.worstFrameUs / 1000.0) + " eval_ms " + ms (t.evaluateUs / 1000.0) + " draw_ms " + ms (maxDrawMs)
                    + " timer_ms " + ms (maxTimerMs) + " ui_gap_ms " + ms (maxGapMs) + " insights " + (processor.isInsightsEnabled() ? "on" : "off")
                    + " listen " + juce::String (processor.getListenState()) + " compare " + (processor.isCompareOn() ? "on" : "off")
                    + " hear " + juce::String (hearArea + 1));

    // The next line starts from zero and reports only its own interval. In the line above, hear is
    // the area plus one, so 0 means no solo.
    maxGapMs = maxDrawMs = maxTimerMs = 0.0;
    times = {};
    content.repaint (vk05layout::perfLineRegion);
}
