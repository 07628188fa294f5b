/*
 * Drives and paints two kinds of key, both built on juce::Button. The round key latches through
 * the button's own toggle state, and its mouse overrides hold the right button back from the base
 * class so that a right-click opens a menu without flipping that state. The route key keeps no
 * state of its own: it asks a callback whether it is lit during each paint, so whoever changes
 * that answer has to repaint the key.
 */
#include "panels/ConsoleKeys.h"

#include "ui_kit/ConsoleDrawing.h"
#include "ui_kit/Fonts.h"
#include "ui_kit/Palette.h"

namespace vorloui
{
namespace palette = quorvelui::palette;

namespace
{
    // The round cap's greys, from its top to its bottom.
    const juce::Colour capPressedTop { 0xffa39d96 };
    const juce::Colour capPressedBottom { 0xff8a847d };
    const juce::Colour capTop { 0xffbbb6af };
    const juce::Colour capHoveredTop { 0xffc6c1ba };
    const juce::Colour capBottom { 0xff98928b };

    // The route key's well and its pressed cap.
    const juce::Colour routeWell { 0xff1b1e1f };
    const juce::Colour routeCapPressed { 0xff2f6fa8 };
} // namespace

//==============================================================================
RoundKey::RoundKey (const juce::String& caption)
    : juce::Button (caption)
{
    setClickingTogglesState (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void RoundKey::mouseDown (const juce::MouseEvent& e)
{
    // The base class is skipped, so the button never enters its down state for this press and its
    // release has no click to complete. The callback runs on the press, not on the release.
    if (e.mods.isRightButtonDown())
    {
        if (onRightClick)
            onRightClick();

        return;
    }

    juce::Button::mouseDown (e);
}

void RoundKey::mouseDrag (const juce::MouseEvent& e)
{
    // A right-click that moves a little must not turn into a press on release.
    if (e.mods.isRightButtonDown())
        return;

    juce::Button::mouseDrag (e);
}

void RoundKey::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto k = diameter;
    // The cap sits 2 px from the right edge, centred in height: at 60 x 24 with a diameter of 18,
    // l is 40 and t is 3. The lamp's centre then falls at 32, 8 px left of the cap.
    const auto l = w - k - 2.0f, t = h / 2.0f - k / 2.0f;
    const auto pressed = down || getToggleState();

    drawLamp (g, { w - k - 10.0f, h / 2.0f }, getToggleState(), 7.0f);

    g.setColour (palette::black.withAlpha ((juce::uint8) 128));
    g.fillEllipse (l - 2.0f, t - 2.0f, juce::jmax (0.0f, k + 4.0f), juce::jmax (0.0f, k + 4.0f));

    const auto top = pressed ? capPressedTop : (highlighted ? capHoveredTop : capTop);
    const auto bottom = pressed ? capPressedBottom : capBottom;
    g.setGradientFill (juce::ColourGradient (top, 0.0f, t, bottom, 0.0f, t + k, false));

    if (pressed)
    {
        // A pressed cap shrinks by 0.8 px on each side, 18 becoming 16.4, which leaves more of the
        // dark ring behind it in view.
        const auto sunk = juce::jmax (0.0f, k - 1.6f);
        g.fillEllipse (l + 0.8f, t + 0.8f, sunk, sunk);
    }
    else
    {
        g.fillEllipse (l, t, k, k);
    }

    const auto rim = juce::jmax (0.0f, k - 2.0f);
    g.setColour (palette::white.withAlpha ((juce::uint8) 64));
    g.drawEllipse (l + 1.0f, t + 1.0f, rim, rim, 0.8f);
}

//==============================================================================
RouteKey::RouteKey (const juce::String& caption, bool withLamp)
    : juce::Button (caption),
      hasLamp (withLamp)
{
    setClickingTogglesState (false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void RouteKey::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto enabled = isEnabled();
    const auto e = enabled ? 1.0f : 0.45f;
    // Asked once per paint, so the cap and the lamp agree within a frame. Without a callback the
    // key counts as unlit.
    const auto lit = isLit != nullptr && isLit();
    const auto pressed = down || lit;
    const auto faded = [e] (juce::Colour c)
    { return c.withMultipliedAlpha (e); };

    g.setColour (faded (palette::routePanel));
    g.fillRect (0.0f, 0.0f, w, h);

    // The squares are sized from the height alone, and the width only matters to the lamp. At a
    // height of 28 the well is 19 px, a resting cap 16 and a pressed one 14; the floors at zero
    // keep a very low key from asking for negative sizes.
    const auto well = juce::jmax (0.0f, h - 9.0f);
    g.setColour (faded (routeWell));
    g.fillRect (3.5f, 4.5f, well, well);

    if (pressed)
    {
        const auto cap = juce::jmax (0.0f, h - 14.0f);
        g.setColour (faded (routeCapPressed));
        g.fillRect (6.0f, 7.0f, cap, cap);
    }
    else
    {
        const auto cap = juce::jmax (0.0f, h - 12.0f);
        g.setColour (faded (highlighted && enabled ? palette::keyBlue.brighter (0.1f) : palette::keyBlue));
        g.fillRect (5.0f, 6.0f, cap, cap);
    }

    // This strip sets its own alpha, so the disabled factor is multiplied in here instead of
    // through faded().
    g.setColour (palette::white.withAlpha ((pressed ? 0.08f : 0.2f) * e));
    g.fillRect (8.0f, 9.0f, juce::jmax (0.0f, h - 18.0f), 2.0f);

    const auto captionFont = quorvelui::font (9.5f, 2, 0.05f);
    const auto t = captionFont.getStringWidthFloat (getButtonText());
    const juce::Rectangle<float> plate (h - 1.0f, 4.0f, t + 10.0f, h - 8.0f);

    g.setColour (faded (palette::keyLabel));
    g.fillRect (plate);
    g.setFont (captionFont);
    g.setColour (faded (palette::keyLabelText));
    g.drawText (getButtonText(), plate, juce::Justification::centred, false);

    // The lamp keeps its full strength on a disabled key, and stays inside the key.
    if (hasLamp)
        drawLamp (g, { juce::jmin (h - 1.0f + t + 10.0f + 12.0f, w - 10.0f), h / 2.0f }, lit, 6.0f);
}
} // namespace vorloui
