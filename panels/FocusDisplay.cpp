/*
 * Paints and handles two dark display windows, one for choosing a focus and one for the reference
 * track. The focus window writes a choice to its parameter and takes its shown index back through
 * the attachment's callback, so changes made elsewhere follow the same path as its own steps. The
 * reference window holds no logic about loading: its public fields decide its text, its tooltip
 * and which callback a click runs, and whoever writes them must also repaint it. In both, hit
 * testing and painting rely on the same pixel offsets, which have to change together.
 */
#include "panels/FocusDisplay.h"

#include "ui_kit/ConsoleDrawing.h"
#include "ui_kit/DrawingHelpers.h"
#include "ui_kit/Fonts.h"
#include "ui_kit/Palette.h"

namespace vorloui
{
namespace palette = quorvelui::palette;

namespace
{
    // The step keys' face, from its top (lit or not) to its bottom, and their arrow.
    const juce::Colour stepKeyLitTop { 0xffeae5da };
    const juce::Colour stepKeyTop { 0xffe0dbd0 };
    const juce::Colour stepKeyBottom { 0xffc3beb3 };
    const juce::Colour stepKeyArrow { 0xff2a2f34 };

    constexpr float stepKeyWidth = 30.0f;
    constexpr float screenInset = 38.0f;

    void drawStepKey (juce::Graphics& g, juce::Rectangle<float> area, bool pointingLeft, bool lit)
    {
        const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

        g.setColour (palette::black.withAlpha ((juce::uint8) 89));
        // The shadow goes down first, shifted half a pixel right and 1.5 px down, so only its
        // lower and right edges show past the face.
        g.fillRoundedRectangle (x + 0.5f, y + 1.5f, w, h, 1.5f);

        g.setGradientFill (juce::ColourGradient (lit ? stepKeyLitTop : stepKeyTop, x, y, stepKeyBottom, x, y + h, false));
        g.fillRoundedRectangle (area, 1.5f);

        const auto c = area.getCentre();
        const auto tipX = pointingLeft ? c.x - 4.5f : c.x + 4.5f;
        const auto baseX = pointingLeft ? c.x + 3.5f : c.x - 3.5f;

        juce::Path arrow;
        arrow.addTriangle (tipX, c.y, baseX, c.y - 5.0f, baseX, c.y + 5.0f);
        g.setColour (stepKeyArrow);
        g.fillPath (arrow);
    }
} // namespace

//==============================================================================
FocusSelect::FocusSelect (juce::RangedAudioParameter& focus)
    : parameter (focus),
      attachment (
          focus,
          [this] (float value)
          {
                      // The parameter's value arrives as a float in its own range and is rounded
                      // to an index into choices.
                      current = juce::roundToInt (value);
                      repaint(); },
          nullptr)
{
    // Runs the callback above at once, so current matches the parameter before the first paint
    // instead of staying at 0 until a change.
    attachment.sendInitialUpdate();
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle ("Focus");
}

// Ranges include their left edge and exclude their right one, so no point belongs to two parts. At
// a width of 300 the keys cover 0 to 30 and 270 to 300, the screen 38 to 262, and the 8 px gaps
// give -1. The keys are tested first and so win over the screen if the component is very narrow.
int FocusSelect::hitPart (juce::Point<float> p) const noexcept
{
    const auto w = (float) getWidth();

    if (p.y < 0.0f || p.y >= (float) getHeight())
        return -1;

    if (p.x >= 0.0f && p.x < stepKeyWidth)
        return 0;

    if (p.x >= w - stepKeyWidth && p.x < w)
        return 2;

    if (p.x >= screenInset && p.x < w - screenInset)
        return 1;

    return -1;
}

void FocusSelect::mouseMove (const juce::MouseEvent& e)
{
    const auto part = hitPart (e.position);

    if (part != hovered)
    {
        hovered = part;
        repaint();
    }
}

void FocusSelect::mouseExit (const juce::MouseEvent&)
{
    hovered = -1;
    repaint();
}

void FocusSelect::mouseDown (const juce::MouseEvent& e)
{
    switch (hitPart (e.position))
    {
        case 0:
            step (-1);
            break;
        case 2:
            step (1);
            break;
        case 1:
            if (onShowList)
                onShowList (getBoundsInParent());
            break;
        default:
            break;
    }
}

void FocusSelect::step (int direction)
{
    const auto n = choices.size();

    // The editor fills the choices before showing the display; without any there is nowhere to step.
    if (n <= 0)
        return;

    // The remainder of a negative number is negative in C++, hence the added n: with 5 choices,
    // stepping back from 0 gives -1, then 4, and stepping on from 4 gives 0.
    const auto next = ((current + direction) % n + n) % n;
    // Sent as one whole gesture, so a host sees a begin, a change and an end. current isn't set
    // here; it follows when the attachment calls back.
    attachment.setValueAsCompleteGesture ((float) juce::jlimit (0, n - 1, next));
}

void FocusSelect::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    drawStepKey (g, { 0.0f, 0.0f, stepKeyWidth, h }, true, hovered == 0);
    drawStepKey (g, { w - stepKeyWidth, 0.0f, stepKeyWidth, h }, false, hovered == 2);

