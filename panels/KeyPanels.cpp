/*
 * Draws and edits the selected band or cut filter in three small panels: a readout with two cut
 * keys, the shape or slope keys with the on switch, and the dynamic key with two sliders. The
 * panels take the selection from their public selectedBand field, which nothing here writes; a
 * click on a cut key asks for a new selection through onSelectBand. Shown values are fetched from
 * the processor while painting, so an edit is a parameter write followed by a repaint. Writes pass
 * through the gesture helpers at the top, which pair the begin and end calls a host expects around
 * a change. A slider drag is the exception: its gesture opens in mouseDown, takes values in
 * mouseDrag and closes in mouseUp.
 */
#include "panels/KeyPanels.h"

#include "processor/BandTable.h"
#include "processor/Parameters.h"
#include "processor/Vk05AudioProcessor.h"
#include "ui_kit/DrawingHelpers.h"
#include "ui_kit/Fonts.h"
#include "ui_kit/Palette.h"

#include <cmath>

namespace velkui
{
namespace palette = quorvelui::palette;
using quorvelui::withAlpha;

namespace
{
    // These continue the selection numbering after the bands and must stay outside the range
    // isBand accepts. They are not positions in the filter array; cutEntry maps them to those.
    constexpr int highPassIndex = 6;
    constexpr int lowPassIndex = 7;

    bool isBand (int index) noexcept { return juce::isPositiveAndBelow (index, vk05::numBands); }
    bool isCut (int index) noexcept { return index == highPassIndex || index == lowPassIndex; }

    // Call this with a cut index: anything other than 6 gives the low-pass id. The cut switches
    // have ids of their own and are not built by bandParamId.
    const char* cutSwitchId (int index) noexcept { return index == highPassIndex ? "hp_on" : "lp_on"; }

    // The caller checks isCut first, because any index but 6 ends up at the low-pass entry. The
    // reference points into the spec passed in, so it must not outlive that spec.
    const vk05::FilterSpec& cutEntry (const vk05::FilterChainSpec& spec, int index) noexcept
    {
        return spec.filters[(size_t) (index == highPassIndex ? vk05::FilterChainSpec::highPassEntry
                                                             : vk05::FilterChainSpec::lowPassEntry)];
    }

    // Gives null for an id the processor doesn't have, which the read and write helpers below
    // accept.
    juce::RangedAudioParameter* findParameter (Vk05AudioProcessor& processor, const juce::String& id)
    {
        return processor.parameters.getParameter (id);
    }

    // The parameter stores 0 to 1, so its range converts the value back to real units such as
    // hertz. The fallback covers a null parameter.
    float plainValue (const juce::RangedAudioParameter* p, float fallback)
    {
        return p != nullptr ? p->convertFrom0to1 (p->getValue()) : fallback;
    }

    float plainValue (Vk05AudioProcessor& processor, const juce::String& id, float fallback)
    {
        return plainValue (findParameter (processor, id), fallback);
    }

    // A switch reads as 0 or 1, and the test at 0.5 avoids comparing floats for equality. A
    // missing parameter counts as off.
    bool isSwitchedOn (Vk05AudioProcessor& processor, const juce::String& id)
    {
        return plainValue (processor, id, 0.0f) > 0.5f;
    }

    // Inside a gesture the caller opened. A value that is not a number (a
    // track of no length) is dropped rather than handed to the host.
    void setWithinGesture (juce::RangedAudioParameter* p, float plain)
    {
        // Snapping comes before normalising, so the host receives a position that matches a legal
        // step of the range.
        if (p != nullptr && std::isfinite (plain))
            p->setValueNotifyingHost (p->convertTo0to1 (p->getNormalisableRange().snapToLegalValue (plain)));
    }

