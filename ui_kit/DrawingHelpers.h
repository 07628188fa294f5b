#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** Small drawing and text helpers shared by the looks, the panels and the editor. */
namespace quorvelui
{
/** The colour with its alpha set to a (0 to 1, limited to that range). */
juce::Colour withAlpha (juce::Colour colour, float alpha);

/** The point at the angle (clockwise from 12 o'clock) and radius from the centre. */
juce::Point<float> pointAt (juce::Point<float> centre, float radius, float angle) noexcept;

/** Draws the text on one line into the area, without an ellipsis. */
void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font, juce::Colour colour, juce::Justification justification);

/** A text broken into lines that fit a width. */
struct WrappedText
{
    juce::StringArray lines;
    float squeeze = 1.0f; // horizontal scale the lines are drawn at
    bool complete = true; // false: the last line was cut and ends in an ellipsis
};

/** Breaks the text at spaces into lines no wider than the width (a word wider
    than a whole line is broken where it must), at most maxLines of them. When it
    needs more, the lines are tried squeezed down to minimumSqueeze; when it still
    needs more, the last line is cut and ends in an ellipsis. */
WrappedText wrapText (const juce::String& text, const juce::Font& font, float width, int maxLines, float minimumSqueeze = 1.0f);

/** How many lines of the font the height holds (at least one). */
int linesThatFit (const juce::Font& font, float height);

/** Draws the text wrapped into the box: as many lines as it holds, one per font
    height, placed in the box by the justification's vertical part and each line
    by its horizontal part. Returns false when the text did not fit whole. */
bool drawWrappedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, const juce::Font& font, juce::Colour colour, juce::Justification justification, float minimumSqueeze = 1.0f, int maxLines = 0);

/** One layer of a soft shadow: a shape grown around the area, in black at alpha. */
struct ShadowLayer
{
    juce::Rectangle<float> bounds;
    float corner = 0.0f;
    float alpha = 0.0f;
};

/** The layers of a soft shadow, widest first. */
std::vector<ShadowLayer> softShadowLayers (juce::Rectangle<float> area, float corner, float spread, juce::Point<float> offset, float opacity);

/** A soft shadow made of a few grown, overlapping layers that darken towards the middle. */
void drawSoftShadow (juce::Graphics& g, juce::Rectangle<float> area, float corner, float spread, juce::Point<float> offset, float opacity, bool asEllipse);

/** The arcs of a hand-drawn ring: the same seed always gives the same ring. */
struct SketchArc
{
    juce::Point<float> centre;
    float radius = 0.0f;
    float startAngle = 0.0f;
    float endAngle = 0.0f;
    juce::Colour colour;
    float thickness = 0.0f;
};

std::vector<SketchArc> sketchRingArcs (juce::Point<float> centre, float radius, juce::Colour colour, float thickness, int seed);

/** A hand-drawn ring of three arc strokes. */
void drawSketchRing (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, float thickness, int seed);

/** A smooth curve through the points' midpoints, ending on the last point. */
juce::Path smoothPath (const std::vector<juce::Point<float>>& points);

/** The same curve built into an existing path, reusing its storage (for paint code). */
void smoothPath (juce::Path& destination, const std::vector<juce::Point<float>>& points);

/** The text with every hyphen-minus replaced by the minus sign U+2212. */
juce::String withUnicodeMinus (const juce::String& text);

/** The UTF-8 text as a juce::String; empty for a null pointer. */
juce::String textOf (const char* text);
} // namespace quorvelui
