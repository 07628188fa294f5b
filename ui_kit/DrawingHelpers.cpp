/*
 * Turns text, shadows, rings and point lists into shapes for juce::Graphics. Wrapped text goes
 * from drawWrappedText, which derives the line limit from the box, through wrapText and
 * breakIntoLines, and comes back as lines plus the scale to draw them at. Shadows and rings are
 * split in two: one function computes plain layers or arcs, the other paints them in that order.
 * The functions share no changing state, but the painting ones leave their font or colour set on
 * the Graphics.
 */
#include "ui_kit/DrawingHelpers.h"

#include "ui_kit/Palette.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace quorvelui
{
juce::Colour withAlpha (juce::Colour colour, float alpha)
{
    // The limit comes before the cast because 8 bits would wrap: an alpha of 1.2 gives 306, which
    // is held at 255 instead of turning into 50.
    return colour.withAlpha ((juce::uint8) juce::jlimit (0, 255, juce::roundToInt (alpha * 255.0f)));
}

juce::Point<float> pointAt (juce::Point<float> centre, float radius, float angle) noexcept
{
    // Screen y grows downwards, so the cosine is subtracted: angle 0 lies above the centre and a
    // quarter turn lies to its right.
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font, juce::Colour colour, juce::Justification justification)
{
    g.setFont (font);
    g.setColour (colour);
    g.drawText (text, area, justification, false);
}

//==============================================================================
namespace
{
    const juce::String ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");

    /** The longest start of the text that fits the width, in whole characters (at least one). */
    int charactersThatFit (const juce::String& text, const juce::Font& font, float width)
    {
        // Starting at one, even when that character is too wide, makes the caller's loop shorten
        // its word on each pass and so end.
        int count = 1;

        while (count < text.length() && font.getStringWidthFloat (text.substring (0, count + 1)) <= width)
            ++count;

        return count;
    }

    juce::StringArray breakIntoLines (const juce::String& text, const juce::Font& font, float width)
    {
        juce::StringArray words;
        words.addTokens (text.trim(), " ", {});
        // Runs of spaces leave empty tokens; dropping them makes such a run count as a single
        // space.
        words.removeEmptyStrings();

        juce::StringArray lines;
        juce::String line;

        for (auto word : words)
        {
            const auto joined = line.isEmpty() ? word : line + " " + word;

            if (font.getStringWidthFloat (joined) <= width)
            {
                line = joined;
                continue;
            }

            if (line.isNotEmpty())
                lines.add (line);

            // A word wider than a whole line is broken where it must.
            while (font.getStringWidthFloat (word) > width && word.length() > 1)
            {
                const auto n = charactersThatFit (word, font, width);
                lines.add (word.substring (0, n));
                word = word.substring (n);
            }

            // What is left of a broken word opens the next line, so following words can still join
            // it.
            line = word;
        }

        if (line.isNotEmpty())
            lines.add (line);

        return lines;
    }
} // namespace

WrappedText wrapText (const juce::String& text, const juce::Font& font, float width, int maxLines, float minimumSqueeze)
{
    WrappedText result;
    maxLines = juce::jmax (1, maxLines);

    if (width <= 0.0f || text.trim().isEmpty())
        return result;

    // Only two scales are tried, full width and the minimum, with nothing in between. At width 100
    // and squeeze 0.8 the text is broken at 125, which is 100 again once drawn.
    for (const auto squeeze : { 1.0f, juce::jlimit (0.1f, 1.0f, minimumSqueeze) })
    {
        result.squeeze = squeeze;
        result.lines = breakIntoLines (text, font, width / squeeze);

        if (result.lines.size() <= maxLines)
            return result;
    }

    // Still too long: keep what fits and end the last line in an ellipsis.
    result.complete = false;
    result.lines.removeRange (maxLines, result.lines.size());
    auto last = result.lines[maxLines - 1];
    // The font measures unsqueezed text, so the room is widened by the same factor as the line
    // breaks.
    const auto room = width / result.squeeze;

    // The measured string is exactly the one stored below. If no character fits beside it, the
    // ellipsis stands alone, even in a narrower room.
    while (last.isNotEmpty() && font.getStringWidthFloat (last.trimEnd() + ellipsis) > room)
        last = last.dropLastCharacters (1);

    result.lines.set (maxLines - 1, last.trimEnd() + ellipsis);
    return result;
}

int linesThatFit (const juce::Font& font, float height)
{
    return juce::jmax (1, (int) std::floor (height / juce::jmax (1.0f, font.getHeight())));
}

bool drawWrappedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, const juce::Font& font, juce::Colour colour, juce::Justification justification, float minimumSqueeze, int maxLines)
{
    // A maxLines of zero or less sets no limit of its own; the box height still does.
    const auto lines = juce::jmin (linesThatFit (font, box.getHeight()), maxLines > 0 ? maxLines : std::numeric_limits<int>::max());
    const auto wrapped = wrapText (text, font, box.getWidth(), lines, minimumSqueeze);
    const auto lineHeight = font.getHeight();
    const auto total = lineHeight * (float) wrapped.lines.size();
    auto y = box.getY();

    if (justification.testFlags (juce::Justification::verticallyCentred))
        y += (box.getHeight() - total) * 0.5f;
    else if (justification.testFlags (juce::Justification::bottom))
        y += box.getHeight() - total;

    // y already places each line, so the caller's vertical flag is replaced by centring within a
    // box one font height tall.
    const auto horizontal = juce::Justification (justification.getOnlyHorizontalFlags() | juce::Justification::verticallyCentred);
    g.setFont (font);
    g.setColour (colour);

    for (const auto& line : wrapped.lines)
    {
        // Restoring the state after each line keeps the squeeze transforms from multiplying.
        const juce::Graphics::ScopedSaveState saved (g);
        auto lineBox = juce::Rectangle<float> (box.getX(), y, box.getWidth(), lineHeight);

        if (wrapped.squeeze < 1.0f)
        {
            // Scaling about the box's left edge keeps that edge in place, and the widened line box
            // shrinks back to the box width, so centred and right-aligned lines still land
            // correctly.
            g.addTransform (juce::AffineTransform::scale (wrapped.squeeze, 1.0f, box.getX(), y));
            lineBox.setWidth (box.getWidth() / wrapped.squeeze);
        }

        g.drawText (line, lineBox, horizontal, false);
        y += lineHeight;
    }

    return wrapped.complete;
}