    drawScreen (g, { screenInset, 0.0f, w - 2.0f * screenInset, h }, 3.0f);

    // The index can lie outside choices, for one while the list is still empty; the screen then
    // shows no name.
    const auto name = juce::isPositiveAndBelow (current, choices.size()) ? choices[current].toUpperCase() : juce::String();
    quorvelui::drawText (g, name, { 50.0f, 0.0f, juce::jmax (0.0f, w - 88.0f), h }, quorvelui::font (12.5f, 2, 0.06f), palette::ledGreen.withAlpha ((juce::uint8) (hovered == 1 ? 255 : 230)), juce::Justification::centredLeft);

    juce::Path mark;
    mark.addTriangle (w - 56.0f, h / 2.0f - 2.0f, w - 48.0f, h / 2.0f - 2.0f, w - 52.0f, h / 2.0f + 3.0f);
    g.setColour (palette::ledGreen.withAlpha ((juce::uint8) 178));
    g.fillPath (mark);
}

//==============================================================================
ReferenceBar::ReferenceBar()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle ("Reference");
}

bool ReferenceBar::inCloseArea (juce::Point<float> p) const noexcept
{
    const auto w = (float) getWidth();
    // A strip 24 px wide over the full height, centred on the cross that paint() draws from w -
    // 20.5 to w - 7.5, so the target is larger than the mark.
    return p.x >= w - 26.0f && p.x < w - 2.0f && p.y >= 0.0f && p.y < (float) getHeight();
}

// The order of the tests is the priority: measuring hides a failure, and a failure with a message
// hides the loaded name. A failure without a message falls through to the name or the invitation.
// A progress of 0.426 reads as 43%.
juce::String ReferenceBar::getDisplayText() const
{
    if (measuring)
        return "MEASURING " + juce::String (juce::roundToInt (progress * 100.0f)) + "%";

    if (failed && loaderText.isNotEmpty())
        return loaderText.toUpperCase();

    if (referenceName.isNotEmpty())
        return "REF  " + referenceName.toUpperCase();

    return "LOAD A REFERENCE TRACK";
}

juce::Font ReferenceBar::textFont() { return quorvelui::font (11.0f, 2, 0.05f); }

juce::Rectangle<float> ReferenceBar::displayTextBox() const
{
    const auto w = (float) getWidth();
    // The text starts at 34, right of the icon, and leaves 26 px for the close mark when a
    // reference is loaded, else 8. A bar 300 px wide gives 240 or 258.
    const auto textWidth = juce::jmax (0.0f, juce::jmax (0.0f, w - 34.0f) - (referenceName.isNotEmpty() ? 26.0f : 8.0f));
    return juce::Rectangle<float> (34.0f, 0.0f, textWidth, (float) getHeight()).toNearestInt().toFloat();
}

bool ReferenceBar::displayTextFits() const
{
    // Must use the same text, font, width, line count and squeeze as the drawing in paint(), or
    // the tooltip would misjudge whether the text was cut.
    return quorvelui::wrapText (getDisplayText(), textFont(), displayTextBox().getWidth(), textLines, textSqueeze).complete;
}

juce::String ReferenceBar::getTooltip()
{
    const auto hasReference = referenceName.isNotEmpty();
    const auto stillLoaded = "\n\nThe reference still loaded is " + referenceName + juce::String::fromUTF8 (": the \xe2\x9c\x95 removes it.");

    // Over the close mark: say which reference it removes.
    if (hasReference && ! measuring && hovered == 2)
        return "Remove the reference " + referenceName + ".";

    // A failure is read whole, and never taken for the loaded reference.
    if (! measuring && failed && loaderText.isNotEmpty())
        return loaderText + (hasReference ? stillLoaded : juce::String());

    // The text set through setTooltip(). When the bar's own text is cut, the whole of it comes
    // first and this follows after a blank line.
    const auto usual = SettableTooltipClient::getTooltip();

    if (! displayTextFits())
        return hasReference && ! measuring ? "Reference: " + referenceName + (usual.isNotEmpty() ? "\n\n" + usual : juce::String())
                                           : getDisplayText() + (usual.isNotEmpty() ? "\n\n" + usual : juce::String());

    return usual;
}

