/*
 * Spreads the editor's first-use drawing cost over many short calls, reveals the window in steps
 * and writes the action log. buildStartupSlices queues named closures that mostly draw into an
 * off-screen image; runStartupSlices runs one or two of them per call, then frees both queue and
 * image. showWindowStep works separately: it holds the content back until the fonts are warm, then
 * shows its children in batches. Both keep their progress in editor members, so each call
 * continues where the last one stopped.
 */
#include "editor/Vk05AudioProcessorEditor.h"

#include "platform/Clock.h"
#include "ui_kit/Palette.h"

namespace
{
void trace (Vk05AudioProcessor& p, const juce::String& text)
{
    if (auto* t = p.getTrace())
        t->write (text);
}

// Each size becomes a slice of its own, so adding a size adds a start-up step and leaves the
// others as short as before.
constexpr float textSizes[] = { 7.5f, 8.5f, 9.0f, 9.5f, 10.0f, 10.5f, 11.0f, 11.5f, 12.5f, 13.0f, 13.5f, 14.0f, 15.0f, 22.0f };

// Makes five draws per size: one for each of three weights, one in the "good" colour with a
// different third font argument, and one in the number font. The pixels go to the scratch image
// and are not shown; what counts is that the fonts and glyphs have been used once before the
// window needs them.
void drawTextWarmUp (juce::Graphics& g, float size)
{
    const juce::Rectangle<float> box { 0.0f, 0.0f, 400.0f, 30.0f };

    g.setColour (quorvelui::palette::text);

    for (int weight = 0; weight <= 2; ++weight)
    {
        g.setFont (quorvelui::font (size, weight, 0.0f));
        g.drawText ("Listening... 0123456789 ABC abc", box, juce::Justification::centredLeft, false);
    }

    g.setColour (quorvelui::palette::good);
    g.setFont (quorvelui::font (size, 2, 0.08f));
    g.drawText ("LISTENING 0123456789", box, juce::Justification::centredLeft, false);
    g.setFont (quorvelui::numberFont (size, true, 0.0f));
    g.drawText ("0123456789 +-.", box, juce::Justification::centredLeft, false);
}
} // namespace

//==============================================================================
void Vk05AudioProcessorEditor::gatherTooltips (juce::Component& component, juce::StringArray& texts)
{
    if (auto* client = dynamic_cast<juce::TooltipClient*> (&component))
    {
        const auto tip = client->getTooltip();

        if (tip.isNotEmpty())
            texts.addIfNotAlreadyThere (tip);
    }

    // getChildren() also lists hidden components, so tips of controls that are not on show yet are
    // gathered too.
    for (auto* child : component.getChildren())
        gatherTooltips (*child, texts);
}

std::vector<juce::StringArray> Vk05AudioProcessorEditor::tooltipGroups (const juce::StringArray& texts)
{
    std::vector<juce::StringArray> groups;

    for (int first = 0; first < texts.size(); first += 3)
    {
        juce::StringArray group;

        // jmin cuts the last group short: seven texts give groups of 3, 3 and 1, and an empty list
        // gives no group.
        for (int i = first; i < juce::jmin (first + 3, texts.size()); ++i)
            group.add (texts[i]);

        groups.push_back (group);
    }

    return groups;
}

