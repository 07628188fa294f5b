/*
 * Paints JUCE's stock widgets in one dark scheme. The constructor fills the colour table that
 * JUCE's own drawing code looks up, while the overrides draw the rest directly from the palette.
 * Single components vary their look through properties read at paint time, such as "quiet" on
 * buttons or "dia", "bipolar" and "accent" on rotary sliders. Several methods work in pairs and
 * share numbers: menu sizing with menu drawing, combo text placement with the arrow, and tooltip
 * bounds with tooltip drawing. Change both sides together.
 */
#include "ui_kit/Look.h"

#include "platform/Clock.h"
#include "ui_kit/DrawingHelpers.h"
#include "ui_kit/Fonts.h"
#include "ui_kit/Palette.h"

namespace quorvelui
{
namespace
{
    const juce::Colour windowBackground { 0xff20201e };
    const juce::Colour highlightBrown { 0xff3a2a1e };
    const juce::Colour fieldBackground { 0xff262624 };
    const juce::Colour editorBackground { 0xff1b1b19 };

    // Both getTooltipBounds and drawTooltip lay out through here, so the measured box fits the
    // drawn text. Lines wrap at 280 px, and the huge height limit keeps long texts from being cut.
    juce::TextLayout layoutTooltip (const juce::String& text)
    {
        juce::AttributedString attributed;
        attributed.setJustification (juce::Justification::left);
        attributed.setWordWrap (juce::AttributedString::byWord);
        attributed.append (text, font (13.0f, 0), palette::text);

        juce::TextLayout layout;
        layout.createLayout (attributed, 280.0f, 1.0e7f);
        return layout;
    }

    // Reads a colour stored as an integer property. Going through int64 to uint32 keeps the bits
    // of a negative int: -1 becomes 0xffffffff, opaque white.
    juce::Colour colourProperty (const juce::Component& component, const juce::Identifier& name, juce::Colour fallback)
    {
        const auto& properties = component.getProperties();

        if (! properties.contains (name))
            return fallback;

        return juce::Colour ((juce::uint32) static_cast<juce::int64> (properties[name]));
    }
} // namespace

Look::Look()
{
    // These entries serve widgets, or parts of them, that JUCE paints itself. A colour set on a
    // component takes precedence over the one here.
    setColour (juce::ResizableWindow::backgroundColourId, windowBackground);
    setColour (juce::PopupMenu::backgroundColourId, windowBackground);
    setColour (juce::PopupMenu::textColourId, palette::text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, highlightBrown);
    setColour (juce::PopupMenu::highlightedTextColourId, palette::accent);
    setColour (juce::PopupMenu::headerTextColourId, palette::textDim);
    setColour (juce::ComboBox::textColourId, palette::text);
    setColour (juce::ComboBox::backgroundColourId, fieldBackground);
    setColour (juce::ComboBox::outlineColourId, palette::line);
    setColour (juce::ComboBox::arrowColourId, palette::textDim);
    setColour (juce::Label::textColourId, palette::text);
    setColour (juce::TextEditor::backgroundColourId, editorBackground);
    setColour (juce::TextEditor::textColourId, palette::text);
    setColour (juce::TextEditor::highlightColourId, highlightBrown);
    setColour (juce::TextEditor::highlightedTextColourId, palette::accent);
    setColour (juce::TextEditor::outlineColourId, palette::line);
    setColour (juce::TextEditor::focusedOutlineColourId, palette::accent);
    setColour (juce::CaretComponent::caretColourId, palette::accent);
    setColour (juce::AlertWindow::backgroundColourId, windowBackground);
    setColour (juce::AlertWindow::textColourId, palette::text);
    setColour (juce::AlertWindow::outlineColourId, palette::line);
    setColour (juce::TextButton::buttonColourId, fieldBackground);
    setColour (juce::TextButton::textColourOffId, palette::text);
    setColour (juce::TextButton::textColourOnId, palette::accent);
    setColour (juce::TooltipWindow::backgroundColourId, windowBackground);
    setColour (juce::TooltipWindow::textColourId, palette::text);
    setColour (juce::BubbleComponent::backgroundColourId, windowBackground);
    setColour (juce::BubbleComponent::outlineColourId, palette::line);
    setColour (juce::Slider::textBoxTextColourId, palette::text);
    // Transparent background and outline let a slider's value text sit directly on whatever lies
    // behind it.
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxHighlightColourId, highlightBrown);
}