    // A complete edit in one call, for clicks, wheel steps and resets. Don't use it during a
    // slider drag, whose gesture is already open; setWithinGesture is for that.
    void setAsGesture (juce::RangedAudioParameter* p, float plain)
    {
        // Leaving before the begin call means a rejected value doesn't send the host an empty
        // gesture.
        if (p == nullptr || ! std::isfinite (plain))
            return;

        p->beginChangeGesture();
        setWithinGesture (p, plain);
        p->endChangeGesture();
    }

    void toggleAsGesture (Vk05AudioProcessor& processor, const juce::String& id)
    {
        auto* p = findParameter (processor, id);
        // With a null parameter the fallback 0 would ask for 1, but setAsGesture returns before
        // using it.
        setAsGesture (p, plainValue (p, 0.0f) > 0.5f ? 0.0f : 1.0f);
    }

    // A slider's value: hundredths within 0 to 1.
    float sliderValue (float v) noexcept
    {
        // Rounds first, then limits: 0.526 becomes 0.53 and 1.2 becomes 1.
        return juce::jlimit (0.0f, 1.0f, std::round (v * 100.0f) / 100.0f);
    }

    void drawLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font, juce::Colour colour, juce::Justification justification = juce::Justification::centredLeft)
    {
        quorvelui::drawText (g, text, area, font, colour, justification);
    }

    void drawWrapped (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font, juce::Colour colour, int maxLines)
    {
        g.setFont (font);
        g.setColour (colour);
        // Text that doesn't fit may be squeezed to 85 percent of its width before JUCE shortens it
        // with an ellipsis.
        g.drawFittedText (text, area.toNearestInt(), juce::Justification::topLeft, maxLines, 0.85f);
    }

    // Built from the code point, so the character doesn't depend on the encoding of the source
    // file.
    const juce::String middleDot = juce::String::charToString ((juce::juce_wchar) 0x00b7);
} // namespace

//==============================================================================
void drawKey (juce::Graphics& g, juce::Rectangle<float> area, bool isOn, bool isHovered, bool isEnabled)
{
    const auto dim = isEnabled ? 1.0f : 0.4f;
    // The half pixel inset puts the centre of the 1 px outline on pixel centres, which keeps it
    // sharp and inside the area. The jmax calls stop a tiny area from giving a negative size.
    const juce::Rectangle<float> r (area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (0.0f, area.getWidth() - 1.0f), juce::jmax (0.0f, area.getHeight() - 1.0f));

    g.setColour (withAlpha (palette::white, (isHovered ? 0.06f : 0.025f) * dim));
    g.fillRoundedRectangle (r, 5.0f);

    // The accent fill goes over the faint white one. Both branches finish by setting the colour
    // that the outline below picks up, so nothing may change the colour in between.
    if (isOn)
    {
        g.setColour (withAlpha (palette::accent, 0.1f * dim));
        g.fillRoundedRectangle (r, 5.0f);
        g.setColour (withAlpha (palette::accent, 0.8f * dim));
    }
    else
    {
        g.setColour (withAlpha (palette::white, (isHovered ? 0.2f : 0.11f) * dim));
    }

    g.drawRoundedRectangle (r, 5.0f, 1.0f);
}

juce::String cutFrequencyText (double hz)
{
    // The limit is 9950 rather than 10000 because one decimal would round 9960 to "10.0k". Here
    // 9960 gives "10k", while 9900 falls through to "9.9k".
    if (hz >= 9950.0)
        return juce::String (juce::roundToInt (hz / 1000.0)) + "k";

    if (hz >= 1000.0)
        return juce::String (hz / 1000.0, 1) + "k";

    return juce::String (juce::roundToInt (hz));
}

//==============================================================================
BandKeys::BandKeys (Vk05AudioProcessor& processorToUse)
    : processor (processorToUse)
{
}

