/*
 * Paints a paper note and turns clicks on it into callbacks. With the strip's `referenceFlag` set
 * it is the reference card, otherwise the Insights note, which shows up to three columns of
 * findings or a single line of text. What to show is read from the strip and the processor on each
 * call; the note itself tracks the hovered part. Findings are packed into column positions by
 * `listedAreas`, and painting, hit tests and tooltips translate a position back to its area
 * through it. The card is laid out in units that `scale` enlarges, the note directly in component
 * pixels.
 */
#include "panels/InsightNote.h"

#include "analysis/Focus.h"
#include "analysis/InsightText.h"
#include "panels/InsightStrip.h"
#include "processor/Vk05AudioProcessor.h"
#include "ui_kit/DrawingHelpers.h"
#include "ui_kit/Fonts.h"
#include "ui_kit/Palette.h"

namespace velkui
{
namespace
{
    namespace palette = quorvelui::palette;

    // The note's own paper colours.
    const juce::Colour ink { 0xff3a332a };
    const juce::Colour paper { 0xffb5a988 };
    const juce::Colour column { 0xffd3c8aa };
    const juce::Colour currentColumn { 0xffe6dcc0 };
    const juce::Colour card { 0xffd9cfb4 };

    // Indexed by area, for findings without a number; numbered ones are named by frequency in
    // label().
    const char* const areaLabels[] = { "BASS", "MIDDLE", "TREBLE" };

    // The box is rounded to whole pixels, as drawFittedText needs. `squeeze` is the smallest
    // horizontal scale the text may be narrowed to; 1 forbids narrowing.
    void drawFitted (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, const juce::Font& font, juce::Colour colour, juce::Justification justification, int lines, float squeeze)
    {
        g.setFont (font);
        g.setColour (colour);
        g.drawFittedText (text, box.toNearestInt(), justification, lines, squeeze);
    }