Look::~Look() = default;

//==============================================================================
void Look::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted, bool down)
{
    // Shapes start at 0.5, so 1 px less in size leaves half a pixel free on each side. The clamp
    // covers buttons of zero size.
    const auto w = juce::jmax (0.0f, (float) button.getWidth() - 1.0f);
    const auto h = juce::jmax (0.0f, (float) button.getHeight() - 1.0f);
    const auto corner = h / 2.0f;
    const auto on = button.getToggleState();

    // A "quiet" button has no outline and shows its toggle state as a dot at the left.
    if (static_cast<bool> (button.getProperties().getWithDefault ("quiet", false)))
    {
        // A press gives 0.07 with or without hover. At rest the value is 0 and the fill is
        // skipped.
        const auto background = highlighted ? (down ? 0.07f : 0.04f) : (down ? 0.07f : 0.0f);

        if (background > 0.0f)
        {
            g.setColour (withAlpha (palette::white, background));
            g.fillRoundedRectangle (0.5f, 0.5f, w, h, corner);
        }

        // Top of the 7 px dot, which centres it vertically: a height of 24 gives corner 11.5 and y
        // 8.5, so the dot spans 8.5 to 15.5 around 12.
        const auto y = corner - 3.0f;

        if (on)
        {
            // The 13 px halo shares the dot's centre and is drawn first, so the dot stays crisp on
            // top.
            g.setColour (palette::accent.withAlpha ((juce::uint8) 64));
            g.fillEllipse (8.0f, y - 3.0f, 13.0f, 13.0f);
            g.setColour (palette::accent);
            g.fillEllipse (11.0f, y, 7.0f, 7.0f);
        }
        else
        {
            g.setColour (palette::textFaint);
            g.drawEllipse (11.0f, y, 7.0f, 7.0f, 1.0f);
        }

        return;
    }

    // Pressed outranks hovered. The fill ignores the toggle state, which the outline below shows
    // instead.
    g.setColour (withAlpha (palette::white, down ? 0.08f : (highlighted ? 0.05f : 0.02f)));
    g.fillRoundedRectangle (0.5f, 0.5f, w, h, corner);

    g.setColour (on ? palette::accent.withAlpha ((juce::uint8) 204) : withAlpha (palette::white, highlighted ? 0.22f : 0.14f));
    // Inset by another half pixel so that the 1 px stroke falls inside the filled shape.
    g.drawRoundedRectangle (1.0f, 1.0f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), corner, 1.0f);
}

// The button height is ignored: captions keep one size however tall the button is.
juce::Font Look::getTextButtonFont (juce::TextButton&, int)
{
    return font (10.5f, 2, 0.08f);
}

void Look::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const auto on = button.getToggleState();
    // Half of the 16 px track is taken off to centre it vertically.
    const auto y = (float) button.getHeight() / 2.0f - 8.0f;

    g.setColour (on ? palette::good.withAlpha ((juce::uint8) 56) : palette::white.withAlpha ((juce::uint8) 10));
    g.fillRoundedRectangle (1.0f, y, 30.0f, 16.0f, 8.0f);

    g.setColour (on ? palette::good.withAlpha ((juce::uint8) 178) : withAlpha (palette::white, highlighted ? 0.22f : 0.14f));
    g.drawRoundedRectangle (1.5f, y + 0.5f, 29.0f, 15.0f, 8.0f, 1.0f);

    // The track spans x 1 to 31. The thumb covers 18 to 28 when on and 4 to 14 when off, 3 px from
    // the nearer end in both cases.
    if (on)
    {
        g.setColour (palette::good.brighter (0.3f));
        g.fillEllipse (18.0f, y + 3.0f, 10.0f, 10.0f);
    }
    else
    {
        g.setColour (highlighted ? palette::textDim : palette::textFaint);
        g.fillEllipse (4.0f, y + 3.0f, 10.0f, 10.0f);
    }

    // The caption starts at 40, 9 px after the track. It brightens on hover even while the switch
    // is off.
    drawText (g, button.getButtonText(), { 40.0f, 0.0f, juce::jmax (0.0f, (float) button.getWidth() - 40.0f), (float) button.getHeight() }, font (10.0f, 2, 0.08f), on || highlighted ? palette::text : palette::textDim, juce::Justification::centredLeft);
}