// Four columns and two rows with 5 px gaps, plus 8 px more before the last column to set the cut
// keys apart. At 223 by 105 a cell is 50 by 50, and cell 7 starts at x 3 * 55 + 8 = 173 and y 55,
// ending exactly at the right and bottom edges.
juce::Rectangle<float> BandKeys::getCellBounds (int cell) const noexcept
{
    const auto c = ((float) getWidth() - 15.0f - 8.0f) / 4.0f;
    const auto e = ((float) getHeight() - 5.0f) / 2.0f;
    const auto column = cell % 4, row = cell / 4;

    return { (float) column * (c + 5.0f) + (column == 3 ? 8.0f : 0.0f), (float) row * (e + 5.0f), c, e };
}

int BandKeys::hitCell (juce::Point<float> point) const noexcept
{
    for (int cell = 0; cell < 8; ++cell)
        if (getCellBounds (cell).contains (point))
            return cell;

    // The point lies in a gap between cells or outside the grid.
    return -1;
}

juce::String BandKeys::cutText (const vk05::FilterChainSpec& spec, int index) const
{
    const auto& entry = cutEntry (spec, index);
    return entry.enabled ? cutFrequencyText (entry.hz) : juce::String ("off");
}

juce::String BandKeys::getCutText (int index) const
{
    // The check keeps band indices and -1 away from cutEntry, which would treat them as the
    // low-pass.
    return isCut (index) ? cutText (processor.getFilterChainSpec(), index) : juce::String();
}

BandKeys::Readout BandKeys::getReadout() const
{
    return makeReadout (processor.getFilterChainSpec());
}

// Works on a spec handed in by the caller, so paint can use one snapshot for both the readout and
// the cut keys. The dynamic switch and, with nothing selected, the band gains are read live from
// the parameters instead.
BandKeys::Readout BandKeys::makeReadout (const vk05::FilterChainSpec& spec) const
{
    Readout r;

    if (isCut (selectedBand))
    {
        r.caption = selectedBand == highPassIndex ? "LOW CUT" : "HIGH CUT";
        r.captionColour = palette::accent;
        r.value = cutText (spec, selectedBand);
        return r;
    }

    if (isBand (selectedBand))
    {
        const auto dynOn = isSwitchedOn (processor, vk05::bandParamId (selectedBand, "dyn"));
        // Bands sit in the filter array at their own index, unlike the cuts, which go through
        // cutEntry.
        const auto& entry = spec.filters[(size_t) selectedBand];
        const auto kilo = entry.hz >= 1000.0;

        r.caption = "BAND " + juce::String (selectedBand + 1);
        r.captionColour = dynOn ? palette::dyn : palette::accent;
        // 1500 Hz reads "1.50" with "kHz", and 440 Hz reads "440" with "Hz". The unit is kept
        // apart because paint draws it smaller.
        r.value = kilo ? juce::String (entry.hz / 1000.0, 2) : juce::String (juce::roundToInt (entry.hz));
        r.unit = kilo ? "kHz" : "Hz";
        r.detail = entry.kind == vk05::FilterSpec::lowShelf    ? "Low shelf"
                   : entry.kind == vk05::FilterSpec::highShelf ? "High shelf"
                                                               : "Bell";
        if (dynOn)
            r.detail << " " << middleDot << " Dynamic";

        r.hint = "Double-click it on the graph, or drag it off, to remove.";
        return r;
    }

    int inUse = 0;

    // A band counts as in use when it is dynamic or its gain is at least 0.05 from zero, up or
    // down. The band's own on switch plays no part, so a switched-off band with a gain of 3 still
    // counts.
    for (int band = 0; band < vk05::numBands; ++band)
        if (isSwitchedOn (processor, vk05::bandParamId (band, "dyn"))
            || std::abs (plainValue (processor, vk05::bandParamId (band, "gain"), 0.0f)) >= 0.05f)
            ++inUse;

    r.caption = juce::String (inUse) + " OF 6 BANDS";
    r.captionColour = palette::textFaint;
    r.hint = "Click the red line to add a band there, then drag it. Drag a band to move it; double-click it to remove it.";
    return r;
}

void BandKeys::mouseMove (const juce::MouseEvent& e)
{
    if (getLocalBounds().isEmpty())
        return;

    const auto cell = hitCell (e.position);

    if (cell != hoveredKey)
    {
        hoveredKey = cell;
        repaint();
    }
}

