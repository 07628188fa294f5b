/*
 * Fills the shared focusMenu with a list and turns the picked row into a parameter change or a
 * learn request. The menu covers the content area and answers later through a lambda, so the
 * lambdas capture what they need by value. Ticks are worked out on opening.
 */
#include "editor/Vk05AudioProcessorEditor.h"

#include "analysis/Focus.h"
#include "processor/Parameters.h"
#include "ui_kit/ConsoleDrawing.h"

// The DYN sensitivity list and the focus list.

void Vk05AudioProcessorEditor::showDynSensitivityMenu (int band)
{
    band = juce::jlimit (0, vk05::numBands - 1, band);

    const auto id = vk05::bandParamId (band, "dsens");
    const auto* raw = processor.parameters.getRawParameterValue (id);
    // A missing parameter reads as 0.5, which ticks "Normal".
    const float x = raw != nullptr ? raw->load() : 0.5f;

    // Compared as floats, so a stored 0.35 or 0.65 ticks "Normal".
    const juce::StringArray items { "#" + vorloui::bandShortName (band) + " DYN",
                                    "Gentle: only the loudest moments",
                                    "Normal",
                                    "Eager: at the first sign",
                                    "-",
                                    "Learn its usual level again" };
    // One entry per item, in the same order. Exactly one of the three ranges matches.
    const juce::Array<bool> ticks { false, x < 0.35f, x >= 0.35f && x <= 0.65f, x > 0.65f, false, false };

    focusMenu.setBounds (content.getLocalBounds());
    focusMenu.show (menuAnchor (dynButtons[band]), items, ticks, [this, band, id] (int row)
                    {
                        // Rows count from the heading at 0, and the heading and the divider at 4
                        // do nothing. The values 0.2, 0.5 and 0.8 each fall in the range that
                        // ticks their own row.
                        if (row >= 1 && row <= 3)
                            processor.setParameterValue (id, row == 1 ? 0.2f : (row == 2 ? 0.5f : 0.8f)); // one gesture, snapped to the range
                        else if (row == 5)
                            processor.requestLearn (band); });
}

void Vk05AudioProcessorEditor::showFocusList (juce::Rectangle<int> area)
{
    const auto& names = velk::getFocusNames();
    juce::Array<bool> ticks;

    // The ticked row follows the focus keys' own index.
    for (int i = 0; i < names.size(); ++i)
        ticks.add (i == focusKeys.currentIndex);

    focusMenu.setBounds (content.getLocalBounds());
    focusMenu.show (area, names, ticks, [this] (int row)
                    { focusKeys.attachment.setValueAsCompleteGesture ((float) row); });
}