void ReferenceBar::mouseMove (const juce::MouseEvent& e)
{
    // Without a reference there is no close mark, so the whole bar counts as part 1.
    const auto part = referenceName.isNotEmpty() && inCloseArea (e.position) ? 2 : 1;

    if (part != hovered)
    {
        hovered = part;
        repaint();
    }
}

void ReferenceBar::mouseExit (const juce::MouseEvent&)
{
    hovered = -1;
    repaint();
}

void ReferenceBar::mouseUp (const juce::MouseEvent& e)
{
    // JUCE sends the release to the component that was pressed, even when the pointer has left it,
    // so dragging off the bar cancels the click. While measuring, none of the three callbacks can
    // run.
    if (measuring || ! getLocalBounds().toFloat().contains (e.position))
        return;

    const auto& action = referenceName.isEmpty() ? onLoad : (inCloseArea (e.position) ? onRemove : onMenu);

    if (action)
        action();
}

void ReferenceBar::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // Dims the icon and the text when the reference doesn't apply; the close mark and the drop
    // highlight keep their strength.
    const auto d = applies ? 1.0f : 0.45f;
    const auto hasReference = referenceName.isNotEmpty();

    drawScreen (g, { 0.0f, 0.0f, w, h }, 3.0f);

    if (dropHighlight)
    {
        g.setColour (quorvelui::withAlpha (palette::ledGreen, 0.12f));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);
        g.setColour (palette::ledGreen);
        g.drawRoundedRectangle (0.75f, 0.75f, juce::jmax (0.0f, w - 1.5f), juce::jmax (0.0f, h - 1.5f), 3.0f, 1.5f);
    }

    const auto iconColour = quorvelui::withAlpha (palette::ledGreen, (hovered == 1 ? 1.0f : 0.85f) * d);
    const auto gy = h / 2.0f - 8.0f;

    juce::Path tray;
    tray.startNewSubPath (8.0f, gy + 10.0f);
    tray.lineTo (8.0f, gy + 16.0f);
    tray.lineTo (24.0f, gy + 16.0f);
    tray.lineTo (24.0f, gy + 10.0f);
    g.setColour (iconColour);
    g.strokePath (tray, juce::PathStrokeType (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.drawLine (16.0f, gy + 12.0f, 16.0f, gy + 1.0f, 1.6f);

    juce::Path head;
    head.addTriangle (11.5f, gy + 5.5f, 20.5f, gy + 5.5f, 16.0f, gy);
    g.fillPath (head);

    const auto textBox = displayTextBox();
    const auto textWidth = textBox.getWidth();
    const auto textAlpha = (hasReference || hovered == 1 ? 0.95f : 0.7f) * d;
    quorvelui::drawWrappedText (g, getDisplayText(), textBox, textFont(), quorvelui::withAlpha (palette::ledGreen, textAlpha), juce::Justification::centredLeft, textSqueeze, textLines);

    if (measuring)
    {
        g.setColour (quorvelui::withAlpha (palette::ledGreen, 0.5f));
        // The bar grows along the text's width: at 258 px, a progress of 0.5 fills 129. The clamp
        // keeps it inside the text box.
        g.fillRect (34.0f, h - 4.0f, textWidth * juce::jlimit (0.0f, 1.0f, progress), 1.5f);
    }
    else if (hasReference)
    {
        // Works out to h - 5.5, matching the 5.5 px inset at the top; on a bar lower than 11 px it
        // stops at 5.5, so the cross flattens instead of turning over.
        const auto bottom = juce::jmax (0.0f, h - 11.0f) + 5.5f;
        g.setColour (quorvelui::withAlpha (palette::ledGreen, hovered == 2 ? 1.0f : 0.6f));
        g.drawLine (w - 20.5f, 5.5f, w - 7.5f, bottom, 1.4f);
        g.drawLine (w - 7.5f, 5.5f, w - 20.5f, bottom, 1.4f);
    }
}
} // namespace vorloui
