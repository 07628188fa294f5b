/*
 * Draws a one-row strip that presents a listening result and turns clicks on its painted keys into
 * callbacks. face() chooses what paint() shows, while keyAt() and referenceKeyAt() decide which
 * key a point hits; both sides take their rectangles from keyRect(), so a moved key moves for
 * drawing and clicking together. pickArea() selects the record that the text, keys, tooltip and
 * hover report refer to. Records, notes and flags are read from members on each call, so a change
 * shows up at the next repaint. Applying, soloing and loading are left to the callbacks; the strip
 * itself changes its paging, hover, swap and fade state.
 */
#include "panels/InsightStrip.h"

#include "analysis/Focus.h"
#include "analysis/InsightText.h"
#include "panels/DrawTimes.h"
#include "panels/FocusMenu.h"
#include "platform/Clock.h"
#include "processor/Vk05AudioProcessor.h"
#include "ui_kit/DrawingHelpers.h"
#include "ui_kit/Fonts.h"
#include "ui_kit/Palette.h"

#include <algorithm>
#include <cmath>

namespace velkui
{
namespace
{
    namespace palette = quorvelui::palette;

    const juce::Colour stripBody { 0xff20201e };
    const juce::Colour panelBody { 0xff262624 };
    const juce::Colour chooseLabel { 0xff1c1b19 };

    // The trailing spaces separate the caption from the title, because firstLine() appends the two
    // runs directly after each other.
    const char* const areaCaptions[] = { "LOW  ", "MID  ", "TOP  " };
    // Indexed directly by the processor's focus index in offLine(), with no range check, so the
    // order must follow the focus indices and the index must stay within 0 to 7.
    const char* const focusPhrases[] = { "a mix", "a vocal", "a guitar", "a snare", "a reverb", "a bass", "a drum bus", "keys" };

    juce::Font keyFont() { return quorvelui::font (10.0f, 2, 0.08f); }

    juce::Rectangle<int> wholePixels (juce::Rectangle<float> r) { return r.toNearestInt(); }

    // JUCE wraps to at most the given number of lines, squeezes glyphs no further than the given
    // scale, then shortens what still does not fit with an ellipsis. The box is rounded to whole
    // pixels first, since drawFittedText is given an integer rectangle here.
    void drawFitted (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, const juce::Font& font, juce::Colour colour, juce::Justification justification, int lines, float squeeze)
    {
        g.setFont (font);
        g.setColour (colour);
        g.drawFittedText (text, wholePixels (box), justification, lines, squeeze);
    }

    // One line squeezed down to the limit and then left to run on, never cut with an ellipsis.
    void drawSqueezed (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, juce::Font font, juce::Colour colour, juce::Justification justification, float squeeze)
    {
        const auto width = font.getStringWidthFloat (text);

        // Text 300 wide in a box of 270 gets a scale of 0.9. Text 400 wide would need 0.675, so a
        // limit of 0.85 wins and the line runs past the box. The font is a by-value copy, so the
        // caller's font keeps its scale.
        if (width > box.getWidth() && width > 0.0f)
            font.setHorizontalScale (juce::jmax (squeeze, box.getWidth() / width));

        quorvelui::drawText (g, text, box, font, colour, justification);
    }

    // The half-pixel inset keeps a one-pixel stroke inside the key: a 58 by 26 key is stroked
    // along a 57 by 25 path, whose outer edge lands on the key's bounds.
    void drawKeyOutline (juce::Graphics& g, juce::Rectangle<float> key, float corner, juce::Colour colour)
    {
        g.setColour (colour);
        g.drawRoundedRectangle (key.getX() + 0.5f, key.getY() + 0.5f, key.getWidth() - 1.0f, key.getHeight() - 1.0f, corner, 1.0f);
    }

    // Uses the same inset as the outline, so a fill and an outline drawn for one key share their
    // edge.
    void fillKey (juce::Graphics& g, juce::Rectangle<float> key, float corner, juce::Colour colour)
    {
        g.setColour (colour);
        g.fillRoundedRectangle (key.getX() + 0.5f, key.getY() + 0.5f, key.getWidth() - 1.0f, key.getHeight() - 1.0f, corner);
    }