void BandKeys::mouseExit (const juce::MouseEvent&)
{
    hoveredKey = -1;
    repaint();
}

void BandKeys::mouseDown (const juce::MouseEvent& e)
{
    // Never sized in some layouts: there is no grid to hit then.
    if (getLocalBounds().isEmpty())
        return;

    const auto cell = hitCell (e.position);

    // Cells 3 and 7 are the last column of each row. The other six lie under the readout, and a
    // click there or in a gap counts as a background click.
    if (cell == 3 || cell == 7)
    {
        const auto target = cell == 3 ? highPassIndex : lowPassIndex;

        // Clicking the selected cut again asks for -1, which clears the selection. The field
        // itself is left for the receiver of the callback to update.
        if (onSelectBand)
            onSelectBand (target == selectedBand ? -1 : target);
    }
    else if (onBackgroundClick)
    {
        onBackgroundClick();
    }
}

void BandKeys::paint (juce::Graphics& g)
{
    if (getLocalBounds().isEmpty())
        return;

    // Taken once, so the readout and both cut keys describe the same state within a paint.
    const auto spec = processor.getFilterChainSpec();
    const auto readout = makeReadout (spec);

    // Cell 0 is the top left and cell 6 the third column of the bottom row, so their union spans
    // the three left columns over both rows. Each removeFromTop below shortens this rectangle, so
    // the order of the drawing calls sets the order of the lines.
    auto info = getCellBounds (0).getUnion (getCellBounds (6)).reduced (12.0f, 8.0f);

    if (isCut (selectedBand))
    {
        drawLine (g, readout.caption, info.removeFromTop (16.0f), quorvelui::font (10.0f, 2, 0.08f), readout.captionColour);
        drawLine (g, readout.value, info.removeFromTop (22.0f), quorvelui::numberFont (15.0f, true, 0.0f), palette::text);
    }
    else if (isBand (selectedBand))
    {
        drawLine (g, readout.caption, info.removeFromTop (14.0f), quorvelui::font (9.0f, 2, 0.08f), readout.captionColour);

        const auto valueLine = info.removeFromTop (30.0f);
        const auto valueFont = quorvelui::font (26.0f, 0, 0.0f);
        drawLine (g, readout.value, valueLine, valueFont, palette::text);
        // The unit follows the measured width of the number: a value 40.3 px wide puts it 41 + 5 =
        // 46 px from the left. The jmin in the next call keeps that start within the line, and the
        // 3 px shift lowers the smaller text beside the large digits.
        const auto unitX = valueLine.getX() + std::ceil (valueFont.getStringWidthFloat (readout.value)) + 5.0f;
        drawLine (g, readout.unit, valueLine.withLeft (juce::jmin (unitX, valueLine.getRight())).translated (0.0f, 3.0f), quorvelui::font (12.0f, 0, 0.0f), palette::textFaint);

        drawLine (g, readout.detail, info.removeFromTop (16.0f), quorvelui::font (11.0f, 0, 0.0f), palette::textDim);
        drawWrapped (g, readout.hint, info, quorvelui::font (10.0f, 0, 0.0f), palette::textFaint, 2);
    }
    else
    {
        drawLine (g, readout.caption, info.removeFromTop (16.0f), quorvelui::font (9.0f, 2, 0.08f), readout.captionColour);
        drawWrapped (g, readout.hint, info, quorvelui::font (11.0f, 0, 0.0f), palette::textFaint, 3);
    }

    for (const auto cell : { 3, 7 })
    {
        const auto index = cell == 3 ? highPassIndex : lowPassIndex;
        const auto area = getCellBounds (cell);
        const auto selected = index == selectedBand;
        const auto enabled = cutEntry (spec, index).enabled;

        drawKey (g, area, selected, cell == hoveredKey, true);

        // The key is split at 55 percent of its height, with the name above and the frequency or
        // "off" below.
        const auto top = area.withHeight (area.getHeight() * 0.55f).withTrimmedTop (2.0f);
        drawLine (g, index == highPassIndex ? "HP" : "LP", top, quorvelui::numberFont (12.5f, true, 0.0f), selected ? palette::accent : (enabled ? palette::text : palette::textDim), juce::Justification::centredTop);

        const auto bottom = area.withTrimmedTop (area.getHeight() * 0.55f);
        drawLine (g, cutText (spec, index), bottom, quorvelui::numberFont (10.0f, false, 0.0f), selected ? withAlpha (palette::accent, 0.8f) : palette::textFaint, juce::Justification::centredBottom);
    }
}