//==============================================================================
std::vector<ShadowLayer> softShadowLayers (juce::Rectangle<float> area, float corner, float spread, juce::Point<float> offset, float opacity)
{
    const auto rounded = juce::roundToInt (spread);
    const auto layers = rounded <= 1 ? 2 : juce::jmin (rounded, 6);
    // The layers add up where they overlap: opacity 0.5 with 4 layers gives 0.16 each, and four of
    // them together cover about 0.50 in the middle.
    const auto alpha = juce::jlimit (0.0f, 1.0f, opacity * 1.6f / (float) (layers + 1));

    std::vector<ShadowLayer> result;
    result.reserve ((size_t) layers);

    for (int n = layers; n >= 1; --n)
    {
        // The widest layer grows by 0.6 of the spread: a spread of 4 gives 2.4, 1.8, 1.2 and 0.6.
        const auto grow = (float) n * spread / (float) layers * 0.6f;
        const juce::Rectangle<float> bounds (area.getX() + offset.x - grow,
                                             area.getY() + offset.y - grow,
                                             juce::jmax (0.0f, area.getWidth() + 2.0f * grow),
                                             juce::jmax (0.0f, area.getHeight() + 2.0f * grow));
        result.push_back ({ bounds, grow + corner, alpha });
    }

    return result;
}

void drawSoftShadow (juce::Graphics& g, juce::Rectangle<float> area, float corner, float spread, juce::Point<float> offset, float opacity, bool asEllipse)
{
    for (const auto& layer : softShadowLayers (area, corner, spread, offset, opacity))
    {
        g.setColour (withAlpha (palette::black, layer.alpha));

        if (asEllipse)
            g.fillEllipse (layer.bounds);
        else
            g.fillRoundedRectangle (layer.bounds, layer.corner);
    }
}

//==============================================================================
namespace
{
    /** The 48-bit linear congruential generator of drand48. */
    class SketchRandom
    {
    public:
        // Widening the seed before multiplying avoids int overflow; the mask then brings negative
        // seeds into the 48-bit range too.
        explicit SketchRandom (int seed)
            : state (((uint64_t) ((int64_t) seed * 7919 + 17)) & mask)
        {
        }

