/*
 * Ties the editor's controls to the processor: sliders and toggles through parameter attachments,
 * the rest through lambdas that call back into the editor. installPanelCallbacks links the panels
 * with each other and with the editor's actions, while wireControls dresses the console knobs and
 * keys, most knobs by way of attachConsoleKnob. The keys for hearing, using and skipping a note
 * first ask activeArea which note is meant, so they agree on the target. Note, strip and graph
 * hold their own copies of the picked area, and the handlers have to keep these in step. The
 * lambdas capture the editor, so none may run after it is gone.
 */
#include "editor/Vk05AudioProcessorEditor.h"

#include "analysis/Focus.h"
#include "processor/Parameters.h"
#include "ui_kit/ConsoleDrawing.h"
#include "ui_kit/Palette.h"

// What every control is bound to, its tooltip and the callbacks the editor
// installs into its panels.

namespace
{
// Does nothing when the processor has no trace, so callers need no check of their own.
void trace (Vk05AudioProcessor& p, const juce::String& text)
{
    if (auto* t = p.getTrace())
        t->write (text);
}

// The seven printed frequencies of a band's knob, "40|60|...|330".
juce::String frequencyMarks (int band)
{
    const auto& spec = vk05::getBandSpec (band);
    juce::StringArray marks;

    for (const auto hz : spec.markHz)
        marks.add (vorloui::compactFrequency (hz));

    // Seven marks joined by bars leave six gaps, which matches the 6 passed as ticks for the
    // frequency knobs.
    return marks.joinIntoString ("|");
}

juce::String frequencyTooltip (int band)
{
    const auto name = vorloui::bandShortName (band);

    // Only bell bands have their printed marks mentioned. A band of another kind gets the shelf
    // wording below.
    if (vk05::getBandSpec (band).kind == vk05::bellKind)
        return name + " frequency, as printed on the vorlo's knob.";

    return name + " frequency: where the shelf turns. 12 o'clock is the vorlo's own.";
}

juce::String gainTooltip (int band)
{
    return vorloui::bandShortName (band)
           + " gain. Each tick is one hour on the dial; small turns are gentle and broad, the big moves come late; "
             "deep cuts get tighter so they take out the problem, not its neighbours. Double-click for 0.";
}

juce::String widthTooltip (int band)
{
    return vorloui::bandShortName (band) + " width. 12 o'clock is the vorlo's own (it narrows as you push the gain); left is narrower, right wider.";
}

// The text is the same for each band, so one string is built at load time and shared by the DYN
// keys.
const juce::String dynKeyTooltip { "DYN: this band also cuts, like a compressor on just this part of the sound, when it gets louder than usual. "
                                   "Switching it on learns the band's usual level from what's playing. Right-click for how readily it cuts." };

const juce::String referenceBarTooltip { "Load a finished record you like (click, or drop the file anywhere on the EQ). "
                                         "Insights then says where yours differs from it, and its shape shows on the chart as a blue dashed line." };
} // namespace