    void drawCross (juce::Graphics& g, juce::Point<float> topLeft, float size, float thickness, juce::Colour colour)
    {
        g.setColour (colour);
        g.drawLine (topLeft.x, topLeft.y, topLeft.x + size, topLeft.y + size, thickness);
        g.drawLine (topLeft.x, topLeft.y + size, topLeft.x + size, topLeft.y, thickness);
    }
} // namespace

InsightNote::InsightNote (Vk05AudioProcessor& processorToUse, InsightStrip& stripToUse)
    : processor (processorToUse), strip (stripToUse)
{
}

InsightNote::~InsightNote() = default;

// Packs the areas to show to the left and fills the rest with -1. With areas 0 and 2 valid and 1
// not, the result is 0, 2, -1, so the second column shows area 2. A first entry of -1 therefore
// means that there is nothing to list.
void InsightNote::listedAreas (int (&areas)[3]) const
{
    int count = 0;

    for (int a = 0; a < 3; ++a)
    {
        const auto& r = strip.suggestions[(size_t) a];

        // Suppression hides numbered findings alone. An unnumbered one stays listed, and
        // headline() then says that it is close to the reference.
        if (r.valid && (r.number <= 0 || ! r.suppressed))
            areas[count++] = a;
    }

    for (int i = count; i < 3; ++i)
        areas[i] = -1;
}

//==============================================================================
float InsightNote::columnWidth() const
{
    // The 32 pixels are two outer margins and two gaps of 8 each. A note 632 wide gives columns of
    // 200, starting at 8, 216 and 424.
    return ((float) getWidth() - 32.0f) / 3.0f;
}

juce::Rectangle<float> InsightNote::columnBox (int position) const
{
    const auto cw = columnWidth();
    const auto x = 8.0f + (float) position * (cw + 8.0f);
    return { x, 34.0f, cw, (float) getHeight() - 8.0f - 34.0f };
}

juce::Rectangle<float> InsightNote::skipBox (int position) const
{
    // Lies inside its column, centred on the smaller cross that drawColumn paints, so a hit test
    // must try this box before the column.
    const auto box = columnBox (position);
    return { box.getRight() - 24.0f, 38.0f, 20.0f, 20.0f };
}

juce::Rectangle<float> InsightNote::switchOffBox() const
{
    // Larger than the cross drawNote paints and centred on it; move both together.
    return { (float) getWidth() - 28.0f, 5.0f, 22.0f, 22.0f };
}

juce::Rectangle<float> InsightNote::chooseBox() const
{
    // In the card's unscaled units, as are closeBox and cardTextBox. partAt divides the mouse
    // position by the scale before testing against it.
    return { 14.0f, (float) getHeight() / scale - 26.0f, 110.0f, 18.0f };
}

juce::Rectangle<float> InsightNote::closeBox() const
{
    return { 134.0f, (float) getHeight() / scale - 26.0f, 60.0f, 18.0f };
}

juce::Rectangle<float> InsightNote::cardTextBox() const
{
    // The line's first row sits where a single centred line always sat; more
    // rows run down to the keys (to the bottom while they are hidden).
    const auto H = (float) getHeight() / (scale > 0.0f ? scale : 1.0f);
    const auto W = (float) getWidth() / (scale > 0.0f ? scale : 1.0f);
    // The keys start 26 units above the bottom, so the text stops 4 units short of them. For a
    // card 100 units high that leaves 70 - 22.5 = 47.5 for the text, or 69.5 while the keys are
    // hidden.
    const auto bottom = isMeasuringReference() ? H - 8.0f : H - 30.0f;
    // The lower limits keep the box from going negative on a very small card.
    return { 14.0f, 22.5f, juce::jmax (0.0f, W - 28.0f), juce::jmax (11.0f, bottom - 22.5f) };
}

juce::Rectangle<float> InsightNote::statusBox (int position) const
{
    const auto box = columnBox (position);
    // In component pixels. Ends 14 above the note's bottom, which is 6 above the column's lower
    // edge.
    return { box.getX() + 10.0f, (float) getHeight() - 58.0f, box.getWidth() - 20.0f, 44.0f };
}

// Measuring and drawing share these two fonts, so the fit tests below agree with what is painted.
juce::Font InsightNote::cardFont() { return quorvelui::font (11.0f); }
juce::Font InsightNote::statusFont() { return quorvelui::font (15.0f, 0, 0.02f); }

bool InsightNote::isMeasuringReference() const
{
    return processor.getReferenceLoader().getState() == velk::ReferenceLoader::State::measuring;
}

bool InsightNote::cardLineFits() const
{
    const auto box = cardTextBox();
    // Wraps with the same text, font, width and squeeze as drawCard. If one of them changed in
    // just one place, the tooltip would no longer match what the card cuts off.
    return quorvelui::wrapText (cardLine(), cardFont(), box.getWidth(), quorvelui::linesThatFit (cardFont(), box.getHeight()), cardSqueeze).complete;
}

bool InsightNote::statusFits (int position, const juce::String& status) const
{
    // The counterpart for a column's status; its arguments must match those in drawColumn.
    return quorvelui::wrapText (status, statusFont(), statusBox (position).getWidth(), statusLines, statusSqueeze).complete;
}

// Returns a column position from 0 to 2, one of the named marks or keys, or `nothing`. Skip marks
// count down from `firstSkipMark`, so the third column's mark is `firstSkipMark - 2`. What isn't
// drawn in the current state must not answer here.
int InsightNote::partAt (juce::Point<float> p) const
{
    if (strip.referenceFlag)
    {
        // The keys are not drawn while a reference is measured: they do nothing then.
        if (isMeasuringReference())
            return nothing;

        const auto q = scale > 0.0f ? p / scale : p;

        if (chooseBox().contains (q))
            return chooseKey;

        if (closeBox().contains (q))
            return closeKey;

        return nothing;
    }

    if (! strip.insightsOn)
        return nothing;

    if (switchOffBox().contains (p))
        return switchOffMark;

    // Columns appear once listening is done; until then the switch-off mark is the one part that
    // answers.
    if (! strip.listened)
        return nothing;

    int listed[3];
    listedAreas (listed);

    // All skip marks are tried before the columns that contain them, or a click on a mark would
    // pick the finding instead of skipping it.
    for (int i = 0; i < 3; ++i)
        if (listed[i] >= 0 && skipBox (i).contains (p))
            return firstSkipMark - i;

    for (int i = 0; i < 3; ++i)
        if (listed[i] >= 0 && columnBox (i).contains (p))
            return i;

    return nothing;
}

//==============================================================================
void InsightNote::mouseUp (const juce::MouseEvent& e)
{
    // The part is looked up where the button is let go, not where it went down. The callbacks
    // receive areas, so positions are mapped through a fresh list.
    const auto part = partAt (e.position);
    int listed[3];
    listedAreas (listed);

    if (part == chooseKey && onChooseReference != nullptr)
        onChooseReference();
    else if (part == closeKey && onCloseReference != nullptr)
        onCloseReference();
    else if (part == switchOffMark && onSwitchOff != nullptr)
        onSwitchOff();
    else if (part <= firstSkipMark && part > firstSkipMark - 3 && listed[firstSkipMark - part] >= 0 && onSkip != nullptr)
        onSkip (listed[firstSkipMark - part]);
    else if (juce::isPositiveAndBelow (part, 3) && listed[part] >= 0 && onPickArea != nullptr)
        onPickArea (listed[part]);
}

void InsightNote::mouseMove (const juce::MouseEvent& e)
{
    const auto part = partAt (e.position);

    if (part != hoverPart)
    {
        hoverPart = part;
        repaint();
    }

    setMouseCursor (part == nothing ? juce::MouseCursor::NormalCursor : juce::MouseCursor::PointingHandCursor);
}

void InsightNote::mouseExit (const juce::MouseEvent&)
{
    hoverPart = nothing;
    repaint();
}

juce::String InsightNote::getTooltip()
{
    // A card line too long for the card is read whole in the tooltip.
    if (strip.referenceFlag)
        return cardLineFits() ? juce::String() : cardLine();

    if (! strip.insightsOn)
        return {};

    // Tooltips go by the part found at the last mouse move, not by a position of their own.
    if (hoverPart == switchOffMark)
        return "Switch Insights off. The chart takes the space back.";

    if (hoverPart <= firstSkipMark && hoverPart > firstSkipMark - 3)
        return "Put this one away (as SKIP).";

    int listed[3];
    listedAreas (listed);

    // The findings may have changed since that move, so the hovered column can be empty by now.
    if (! juce::isPositiveAndBelow (hoverPart, 3) || listed[hoverPart] < 0)
        return {};

    const auto& r = strip.suggestions[(size_t) listed[hoverPart]];
    auto text = r.title + "\n\nPick it, then HEAR solos just this area, USE turns the knobs for you ("
                + velk::formatFrequency (r.frequencyHz) + ", " + juce::String (r.gainDb, 1)
                + " dB), SKIP moves on. The EQ only changes when you press USE.";

    // A status line cut short in its column is read whole here.
    const auto status = statusText != nullptr ? statusText (listed[hoverPart]) : juce::String();

    // The text comes by area, but whether it fits depends on the column, hence the position here.
    if (! statusFits (hoverPart, status))
        text << "\n\n"
             << status;

    return text;
}

//==============================================================================
bool InsightNote::isAreaView() const
{
    // The first entry stands for the whole set: without a number there, the findings are taken as
    // one per area.
    return strip.suggestions[0].number <= 0;
}

juce::String InsightNote::listenStatus() const
{
    const auto seconds = juce::String (juce::roundToInt (processor.getListenSeconds()));

    // Tested before `listened`, so a running listen shows its progress even when an earlier one
    // has finished.
    if (strip.listening)
        return "LISTENING  " + seconds + " / 15 S";

    if (strip.listened)
        return "LISTENED " + seconds + " S     " + velk::getFocusNames()[processor.getFocusIndex()].toUpperCase();

    return {};
}

juce::String InsightNote::label (int area) const
{
    const auto& r = strip.suggestions[(size_t) area];

    if (r.number <= 0)
        return areaLabels[area];

    // A numbered finding's slot doesn't tell its area, so the frequency decides: 249 Hz is BASS,
    // 250 Hz already MIDDLE, and 2500 Hz TREBLE.
    return r.frequencyHz < 250.0f ? "BASS" : (r.frequencyHz < 2500.0f ? "MIDDLE" : "TREBLE");
}

juce::String InsightNote::headline (int area) const
{
    const auto& r = strip.suggestions[(size_t) area];
    return r.suppressed ? juce::String ("CLOSE TO THE REFERENCE") : r.title.toUpperCase();
}

juce::String InsightNote::bodyLine() const
{
    int listed[3];
    listedAreas (listed);

    // Empty exactly when drawNote shows columns instead; the two conditions must stay alike.
    if (strip.listened && listed[0] >= 0)
        return {};

    if (strip.listened)
    {
        if (isAreaView())
            return "Nothing major left. The rest is taste.";

        // Reached with numbered findings of which none is listed: either all were dealt with, or
        // none stood out.
        return strip.allHandled ? "That's the list. LISTEN again once you've made your changes."
                                : "Nothing stands out yet. Play a longer, fuller part, then LISTEN again.";
    }

    if (strip.listening)
        return "Listening. Keep the track playing.";

    return "Press LISTEN and play the part that bothers you.";
}

juce::String InsightNote::cardLine() const
{
    const auto state = processor.getReferenceLoader().getState();

    // The file's name is only ever drawn.
    if (state == velk::ReferenceLoader::State::measuring)
        return "Measuring " + processor.getReferenceLoadName() + juce::String::fromUTF8 ("\xe2\x80\xa6");

    if (state == velk::ReferenceLoader::State::failed)
        return processor.getReferenceError();

    return "Drop a finished record you like anywhere on the EQ, or choose one. Only its shape is kept.";
}

//==============================================================================
void InsightNote::paint (juce::Graphics& g)
{
    if (strip.referenceFlag)
        drawCard (g);
    else
        drawNote (g);

    // A file that can be dropped is over the window: the note is where it lands.
    if (strip.fileDragOver)
    {
        g.setColour (palette::good.withAlpha ((juce::uint8) 0x1f));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
        g.setColour (palette::good);
        g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (1.0f), 4.0f, 2.0f);
    }
}