//==============================================================================
ShapeKeys::ShapeKeys (Vk05AudioProcessor& processorToUse)
    : processor (processorToUse)
{
}

// Supplies the caption and state that paint draws; mouseDown decides separately what a click does,
// so a change to which keys are enabled must be made in both. A row outside 0 to 2, or no
// selection, gives an empty, disabled row.
ShapeKeys::Row ShapeKeys::getRow (int row) const
{
    Row r;

    if (isCut (selectedBand))
    {
        const auto on = isSwitchedOn (processor, cutSwitchId (selectedBand));

        if (row == 0)
            r = { "12 dB", on, true };
        else if (row == 1)
            r = { "24 dB", false, false };
        else if (row == 2)
            r = { on ? "ON" : "OFF", on, true };
    }
    else if (isBand (selectedBand))
    {
        const auto on = isSwitchedOn (processor, vk05::bandParamId (selectedBand, "on"));
        // The shape comes from the band's fixed spec, not from a parameter. BELL and SHELF
        // therefore report the shape, lit while the band is on, and don't change it.
        const auto shelf = vk05::getBandSpec (selectedBand).kind != vk05::bellKind;

        if (row == 0)
            r = { "BELL", on && ! shelf, false };
        else if (row == 1)
            r = { "SHELF", on && shelf, shelf };
        else if (row == 2)
            r = { on ? "ON" : "OFF", on, true };
    }

    return r;
}

bool ShapeKeys::isRowShown (int row) const noexcept
{
    if (! isBand (selectedBand) && ! isCut (selectedBand))
        return false;

    // Bands 1 to 4 lose rows 0 and 1 and keep the switch. Bands 0 and 5 and both cuts show all
    // three.
    const auto middleBand = selectedBand >= 1 && selectedBand <= 4;
    return juce::isPositiveAndBelow (row, 3) && ! (middleBand && row < 2);
}

int ShapeKeys::rowAt (float y) const noexcept
{
    const auto h = (float) getHeight();

    if (h <= 0.0f)
        return 0;

    // Splits the height into equal thirds, while paint leaves 5 px gaps between keys. At a height
    // of 100 the keys cover 0 to 30, 35 to 65 and 70 to 100, and the borders at 33.3 and 66.7 fall
    // inside the gaps, so a gap belongs to its nearest key. The limit catches positions outside
    // the panel.
    return juce::jlimit (0, 2, (int) (y / (h / 3.0f)));
}

void ShapeKeys::mouseMove (const juce::MouseEvent& e)
{
    if (getLocalBounds().isEmpty())
        return;

    const auto row = rowAt (e.position.y);

    if (row != hoveredRow)
    {
        hoveredRow = row;
        repaint();
    }
}

void ShapeKeys::mouseExit (const juce::MouseEvent&)
{
    hoveredRow = -1;
    repaint();
}