//==============================================================================
void Vk05AudioProcessorEditor::installPanelCallbacks()
{
    // The graph and the band keys both end in selectBand, which copies the selection to the
    // panels, so neither has to tell the other.
    graph.onSelectBand = [this] (int band)
    { selectBand (band); };

    // Hover is mirrored in both directions: here the graph marks the strip, and strip.onHoverArea
    // below marks the graph. Each handler only sets a field and repaints the other side, so the
    // two do not call each other in a loop.
    graph.onHoverArea = [this] (int area)
    {
        strip.graphHoverArea = area;
        strip.repaint();
    };

    bandKeys.onSelectBand = [this] (int band)
    { selectBand (band); };

    // The bool from dismissTransient is dropped here. A background click undoes one thing at a
    // time, so with a solo running and a band selected the first click ends the solo and the
    // second clears the band.
    const auto dismiss = [this]
    { dismissTransient(); };

    bandKeys.onBackgroundClick = dismiss;
    shapeKeys.onBackgroundClick = dismiss;
    dynKeys.onBackgroundClick = dismiss;
    strip.onBackgroundClick = dismiss;
    listenStatus.onBackgroundClick = dismiss;

    // Asking for the area already heard turns the solo off. With area 1 playing, 1 again gives -1,
    // while 2 switches straight over to area 2.
    strip.onHear = [this] (int area)
    { setHearArea (area == hearArea ? -1 : area); };

    strip.onUse = [this] (int area)
    { useSuggestion (area); };

    strip.onDismiss = [this] (int area)
    { dismissSuggestion (area); };

    strip.onHoverArea = [this] (int area)
    {
        graph.stripHoverArea = area;
        graph.repaint();
    };

    strip.onChooseReference = [this]
    { chooseReferenceFile(); };

    // Hiding the panel is not enough after a failed load: tickReferencePanel also raises the
    // strip's flag while the loader is in a state other than idle, so the failure is cleared along
    // with it.
    strip.onCloseReference = [this]
    {
        referencePanelShown = false;
        processor.getReferenceLoader().clearFailure();
        strip.repaint();
    };

    strip.onRemoveReference = [this]
    { removeReference(); };

    listenStatus.onListen = [this]
    { restartListening(); };

    focusKeys.onShowList = [this] (juce::Rectangle<int> area)
    { showFocusList (area); };

    insightsButton.setTooltip ("A second opinion, off by default. Insights listen to what you play and suggest one move each for Low, Mid and Top. Nothing changes unless you click Use.");
    insightsButton.onClick = [this]
    { setInsightsOn (insightsButton.getToggleState()); };

    // JUCE also reports hover changes through this callback. Comparing with the last pressed state
    // leaves one trace line per press and one per release.
    insightsButton.onStateChange = [this]
    {
        const bool pressed = insightsButton.getState() == juce::Button::buttonDown;

        if (pressed != insightsButtonDown)
        {
            insightsButtonDown = pressed;
            trace (processor, pressed ? "editor: Insights button pressed" : "editor: Insights button released");
        }
    };

    freezeButton.setTooltip ("Hold the graph and pause listening.");
    freezeButton.onClick = [this]
    { processor.setAnalysisFrozen (freezeButton.getToggleState()); };

    referenceButton.setTooltip ("Compare your mix with a finished record you like. Insights then says where yours differs from it.");
    referenceButton.onClick = [this]
    { referenceClicked(); };

    compareButton.setTooltip ("Hear your audio without the EQ, at the same loudness as with it, so you judge the tone and not the level. Click again to hear the EQ.");
    compareButton.onClick = [this]
    { setCompare (compareButton.getToggleState()); };

    moreButton.onClick = [this]
    { showMoreMenu(); };

    // The sink is not a member of the editor and can be called after this window has closed. It
    // therefore captures the trace pointer and not the editor, and the trace has to live for as
    // long as the sink is in use. Opening another editor replaces it.
    quorvelui::logSink = [trace = processor.getTrace()] (const juce::String& text)
    {
        if (trace != nullptr)
            trace->write ("editor: " + text);
    };
}

// Sets up one parameter knob from start to finish: look, tooltip, reset value, attachment, gesture
// watching and visibility. The marks are one string with bars between the labels, and parameterId
// must name a parameter in the processor's tree.
void Vk05AudioProcessorEditor::attachConsoleKnob (juce::Slider& slider, const juce::String& parameterId, juce::Colour cap, const juce::String& marks, int ticks, float markSize, const juce::String& tooltip)
{
    vorloui::styleConsoleKnob (slider, &content, cap, marks, ticks, markSize);

    // getLookAndFeel also returns a look inherited from a parent, so a slider that already draws
    // with knobLook is left alone. JUCE does not take ownership of the look.
    if (&slider.getLookAndFeel() != &knobLook)
        slider.setLookAndFeel (&knobLook);

    slider.setTooltip (tooltip);

    if (auto* parameter = processor.parameters.getParameter (parameterId))
    {
        // The default is stored as 0 to 1, so it is clamped, converted to the parameter's own
        // units and snapped to a legal step before it becomes the double-click value. With Alt
        // held, a single click resets too.
        const auto& range = parameter->getNormalisableRange();
        const auto value = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue())));
        slider.setDoubleClickReturnValue (true, value, juce::ModifierKeys::altModifier);
        slider.setTitle (parameter->getName (32));
    }

    sliderAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.parameters, parameterId, slider));

    // The slot finds its attachment by index on each call. A reference taken here would dangle as
    // soon as the vector grew for a later knob, whereas the index stays right as long as nothing
    // is erased or inserted ahead of it.
    const auto index = sliderAttachments.size() - 1;
    const AttachmentSlot slot = [this, index]() -> AttachmentPtr&
    { return sliderAttachments[index]; };
    watchKnobGestures (slider, parameterId, slot);
    content.addAndMakeVisible (slider);
}