void InsightNote::drawCard (juce::Graphics& g)
{
    // The sizes below are divided by the scale, so there is nothing to lay out without a positive
    // one.
    if (scale <= 0.0f)
        return;

    // Restores the transform on return; the drag highlight that paint() adds afterwards is in
    // component pixels.
    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::scale (scale));

    // The size before scaling: 300 pixels at a scale of 1.5 are 200 units, which the transform
    // brings back to 300.
    const auto W = (float) getWidth() / scale;
    const auto H = (float) getHeight() / scale;

    g.setColour (palette::black.withAlpha ((juce::uint8) 0x29));
    g.fillRect (3.0f, 3.0f, W - 2.0f, H - 2.0f);
    g.setColour (card);
    g.fillRect (1.0f, 1.0f, W - 4.0f, H - 4.0f);
    g.setColour (ink.withAlpha ((juce::uint8) 0x59));
    g.drawRect (1.0f, 1.0f, W - 4.0f, H - 4.0f, 1.0f);

    quorvelui::drawText (g, "REFERENCE", { 14.0f, 6.0f, 200.0f, 14.0f }, quorvelui::font (10.0f, 2, 0.14f), ink, juce::Justification::centredLeft);
    quorvelui::drawWrappedText (g, cardLine(), cardTextBox(), cardFont(), ink, juce::Justification::topLeft, cardSqueeze);

    // Without keys while measuring, in step with partAt, which ignores them then, and with
    // cardTextBox, which gives their room to the text.
    if (processor.getReferenceLoader().getState() == velk::ReferenceLoader::State::measuring)
        return;

    const auto keyFont = quorvelui::font (10.0f, 2, 0.08f);
    quorvelui::drawText (g, "CHOOSE A FILE", chooseBox(), keyFont, hoverPart == chooseKey ? palette::brick : ink, juce::Justification::centredLeft);
    quorvelui::drawText (g, "CLOSE", closeBox(), keyFont, hoverPart == closeKey ? palette::brick : ink.withAlpha (0.7f), juce::Justification::centredLeft);
}