    // Takes a zero-based band: 0 gives "band 1" and 5 gives "band 6", while 6 and 7 are the two
    // filters and carry no number.
    juce::String bandWords (int band)
    {
        if (band == 6)
            return "HP";

        if (band == 7)
            return "LP";

        return "band " + juce::String (band + 1);
    }
} // namespace

InsightStrip::InsightStrip (Vk05AudioProcessor& processorToUse)
    : processor (processorToUse)
{
}

InsightStrip::~InsightStrip() = default;

//==============================================================================
bool InsightStrip::isAreaView() const
{
    // The first record's number tells the two kinds of result apart: zero or below means one
    // record per area, above zero means a numbered finding held in slot 0.
    return suggestions[0].number <= 0;
}

// Live means there is something to act on: the record is valid and not suppressed. An index
// outside 0 to 2 gives false, so -1 may be passed.
bool InsightStrip::isLive (int area) const
{
    if (! juce::isPositiveAndBelow (area, 3))
        return false;

    const auto& r = suggestions[(size_t) area];
    return r.valid && ! r.suppressed;
}

// There is no separate busy flag: an area waits for a swap decision while it has a note and no
// applied band. Clearing the note or recording a band ends the state. The range check comes first
// so that a missed hit can be passed in without indexing the arrays.
bool InsightStrip::isBusy (int area) const
{
    return juce::isPositiveAndBelow (area, 3) && appliedBand[area] < 0 && busyNote[area].isNotEmpty();
}

// If several areas are busy the lowest index wins, so the swap dialog deals with one area at a
// time.
int InsightStrip::busyArea() const
{
    for (int a = 0; a < 3; ++a)
        if (isBusy (a))
            return a;

    return -1;
}

bool InsightStrip::isMeasuring() const
{
    return processor.getReferenceLoader().getState() == velk::ReferenceLoader::State::measuring;
}

int InsightStrip::pickArea() const
{
    if (suggestions[0].number > 0)
        return 0;

    // A held area is shown even when it is suppressed, as long as its record is valid. That lets
    // NEXT stop on an area with nothing to change instead of skipping over it.
    if (holdArea && juce::isPositiveAndBelow (currentArea, 3) && suggestions[(size_t) currentArea].valid)
        return currentArea;

    for (int i = 0; i < 3; ++i)
    {
        // Searches from the current area and wraps round, so a current area of 2 tries 2, 0, 1.
        // Adding 3 after the first remainder keeps a negative index usable: -1 becomes 2.
        const auto a = ((currentArea % 3 + 3) % 3 + i) % 3;

        if (isLive (a))
            return a;
    }

    // With no live record the result is still a usable index, not -1. Callers therefore check the
    // record's validity or isLive() before treating it as a result.
    return 0;
}

// An empty text ends the busy state everywhere; any other text makes each area without an applied
// band busy.
void InsightStrip::setAllBusyNotes (const juce::String& text)
{
    for (auto& note : busyNote)
        note = text;
}

// The order sets the priority: an open reference panel covers everything, and the switched-off
// message comes before results. A completed listen whose records are all valid and suppressed
// comes next, ahead of a pending swap. What remains, including the time before a listen, is
// advice.
InsightStrip::Face InsightStrip::face() const
{
    if (referenceFlag)
        return Face::reference;

    if (! insightsOn)
        return Face::off;

    if (listened && std::all_of (suggestions.begin(), suggestions.end(), [] (const velk::Insight& r)
                                 { return r.valid && r.suppressed; }))
        return Face::allHandled;

    if (busyArea() >= 0 && listened)
        return Face::swapDialog;

    return Face::advice;
}

// Keys are measured from the right edge, so they stay put against it as the strip widens.
// Different faces reuse the same space: NEXT spans w - 76 to w - 12, inside CANCEL's w - 96 to w -
// 12. Callers must therefore know which face applies before testing a rectangle.
juce::Rectangle<float> InsightStrip::keyRect (Key key) const
{
    const auto w = (float) getWidth();
    const auto by = (float) (getHeight() / 2 - 13);

    switch (key)
    {
        case Key::hear:
            return { w - 206.0f, by, 58.0f, 26.0f };
        case Key::use:
            return { w - 142.0f, by, 58.0f, 26.0f };
        case Key::next:
            return { w - 76.0f, by, 64.0f, 26.0f };
        case Key::swap:
            return { w - 224.0f, by, 120.0f, 26.0f };
        case Key::cancel:
            return { w - 96.0f, by, 84.0f, 26.0f };
        case Key::choose:
            return { w - 214.0f, by, 116.0f, 26.0f };
        case Key::close:
            return { w - 90.0f, by, 76.0f, 26.0f };
    }

    return {};
}

// Key 0 is HEAR or CANCEL, 1 is USE or SWAP and 2 is NEXT or DONE; the area comes along so that
// mouseUp() knows which record is meant. An empty Hit is a miss.
InsightStrip::Hit InsightStrip::keyAt (juce::Point<float> p) const
{
    if (referenceFlag)
        return {};

    // A busy area takes over the hit test, because CANCEL and SWAP lie across the places of the
    // ordinary keys. SWAP can be hit only while a band has been proposed, which is also when it is
    // drawn.
    if (const auto busy = busyArea(); busy >= 0)
    {
        if (swapBand[busy] >= 0 && keyRect (Key::swap).contains (p))
            return { busy, 1 };

        if (keyRect (Key::cancel).contains (p))
            return { busy, 0 };

        return {};
    }

    const auto a = pickArea();

    if (! listened || ! suggestions[(size_t) a].valid)
        return {};

    if (isLive (a))
    {
        // Once the move is applied a tick stands where USE was, so that place no longer responds
        // while HEAR and NEXT still do.
        if (appliedBand[a] < 0 && keyRect (Key::use).contains (p))
            return { a, 1 };

        if (keyRect (Key::hear).contains (p))
            return { a, 0 };

        if (keyRect (Key::next).contains (p))
            return { a, 2 };

        return {};
    }

    // The record here is valid but suppressed. In the area view NEXT must keep working, or a held
    // area with nothing to change could not be left with it.
    if (isAreaView() && keyRect (Key::next).contains (p))
        return { a, 2 };

    return {};
}

int InsightStrip::referenceKeyAt (juce::Point<float> p) const
{
    // While a file is being measured the panel draws a progress ring and no keys, so the hidden
    // key positions must not react.
    if (isMeasuring())
        return 0;

    if (keyRect (Key::choose).contains (p))
        return 1;

    if (keyRect (Key::close).contains (p))
        return 2;

    return 0;
}

//==============================================================================
void InsightStrip::mouseUp (const juce::MouseEvent& e)
{
    // The open panel takes the whole click, even a miss, so a click between its keys does not
    // count as a background click.
    if (referenceFlag)
    {
        const auto key = referenceKeyAt (e.position);

        if (key == 1 && onChooseReference != nullptr)
            onChooseReference();
        else if (key == 2 && onCloseReference != nullptr)
            onCloseReference();

        return;
    }

    const auto hit = keyAt (e.position);
    const auto a = hit.area;
    const auto busy = isBusy (a);

    if (hit.key < 0)
    {
        // The end of a drag is not a click, so it does not reach the background callback.
        if (! e.mouseWasDraggedSinceMouseDown() && onBackgroundClick != nullptr)
            onBackgroundClick();

        return;
    }

    if (hit.key == 0)
    {
        if (busy)
        {
            // Emptying the note is what makes isBusy() false and brings the ordinary keys back;
            // the proposed band is dropped with it so a later note does not inherit it.
            swapBand[a] = -1;
            busyNote[a].clear();
            repaint();
        }
        else if (onHear != nullptr)
        {
            onHear (a);
        }

        return;
    }

    // USE and SWAP share one callback; its receiver gets just the area. A busy area without a
    // proposed band is refused here as well as in keyAt().
    if (hit.key == 1)
    {
        if (! (busy && swapBand[a] < 0) && onUse != nullptr)
            onUse (a);

        return;
    }

    // A numbered finding is dismissed through the owner, since slot 0 holds the one being shown.
    // Paging by index below applies to the area view.
    if (! isAreaView())
    {
        if (onDismiss != nullptr)
            onDismiss (a);

        return;
    }

    // The last area has no successor, so its key, labelled DONE by thirdKeyLabel(), ends the
    // reference comparison. Returning here also keeps currentArea from being set to 3.
    if (a == 2)
    {
        if (onRemoveReference != nullptr)
            onRemoveReference();

        return;
    }

    // From area 0 this moves to 1 and holds it, so pickArea() shows area 1 even if it is
    // suppressed. If that record is not valid, pickArea() falls back to its search for a live one.
    currentArea = a + 1;
    holdArea = true;

    if (onHoverArea != nullptr)
        onHoverArea (pickArea());

    repaint();
}

void InsightStrip::mouseMove (const juce::MouseEvent& e)
{
    if (referenceFlag)
    {
        const auto key = referenceKeyAt (e.position);

        if (key != referenceHover)
        {
            referenceHover = key;
            repaint();
        }

        setMouseCursor (key != 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
        return;
    }

    const auto hit = keyAt (e.position);

    // Repaints just when the highlighted key changes, not on each mouse move.
    if (hit.area != hoveredArea || (hit.key == 1) != hoverSecond || (hit.key == 2) != hoverThird)
    {
        hoveredArea = hit.area;
        hoveredButton = hit.key;
        hoverSecond = hit.key == 1;
        hoverThird = hit.key == 2;
        repaint();
    }

    setMouseCursor (hit.key >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

    // The hover report concerns the area on show, wherever the pointer is on the strip, and not
    // the key under it. A suppressed record or an unfinished listen reports -1, and the callback
    // runs only when the value differs from the last one reported here.
    const auto shown = pickArea();
    const auto presented = listened && isLive (shown) ? shown : -1;

    if (presented != reportedHoverArea)
    {
        reportedHoverArea = presented;
        repaint();

        if (onHoverArea != nullptr)
            onHoverArea (presented);
    }
}

void InsightStrip::mouseExit (const juce::MouseEvent&)
{
    // Resetting the area is enough to unlight the keys, because the drawing code tests the area
    // together with the key.
    hoveredArea = -1;
    referenceHover = 0;

    if (reportedHoverArea >= 0)
    {
        reportedHoverArea = -1;

        if (onHoverArea != nullptr)
            onHoverArea (-1);
    }

    repaint();
}

//==============================================================================
juce::String InsightStrip::thirdKeyLabel (int area) const
{
    return isAreaView() && area == 2 ? "DONE" : "NEXT";
}

juce::AttributedString InsightStrip::firstLine (int area) const
{
    const auto& r = suggestions[(size_t) area];
    const auto applied = appliedBand[area] >= 0;

    juce::AttributedString line;
    // Wrapping is off because this is a single line; drawAdvice() cuts what is too long by
    // clipping.
    line.setWordWrap (juce::AttributedString::none);
    line.setJustification (juce::Justification::bottomLeft);

    if (isAreaView())
        line.append (areaCaptions[area], quorvelui::font (9.5f, 2, 0.08f), palette::good);

    line.append (r.suppressed ? juce::String ("Close to the reference here") : r.title, quorvelui::font (13.5f, 1), palette::text);

    // The search is case-sensitive and drops the matched word, so a move reading "Try a small cut"
    // adds "try a small cut" in the accent colour. The hint goes away once the move has been
    // applied.
    if (! applied && r.move.contains ("Try "))
        line.append ("   try " + r.move.fromFirstOccurrenceOf ("Try ", false, false), quorvelui::font (12.5f), palette::good);

    return line;
}

juce::String InsightStrip::secondLine (int area) const
{
    const auto& r = suggestions[(size_t) area];

    // The checks run from strongest to weakest: a suppressed record hides its detail, an applied
    // band replaces the detail with what to do next, and soloing replaces it only before the move
    // is applied.
    if (r.suppressed)
        return "Nothing to change in this area.";

    if (appliedBand[area] < 0)
        return area == hearArea ? juce::String ("Hearing just this area.") : r.detail;

    return "Added to " + bandWords (appliedBand[area]) + ". "
           + (isAreaView() && area == 2 ? "DONE when you're finished with the reference." : "NEXT for the next spot.");
}

juce::String InsightStrip::offLine() const
{
    return juce::String ("Switch them on to find the spots worth a listen. FOCUS tells them what's normal for ")
           + focusPhrases[processor.getFocusIndex()] + ".";
}

juce::String InsightStrip::rangeText() const
{
    // A loaded reference counts only if the chosen focus also uses it; otherwise the wording falls
    // back to the focus, with index 0 meaning finished records in general.
    if (processor.getReferenceProfile() != nullptr && processor.focusUsesReference())
        return "your reference's normal range";

    const auto focus = processor.getFocusIndex();

    if (focus == 0)
        return "the range of finished records";

    return "a balanced " + velk::getFocusNames()[focus].toLowerCase() + "'s range";
}

// In the numbered view the same face covers two outcomes, and the allHandled flag separates a list
// that was worked through from a listen that found nothing.
juce::String InsightStrip::allHandledFirstLine() const
{
    if (isAreaView())
        return "Nothing major left. The rest is taste.";

    return allHandled ? "That's the list." : "Nothing stands out yet.";
}

juce::String InsightStrip::allHandledSecondLine() const
{
    if (isAreaView())
        return "Low, Mid and Top all sit within " + rangeText() + ".";

    return allHandled ? "Listen again for a fresh look once you've made your changes."
                      : "Play a longer, fuller part, then Listen again.";
}

juce::String InsightStrip::getTooltip()
{
    const auto a = pickArea();

    if (! listened || ! isLive (a))
        return {};

    const auto& r = suggestions[(size_t) a];

    if (isAreaView())
        return "Compared with " + juce::String (processor.getReferenceProfile() != nullptr ? "your reference" : "the range of finished records")
               + ": " + r.detail + "\n\nHEAR solos this area. USE puts the move on a free band. NEXT shows the next area.";

    if (isBusy (a))
        return "Every band is already doing something, so there's nowhere free to put this cut. SWAP moves the nearest band here (its old setting is replaced; Undo brings it back). CANCEL leaves everything as it is.";

    const auto f = velk::formatFrequency (r.frequencyHz);
    // The Q value picks the explanation: 2 and above is described as a narrow peak, below 2 as a
    // wide area.
    juce::String text = r.q >= 2.0f
                            ? "A narrow peak at " + f + " that stays the whole time it listened. It often sounds like a ring, a honk or a whistle that doesn't move with the notes."
                            : "A wide area around " + f + " sits above the frequencies either side of it, the whole time it listened. Low down that tends to read as mud or boom, in the middle as boxiness, higher up as harshness.";

    static const char* const confidenceTexts[] = { "LISTEN: mild; worth a listen, often fine.",
                                                   "STANDS OUT: more than most finished records at this frequency.",
                                                   "A LOT: further out than almost any finished record." };

    text << "\n\n"
         << (juce::isPositiveAndBelow (r.confidence, 3) ? confidenceTexts[r.confidence] : "") << "\n\n"
         << "HEAR solos just this area. USE puts the suggested cut on a free band (" << r.move.fromFirstOccurrenceOf ("Try ", false, false)
         << "); then COMPARE to check it at matched loudness. NEXT moves on to the next spot; the EQ stays as it is.";
    return text;
}

//==============================================================================
void InsightStrip::paint (juce::Graphics& g)
{
    const ScopedDrawTimer timer (drawTimes.strip);

    switch (face())
    {
        case Face::reference:
            drawReferencePanel (g);
            break;
        case Face::off:
            drawOff (g);
            break;
        case Face::allHandled:
            drawAllHandled (g);
            break;
        case Face::swapDialog:
            drawSwapDialog (g, busyArea());
            break;
        case Face::advice:
            drawAdvice (g);
            break;
    }
}

// The row is split with integer halves: at a height of 52 the first line ends at 29 and the second
// starts at 30, so they meet around the middle without overlapping.
void InsightStrip::drawTwoLines (juce::Graphics& g, const juce::String& first, const juce::String& second)
{
    const auto w = (float) getWidth();
    const auto h = getHeight();

    g.setColour (stripBody);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);

    quorvelui::drawText (g, first, { 0.0f, 3.0f, w, (float) (h / 2) }, quorvelui::font (14.0f, 1), palette::text, juce::Justification::centredBottom);
    quorvelui::drawText (g, second, { 0.0f, (float) (h / 2 + 4), w, (float) (h - h / 2) }, quorvelui::font (11.5f), palette::textFaint, juce::Justification::centredTop);
}

void InsightStrip::drawOff (juce::Graphics& g)
{
    drawTwoLines (g, "Insights are off.", offLine());
}

void InsightStrip::drawAllHandled (juce::Graphics& g)
{
    drawTwoLines (g, allHandledFirstLine(), allHandledSecondLine());
}

void InsightStrip::drawSwapDialog (juce::Graphics& g, int area)
{
    const auto w = (float) getWidth();
    const auto h = getHeight();
    // Text ends at w - 238, 14 pixels before SWAP begins at w - 224. On a strip narrower than 256
    // the left edge moves in and the width stops at zero instead of going negative.
    const auto left = juce::jmin (18.0f, w - 238.0f);
    const auto width = juce::jmax (0.0f, w - 256.0f);

    g.setColour (stripBody);
    g.fillRect (getLocalBounds());

    quorvelui::drawText (g, "All six bands are in use", { left, 2.0f, width, (float) juce::jmax (0, h / 2) }, quorvelui::font (13.5f, 1), palette::text, juce::Justification::bottomLeft);
    drawFitted (g, busyNote[area], { left, (float) (h / 2 + 2), width, (float) juce::jmax (0, h - h / 2) }, quorvelui::font (11.0f), palette::textFaint, juce::Justification::topLeft, 1, 0.85f);

    const auto cancel = keyRect (Key::cancel);
    // In this dialog a hit is either CANCEL or SWAP, so a hovered area without hoverSecond means
    // CANCEL.
    drawKeyOutline (g, cancel, 13.0f, quorvelui::withAlpha (palette::white, hoveredArea == area && ! hoverSecond ? 0.25f : 0.12f));
    quorvelui::drawText (g, "CANCEL", cancel, keyFont(), palette::textDim, juce::Justification::centred);

    if (swapBand[area] >= 0)
    {
        const auto swap = keyRect (Key::swap);
        fillKey (g, swap, 13.0f, quorvelui::withAlpha (palette::good, hoveredArea == area && hoverSecond ? 0.28f : 0.16f));
        drawKeyOutline (g, swap, 13.0f, palette::good.withAlpha ((juce::uint8) 0xbf));
        quorvelui::drawText (g, "SWAP BAND " + juce::String (swapBand[area] + 1), swap, keyFont(), palette::good.brighter (0.5f), juce::Justification::centred);
    }
}

void InsightStrip::drawAdvice (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = getHeight();

    g.setColour (stripBody);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);

    if (! listened)
    {
        // The dots follow the clock, one more per 400 ms and then back to one: at 900 ms the
        // division gives 2, so three dots are drawn. They advance only when something repaints the
        // strip.
        const auto text = listening ? "Listening" + juce::String::repeatedString (".", (int) ((vk05platform::millisecondCounter() / 400u) % 3u) + 1)
                                    : juce::String ("Press Listen and play the part that bothers you.");
        quorvelui::drawText (g, text, { 18.0f, 0.0f, juce::jmax (0.0f, w - 18.0f), (float) h }, quorvelui::font (12.5f), palette::textFaint, juce::Justification::centredLeft);
        return;
    }

    const auto a = pickArea();
    const auto& r = suggestions[(size_t) a];
    const auto applied = appliedBand[a] >= 0;

    const auto now = vk05platform::nowMilliseconds();

    // Painting itself detects that another record is on show, by its frequency, and restarts the
    // fade. A record at the same frequency, within 0.01 Hz, appears without one.
    if (std::abs (r.frequencyHz - shownFrequencyHz) > 0.01f)
    {
        shownFrequencyHz = r.frequencyHz;
        changeTimeMs = now;
    }

    const auto t = juce::jlimit (0.0, 1.0, (now - changeTimeMs) / fadeInMs);
    // Ease-out curve: halfway through the fade the opacity is already 0.75, and it reaches 1 at
    // the end. The strip's body was painted before the layer, so it stays solid while the content
    // fades in.
    const auto alpha = (float) (1.0 - (1.0 - t) * (1.0 - t));
    const auto fading = alpha < 1.0f;

    if (fading)
        g.beginTransparencyLayer (alpha);

    if (a == reportedHoverArea || a == graphHoverArea)
    {
        g.setColour (palette::good.withAlpha (0.8f));
        g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, (float) h - 1.0f, 8.0f, 1.2f);
    }