// Gives knobGestures two actions for this knob: one destroys the attachment, which unties slider
// and parameter, and the other builds a new one for the same pair. The slider is captured by
// reference and must outlive the watcher's use of it.
void Vk05AudioProcessorEditor::watchKnobGestures (juce::Slider& slider, const juce::String& parameterId, AttachmentSlot slot)
{
    auto* parameter = processor.parameters.getParameter (parameterId);

    // An unknown ID leaves the knob unwatched, as there is no parameter to pass on.
    if (parameter == nullptr)
        return;

    knobGestures.watch (
        slider,
        *parameter,
        [slot]
        { slot().reset(); },
        [this, slot, &slider, parameterId]
        { slot() = std::make_unique<AttachmentPtr::element_type> (processor.parameters, parameterId, slider); });
}

void Vk05AudioProcessorEditor::wireControls()
{
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    const auto knobCap = quorvelui::palette::knobCap;

    // The knob and key arrays need at least numBandRows entries, and the row number doubles as the
    // band number in the parameter IDs.
    for (int b = 0; b < vk05layout::numBandRows; ++b)
    {
        attachConsoleKnob (bandFreqKnobs[b], vk05::bandParamId (b, "freq"), juce::Colour (0xff3f9150), frequencyMarks (b), 6, 10.5f, frequencyTooltip (b));
        // The ten bars split the marks into eleven fields, of which only the two ends carry text.
        attachConsoleKnob (bandGainKnobs[b], vk05::bandParamId (b, "gain"), knobCap, "-15||||||||||+15", 10, 10.5f, gainTooltip (b));
        attachConsoleKnob (bandWidthKnobs[b], vk05::bandParamId (b, "width"), juce::Colour (0xff9aa1a3), "-||+", 6, 12.5f, widthTooltip (b));

        auto& key = dynButtons[b];
        key.diameter = 20.0f;
        key.setTooltip (dynKeyTooltip);
        buttonAttachments.push_back (std::make_unique<ButtonAttachment> (processor.parameters, vk05::bandParamId (b, "dyn"), key));

        // The attachment has written the parameter by the time the click arrives.
        key.onClick = [this, b]
        {
            // Only switching on asks for a new level. Switching off leaves the learned one
            // untouched, and the graph is redrawn either way.
            if (dynButtons[b].getToggleState())
                processor.requestLearn (b);

            graph.repaint();
        };

        key.onRightClick = [this, b]
        { showDynSensitivityMenu (b); };

        content.addAndMakeVisible (key);
    }

    attachConsoleKnob (hpfKnob, "hp_freq", juce::Colour (0xffd64a3e), "20|30|50|75|120|190|300", 6, 10.0f, "HPF frequency. 75 Hz at 12 o'clock is the vorlo's. 12 dB per octave, gentle, no bump.");
    attachConsoleKnob (lpfKnob, "lp_freq", juce::Colour (0xffd64a3e), "2k|3k|4k|6k|9k|14k|20k", 6, 10.0f, "LPF frequency. 12 dB per octave, the HPF turned over.");
    // One knob stands for the speed of all bands. It is bound to band 0's parameter, and no knob
    // here is bound to another band's.
    attachConsoleKnob (dynSpeedKnob, vk05::bandParamId (0, "dspeed"), juce::Colour (0xff9aa1a3), "SLOW||||FAST", 8, 10.0f, "DYN SPEED, for every band's DYN. Slow: eases in and lets go slowly, for vocals and steady parts. "
                                                                                                                           "Fast: grabs and lets go quickly, so the front of each hit gets through, for drums.");

    for (auto* key : { &hpfButton, &lpfButton })
    {
        key->diameter = 20.0f;
        // The parameter is chosen by the key's address: hpfButton gets hp_on and anything else in
        // the list gets lp_on, so a third key would need its own case.
        buttonAttachments.push_back (std::make_unique<ButtonAttachment> (processor.parameters, key == &hpfButton ? "hp_on" : "lp_on", *key));
        content.addAndMakeVisible (*key);
    }

    hpfButton.setTooltip ("HPF in: the vorlo's high-pass key.");
    lpfButton.setTooltip ("LPF in.");

    // Only the look of these two is set in this loop. They do not go through attachConsoleKnob, so
    // they get no parameter attachment from it.
    for (auto* knob : { &inputKnob, &outputKnob })
    {
        vorloui::styleConsoleKnob (*knob, &content, juce::Colour (0xffd64a3e), "-18||||||||||+18", 10, 10.5f);

        if (&knob->getLookAndFeel() != &knobLook)
            knob->setLookAndFeel (&knobLook);
    }

    // The lamp asks the processor whenever it is needed and stores no state of its own. tickKeys
    // repaints the keys on each pass, so a change made elsewhere shows up without a notification.
    listenKey.isLit = [this]
    { return processor.isInsightsEnabled(); };
    listenKey.setTooltip ("Insights: a second opinion, off until you press LISTEN. Play 15 seconds of the track; it notes up to three spots worth a listen, as console moves. Nothing changes unless you press USE.");
    listenKey.onClick = [this]
    { listenKeyClicked(); };

    hearKey.isLit = [this]
    { return hearArea >= 0; };
    hearKey.setTooltip ("Solo just the area the picked note is about, lifted so you can hear it. Press again to hear everything.");
    hearKey.onClick = [this]
    {
        // Without a finished listen there is no active area, the result is -1 and the press does
        // nothing.
        const int a = activeArea();

        if (a >= 0)
            setHearArea (a == hearArea ? -1 : a);
    };

    useKey.setTooltip ("Turn the knobs for the picked note (or SWAP a band, if every band that reaches it is busy). Undo brings it back.");
    useKey.onClick = [this]
    {
        // An empty busy note lets the move through. With a busy note, swapBand 2 also goes
        // through, but swapBand -1 stops the press here.
        const int a = activeArea();

        // A busy note without a band to move is the user's to resolve first.
        if (a >= 0 && (strip.busyNote[a].isEmpty() || strip.swapBand[a] >= 0))
            useSuggestion (a);
    };

    skipKey.setTooltip ("Move on to the next note. The EQ stays as it is.");
    skipKey.onClick = [this]
    { skipKeyClicked(); };

    compareKey.isLit = [this]
    { return processor.isCompareOn(); };
    compareKey.setTooltip ("Hear the audio without the EQ at the same loudness as with it, so you judge the tone, not the level.");
    compareKey.onClick = [this]
    { setCompare (! processor.isCompareOn()); };

    freezeKey.isLit = [this]
    { return processor.isAnalysisFrozen(); };
    freezeKey.setTooltip ("Hold the chart's music shadow and pause listening.");
    freezeKey.onClick = [this]
    {
        // The new state is worked out once and given to both the processor and the older toggle
        // button. Without dontSendNotification the button's own click handler would run and set
        // the processor a second time.
        const bool frozen = ! processor.isAnalysisFrozen();
        processor.setAnalysisFrozen (frozen);
        freezeButton.setToggleState (frozen, juce::dontSendNotification);
        content.repaint();
    };

    for (auto* key : { &listenKey, &hearKey, &useKey, &skipKey, &compareKey, &freezeKey })
        content.addAndMakeVisible (*key);

    // A row number in this list is written directly as the focus value, so the order of the names
    // has to match the parameter's values.
    focusSelect.choices = velk::getFocusNames();
    focusSelect.setTooltip (velkui::focusTooltip);
    focusSelect.onShowList = [this] (juce::Rectangle<int> area)
    { showFocusSelectList (area); };
    content.addAndMakeVisible (focusSelect);

    referenceBar.setTooltip (referenceBarTooltip);
    referenceBar.onLoad = [this]
    { referenceClicked(); };
    referenceBar.onMenu = [this]
    { showReferenceMenu(); };
    referenceBar.onRemove = [this]
    { removeReference(); };
    content.addAndMakeVisible (referenceBar);

    note.statusText = [this] (int area)
    { return statusText (area); };

    note.onPickArea = [this] (int area)
    {
        // Note and graph are marked at once, without waiting for the next timer pass.
        note.pickedArea = area;
        graph.noteHoverArea = area;

        // The first suggestion's number decides who leads. At 0 or below, a pick also moves the
        // strip and holds it there; above 0 the strip keeps its own area. Passing -1 clears the
        // pick and leaves the strip as it was.
        if (strip.suggestions[0].number <= 0 && area >= 0)
        {
            strip.currentArea = area;
            strip.holdArea = true;
        }

        note.repaint();
        graph.repaint();
    };

    note.onSwitchOff = [this]
    { setInsightsOn (false); };

    note.onSkip = [this] (int area)
    {
        // The pick comes first because skipKeyClicked starts from activeArea, which prefers the
        // picked area when it is listed.
        note.pickedArea = area;

        if (strip.suggestions[0].number <= 0)
            skipKeyClicked();
        else
            dismissSuggestion (area);

        note.repaint();
    };

    note.onChooseReference = [this]
    { chooseReferenceFile(); };

    note.onCloseReference = [this]
    {
        // The strip's callback is looked up at the moment of the click, so the order in which the
        // two set-up methods ran does not matter.
        if (strip.onCloseReference)
            strip.onCloseReference();
    };

    // Added hidden; layout shows it when the insights area is open.
    content.addChildComponent (note);
}