//==============================================================================
void Look::drawBubble (juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>&, const juce::Rectangle<float>& body)
{
    // The tip position is not used, so the bubble is a plain rounded box without an arrow. The
    // shadow goes first because the body must cover its inner part.
    drawSoftShadow (g, body, 5.0f, 8.0f, { 0.0f, 2.0f }, 0.5f, false);
    g.setColour (editorBackground);
    g.fillRoundedRectangle (body, 5.0f);
}

void Look::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea, juce::TextLayout& layout)
{
    const auto bounds = alert.getLocalBounds();

    g.setColour (windowBackground);
    g.fillRect (bounds);
    g.setColour (palette::line);
    g.drawRect (bounds, 1);
    g.setColour (palette::accent);
    // Painted after the outline, so the accent bar covers the box's top edge.
    g.fillRect (0, 0, bounds.getWidth(), 3);

    // Moves the text down by 6 px, and takes the same 6 off the height so that its bottom edge
    // stays within textArea.
    layout.draw (g, { (float) textArea.getX(), (float) textArea.getY() + 6.0f, (float) textArea.getWidth(), juce::jmax (0.0f, (float) textArea.getHeight() - 6.0f) });
}

int Look::getAlertWindowButtonHeight()
{
    return 30;
}

juce::Font Look::getAlertWindowTitleFont()
{
    return font (17.0f, 2);
}

juce::Font Look::getAlertWindowMessageFont()
{
    return font (14.0f, 0);
}

juce::Font Look::getAlertWindowFont()
{
    return font (13.0f, 1);
}

//==============================================================================
void Look::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (windowBackground);
    g.setColour (palette::line.withAlpha ((juce::uint8) 153));
    g.drawRect (0, 0, width, height, 1);
}

// Draws a row from its text and state flags alone; the shortcut text, icon and custom text colour
// passed in are ignored.
void Look::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool, const juce::String& text, const juce::String&, const juce::Drawable*, const juce::Colour*)
{
    const auto x = (float) area.getX(), y = (float) area.getY(), w = (float) area.getWidth(), h = (float) area.getHeight();

    // A separator has no text or state, so it ends here with a hairline inset by 10 px on both
    // sides.
    if (isSeparator)
    {
        g.setColour (palette::separator.brighter (0.2f));
        g.fillRect (x + 10.0f, y + h / 2.0f, w - 20.0f, 1.0f);
        return;
    }

    // Inactive rows get no highlight, so they do not look clickable under the mouse.
    if (isHighlighted && isActive)
    {
        g.setColour (highlightBrown);
        g.fillRoundedRectangle (x + 3.0f, y + 1.0f, juce::jmax (0.0f, w - 6.0f), juce::jmax (0.0f, h - 2.0f), 4.0f);
    }

    if (isTicked)
    {
        g.setColour (palette::accent);
        g.fillEllipse (x + 12.0f, y + h / 2.0f - 3.0f, 6.0f, 6.0f);
    }

    // Order of precedence: inactive first, then highlighted, then ticked. A ticked row under the
    // mouse therefore takes the accent colour.
    const auto colour = ! isActive ? palette::textFaint
                                   : (isHighlighted ? palette::accent : (isTicked ? palette::text : palette::textDim));

    // The 28 px at the left hold the tick dot, which spans 12 to 18. They stay free in unticked
    // rows too, so all texts line up.
    drawText (g, text, { x + 28.0f, y, juce::jmax (0.0f, w - 28.0f), h }, getPopupMenuFont(), colour, juce::Justification::centredLeft);
}