    // The text column ends at w - 220, leaving 14 pixels before HEAR at w - 206. Changing these
    // numbers means checking them against keyRect().
    const auto left = juce::jmin (18.0f, w - 220.0f);
    const auto width = juce::jmax (0.0f, w - 238.0f);
    const juce::Rectangle<float> firstBox (left, 2.0f, width, (float) juce::jmax (0, h / 2));
    const juce::Rectangle<float> secondBox (left, (float) (h / 2 + 2), width, (float) juce::jmax (0, h - h / 2));

    {
        juce::TextLayout layout;
        // The huge layout width keeps a long title on one line. The clip then cuts it at the
        // column's edge, and the saved state lifts that clip before the second line and the keys
        // are drawn.
        layout.createLayout (firstLine (a), 100000.0f);
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (firstBox.getSmallestIntegerContainer());
        layout.draw (g, firstBox);
    }

    drawFitted (g, secondLine (a), secondBox, quorvelui::font (11.0f), applied ? palette::good : palette::textFaint, juce::Justification::topLeft, 1, 0.85f);
    drawAdviceKeys (g, a, r, applied);

    // Must match the begin call above, so no return may be added between the two; drawAdviceKeys()
    // can return early because it is a separate method.
    if (fading)
        g.endTransparencyLayer();
}