//==============================================================================
void Vk05AudioProcessorEditor::listenKeyClicked()
{
    // From off, the first press only switches Insights on and returns. A press during a running
    // listen is ignored, and any other press starts a new one.
    if (! processor.isInsightsEnabled())
    {
        setInsightsOn (true);
        return;
    }

    if (processor.getListenState() == (int) Vk05AudioProcessor::ListenState::listening)
        return;

    // The key takes the same path as the status panel, which installPanelCallbacks leads to
    // restartListening.
    if (listenStatus.onListen)
        listenStatus.onListen();
}

// Wipes what belongs to the last listen, in the processor and in the strip, before asking for a
// new one. startListening stays last so that old marks and an old solo are gone by the time it is
// called.
void Vk05AudioProcessorEditor::restartListening()
{
    processor.clearInsightMarks();

    for (int a = 0; a < 3; ++a)
    {
        // -1 means no band, for the applied move as well as for the swap.
        strip.appliedBand[a] = -1;
        strip.swapBand[a] = -1;
    }

    strip.setAllBusyNotes ({});
    setHearArea (-1);
    processor.startListening();
}

// Numbered suggestions are dismissed. Without numbers, SKIP dismisses nothing and steps to the
// next filled area, going round at the end.
void Vk05AudioProcessorEditor::skipKeyClicked()
{
    const int a = activeArea();

    if (a < 0)
        return;

    if (strip.suggestions[0].number > 0)
    {
        dismissSuggestion (a);
    }
    else
    {
        // Filled areas are packed to the front in ascending order and the remaining places stay
        // -1. A suppressed finding still counts here if it has no number.
        int places[3] { -1, -1, -1 };
        int filled = 0;

        for (int area = 0; area < 3; ++area)
        {
            const auto& r = strip.suggestions[(size_t) area];

            if (r.valid && (r.number <= 0 || ! r.suppressed))
                places[filled++] = area;
        }

        // Position of the current area, or 0 if it is not in the list. With areas 0 and 2 filled,
        // places is 0, 2, -1; from area 2, p is 1, the first step meets -1 and the second lands on
        // area 0.
        const int p = places[2] == a ? 2 : (places[1] == a ? 1 : 0);

        // The third step comes back to the start, so a lone filled area stays selected. With
        // nothing filled, no field changes.
        for (int step = 1; step <= 3; ++step)
        {
            const int next = places[(p + step) % 3];

            if (next >= 0)
            {
                note.pickedArea = next;
                strip.currentArea = next;
                strip.holdArea = true;
                // The processor remembers the area as well, because copyResultsIn reads it back
                // when an editor opened later fills its panels.
                processor.markSkippedTo (next);
                break;
            }
        }
    }

    note.repaint();
}

void Vk05AudioProcessorEditor::showFocusSelectList (juce::Rectangle<int> area)
{
    const auto& choices = focusSelect.choices;
    // The tick comes from the processor's current focus, not from what the display last showed.
    const int current = processor.getFocusIndex();
    juce::Array<bool> ticks;

    for (int i = 0; i < choices.size(); ++i)
        ticks.add (i == current);

    focusMenu.setBounds (content.getLocalBounds());
    // The number of choices is captured by value for use when a row is picked. The row is clamped
    // to the list, and the inner jmax keeps the upper limit at 0 if the list is empty.
    focusMenu.show (area, choices, ticks, [this, count = choices.size()] (int row)
                    {
                        // The display and the focus keys share the "focus" parameter.
                        focusKeys.attachment.setValueAsCompleteGesture ((float) juce::jlimit (0, juce::jmax (0, count - 1), row)); });
}
