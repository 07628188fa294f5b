/*
 * Paints a console panel's printed parts straight into the caller's graphics context and builds
 * the short texts and curves that go with them. Nothing is kept between calls: each result follows
 * from the arguments and from fixed colours and sizes. Inside a drawing function the order of the
 * steps matters, because later fills cover earlier ones. The drawing functions leave their last
 * colour set on the context.
 */
#include "ui_kit/ConsoleDrawing.h"

#include "ui_kit/Fonts.h"
#include "ui_kit/Palette.h"

#include <cmath>

namespace vorloui
{
namespace palette = quorvelui::palette;

void drawScreen (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff050607), x, y, juce::Colour (0xff0b0d0e), x, y + h, false));
    g.fillRoundedRectangle (area, corner);

    // The half-pixel inset keeps the 1 px stroke inside the area instead of straddling its edge.
    // An area under 1 px would give a negative size, so both sides stop at zero.
    g.setColour (palette::black.withAlpha ((juce::uint8) 128));
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), corner, 1.0f);

    g.setColour (palette::white.withAlpha ((juce::uint8) 18));
    g.drawLine (x + corner, y + h - 0.5f, x + w - corner, y + h - 0.5f, 1.0f);
}

void drawBracketCaption (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto captionFont = quorvelui::font (10.0f, 2, 0.08f);
    // The gap is the text width plus 6 px on either side. With w = 100 and a 28 px text, c is 40
    // and part is 30, so the top edge runs from 0 to 30 and from 70 to 100. A caption wider than
    // the area brings part to zero and the top edge vanishes.
    const auto c = captionFont.getStringWidthFloat (text) + 12.0f;
    const auto part = juce::jmax (0.0f, (w - c) / 2.0f);

    g.setColour (palette::legend.withAlpha ((juce::uint8) 204));
    g.fillRect (x, y, part, 1.0f);
    g.fillRect (x + w / 2.0f + c / 2.0f, y, part, 1.0f);
    g.fillRect (x, y, 1.0f, h);
    g.fillRect (x + w - 1.0f, y, 1.0f, h);

    g.setFont (captionFont);
    g.setColour (palette::legend);
    // The 14 px box is centred on the top edge, so it reaches 7 px above the area.
    g.drawText (text, juce::Rectangle<float> (x + w / 2.0f - c / 2.0f, y - 7.0f, c, 14.0f), juce::Justification::centred, false);
}

void drawLamp (juce::Graphics& g, juce::Point<float> centre, bool lit, float d)
{
    const auto cx = centre.x, cy = centre.y;
    const auto bezel = juce::jmax (0.0f, d + 2.4f);

    g.setColour (palette::black.withAlpha ((juce::uint8) 115));
    g.fillEllipse (cx - d / 2.0f - 1.2f, cy - d / 2.0f - 1.2f, bezel, bezel);

    const juce::Rectangle<float> lamp (cx - d / 2.0f, cy - d / 2.0f, d, d);

    if (lit)
    {
        // The glow reaches 1.2 d from the centre: d = 10 gives a 24 px disc. It is painted before
        // the lamp body, which it would otherwise tint.
        const auto glow = juce::jmax (0.0f, 2.4f * d);
        g.setColour (palette::lamp.withAlpha ((juce::uint8) 89));
        g.fillEllipse (cx - d / 2.0f - 0.7f * d, cy - d / 2.0f - 0.7f * d, glow, glow);

        // The radial gradient ends at the corner of the lamp's square, about 0.71 d out. The rim
        // lies at 0.5 d, so it stops short of the full lamp colour.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffffffdd), cx, cy, palette::lamp, cx + d / 2.0f, cy + d / 2.0f, true));
        g.fillEllipse (lamp);
    }
    else
    {
        g.setColour (juce::Colour (0xff7f6d2e));
        g.fillEllipse (lamp);

        g.setColour (palette::white.withAlpha ((juce::uint8) 46));
        g.fillEllipse (cx - d / 2.0f + 0.18f * d, cy - d / 2.0f + 0.18f * d, 0.4f * d, 0.4f * d);
    }
}

// The origin is the left end of the baseline, and the curve rises towards smaller y. The path
// stays open, ready for stroking.
juce::Path shapeGlyphPath (juce::Point<float> origin, int kind)
{
    const auto x = origin.x, y = origin.y;
    juce::Path path;

    if (kind == 0)
    {
        path.startNewSubPath (x, y - 4.0f);
        path.lineTo (x + 5.0f, y - 4.0f);
        path.quadraticTo (x + 8.0f, y - 4.0f, x + 9.0f, y);
        path.lineTo (x + 16.0f, y);
    }
    else if (kind == 2)
    {
        path.startNewSubPath (x, y);
        path.lineTo (x + 7.0f, y);
        path.quadraticTo (x + 8.0f, y - 4.0f, x + 11.0f, y - 4.0f);
        path.lineTo (x + 16.0f, y - 4.0f);
    }
    else
    {
        path.startNewSubPath (x, y);
        path.lineTo (x + 4.0f, y);
        path.cubicTo (x + 7.0f, y, x + 6.5f, y - 6.0f, x + 8.0f, y - 6.0f);
        path.cubicTo (x + 9.5f, y - 6.0f, x + 9.0f, y, x + 12.0f, y);
        path.lineTo (x + 16.0f, y);
    }

    return path;
}

void drawShapeGlyph (juce::Graphics& g, juce::Point<float> origin, int kind, juce::Colour colour)
{
    g.setColour (colour);
    g.strokePath (shapeGlyphPath (origin, kind), juce::PathStrokeType (1.3f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

juce::String bandShortName (int band)
{
    static const char* const names[] { "LF", "LM", "LMID", "HMID", "HM", "HF" };
    return names[juce::jlimit (0, 5, band)];
}

juce::String compactFrequency (double hz)
{
    if (hz < 1000.0)
        return juce::String (juce::roundToInt (hz));

    // JUCE writes numbers in the classic locale, whatever the host has set.
    const auto kilo = hz / 1000.0;

    // Below 10000 one decimal is forced unless the value is a whole thousand, so 2540 becomes
    // "2.5k".
    if (hz < 10000.0 && std::fmod (hz, 1000.0) != 0.0)
        return juce::String (kilo, 1) + "k";

    return juce::String (kilo) + "k";
}
} // namespace vorloui