        float next() noexcept
        {
            state = (state * 0x5DEECE66Dull + 11u) & mask;
            const auto bits = (uint32_t) (state >> 16);
            // Rounding to float could turn the largest values into 1.0, so the limit keeps the
            // result below one.
            return juce::jmin (0.9999999f, (float) ((double) bits / 4294967296.0));
        }

    private:
        static constexpr uint64_t mask = (1ull << 48) - 1;
        uint64_t state;
    };
} // namespace

std::vector<SketchArc> sketchRingArcs (juce::Point<float> centre, float radius, juce::Colour colour, float thickness, int seed)
{
    SketchRandom random (seed);
    // The wobble follows the radius but has a floor: radius 40 gives 1.4, radius 10 gives 0.6
    // rather than 0.35.
    const auto jitter = juce::jmax (0.6f, 0.035f * radius);
    const auto twoPi = juce::MathConstants<float>::twoPi;

    std::vector<SketchArc> arcs;

    for (int k = 0; k < 3; ++k)
    {
        // The order and number of draws decide the ring's look: an extra draw here would change
        // the later values for every existing seed.
        const auto u1 = random.next();
        const auto u2 = random.next();
        const auto u3 = random.next();
        const auto u4 = random.next();
        const auto u5 = random.next();

        SketchArc arc;
        arc.centre = { centre.x + (2.0f * u2 - 1.0f) * 0.7f * jitter, centre.y + (2.0f * u3 - 1.0f) * 0.7f * jitter };
        arc.radius = radius + (2.0f * u1 - 1.0f) * jitter;
        arc.startAngle = twoPi * u5;
        // Each arc stops 2 to 6 percent short of a full turn, leaving a gap of about 7 to 22
        // degrees.
        arc.endAngle = arc.startAngle + twoPi - (0.02f + 0.04f * u4) * twoPi;

        if (k == 0)
        {
            arc.colour = colour;
            arc.thickness = thickness;
        }
        else
        {
            const auto u6 = random.next();
            // The two extra strokes keep 35 to 60 percent of the colour's own alpha, so 255
            // becomes 89 to 153.
            const auto alpha = juce::jmin (255, juce::roundToInt ((float) colour.getAlpha() * (0.35f + 0.25f * u6)));
            arc.colour = colour.withAlpha ((juce::uint8) alpha);
            arc.thickness = 0.6f * thickness;
        }

        arcs.push_back (arc);
    }

    return arcs;
}

void drawSketchRing (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, float thickness, int seed)
{
    for (const auto& arc : sketchRingArcs (centre, radius, colour, thickness, seed))
    {
        juce::Path path;
        path.addCentredArc (arc.centre.x, arc.centre.y, arc.radius, arc.radius, 0.0f, arc.startAngle, arc.endAngle, true);
        g.setColour (arc.colour);
        g.strokePath (path, juce::PathStrokeType (arc.thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

//==============================================================================
juce::Path smoothPath (const std::vector<juce::Point<float>>& points)
{
    juce::Path path;
    smoothPath (path, points);
    return path;
}

void smoothPath (juce::Path& path, const std::vector<juce::Point<float>>& points)
{
    // Clearing first means that fewer than two points leave an empty path, not the previous curve.
    path.clear();

    if (points.size() < 2)
        return;

    path.startNewSubPath (points.front());

    for (size_t i = 1; i < points.size(); ++i)
    {
        // Inner points only pull the curve: (0,0), (10,10), (20,0) runs straight to (5,5), then
        // bends towards (10,10) on its way to (15,5).
        const auto control = points[i - 1];
        const auto mid = (points[i - 1] + points[i]) * 0.5f;
        path.quadraticTo (control, mid);
    }

    // The last midpoint lies half a segment short of the end, so a straight line covers the rest.
    path.lineTo (points.back());
}

juce::String withUnicodeMinus (const juce::String& text)
{
    return text.replace ("-", juce::String::charToString ((juce::juce_wchar) 0x2212));
}

juce::String textOf (const char* text)
{
    return text == nullptr ? juce::String() : juce::String::fromUTF8 (text);
}
} // namespace quorvelui