juce::Font Look::getPopupMenuFont()
{
    return font (14.5f, 1);
}

void Look::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int, int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = 9;
        return;
    }

    idealHeight = 30;
    // Measures with the font that drawPopupMenuItem uses. The 48 is its 28 px text offset plus 20
    // px at the right; rounding up first avoids losing part of a pixel: 60.3 gives 61 + 48 = 109.
    idealWidth = (int) std::ceil (getPopupMenuFont().getStringWidthFloat (text)) + 48;
}

int Look::getPopupMenuBorderSize()
{
    return 5;
}

//==============================================================================
void Look::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto w = juce::jmax (0.0f, (float) width - 1.0f);
    const auto h = juce::jmax (0.0f, (float) height - 1.0f);

    // Passing true counts child components as well, so the box stays lit while the mouse is over
    // its text label.
    g.setColour (box.isMouseOver (true) ? juce::Colour (0xff2c2c2a) : fieldBackground);
    g.fillRoundedRectangle (0.5f, 0.5f, w, h, 5.0f);

    // The accent frame marks an open popup, or keyboard focus in the box or one of its children.
    g.setColour (box.isPopupActive() || box.hasKeyboardFocus (true) ? palette::accent.withAlpha ((juce::uint8) 178) : palette::line);
    g.drawRoundedRectangle (0.5f, 0.5f, w, h, 5.0f, 1.0f);

    const auto midY = (float) height / 2.0f;
    juce::Path chevron;
    // The arrow spans from 20.5 to 11.5 px before the right edge, with its point midway at 16.
    // positionComboBoxText keeps the label clear of this space.
    chevron.startNewSubPath ((float) width - 20.5f, midY - 2.2f);
    chevron.lineTo ((float) width - 16.0f, midY + 2.6f);
    chevron.lineTo ((float) width - 11.5f, midY - 2.2f);

    g.setColour (box.isMouseOver() ? palette::text : palette::textDim);
    g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font Look::getComboBoxFont (juce::ComboBox&)
{
    return font (15.0f, 1);
}

void Look::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label ends 25 px before the right edge (5 + width - 30), which leaves 4.5 px before the
    // arrow.
    label.setBounds (5, 1, box.getWidth() - 30, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

void Look::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // Only a slider's own value label gets the custom drawing. A label with another parent, or
    // none, gives nullptr here and falls back to JUCE's drawing.
    auto* slider = dynamic_cast<juce::Slider*> (label.getParentComponent());

    if (slider == nullptr)
    {
        juce::LookAndFeel_V2::drawLabel (g, label);
        return;
    }

    // During editing a text editor lies over the label and shows the text; drawing it here too
    // would show it twice.
    if (label.isBeingEdited())
        return;

    const auto hot = slider->isMouseOverOrDragging() || label.isMouseOver();
    // The minus sign is replaced only in what is drawn. The label's text stays as it was, so
    // editing and parsing still see the original characters.
    drawText (g, withUnicodeMinus (label.getText()), label.getLocalBounds().toFloat(), label.getFont(), hot ? palette::text : palette::textDim, juce::Justification::centred);
}

