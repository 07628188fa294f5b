/*
 * Draws the editor's background and handles clicks that land on it. The fixed artwork is rendered
 * into a cached image, which each paint copies before adding the compare readout that can change
 * at any time. JUCE paints the child components between paint and paintOverChildren, so a tick
 * count stored in the first and read in the second times the whole window. Slow draws go to the
 * startup trace when it has a stream.
 */
#include "editor/Vk05AudioProcessorEditor.h"

#include "editor/GrainTexture.h"
#include "editor/SlotTimer.h"
#include "panels/DrawTimes.h"
#include "platform/Clock.h"
#include "ui_kit/ConsoleDrawing.h"
#include "ui_kit/Palette.h"

namespace
{
const juce::Colour background { 0xff4c6266 };
const juce::Colour graphPanelColour { 0xff0c0d0e };
const juce::Colour captionGrey { 0xffc6d2d2 };

constexpr const char* versionText = "0.38.3";

void text (juce::Graphics& g, const juce::String& s, juce::Rectangle<float> box, const juce::Font& f, juce::Colour c, juce::Justification j)
{
    g.setFont (f);
    g.setColour (c);
    // The last argument turns off ellipses, so a caption too wide for its box isn't shortened with
    // dots.
    g.drawText (s, box, j, false);
}

juce::Colour legendAt (juce::uint8 alpha)
{
    // Alpha runs from 0 to 255, so 204 is 80 percent and 56 about 22 percent.
    return quorvelui::palette::legend.withAlpha (alpha);
}

/** "VORLO EQ" as outlines, 16.5 units tall, its box's top-left at the origin. */
juce::Path makeTitlePath()
{
    const auto outline = [] (float size)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (quorvelui::font (size, 2, 0.0f), "VORLO EQ", 0.0f, 0.0f);
        juce::Path path;
        glyphs.createPath (path);
        return path;
    };

    const auto measured = outline (20.0f).getBounds().getHeight();
    // Outline height grows in step with font size, and 330 is 16.5 times the trial size of 20. A
    // trial height of 15 gives size 22, and 15 * 22 / 20 is 16.5. The lower limit of 1 prevents a
    // division by zero when the font yields no outline.
    auto path = outline (330.0f / juce::jmax (1.0f, measured));
    const auto box = path.getBounds();
    // The glyphs were laid out on a baseline at y = 0, so most of the outline lies above it; this
    // brings the box's corner to the origin, as drawMarkAndTitle expects.
    path.applyTransform (juce::AffineTransform::translation (-box.getX(), -box.getY()));
    return path;
}

const juce::Path& titlePath()
{
    // Built at the first call rather than at load time, then shared by every editor in the
    // process.
    static const juce::Path path = makeTitlePath();
    return path;
}
} // namespace

//==============================================================================
juce::String Vk05AudioProcessorEditor::compareReadoutText (float differenceDb)
{
    // The plus appears only where one decimal shows something above zero: 0.3 reads "+0.3" and
    // 0.04 reads "0.0". Negative values bring their own minus.
    return juce::String ("EQ OUT, LEVEL MATCHED ") + (differenceDb >= 0.05f ? "+" : "") + juce::String (differenceDb, 1) + " DB";
}

Vk05AudioProcessorEditor::Content::Content (Vk05AudioProcessorEditor& e) : editor (e)
{
}

void Vk05AudioProcessorEditor::Content::paint (juce::Graphics& g)
{
    // Taken before anything is drawn, so rebuilding the print counts towards the window's time.
    paintStartTicks = vk05platform::highResolutionTicks();
    const SlotTimer timer (velkui::drawTimes.background);

    // The print changes only with the window's size and the graph panel's height,
    // so it is drawn once per change at the device's resolution and then copied.
    const auto deviceScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto& panel = editor.canvasState.graphPanelArea;

    // Anything else that affects drawPrint's output must be added to this test, or the old picture
    // stays on screen.
    if (! print.isValid() || printScale != deviceScale || printPanel != panel)
    {
        printScale = deviceScale;
        printPanel = panel;
        // The size is rounded up so a fractional scale doesn't lose the last row or column. The
        // image isn't cleared on creation, so drawPrint has to cover every pixel.
        print = juce::Image (juce::Image::ARGB,
                             juce::roundToInt (std::ceil (vk05layout::canvasWidth * deviceScale)),
                             juce::roundToInt (std::ceil (vk05layout::canvasHeight * deviceScale)),
                             false,
                             juce::SoftwareImageType());
        juce::Graphics pg (print);
        pg.addTransform (juce::AffineTransform::scale (deviceScale));
        drawPrint (pg);
    }

    {
        const juce::Graphics::ScopedSaveState saved (g);
        // The print is already in device pixels, so the context's scale is undone: at scale 2 it
        // is drawn at one half, and one print pixel meets one device pixel. The saved state ends
        // with this block, which puts the readout below back in canvas units.
        g.addTransform (juce::AffineTransform::scale (1.0f / deviceScale));
        g.drawImageAt (print, 0, 0);
    }

    // Kept out of the print because the level match can change without the scale or panel
    // changing.
    if (editor.processor.isCompareOn())
        text (g, compareReadoutText (editor.processor.getLevelMatchDb()), vk05layout::compareReadout.toFloat(), quorvelui::font (7.5f, 0, 0.04f), captionGrey, juce::Justification::centred);
}