void ShapeKeys::mouseDown (const juce::MouseEvent& e)
{
    // Never sized in some layouts: the rows would divide by a height of 0.
    if (getLocalBounds().isEmpty())
        return;

    const auto b = selectedBand;
    const auto row = rowAt (e.position.y);

    // A hidden row, or no selection, is background. A visible but disabled key is not: its click
    // does nothing and doesn't reach the callback.
    if (! isRowShown (row))
    {
        if (onBackgroundClick)
            onBackgroundClick();

        return;
    }

    if (isCut (b))
    {
        auto* onSwitch = findParameter (processor, cutSwitchId (b));

        if (row == 2)
            toggleAsGesture (processor, cutSwitchId (b));
        else if (row == 0)
            setAsGesture (onSwitch, 1.0f);
    }
    else
    {
        const auto onId = vk05::bandParamId (b, "on");

        if (row == 2)
            toggleAsGesture (processor, onId);
        else if (row == 1 && vk05::getBandSpec (b).kind != vk05::bellKind)
            setAsGesture (findParameter (processor, onId), 1.0f);
    }

    repaint();
}

void ShapeKeys::paint (juce::Graphics& g)
{
    if (getLocalBounds().isEmpty() || ! (isBand (selectedBand) || isCut (selectedBand)))
        return;

    const auto w = (float) getWidth();
    const auto b = ((float) getHeight() - 10.0f) / 3.0f;
    const auto captionFont = quorvelui::font (11.0f, 2, 0.08f);

    for (int i = 0; i < 3; ++i)
    {
        if (! isRowShown (i))
            continue;

        const auto row = getRow (i);
        // A disabled key doesn't react to the pointer, even though hoveredRow still records it.
        const auto hovered = i == hoveredRow && row.enabled;
        const juce::Rectangle<float> area (0.0f, (float) i * (b + 5.0f), w, b);

        drawKey (g, area, row.lit, hovered, row.enabled);

        auto colour = row.lit ? palette::accent : (hovered ? palette::text : palette::textDim);

        if (! row.enabled)
            colour = colour.withMultipliedAlpha (0.4f);

        drawLine (g, row.caption, area, captionFont, colour, juce::Justification::centred);
    }
}

//==============================================================================
DynKeys::DynKeys (Vk05AudioProcessor& processorToUse)
    : processor (processorToUse)
{
}

bool DynKeys::hasBand() const noexcept
{
    return isBand (selectedBand);
}

bool DynKeys::isDynOn() const
{
    return hasBand() && isSwitchedOn (processor, vk05::bandParamId (selectedBand, "dyn"));
}

juce::RangedAudioParameter* DynKeys::sliderParameter (int row) const
{
    // Row 0 is the key and has no slider, so callers can pass any row from rowAt and test for
    // null.
    if (! hasBand() || (row != 1 && row != 2))
        return nullptr;

    return findParameter (processor, vk05::bandParamId (selectedBand, row == 1 ? "dsens" : "dspeed"));
}

int DynKeys::rowAt (float y) const noexcept
{
    // At a height of 100, d is 30: the key's row ends at 32.5 and the sensitivity row at 63.5,
    // between the first track at 52 and the second label at 65. These offsets must move together
    // with getTrackBounds and the label position in paint.
    const auto d = ((float) getHeight() - 10.0f) / 3.0f;
    return y < d + 2.5f ? 0 : (y < d + 33.5f ? 1 : 2);
}

juce::Rectangle<float> DynKeys::getKeyBounds() const noexcept
{
    const auto d = ((float) getHeight() - 10.0f) / 3.0f;
    return { 0.5f, 0.5f, juce::jmax (0.0f, (float) getWidth() - 1.0f), juce::jmax (0.0f, d - 1.0f) };
}

juce::Rectangle<float> DynKeys::getTrackBounds (int slider) const noexcept
{
    const auto d = ((float) getHeight() - 10.0f) / 3.0f;
    // At a height of 100 the tracks lie at y 52 and 79. The 6 px margin on either side is repeated
    // in valueFromPointer and in the thumb position, so change all three together.
    return { 6.0f, d + 22.0f + 27.0f * (float) slider, (float) getWidth() - 12.0f, 2.0f };
}

float DynKeys::valueFromPointer (float x) const noexcept
{
    // Not finite on a track of no length; the write then drops it.
    return (x - 6.0f) / ((float) getWidth() - 12.0f);
}

