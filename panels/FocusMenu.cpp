/*
 * Shows a popup list inside a larger component, and a key that displays the current focus and asks
 * for such a list. Opening stores the items, ticks and callback, fixes the list's rectangle and
 * starts a short fade driven by a timer; a mouse press closes the list first and then reports the
 * picked index. Items are plain strings in which "-" is a separator and a leading '#' a heading,
 * and indices count those rows too. Measuring, hit testing and painting each walk the items from
 * the top, so their row heights must stay equal.
 */
#include "panels/FocusMenu.h"
#include "panels/KeyPanels.h"

#include "analysis/Focus.h"
#include "platform/Clock.h"
#include "ui_kit/DrawingHelpers.h"
#include "ui_kit/Fonts.h"
#include "ui_kit/Palette.h"

#include <cmath>

namespace velkui
{
namespace
{
    const juce::Colour listBody { 0xff20201e };

    // The list is as wide as its widest text; only a text wider than the whole
    // window (a long file name) is squeezed, and past that cut with an ellipsis.
    void drawRowText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, const juce::Font& font, juce::Colour colour)
    {
        g.setFont (font);
        g.setColour (colour);

        if (font.getStringWidthFloat (text) <= box.getWidth())
            g.drawText (text, box, juce::Justification::centredLeft, false);
        else
            g.drawFittedText (text, box.toNearestInt(), juce::Justification::centredLeft, 1, 0.8f);
    }

} // namespace

const juce::String focusTooltip { "What's on the track. Insights uses it to judge what's normal and to name what it hears, and DYN bands use it to set how quickly they react. On its own it doesn't change the sound." };

void fillDownTriangle (juce::Graphics& g, float x, float y, float width, juce::Colour colour)
{
    juce::Path triangle;
    triangle.addTriangle (x, y, x + width, y, x + width / 2.0f, y + 0.58f * width);
    g.setColour (colour);
    g.fillPath (triangle);
}

