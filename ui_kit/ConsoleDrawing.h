#pragma once

#include <juce_graphics/juce_graphics.h>

/** The console's printed parts: display windows, bracket captions, lamps,
    shape glyphs and the short texts of the legend. */
namespace vorloui
{
/** A recessed display window. */
void drawScreen (juce::Graphics& g, juce::Rectangle<float> area, float corner);

/** A bracket along the area's top edge and down its ends, with the caption
    sitting in a gap of the top edge. */
void drawBracketCaption (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text);

/** A key lamp with its bezel, lit or dark. */
void drawLamp (juce::Graphics& g, juce::Point<float> centre, bool lit, float diameter);

/** A 16 px glyph of a band's shape: 0 low shelf, 2 high shelf, anything else a bell. */
juce::Path shapeGlyphPath (juce::Point<float> origin, int kind);
void drawShapeGlyph (juce::Graphics& g, juce::Point<float> origin, int kind, juce::Colour colour);

/** "LF", "LM", "LMID", "HMID", "HM", "HF"; out-of-range bands take the nearest end. */
juce::String bandShortName (int band);

/** The short frequency text of the legend: "120", "2.5k", "12k". */
juce::String compactFrequency (double hz);
} // namespace vorloui