void DynKeys::mouseMove (const juce::MouseEvent& e)
{
    const auto row = rowAt (e.position.y);

    if (row != hoveredRow)
    {
        hoveredRow = row;
        // The cursor changes along with the hovered row. mouseExit resets that row to -1, which
        // rowAt doesn't return, so the first move after coming back sets the cursor again.
        setMouseCursor (row == 0 ? juce::MouseCursor::NormalCursor : juce::MouseCursor::LeftRightResizeCursor);
        repaint();
    }
}

void DynKeys::mouseExit (const juce::MouseEvent&)
{
    hoveredRow = -1;
    repaint();
}

void DynKeys::mouseDown (const juce::MouseEvent& e)
{
    if (! hasBand())
    {
        if (onBackgroundClick)
            onBackgroundClick();

        return;
    }

    const auto row = rowAt (e.position.y);

    if (row == 0)
    {
        toggleAsGesture (processor, vk05::bandParamId (selectedBand, "dyn"));
    }
    else if (isDynOn() && ! dragging)
    {
        if (auto* p = sliderParameter (row))
        {
            dragging = true;
            dragRow = row;
            fineDrag = e.mods.isShiftDown();
            dragParameter = p;

            p->beginChangeGesture();

            // A plain press jumps to the pointer, whereas a Shift press leaves the value alone so
            // that fine adjustment starts from where it was.
            if (! fineDrag)
                setWithinGesture (p, sliderValue (valueFromPointer (e.position.x)));

            // Read after the possible jump, so pressing Shift later in the drag counts from the
            // value the press set.
            dragStartValue = plainValue (p, 0.0f);
        }
    }

    repaint();
}

void DynKeys::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    // Fine mode moves 0.002 per pixel, so 50 px change the value by 0.1. It adds the whole
    // distance since the press to the starting value; adding small steps to the rounded value
    // would lose them in sliderValue. A drag begun with Shift stays fine after the key is
    // released.
    const auto value = fineDrag || e.mods.isShiftDown()
                           ? dragStartValue + 0.002f * (float) juce::roundToInt (e.position.x - e.mouseDownPosition.x)
                           : valueFromPointer (e.position.x);

    setWithinGesture (dragParameter, sliderValue (value));
    repaint();
}

void DynKeys::mouseUp (const juce::MouseEvent&)
{
    // Closes the gesture opened in mouseDown. The state is cleared after every release, including
    // one that followed a click on the key, where no drag was open.
    if (dragging && dragParameter != nullptr)
        dragParameter->endChangeGesture();

    dragging = false;
    fineDrag = false;
    dragParameter = nullptr;
    repaint();
}

void DynKeys::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Back to the middle as an edit of its own, and only where the slider works.
    if (! isDynOn())
        return;

    // JUCE reports the double-click after the second release, so mouseUp has already closed the
    // press's gesture and this one isn't nested in it. On the key's row there is no slider and
    // nothing happens.
    if (auto* p = sliderParameter (rowAt (e.position.y)))
    {
        setAsGesture (p, 0.5f);
        repaint();
    }
}

void DynKeys::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! isDynOn())
        return;

    if (auto* p = sliderParameter (rowAt (e.position.y)))
    {
        // Uses whichever wheel axis moved further, with the horizontal one reversed. A delta of
        // 0.1 adds 0.04, taking 0.50 to 0.54; Shift makes the step five times smaller.
        const auto delta = std::abs (wheel.deltaY) > std::abs (wheel.deltaX) ? wheel.deltaY : -wheel.deltaX;
        const auto step = e.mods.isShiftDown() ? 0.08f : 0.4f;

        setAsGesture (p, sliderValue (plainValue (p, 0.0f) + step * delta));
        repaint();
    }
}

