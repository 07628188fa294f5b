#include "editor/Vk05AudioProcessorEditor.h"

// The DYN sensitivity list and the focus list.

void Vk05AudioProcessorEditor::showDynSensitivityMenu (int)
{
}

void Vk05AudioProcessorEditor::showFocusList (juce::Rectangle<int>)
{
}