// Needs the finished component tree, because the tooltips are read from it here and not when the
// slices run. The order of the push_back calls is the order in which the work is done.
void Vk05AudioProcessorEditor::buildStartupSlices()
{
    scratchImage = juce::Image (juce::Image::ARGB, vk05layout::canvasWidth, vk05layout::canvasHeight, true);
    startupSlices.clear();

    for (const auto size : textSizes)
        startupSlices.push_back ({ "text " + juce::String (size, 1), [size] (juce::Graphics& g)
                                   { drawTextWarmUp (g, size); } });

    juce::StringArray tips;
    gatherTooltips (*this, tips);

    for (const auto& group : tooltipGroups (tips))
    {
        // The group is captured by value because the vector being looped over is gone by the time
        // the slice runs.
        startupSlices.push_back ({ "tooltips", [this, group] (juce::Graphics& g)
                                   {
                                       // The look reports slow tooltips through the hook; a warm-up is not one.
                                       auto sink = std::move (quorvelui::logSink);
                                       // A moved-from object may still hold its old target, so the
                                       // hook is emptied explicitly for the time of the drawing.
                                       quorvelui::logSink = nullptr;

                                       for (const auto& tip : group)
                                       {
                                           const auto bounds = look.getTooltipBounds (tip, {}, { 0, 0, vk05layout::canvasWidth, vk05layout::canvasHeight });
                                           look.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
                                       }

                                       quorvelui::logSink = std::move (sink);
                                   } });
    }

    // Unlike the drawing slices, this one changes the live window: the constructor hid the graph,
    // and it appears when this step is reached.
    startupSlices.push_back ({ "graph appears", [this] (juce::Graphics&)
                               { graph.setVisible (true); } });

    // State 0 paints the panels as listening, 1 as listened and 2 as idle, so each look has been
    // drawn once before it is needed.
    for (int state = 0; state < 3; ++state)
    {
        startupSlices.push_back ({ "strip state " + juce::String (state), [this, state] (juce::Graphics& g)
                                   {
                                       // The flags belong to the live panels, so they are borrowed
                                       // for the painting and put back within the same slice.
                                       const auto statusSaved = std::make_tuple (listenStatus.insightsOn, listenStatus.idle, listenStatus.listening, listenStatus.listened);
                                       const auto stripSaved = std::make_tuple (strip.insightsOn, strip.listening, strip.listened);

                                       listenStatus.insightsOn = strip.insightsOn = true;
                                       listenStatus.listening = strip.listening = state == 0;
                                       listenStatus.listened = strip.listened = state == 1;
                                       listenStatus.idle = state == 2;

                                       // Painting directly works for hidden panels too; a panel
                                       // without a width has nothing to draw and is skipped.
                                       for (auto* panel : { static_cast<juce::Component*> (&strip), static_cast<juce::Component*> (&listenStatus) })
                                           if (panel->getWidth() > 0)
                                               panel->paintEntireComponent (g, false);

                                       // The order must match the make_tuple calls above, or flags
                                       // would be restored into the wrong fields.
                                       std::tie (listenStatus.insightsOn, listenStatus.idle, listenStatus.listening, listenStatus.listened) = statusSaved;
                                       std::tie (strip.insightsOn, strip.listening, strip.listened) = stripSaved;
                                   } });
    }

    // The layout flag is read when the slice runs, so a change made after the queue was built
    // still counts.
    startupSlices.push_back ({ "note appears", [this] (juce::Graphics&)
                               { note.setVisible (canvasState.insightsAreaShown); } });
}

//==============================================================================
void Vk05AudioProcessorEditor::showWindowStep()
{
    if (! showing)
    {
        const auto now = vk05platform::nowMilliseconds();

        // Zero means that the wait has not begun; the first call sets the start.
        if (waitStartMs == 0.0)
            waitStartMs = now;

        const bool warm = quorvelui::Fonts::warmUpState.load() == 2;

        // If the first call comes at 10000 ms and the fonts stay cold, calls up to 11499 ms return
        // here and one at 11500 ms goes on.
        if (! warm && now - waitStartMs < 1500.0)
            return;

        if (! warm)
            trace (processor, "editor: fonts still warming after 1.5 s; showing the window anyway");

        showing = true;
        trace (processor, "editor: text input context unchanged (no window yet); background preload: " + quorvelui::Fonts::getWarmUpNote());
        trace (processor, "editor: fonts warm after " + juce::String (juce::roundToInt (now - waitStartMs)) + " ms waiting; showing the window");

        for (auto* child : content.getChildren())
        {
            // Children that are already hidden stay so, and the four panels named here are left
            // out of the queue because they are not revealed by this routine.
            if (! child->isVisible() || child == &graph || child == &strip || child == &listenStatus || child == &note)
                continue;

            // The queue lives across calls, so it holds safe pointers: a child deleted in the
            // meantime reads as null and is passed over.
            showQueue.emplace_back (child);
            child->setVisible (false);
        }

        // Shown only after its children were hidden, so the first paint does not have to draw them
        // all at once.
        content.setVisible (true);
        return;
    }

    // With 14 queued children, three calls show 6, 6 and 2, and the third goes on to finish the
    // job.
    for (int shown = 0; shown < 6 && ! showQueue.empty(); ++shown)
    {
        if (auto* component = showQueue.front().getComponent())
            component->setVisible (true);

        showQueue.erase (showQueue.begin());
    }

    if (! showQueue.empty())
        return;

    // A later call would come straight here and detach the band knobs again, so callers must stop
    // once windowShown is set.
    windowShown = true;
    detachBandKnobs();
    trace (processor, "editor: window shown");
}