void DynKeys::paint (juce::Graphics& g)
{
    if (! hasBand())
        return;

    const auto w = (float) getWidth();
    const auto d = ((float) getHeight() - 10.0f) / 3.0f;
    const auto on = isDynOn();
    const auto key = getKeyBounds();
    const auto keyHovered = hoveredRow == 0;

    // The alphas 31 and 204 are out of 255, about 0.12 and 0.8. Rounding by half the height turns
    // the key into a pill.
    g.setColour (on ? palette::dyn.withAlpha ((juce::uint8) 31) : withAlpha (palette::white, keyHovered ? 0.06f : 0.025f));
    g.fillRoundedRectangle (key, key.getHeight() / 2.0f);
    g.setColour (on ? palette::dyn.withAlpha ((juce::uint8) 204) : withAlpha (palette::white, keyHovered ? 0.2f : 0.11f));
    g.drawRoundedRectangle (key, key.getHeight() / 2.0f, 1.0f);

    drawLine (g, "DYN", { 0.0f, 0.0f, w, d }, quorvelui::font (10.0f, 2, 0.08f), on ? palette::dyn.brighter (0.4f) : (keyHovered ? palette::text : palette::textDim), juce::Justification::centred);

    // With the dynamic key off the sliders still show their values but are faded, in line with
    // mouseDown and the wheel ignoring them.
    const auto f = on ? 1.0f : 0.45f;
    const auto labelFont = quorvelui::font (6.5f, 2, 0.08f);

    for (int i = 0; i < 2; ++i)
    {
        const auto track = getTrackBounds (i);
        const auto value = juce::jlimit (0.0f, 1.0f, plainValue (sliderParameter (i + 1), 0.0f));
        // The slider being dragged stays emphasised even when the pointer is over another row.
        const auto emphasised = on && (hoveredRow == i + 1 || (dragging && dragRow == i + 1));

        drawLine (g, i == 0 ? "SENSITIVITY" : "SPEED", { 4.0f, track.getY() - 14.0f, w - 8.0f, 10.0f }, labelFont, palette::textFaint.withMultipliedAlpha (f));

        g.setColour (withAlpha (palette::white, 0.12f * f));
        g.fillRoundedRectangle (track, 1.0f);
        g.setColour (palette::dyn.withMultipliedAlpha (f));
        g.fillRoundedRectangle (track.withWidth (juce::jmax (0.0f, track.getWidth() * value)), 1.0f);

        const auto thumb = emphasised ? 9.0f : 8.0f;
        g.setColour ((emphasised ? palette::text : palette::textDim).withMultipliedAlpha (f));
        // Centred on the end of the filled part and on the middle of the 2 px track: with a 100 px
        // track and a value of 0.25, the fill is 25 px wide and the thumb sits at x 31.
        g.fillEllipse (juce::Rectangle<float> (thumb, thumb).withCentre (juce::Point<float> (6.0f + track.getWidth() * value, track.getY() + 1.0f)));
    }
}

// Relies on hoveredRow from the last mouseMove, so after mouseExit no row matches and the text is
// empty.
juce::String DynKeys::getTooltip()
{
    if (! hasBand())
        return {};

    const auto on = isDynOn();

    if (hoveredRow == 0)
        return on ? "DYN is on: this band also cuts, like a compressor on just this part of the sound, while it gets louder than its usual level (its node glows blue then), on top of where you've set the band. Click to switch off."
                  : "Make this band dynamic: it cuts this part of the sound only when it gets loud, like a compressor working on just this band. It learns the band's usual level from what's playing.";

    if (hoveredRow == 1 || hoveredRow == 2)
    {
        if (! on)
            return "Switch DYN on first.";

        return hoveredRow == 1 ? "Sensitivity: how soon it starts cutting. Left (gentle): only on the loudest moments. Right (eager): at the first sign. Drag or click; Shift for fine; scroll to nudge; double-click for the middle."
                               : "Speed. Left (smooth): eases in and lets go slowly, for vocals and steady parts. Right (fast): grabs and lets go quickly, so the front of each hit gets through, for drums. Double-click for the middle.";
    }

    return {};
}
} // namespace velkui
