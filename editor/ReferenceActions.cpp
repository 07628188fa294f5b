#include "editor/Vk05AudioProcessorEditor.h"

// Reference drag-and-drop, the chooser, the REFERENCE action and its lists.

bool Vk05AudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray&)
{
    return false;
}

void Vk05AudioProcessorEditor::filesDropped (const juce::StringArray&, int, int)
{
}

void Vk05AudioProcessorEditor::loadReferenceFile (const juce::File&)
{
}

void Vk05AudioProcessorEditor::chooseReferenceFile()
{
}

void Vk05AudioProcessorEditor::removeReference()
{
}

void Vk05AudioProcessorEditor::showReferenceMenu()
{
}

void Vk05AudioProcessorEditor::referenceClicked()
{
}