//==============================================================================
void Look::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position, float startAngle, float endAngle, juce::Slider& slider)
{
    const auto& properties = slider.getProperties();
    const auto dia = static_cast<float> (static_cast<double> (properties.getWithDefault ("dia", 0.0)));
    // A positive "dia" fixes the diameter and places the knob 3 px below the top: dia 40 at y 0
    // puts the centre at 23. Without it the knob fills the shorter side, less 3 px at each edge,
    // and is centred.
    const auto diameter = dia > 0.0f ? dia : (float) juce::jmin (width, height) - 6.0f;
    const juce::Point<float> centre ((float) x + (float) width / 2.0f,
                                     dia > 0.0f ? (float) y + 3.0f + diameter / 2.0f : (float) y + (float) height / 2.0f);
    const auto b = diameter / 2.0f;
    const auto angle = startAngle + position * (endAngle - startAngle);

    const auto bipolar = static_cast<bool> (properties.getWithDefault ("bipolar", false));
    const auto enabled = slider.isEnabled();
    const auto hot = slider.isMouseOverOrDragging() && enabled;
    const auto accentColour = colourProperty (slider, "accent", palette::accent);
    // Alpha factor for the arcs and the pointer, which fade to 40 percent on a disabled slider.
    const auto j = enabled ? 1.0f : 0.4f;
    const auto strokeRound = juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    // Angles run clockwise from the top, as in the slider's rotary parameters. The stroke type is
    // copied because its thickness is set anew for each arc.
    auto strokeArc = [&] (float radius, float from, float to, float thickness, juce::Colour colour)
    {
        juce::Path arc;
        arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
        auto stroke = strokeRound;
        stroke.setStrokeThickness (thickness);
        g.setColour (colour);
        g.strokePath (arc, stroke);
    };

    // Track and value arc.
    const auto k = b - 2.0f;
    strokeArc (k, startAngle, endAngle, 1.6f, withAlpha (palette::white, 0.08f * j));

    // For a travel of 210 to 510 degrees, a bipolar arc starts at 360, straight up. Position 0.25
    // is 285 degrees, so the arc covers 285 to 360.
    const auto from = bipolar ? (startAngle + endAngle) / 2.0f : startAngle;

    // With rounded ends even an arc of no length could leave a dot, so nothing is drawn while the
    // value sits at the origin.
    if (std::abs (angle - from) > 0.01f)
    {
        // Left of a bipolar origin the value angle is the smaller one; sorting gives strokeArc a
        // rising range on both sides.
        const auto low = juce::jmin (from, angle), high = juce::jmax (from, angle);
        const auto glow = hot ? 1.5f : 1.0f;
        // Three strokes on one path, from wide and faint to narrow and bright, build up the glow.
        // The bright one must come last to stay on top.
        strokeArc (k, low, high, 7.0f, withAlpha (accentColour, 0.06f * glow * j));
        strokeArc (k, low, high, 4.0f, withAlpha (accentColour, 0.12f * glow * j));
        strokeArc (k, low, high, 2.0f, accentColour.brighter (hot ? 0.4f : 0.2f).withMultipliedAlpha (j));
    }

    // Body.
    const auto r = k - juce::jmax (6.0f, b * 0.17f);
    // The body keeps at least 6 px from the arc, more on large knobs: b = 30 gives k = 28 and r =
    // 22, while b = 50 gives k = 48 and r = 39.5.
    const juce::Rectangle<float> body (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);

    drawSoftShadow (g, body, 0.0f, r * 0.25f + 2.0f, { 0.0f, r * 0.06f + 1.5f }, 0.5f, true);

    // The gradient begins 0.4 r below the body's top and ends at its bottom, so the uppermost part
    // has one even tone.
    g.setGradientFill (juce::ColourGradient (juce::Colour (hot ? 0xff31312e : 0xff2a2a27), centre.x, body.getY() + 0.4f * r, juce::Colour (0xff1a1a18), centre.x, body.getY() + 2.0f * r, false));
    g.fillEllipse (body);

    const auto rim = juce::jmax (0.0f, 2.0f * r - 1.0f);
    g.setColour (palette::white.withAlpha ((juce::uint8) 18));
    g.drawEllipse (body.getX() + 0.5f, body.getY() + 0.5f, rim, rim, 1.0f);

    // Pointer.
    juce::Path pointer;
    // The pointer covers 55 to 88 percent of the body's radius, so it stays inside the rim at all
    // angles.
    pointer.startNewSubPath (pointAt (centre, 0.55f * r, angle));
    pointer.lineTo (pointAt (centre, 0.88f * r, angle));
    auto pointerStroke = strokeRound;
    // The 1.8 px minimum keeps it readable on small knobs; the width grows only once r exceeds 30.
    pointerStroke.setStrokeThickness (juce::jmax (1.8f, r * 0.06f));
    g.setColour (withAlpha (palette::text, j));
    g.strokePath (pointer, pointerStroke);
}