void InsightNote::drawNote (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (palette::black.withAlpha ((juce::uint8) 0x2e));
    g.fillRoundedRectangle (0.0f, 2.0f, w, h, 4.0f);
    g.setColour (paper);
    // The half-pixel inset puts the one-pixel outline on pixel centres, which keeps its straight
    // edges sharp.
    g.fillRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 4.0f);
    g.setColour (ink.withAlpha ((juce::uint8) 0x4c));
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 4.0f, 1.0f);

    quorvelui::drawText (g, "INSIGHTS", { 12.0f, 7.0f, 160.0f, 20.0f }, quorvelui::font (13.0f, 2, 0.14f), ink, juce::Justification::centredLeft);
    // The text ends 38 pixels from the right edge, clear of the switch-off box that starts at 28.
    quorvelui::drawText (g, listenStatus(), { w - 300.0f, 7.0f, 262.0f, 20.0f }, quorvelui::font (11.5f, 0, 0.06f), ink.withAlpha ((juce::uint8) 0xcc), juce::Justification::centredRight);

    drawCross (g, { w - 22.0f, 11.0f }, 10.0f, 1.4f, hoverPart == switchOffMark ? ink : ink.withAlpha ((juce::uint8) 0x8c));

    int listed[3];
    listedAreas (listed);

    if (strip.listened && listed[0] >= 0)
    {
        for (int i = 0; i < 3; ++i)
            if (listed[i] >= 0)
                drawColumn (g, i, listed[i]);

        return;
    }

    const auto u = w - 24.0f;
    quorvelui::drawText (g, bodyLine(), { 12.0f, 34.0f, u, 24.0f }, quorvelui::font (17.0f), ink, juce::Justification::centredLeft);

    if (! strip.listened && strip.listening)
    {
        // Limited to 0 to 1 so that the bar can't run past its track. With a track 600 wide, a
        // progress of 0.5 fills 300.
        const auto p = juce::jlimit (0.0f, 1.0f, processor.getListenProgress());
        g.setColour (ink.withAlpha (0.15f));
        g.fillRect (12.0f, 74.0f, u, 4.0f);
        g.setColour (palette::brick);
        g.fillRect (12.0f, 74.0f, u * p, 4.0f);
    }
}

