/*
 * Draws a 14-segment peak meter and the status line of the listen key. Each update() turns one
 * tick's peak into a falling level, a held level and a clip countdown, then asks for a repaint,
 * and paint() only reads them. Hold and clip lengths are counted in updates, so their real
 * duration follows the caller's tick rate. ListenStatus draws itself and chooses its click action
 * from public fields that its owner sets.
 */
#include "panels/LevelMeters.h"

#include "ui_kit/Fonts.h"
#include "ui_kit/Palette.h"

#include <cmath>

namespace velkui
{
namespace palette = quorvelui::palette;

namespace
{
    constexpr float floorDb = -100.0f;
    constexpr float scaleBottomDb = -48.0f;
    constexpr float fallPerTick = 0.8f;
    constexpr int holdLength = 45;
    constexpr int clipLength = 60;
    constexpr float clipDb = -0.1f;

    // The dark ring under the listen progress.
    const juce::Colour listenRing { 0xff262624 };

    const juce::String middleDot = juce::String::charToString ((juce::juce_wchar) 0x00b7);
} // namespace

int meterSegments (float db) noexcept
{
    // -24 dB is half way up the scale and lights 7 segments; -6 dB gives 0.875 x 14 = 12.25, so
    // 12, which is the last green one in paint().
    const auto fraction = juce::jlimit (0.0f, 1.0f, (db - scaleBottomDb) / -scaleBottomDb);
    return juce::roundToInt ((float) LevelBar::numSegments * fraction);
}

//==============================================================================
LevelBar::LevelBar()
{
    setInterceptsMouseClicks (false, false);
}

void LevelBar::update (float peak)
{
    // A broken peak reads as silence, so it cannot hold the bar up. An over
    // keeps its own level: the bar falls from there, not from the top.
    if (! std::isfinite (peak))
        peak = 0.0f;

    // 0.00001 is the -100 dB floor as a linear value, so this test also keeps zero out of log10.
    const auto level = peak > 0.00001f ? juce::jmax (floorDb, 20.0f * std::log10 (peak)) : floorDb;

    // The bar rises at once but falls by at most 0.8 dB per update: silence after 0 dB shows -0.8,
    // then -1.6.
    shownDb = juce::jmax (shownDb - fallPerTick, level);

    // The countdown runs only while the level is below the held peak. On the 45th such update the
    // mark drops to the bar and a new hold begins.
    if (level >= heldDb || --holdTicks <= 0)
    {
        holdTicks = holdLength;
        heldDb = juce::jmax (shownDb, level);
    }

    if (level >= clipDb)
        clipTicks = clipLength;
    else if (clipTicks > 0)
        --clipTicks;

    repaint();
}

void LevelBar::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto lit = meterSegments (shownDb);
    const auto held = meterSegments (heldDb);
    // 14 segments leave 13 gaps of 2 pixels, hence 26; the top segment then starts at y = 0.
    const auto s = (h - 26.0f) / (float) numSegments;

    for (int i = 0; i < numSegments; ++i)
    {
        const auto y = h - (float) (i + 1) * s - 2.0f * (float) i;
        const auto colour = i < 12 ? palette::ledGreen : palette::clipRed;
        // A held peak lights just its topmost segment, and none when that would be the lowest one.
        // The clip countdown keeps the top segment lit whatever the level.
        const auto on = i < lit || (held >= 2 && held == i + 1) || (i == numSegments - 1 && clipTicks > 0);

        if (on)
        {
            g.setColour (colour.withAlpha ((juce::uint8) 46));
            g.fillRoundedRectangle (-1.5f, y - 1.5f, juce::jmax (0.0f, w + 3.0f), juce::jmax (0.0f, s + 3.0f), 2.0f);
            g.setColour (colour);
        }
        else
        {
            g.setColour (colour.withAlpha ((juce::uint8) 26));
        }

        g.fillRoundedRectangle (0.0f, y, w, s, 1.0f);
    }
}

//==============================================================================
juce::String ListenStatus::getStatusText() const
{
    if (listening)
        return "LISTENING " + middleDot + " " + juce::String (juce::roundToInt (seconds)) + " / 15 S";

    if (listened)
        return "LISTENED " + middleDot + " " + juce::String (juce::roundToInt (seconds)) + " S " + middleDot + " ";

    return {};
}

void ListenStatus::mouseUp (const juce::MouseEvent&)
{
    if (onListen && (listened || idle))
        onListen();
    else if (onBackgroundClick)
        onBackgroundClick();
}

void ListenStatus::paint (juce::Graphics& g)
{
    // The hand only where a click starts a listen.
    setMouseCursor (listened || idle ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

    if (! insightsOn)
        return;

    const auto w = (float) getWidth(), h = (float) getHeight();

    g.setColour (listenRing);
    g.drawEllipse (2.0f, h / 2.0f - 8.0f, 16.0f, 16.0f, 2.5f);

    // A finished listen shows a full ring whatever progress holds.
    const auto p = listened ? 1.0f : progress;

    if (p > 0.0f)
    {
        juce::Path arc;
        arc.addCentredArc (10.0f, h / 2.0f, 8.0f, 8.0f, 0.0f, 0.0f, p * juce::MathConstants<float>::twoPi, true);
        g.setColour (palette::good);
        g.strokePath (arc, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    const auto textFont = quorvelui::font (10.5f, 2, 0.08f);
    const auto status = getStatusText();
    g.setFont (textFont);
    g.setColour (palette::good);
    g.drawText (status, juce::Rectangle<float> (26.0f, 0.0f, juce::jmax (0.0f, w - 26.0f), h), juce::Justification::centredLeft, false);

    if (listened || idle)
    {
        const auto t = std::ceil (textFont.getStringWidthFloat (status));
        // The status starts at x = 26 and the caption follows its measured width after 2 more
        // pixels.
        const auto left = t + 28.0f;
        g.setColour (isMouseOver() ? palette::text : palette::textDim);
        g.drawText (listened ? "LISTEN AGAIN" : "LISTEN", juce::Rectangle<float> (left, 0.0f, juce::jmax (0.0f, juce::jmax (0.0f, w - 26.0f) + 26.0f - left), h), juce::Justification::centredLeft, false);
    }
}
} // namespace velkui
