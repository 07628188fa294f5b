#include "editor/Vk05AudioProcessorEditor.h"

// What every control is bound to, its tooltip and the callbacks the editor
// installs into its panels.

void Vk05AudioProcessorEditor::installPanelCallbacks()
{
}

void Vk05AudioProcessorEditor::attachConsoleKnob (juce::Slider&, const juce::String&, juce::Colour, const juce::String&, int, float, const juce::String&)
{
}

void Vk05AudioProcessorEditor::wireControls()
{
}

void Vk05AudioProcessorEditor::listenKeyClicked()
{
}

void Vk05AudioProcessorEditor::restartListening()
{
}

void Vk05AudioProcessorEditor::skipKeyClicked()
{
}

void Vk05AudioProcessorEditor::showFocusSelectList (juce::Rectangle<int>)
{
}