void Vk05AudioProcessorEditor::Content::drawPrint (juce::Graphics& g)
{
    // The opaque base has to come first, since it overwrites the uncleared image; the second fill
    // lays the tiled grain over it, and the panels and captions go on top.
    g.fillAll (background);
    g.setTiledImageFill (vk05grain::texture(), 0, 0, 1.0f);
    g.fillAll();

    drawPanelAndCaptions (g);
    drawConsolePrint (g);
    drawMarkAndTitle (g);
}

void Vk05AudioProcessorEditor::Content::drawPanelAndCaptions (juce::Graphics& g)
{
    using quorvelui::font;
    const auto legend = quorvelui::palette::legend;
    const auto panel = editor.canvasState.graphPanelArea.toFloat();

    g.setColour (graphPanelColour);
    g.fillRoundedRectangle (panel, 6.0f);
    g.setColour (quorvelui::palette::white.withAlpha ((juce::uint8) 15));
    // Inset by the 6-unit corner radius so the line stops where the corners start to curve, and
    // raised half a unit so its full thickness stays inside the panel.
    g.drawLine (panel.getX() + 6.0f, panel.getBottom() - 0.5f, panel.getRight() - 6.0f, panel.getBottom() - 0.5f, 1.0f);

    vorloui::drawBracketCaption (g, { 20.0f, 454.0f, 524.0f, 8.0f }, "INSIGHTS");
    vorloui::drawBracketCaption (g, { 20.0f, 534.0f, 240.0f, 8.0f }, "LEVEL");
    vorloui::drawBracketCaption (g, { 276.0f, 534.0f, 268.0f, 8.0f }, "FOCUS  /  REFERENCE");

    const auto inOut = font (10.5f, 2, 0.06f);
    text (g, "IN", { 34.0f, 547.0f, 60.0f, 14.0f }, inOut, legend, juce::Justification::centred);
    text (g, "OUT", { 186.0f, 547.0f, 60.0f, 14.0f }, inOut, legend, juce::Justification::centred);

    vorloui::drawScreen (g, vk05layout::meterScreen.toFloat(), 4.0f);
}

