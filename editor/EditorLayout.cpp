/*
 * Places the controls from the vk05layout rectangles and keeps the band selection, the dismissing
 * of temporary states and the choice of active note consistent. Layout depends on whether the
 * insights area is open, so it has to run again when that changes; timerCallback checks for this.
 */
#include "editor/Vk05AudioProcessorEditor.h"

void Vk05AudioProcessorEditor::layout()
{
    namespace L = vk05layout;

    // The reference panel alone also opens the area, even with Insights off.
    canvasState.insightsAreaShown = processor.isInsightsEnabled() || strip.referenceFlag;
    canvasState.graphPanelArea = L::graphPanel (canvasState.insightsAreaShown);

    graph.setBounds (L::graphBounds (canvasState.insightsAreaShown));
    note.setVisible (canvasState.insightsAreaShown);

    for (int i = 0; i < L::numBandRows; ++i)
    {
        bandFreqKnobs[i].setBounds (L::bandFreqKnob (i));
        bandGainKnobs[i].setBounds (L::bandGainKnob (i));
        bandWidthKnobs[i].setBounds (L::bandWidthKnob (i));
        dynButtons[i].setBounds (L::dynButton (i));
    }

    hpfButton.setBounds (L::hpfButton);
    lpfButton.setBounds (L::lpfButton);
    hpfKnob.setBounds (L::hpfKnob);
    lpfKnob.setBounds (L::lpfKnob);
    dynSpeedKnob.setBounds (L::dynSpeedKnob);

    vorloui::RouteKey* routeKeys[] = { &listenKey, &hearKey, &useKey, &skipKey };

    for (int k = 0; k < 4; ++k)
        routeKeys[k]->setBounds (L::routeKey (k));

    compareKey.setBounds (L::compareKey);
    freezeKey.setBounds (L::freezeKey);
    inputKnob.setBounds (L::inputKnob);
    outputKnob.setBounds (L::outputKnob);
    inputMeter.setBounds (L::inputMeter);
    outputMeter.setBounds (L::outputMeter);
    focusSelect.setBounds (L::focusSelect);
    referenceBar.setBounds (L::referenceBar);
    referenceButton.setBounds (L::referenceBar);
    referenceButton.setVisible (false);

    canvasState.noteArea = L::noteBounds;
    // The note is drawn relative to a width of 360: a box 540 wide gives a scale of 1.5.
    note.scale = (float) canvasState.noteArea.getWidth() / 360.0f;
    note.setBounds (canvasState.noteArea);
}

void Vk05AudioProcessorEditor::selectBand (int band)
{
    // -1 means no band. A request for 9 becomes 7, and -5 becomes -1.
    band = juce::jlimit (-1, 7, band);

    selectedBand = band;
    dynKeys.selectedBand = band;
    shapeKeys.selectedBand = band;
    bandKeys.selectedBand = band;
    graph.selectedBand = band;

    detachBandKnobs();

    graph.repaint();
    bandKeys.repaint();
    shapeKeys.repaint();
    content.repaint();
}

void Vk05AudioProcessorEditor::detachBandKnobs()
{
    // Attachments go first, so the hidden knobs no longer follow or write a parameter.
    for (auto& attachment : bandKnobAttachments)
        attachment.reset();

    freqKnob.setVisible (false);
    gainKnob.setVisible (false);
    widthKnob.setVisible (false);
    shapeKeys.setVisible (false);
}

// Undoes at most one thing per call, in the order solo, reference panel, band selection, and
// returns false when there was nothing to undo.
bool Vk05AudioProcessorEditor::dismissTransient()
{
    if (hearArea >= 0)
    {
        setHearArea (-1);
        return true;
    }

    auto& loader = processor.getReferenceLoader();

    // A measurement in progress keeps its panel open, and the call moves on to the band selection.
    if (referencePanelShown && loader.getState() != velk::ReferenceLoader::State::measuring)
    {
        referencePanelShown = false;
        loader.clearFailure();
        strip.repaint();
        return true;
    }

    if (selectedBand >= 0)
    {
        selectBand (-1);
        return true;
    }

    return false;
}

// Returns the area the note keys act on, or -1 unless Insights is on and a listen is done. The
// user's pick wins, then the strip's choice, then the first listed area.
int Vk05AudioProcessorEditor::activeArea() const
{
    if (! processor.isInsightsEnabled() || processor.getListenState() != (int) Vk05AudioProcessor::ListenState::done)
        return -1;

    int listed[3];
    note.listedAreas (listed);

    // Checking for a negative area first matters, since empty places in listed may hold -1 too.
    const auto isListed = [&listed] (int area)
    { return area >= 0 && (listed[0] == area || listed[1] == area || listed[2] == area); };

    if (note.pickedArea >= 0 && isListed (note.pickedArea))
        return note.pickedArea;

    const auto picked = strip.pickArea();

    if (isListed (picked))
        return picked;

    return listed[0];
}