void InsightStrip::drawAdviceKeys (juce::Graphics& g, int area, const velk::Insight& record, bool applied)
{
    const auto hovered = [this, area] (int key)
    { return hoveredArea == area && hoveredButton == key; };

    const auto next = keyRect (Key::next);
    drawKeyOutline (g, next, 13.0f, quorvelui::withAlpha (palette::white, hovered (2) ? 0.25f : 0.12f));
    quorvelui::drawText (g, thirdKeyLabel (area), next, keyFont(), hovered (2) ? palette::text : palette::textDim, juce::Justification::centred);

    // A suppressed record offers nothing to hear or use, so just the third key is drawn.
    if (record.suppressed)
        return;

    const auto hear = keyRect (Key::hear);
    const auto heard = area == hearArea;

    if (heard)
        fillKey (g, hear, 13.0f, palette::good.withAlpha ((juce::uint8) 0x2e));

    drawKeyOutline (g, hear, 13.0f, heard ? palette::good : quorvelui::withAlpha (palette::white, hovered (0) ? 0.25f : 0.12f));
    quorvelui::drawText (g, "HEAR", hear, keyFont(), heard ? palette::good : palette::textDim, juce::Justification::centred);

    const auto use = keyRect (Key::use);

    if (applied)
    {
        drawTick (g, use, 12.0f, palette::good);
        return;
    }

    fillKey (g, use, 13.0f, quorvelui::withAlpha (palette::good, hovered (1) ? 0.28f : 0.16f));
    drawKeyOutline (g, use, 13.0f, quorvelui::withAlpha (palette::good, 0.75f));
    quorvelui::drawText (g, "USE", use, keyFont(), palette::good.brighter (0.5f), juce::Justification::centred);
}