void Vk05AudioProcessorEditor::Content::drawConsolePrint (juce::Graphics& g)
{
    using quorvelui::font;
    const auto legend = quorvelui::palette::legend;

    g.setColour (legendAt (217));
    g.fillRect (560.0f, 12.0f, 1.2f, 696.0f);
    g.fillRect (980.0f, 12.0f, 1.2f, 696.0f);

    const auto filterFont = font (11.5f, 2, 0.06f);
    text (g, "HPF", { 572.0f, 16.0f, 60.0f, 18.0f }, filterFont, legend, juce::Justification::centredLeft);
    text (g, "LPF", { 752.0f, 16.0f, 60.0f, 18.0f }, filterFont, legend, juce::Justification::centredLeft);

    g.setColour (legendAt (204));
    g.fillRect (568.0f, 99.0f, 404.0f, 1.0f);

    const auto columnFont = font (10.0f, 2, 0.1f);
    const std::pair<float, const char*> columns[] = { { 678.0f, "FREQ" }, { 782.0f, "GAIN" }, { 872.0f, "WIDTH" }, { 942.0f, "DYN" } };

    // Each box is 80 units wide around its centre, so FREQ at 678 spans 638 to 718.
    for (const auto& [centre, caption] : columns)
        text (g, caption, { centre - 40.0f, 101.0f, 80.0f, 18.0f }, columnFont, captionGrey, juce::Justification::centred);

    const auto nameFont = font (13.0f, 2, 0.02f);

    for (int i = 0; i < vk05layout::numBandRows; ++i)
    {
        const auto c = (float) vk05layout::rowCentre (i);
        text (g, vorloui::bandShortName (i), { 572.0f, c - 26.0f, 56.0f, 18.0f }, nameFont, legend, juce::Justification::centredLeft);
        // The first row gets shape 0, the last shape 2 and the four between them shape 1.
        vorloui::drawShapeGlyph (g, { 574.0f, c + 6.0f }, i == 0 ? 0 : (i == 5 ? 2 : 1), legend);

        // Rules sit 44 units above a row's centre. Rows 1 and 3 get the stronger, wider one and
        // row 5 gets none, so the numbers here must change if the rows do.
        if (i == 1 || i == 3)
        {
            g.setColour (legendAt (204));
            g.fillRect (568.0f, c - 44.0f, 404.0f, 1.0f);
        }
        else if (i != 5)
        {
            g.setColour (legendAt (56));
            g.fillRect (610.0f, c - 44.0f, 358.0f, 1.0f);
        }
    }

    g.setColour (legendAt (204));
    g.fillRect (568.0f, 645.0f, 404.0f, 1.0f);

    const auto speedFont = font (11.0f, 2, 0.06f);
    text (g, "DYN", { 900.0f, 660.0f, 70.0f, 16.0f }, speedFont, legend, juce::Justification::centredLeft);
    text (g, "SPEED", { 900.0f, 676.0f, 70.0f, 16.0f }, speedFont, legend, juce::Justification::centredLeft);

    const auto pairFont = font (10.0f, 2, 0.14f);
    const std::pair<int, const char*> pairs[] = { { 5, "TREBLE" }, { 3, "MIDDLE" }, { 1, "BASS" } };

    for (const auto& [row, caption] : pairs)
    {
        const auto y = (float) (vk05layout::rowCentre (row) + 44);
        const juce::Graphics::ScopedSaveState saved (g);
        // A quarter turn about the box's own centre, (989, y), makes the 80 by 14 caption stand 80
        // tall and 14 wide. The state saved in each pass keeps the turns from adding up.
        g.addTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi, 989.0f, y));
        text (g, caption, { 949.0f, y - 7.0f, 80.0f, 14.0f }, pairFont, legend, juce::Justification::centred);
    }
}

void Vk05AudioProcessorEditor::Content::drawMarkAndTitle (juce::Graphics& g)
{
    // Without a logo only the mark is left out; the title and maker's line are still drawn.
    if (editor.logo != nullptr)
        editor.logo->drawWithin (g, vk05layout::logoBox.toFloat(), juce::RectanglePlacement::centred, 1.0f);

    g.setColour (quorvelui::palette::legend);
    // The shared path stays at the origin and is moved only for this fill.
    g.fillPath (titlePath(), juce::AffineTransform::translation (vk05layout::titleOrigin));

    text (g, juce::String ("QUORVEL AUDIO     MADE IN THE UK     V") + versionText, vk05layout::makerLine.toFloat(), quorvelui::font (9.0f, 0, 0.08f), captionGrey, juce::Justification::centredLeft);
}

void Vk05AudioProcessorEditor::Content::paintOverChildren (juce::Graphics&)
{
    if (paintStartTicks == 0)
        return;

    const auto elapsed = vk05platform::ticksToMilliseconds (vk05platform::highResolutionTicks() - paintStartTicks);
    // Cleared so one start time yields one reading; zero means there is no paint to measure.
    paintStartTicks = 0;

    auto* trace = editor.processor.getTrace();

    // Checked before the message is built, so an editor without a trace stream does no string work
    // here.
    if (trace == nullptr || ! trace->hasOutputStream())
        return;

    // Stricter while starting up: a 12 ms draw is logged 5 s in but not at 25 s.
    const auto threshold = trace->elapsedMs() < 20000.0 ? 8.0 : 20.0;

    if (elapsed > threshold)
    {
        const auto& t = velkui::drawTimes;
        trace->write ("editor: whole-window draw " + juce::String (elapsed, 1) + " ms (graph " + juce::String (t.graph, 1)
                      + ", strip " + juce::String (t.strip, 1) + ", background " + juce::String (t.background, 1)
                      + ", the rest is the controls)");
    }
}

void Vk05AudioProcessorEditor::Content::mouseMove (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void Vk05AudioProcessorEditor::Content::mouseUp (const juce::MouseEvent& e)
{
    // A drag that ends on the background isn't a click, so it doesn't dismiss anything.
    if (e.mouseWasDraggedSinceMouseDown())
        return;

    if (vk05layout::isInMakerLine (e.position))
    {
        repaint();
        return;
    }

    editor.dismissTransient();
}