bool Vk05AudioProcessorEditor::runStartupSlices()
{
    if (startupDone)
        return true;

    // A waiting insights request is met only after the last slice, so it doubles the pace.
    const int steps = insightsRequested ? 2 : 1;

    for (int i = 0; i < steps && sliceIndex < (int) startupSlices.size(); ++i)
    {
        // The inner block destroys the Graphics object before the clock is read again, so work
        // done in its destructor is timed as well.
        const auto start = vk05platform::highResolutionTicks();
        {
            juce::Graphics g (scratchImage);
            startupSlices[(size_t) sliceIndex].work (g);
        }
        const auto d = vk05platform::ticksToMilliseconds (vk05platform::highResolutionTicks() - start);

        sliceTotalMs += d;
        worstSliceMs = juce::jmax (worstSliceMs, d);

        if (d > 4.0)
            trace (processor, "editor: start-up slice '" + startupSlices[(size_t) sliceIndex].name + "' " + juce::String (d, 1) + " ms");

        ++sliceIndex;
    }

    if (sliceIndex < (int) startupSlices.size())
        return false;

    startupDone = true;
    startupSlices.clear();
    scratchImage = {};
    trace (processor, "editor: start-up done (" + juce::String (sliceTotalMs, 1) + " ms in total, worst slice " + juce::String (worstSliceMs, 1) + " ms)");

    if (insightsRequested)
    {
        // Cleared before the call, so setInsightsOn runs with start-up marked done and no request
        // pending.
        insightsRequested = false;
        setInsightsOn (true);
    }

    return true;
}

//==============================================================================
void Vk05AudioProcessorEditor::writeActionLog (const juce::String& text)
{
    if (logStream == nullptr)
        return;

    const auto now = juce::Time::getCurrentTime();
    logStream->writeText (now.formatted ("%H:%M:%S") + "." + juce::String (now.getMilliseconds()).paddedLeft ('0', 3) + "  " + text + "\n", false, false, nullptr);
    // Flushing each line keeps the log complete up to the last action if the process ends
    // abruptly.
    logStream->flush();
}

void Vk05AudioProcessorEditor::writeFindLine()
{
    // The generation is read before the results: should they change in between, the stored number
    // is the older one and the newer results still count as unlogged.
    loggedGeneration = processor.getInsightsGeneration();
    const auto results = processor.getCurrentInsights();

    juce::String line = "FIND focus " + juce::String (processor.getFocusIndex()) + " listened_s " + juce::String (processor.getListenSeconds(), 1) + ":";

    for (const auto& r : results)
    {
        if (! r.valid)
            continue;

        line << "  [#" << r.number << " " << r.title;

        if (r.suppressed)
        {
            line << "]";
            continue;
        }

        const char* words[] = { "LISTEN", "STANDS OUT", "A LOT" };
        // Confidence 1 prints STANDS OUT; a value outside 0 to 2 prints a dash instead of reading
        // past the array.
        const juce::String confidence = juce::isPositiveAndBelow (r.confidence, 3) ? words[r.confidence] : "-";

        line << " | " << juce::roundToInt (r.frequencyHz) << " Hz " << juce::String (r.gainDb, 1) << " dB Q " << juce::String (r.q, 1)
             << " | " << confidence << " score " << juce::String (r.score, 2) << "]";
    }

    writeActionLog (line);
}