// All points scale with size around the box's centre, so the box only places the tick. The stroke
// scales too but never drops below 1.3 px: a size of 10 gives 1.6.
void drawTick (juce::Graphics& g, juce::Rectangle<float> box, float size, juce::Colour colour)
{
    const auto c = box.getCentre();
    juce::Path tick;
    tick.startNewSubPath (c.x - 0.42f * size, c.y + 0.02f * size);
    tick.lineTo (c.x - 0.12f * size, c.y + 0.32f * size);
    tick.lineTo (c.x + 0.45f * size, c.y - 0.36f * size);
    g.setColour (colour);
    g.strokePath (tick, juce::PathStrokeType (juce::jmax (1.3f, 0.16f * size), juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

//==============================================================================
FocusMenu::FocusMenu()
{
    setWantsKeyboardFocus (true);
    setVisible (false);
}

FocusMenu::~FocusMenu() = default;

float FocusMenu::itemHeight (int index) const
{
    return items[index] == "-" ? separatorHeight : rowHeight;
}

bool FocusMenu::isPickable (int index) const
{
    // StringArray returns an empty string for an index out of range, so reading the text before
    // the range check below is harmless.
    const auto& text = items[index];
    return juce::isPositiveAndBelow (index, items.size()) && text != "-" && ! text.startsWithChar ('#');
}

juce::Font FocusMenu::headerFont() { return quorvelui::font (9.0f, 2, 0.08f); }
juce::Font FocusMenu::itemFont() { return quorvelui::font (10.5f, 2, 0.08f); }

float FocusMenu::widestItem() const
{
    // Text starts 10 px into the row box, which sits 4 px inside the list; rows
    // keep the tick column free on their right whether ticked or not.
    auto widest = 0.0f;

    for (int i = 0; i < items.size(); ++i)
    {
        const auto& text = items[i];

        if (text == "-")
            continue;

        if (text.startsWithChar ('#'))
            widest = juce::jmax (widest, headerFont().getStringWidthFloat (text.substring (1).toUpperCase()) + 2.0f * (padding + 10.0f));
        else
            widest = juce::jmax (widest, itemFont().getStringWidthFloat (text.toUpperCase()) + 2.0f * padding + 10.0f + tickColumn);
    }

    // Rounded up with 2 px to spare, so that fractions of a pixel don't push the widest row into
    // the squeezed drawing of drawRowText().
    return std::ceil (widest + 2.0f);
}

juce::Rectangle<float> FocusMenu::placeList (juce::Rectangle<int> anchor, float width, float height) const
{
    // Inside this component with a margin: below the anchor where it fits,
    // else above it, else as low as the window allows.
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // Narrowed to the window less its margins, but not below minimumWidth, even if the window is
    // smaller than that.
    width = juce::jmin (width, juce::jmax (minimumWidth, w - 2.0f * edgeMargin));

    juce::Rectangle<float> area { (float) anchor.getX(), (float) anchor.getBottom() + 4.0f, width, height };

    if (area.getRight() > w - edgeMargin)
        area.setX (w - edgeMargin - width);

    // Runs after the right edge was corrected, and only for a list that fits between the margins;
    // a wider one keeps its right edge in place.
    if (area.getX() < edgeMargin && width <= w - 2.0f * edgeMargin)
        area.setX (edgeMargin);

    if (area.getBottom() > h - edgeMarginVertical)
    {
        // For an anchor from 300 to 330 and a list 200 high, the list would start at 334 below or
        // at 96 above. If neither fits, it may cover the anchor, and a list taller than the window
        // starts at 0.
        const auto above = (float) anchor.getY() - 4.0f - height;

        if (above >= edgeMarginVertical)
            area.setY (above);
        else
            area.setY (juce::jmax (0.0f, h - edgeMarginVertical - height));
    }

    return area;
}

void FocusMenu::show (juce::Rectangle<int> anchor, juce::StringArray newItems, juce::Array<bool> newTicks, std::function<void (int)> newOnPick)
{
    items = std::move (newItems);
    ticks = std::move (newTicks);
    onPick = std::move (newOnPick);
    hoveredRow = -1;
    // Lets mouseDown() notice that a callback opened another list, even one that was given no
    // callback.
    ++showCount;

    auto height = 2.0f * padding;

    for (int i = 0; i < items.size(); ++i)
        height += itemHeight (i);

    // Placed from this component's current size, so the size has to be set before show(). The
    // rectangle isn't worked out again until the next show().
    listArea = placeList (anchor, juce::jmax ((float) anchor.getWidth(), minimumWidth, widestItem()), height);

    openedAtMs = vk05platform::nowMilliseconds();
    startTimer (16);

    // Remember who had the keys, unless a list was already open and holds them.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent(); focused != nullptr && focused != this && ! isParentOf (focused))
        focusBeforeShow = focused;

    // Visibility comes before the focus request, since JUCE gives the keyboard only to a component
    // that is showing; the test below covers a hidden parent.
    setVisible (true);
    toFront (false);

    if (isShowing())
        grabKeyboardFocus();

    repaint();
}

void FocusMenu::close()
{
    stopTimer();

    const auto previous = focusBeforeShow;
    focusBeforeShow = nullptr;
    // Read before hiding, because a hidden component loses the focus. It is handed back only if
    // the list still held it, so closing doesn't take the keys from something the user has moved
    // on to.
    const auto hadFocus = hasKeyboardFocus (true);

    setVisible (false);

    if (hadFocus && previous != nullptr && previous->isShowing())
        previous->grabKeyboardFocus();
}

// Gives the item's index, or -1 for a heading, a separator, the padding or a point outside the
// list.
int FocusMenu::rowAt (juce::Point<float> p) const
{
    const auto inner = listArea.reduced (padding);

    if (! inner.contains (p))
        return -1;

    auto top = inner.getY();

    for (int i = 0; i < items.size(); ++i)
    {
        const auto h = itemHeight (i);

        if (p.y >= top && p.y < top + h)
            return isPickable (i) ? i : -1;

        top += h;
    }

    return -1;
}

void FocusMenu::mouseMove (const juce::MouseEvent& e)
{
    const auto row = rowAt (e.position);

    if (row != hoveredRow)
    {
        hoveredRow = row;
        repaint();
    }
}

void FocusMenu::mouseDown (const juce::MouseEvent& e)
{
    // The row is looked up first and the list closed before the callback runs, so the callback may
    // call show() again without this close() hiding the new list. A press that hits no pickable
    // row just closes it.
    const auto row = rowAt (e.position);
    close();

    if (row < 0 || onPick == nullptr)
        return;

    // The pick may open the next menu, which replaces onPick while it runs:
    // call a moved-out copy, and keep it stored unless a new list took its place.
    auto callback = std::move (onPick);
    // A moved-from std::function has no guaranteed state, so it is emptied by hand; the test after
    // the call depends on that.
    onPick = nullptr;
    const auto showsBefore = showCount;
    // The callback may delete this menu. The pointer then turns null, and no member is touched
    // afterwards.
    const juce::Component::SafePointer<FocusMenu> self (this);

    callback (row);

    if (self != nullptr && showCount == showsBefore && onPick == nullptr)
        onPick = std::move (callback);
}

bool FocusMenu::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Only a bare Escape closes the list; other keys return false and go on to the parent.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        close();
        return true;
    }

    return false;
}

void FocusMenu::timerCallback()
{
    repaint();

    // timerRunMs must not be shorter than fadeMs, or the repaints would end with the list still
    // half faded.
    if (vk05platform::nowMilliseconds() - openedAtMs > timerRunMs)
        stopTimer();
}

void FocusMenu::paint (juce::Graphics& g)
{
    namespace palette = quorvelui::palette;

    const auto t = juce::jlimit (0.0, 1.0, (vk05platform::nowMilliseconds() - openedAtMs) / fadeMs);
    // A cubic ease-out, fast at first: halfway through the time d is already 0.875, and the list
    // sits 0.75 px above its place. Hit testing ignores this shift and uses the final rectangle.
    const auto d = (float) (1.0 - std::pow (1.0 - t, 3.0));
    const auto fading = d < 1.0f;

    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::translation (0.0f, -6.0f * (1.0f - d)));

    // The layer fades the list as one picture; separate alphas would let the shadow and body show
    // through the rows. The flag is worked out once so that the begin and the end always pair up.
    if (fading)
        g.beginTransparencyLayer (d);

    quorvelui::drawSoftShadow (g, listArea, 6.0f, 12.0f, { 0.0f, 4.0f }, 0.55f, false);

    g.setColour (listBody);
    g.fillRoundedRectangle (listArea, 6.0f);
    g.setColour (palette::line);
    g.drawRoundedRectangle (listArea, 6.0f, 1.0f);

    const auto captionFont = headerFont();
    const auto rowFont = itemFont();
    const auto rowX = listArea.getX() + 4.0f;
    const auto rowW = listArea.getWidth() - 8.0f;
    auto y = listArea.getY() + padding;

    for (int i = 0; i < items.size(); ++i)
    {
        const auto& text = items[i];

        if (text == "-")
        {
            g.setColour (palette::line);
            g.fillRect (listArea.getX() + 10.0f, y + 4.0f, listArea.getWidth() - 20.0f, 1.0f);
            y += separatorHeight;
            continue;
        }

        if (text.startsWithChar ('#'))
        {
            drawRowText (g, text.substring (1).toUpperCase(), { rowX + 10.0f, y, juce::jmax (0.0f, rowW - 20.0f), 26.0f }, captionFont, palette::textFaint);
            y += rowHeight;
            continue;
        }

        const auto hovered = i == hoveredRow;
        // ticks may be shorter than items; rows past its end are unticked.
        const auto ticked = i < ticks.size() && ticks[i];

        if (hovered)
            drawKey (g, { rowX, y, rowW, 26.0f }, false, true, true);

        if (ticked)
            drawTick (g, { rowX + rowW - 24.0f, y, 22.0f, 26.0f }, 10.0f, palette::text);

        drawRowText (g, text.toUpperCase(), { rowX + 10.0f, y, juce::jmax (0.0f, rowW - 10.0f - tickColumn), 26.0f }, rowFont, ticked || hovered ? palette::text : palette::textDim);
        y += rowHeight;
    }

    if (fading)
        g.endTransparencyLayer();
}