void InsightStrip::drawReferencePanel (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto left = juce::jmin (18.5f, w - 226.0f);
    // The text ends at w - 226, 12 pixels short of CHOOSE FILE at w - 214.
    const auto width = juce::jmax (0.0f, w - 244.5f);
    const auto& loader = processor.getReferenceLoader();
    const auto state = loader.getState();

    g.setColour (fileDragOver ? palette::good.withAlpha ((juce::uint8) 0x1f) : panelBody);
    g.fillRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 8.0f);

    {
        juce::Path border, dashed;
        border.addRoundedRectangle (1.5f, 1.5f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f), 8.0f);
        const float dashes[] = { 5.0f, 4.0f };
        juce::PathStrokeType (1.2f).createDashedStroke (dashed, border, dashes, 2);
        g.setColour (fileDragOver ? palette::good : palette::line);
        g.fillPath (dashed);
    }

    if (state == velk::ReferenceLoader::State::measuring)
    {
        const juce::Point<float> centre (left + 9.0f, h / 2.0f + 0.5f);
        g.setColour (palette::line);
        g.drawEllipse (left, centre.y - 9.0f, 18.0f, 18.0f, 2.5f);

        juce::Path arc;
        // The arc starts at the top and runs clockwise, so a progress of 0.25 draws a quarter
        // turn. The floor of 0.04, about 14 degrees, keeps a visible mark before any progress is
        // reported.
        arc.addCentredArc (centre.x, centre.y, 9.0f, 9.0f, 0.0f, 0.0f, juce::jmax (loader.getProgress(), 0.04f) * juce::MathConstants<float>::twoPi, true);
        g.setColour (palette::good);
        g.strokePath (arc, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        // The name is only ever drawn: it is the file's own text.
        const auto text = "Measuring " + processor.getReferenceLoadName() + juce::String::fromUTF8 ("\xe2\x80\xa6");
        drawFitted (g, text, { left + 30.0f, 0.0f, juce::jmax (0.0f, width + left - (left + 30.0f)), h }, quorvelui::font (13.0f, 1), palette::text, juce::Justification::centredLeft, 1, 0.85f);
        return;
    }

    // After a failure the error replaces the invitation, over up to two lines, and both keys are
    // still drawn so another file can be chosen or the panel closed.
    if (state == velk::ReferenceLoader::State::failed)
    {
        drawFitted (g, processor.getReferenceError(), { left, 0.5f, width, h - 1.0f }, quorvelui::font (13.0f, 1), palette::good, juce::Justification::centredLeft, 2, 0.85f);
    }
    else
    {
        drawFitted (g, "Drop a record you'd like your mix to sound like.", { left, 3.5f, width, (h - 1.0f) / 2.0f }, quorvelui::font (13.0f, 1), palette::text, juce::Justification::bottomLeft, 1, 0.85f);
        const auto top = (h - 1.0f) / 2.0f + 2.5f;
        drawSqueezed (g, "WAV, AIFF, FLAC or MP3, a whole song. It's read from your own disk; only its shape is kept.", { left, top, width, juce::jmax (0.0f, h - top) }, quorvelui::font (11.0f), palette::textFaint, juce::Justification::topLeft, 0.85f);
    }

    const auto choose = keyRect (Key::choose);
    g.setColour (referenceHover == 1 ? palette::good.brighter (0.15f) : palette::good);
    g.fillRoundedRectangle (choose, 5.0f);
    quorvelui::drawText (g, "CHOOSE FILE", choose, keyFont(), chooseLabel, juce::Justification::centred);

    const auto close = keyRect (Key::close);
    drawKeyOutline (g, close, 5.0f, referenceHover == 2 ? palette::text.withAlpha ((juce::uint8) 0xb2) : palette::line);
    quorvelui::drawText (g, "CLOSE", close, keyFont(), referenceHover == 2 ? palette::text : palette::textDim, juce::Justification::centred);
}
} // namespace velkui
