#include "editor/Vk05AudioProcessorEditor.h"

// DISMISS, USE, HEAR, COMPARE, the Insights switch, the "···" list and the status line.

void Vk05AudioProcessorEditor::dismissSuggestion (int)
{
}

void Vk05AudioProcessorEditor::useSuggestion (int)
{
}

void Vk05AudioProcessorEditor::setHearArea (int area)
{
    hearArea = area;
}

void Vk05AudioProcessorEditor::setCompare (bool)
{
}

void Vk05AudioProcessorEditor::setInsightsOn (bool)
{
}

void Vk05AudioProcessorEditor::showMoreMenu()
{
}

juce::String Vk05AudioProcessorEditor::statusText (int)
{
    return {};
}