// `position` decides where the column sits and whether it is hovered, `area` what it says.
void InsightNote::drawColumn (juce::Graphics& g, int position, int area)
{
    const auto h = (float) getHeight();
    const auto box = columnBox (position);
    const auto x = box.getX();
    const auto cw = box.getWidth();
    // The same height as columnBox gives: 34 above and 8 below.
    const auto hc = h - 42.0f;
    // Compared by area, so the pick stays with its finding when a skipped neighbour shifts the
    // columns.
    const auto current = area == pickedArea;

    g.setColour (current ? currentColumn : column.withAlpha ((juce::uint8) (hoverPart == position ? 0xff : 0xd9)));
    g.fillRoundedRectangle (x, 34.0f, cw, hc, 3.0f);
    g.setColour (current ? palette::brick : ink.withAlpha ((juce::uint8) 0x4c));
    g.drawRoundedRectangle (x + 0.5f, 34.5f, juce::jmax (0.0f, cw - 1.0f), juce::jmax (0.0f, hc - 1.0f), 3.0f, current ? 1.6f : 1.0f);

    quorvelui::drawText (g, label (area), { x + 10.0f, 40.0f, 120.0f, 18.0f }, quorvelui::font (11.5f, 2, 0.12f), ink.withAlpha ((juce::uint8) 0xcc), juce::Justification::centredLeft);

    const auto k = x + cw - 18.5f;
    drawCross (g, { k, 43.5f }, 9.0f, 1.3f, hoverPart == firstSkipMark - position ? ink : ink.withAlpha ((juce::uint8) 0x80));

    // At most two lines and no narrowing.
    drawFitted (g, headline (area), { x + 10.0f, 62.0f, cw - 20.0f, 66.0f }, quorvelui::font (17.5f, 2, 0.02f), ink, juce::Justification::topLeft, 2, 1.0f);

    const auto status = statusText != nullptr ? statusText (area) : juce::String();
    // Aligned to the bottom, so a short status rests at the column's foot and a longer one grows
    // upwards.
    quorvelui::drawWrappedText (g, status, statusBox (position), statusFont(), current ? palette::brick : ink.withAlpha ((juce::uint8) 0xeb), juce::Justification::bottomLeft, statusSqueeze, statusLines);
}
} // namespace velkui