//==============================================================================
FocusKeys::FocusKeys (juce::RangedAudioParameter& focus)
    : focusParameter (focus),
      attachment (focus, [this] (float value)
                  {
                      currentIndex = juce::roundToInt (value);
                      repaint(); })
{
    // Fills currentIndex at once, so the first paint shows the parameter's value.
    attachment.sendInitialUpdate();
    setTooltip (focusTooltip);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle ("Focus");
}

FocusKeys::~FocusKeys() = default;

void FocusKeys::mouseMove (const juce::MouseEvent&)
{
    if (! hovered)
    {
        hovered = true;
        repaint();
    }
}

void FocusKeys::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void FocusKeys::mouseDown (const juce::MouseEvent&)
{
    if (onShowList == nullptr)
        return;

    auto area = getBounds();

    // getBounds() leaves out the component's own transform, so it is applied here to give the
    // key's place as the parent sees it.
    if (! getTransform().isIdentity())
        area = area.transformedBy (getTransform());

    onShowList (area);
}

void FocusKeys::paint (juce::Graphics& g)
{
    namespace palette = quorvelui::palette;

    drawKey (g, getLocalBounds().toFloat(), false, hovered, true);

    const auto& names = velk::getFocusNames();
    // An index outside the names leaves the key blank but for its triangle.
    const auto name = juce::isPositiveAndBelow (currentIndex, names.size()) ? names[currentIndex].toUpperCase() : juce::String();
    const auto font = quorvelui::font (11.0f, 2, 0.08f);
    const auto w = std::ceil (font.getStringWidthFloat (name));
    const auto colour = hovered ? palette::text : palette::textDim;
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    // Centres the name, a 9 px gap and the 7 px triangle as one group: a 50 px name on a 120 px
    // key starts at 27, and the triangle ends at 93, 27 from the right.
    const auto x0 = width / 2.0f - (w + 9.0f + 7.0f) / 2.0f;

    // The box is 4 px wider than the measured name, so rounding doesn't cut it; the extra stays
    // within the gap before the triangle.
    quorvelui::drawText (g, name, { x0, 0.0f, w + 4.0f, height }, font, colour, juce::Justification::centredLeft);
    fillDownTriangle (g, x0 + w + 9.0f, height / 2.0f - 1.5f, 7.0f, colour);
}
} // namespace velkui