juce::Label* Look::createSliderTextBox (juce::Slider& slider)
{
    // The base class creates the label, and only its style is changed here. The slider that asked
    // for it takes ownership.
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);

    label->setFont (numberFont (13.0f, false));
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, palette::textDim);
    label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    // The when-editing colours apply to the text editor the label opens; drawLabel paints nothing
    // during that time.
    label->setColour (juce::Label::textWhenEditingColourId, palette::text);
    label->setColour (juce::Label::backgroundWhenEditingColourId, editorBackground);
    label->setColour (juce::Label::outlineWhenEditingColourId, palette::accent);

    return label;
}

juce::Font Look::getSliderPopupFont (juce::Slider&)
{
    return numberFont (13.0f, true);
}

int Look::getSliderPopupPlacement (juce::Slider&)
{
    return juce::BubbleComponent::above;
}

//==============================================================================
void Look::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    g.setColour (withAlpha (palette::textFaint, isMouseOver || isMouseDragging ? 0.8f : 0.35f));

    // Each pair is a distance from the bottom right corner. The three dots form a small triangle:
    // one nearest the corner, one to its left and one above it.
    for (auto [dx, dy] : { std::pair<float, float> { 5.0f, 5.0f }, { 10.0f, 5.0f }, { 5.0f, 10.0f } })
        g.fillEllipse ((float) w - dx - 2.0f, (float) h - dy - 2.0f, 2.0f, 2.0f);
}

// Measures the text and picks a spot beside the pointer, on the side facing the middle of
// parentArea, where there is more room.
juce::Rectangle<int> Look::getTooltipBounds (const juce::String& tipText, juce::Point<int> pointer, juce::Rectangle<int> parentArea)
{
    const auto startMs = vk05platform::nowMilliseconds();
    const auto layout = layoutTooltip (tipText);

    if (logSink)
        logSink ("tooltip shown: layout " + juce::String (vk05platform::nowMilliseconds() - startMs, 1)
                 + " ms (" + tipText.substring (0, 24) + "...)");

    // The 20 and 14 are twice the 10 and 7 px margins at which drawTooltip places the text.
    const auto boxWidth = (int) layout.getWidth() + 20;
    const auto boxHeight = (int) layout.getHeight() + 14;
    const auto centreX = parentArea.getX() + parentArea.getWidth() / 2;
    const auto centreY = parentArea.getY() + parentArea.getHeight() / 2;

    // In an area 1000 px wide from 0, a 200 px box with the pointer at 800 starts at 588; with the
    // pointer at 300 it starts at 312.
    const auto left = pointer.x > centreX ? pointer.x - boxWidth - 12 : pointer.x + 12;
    // The gap is larger below the pointer, 18 px against 8, because the cursor's shape extends
    // downwards.
    const auto top = pointer.y > centreY ? pointer.y - boxHeight - 8 : pointer.y + 18;

    // Pushes the box back inside where the offsets took it over an edge, and shrinks it if it is
    // larger than the area.
    return juce::Rectangle<int> (left, top, boxWidth, boxHeight).constrainedWithin (parentArea);
}

void Look::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour (editorBackground);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 5.0f);

    const auto startMs = vk05platform::nowMilliseconds();
    // The layout is built again because getTooltipBounds keeps none. The measured time covers this
    // and the drawing, but not the background fill.
    const auto layout = layoutTooltip (text);
    layout.draw (g, { 10.0f, 7.0f, juce::jmax (0.0f, (float) width - 20.0f), juce::jmax (0.0f, (float) height - 14.0f) });

    const auto elapsed = vk05platform::nowMilliseconds() - startMs;

    // Drawing can repeat for one tooltip, so only slow passes of more than 4 ms are reported.
    if (logSink && elapsed > 4.0)
        logSink ("tooltip drawn in " + juce::String (elapsed, 1) + " ms");
}
} // namespace quorvelui
