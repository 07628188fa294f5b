/*
 * Checks the console look's text helpers against tables of expected strings, and its drawing
 * helpers by their geometry or by single pixels. Each drawing test paints into a transparent image
 * inside an inner block, so the Graphics is gone before pixels are read, and an alpha of 0
 * afterwards means that nothing was painted there.
 */
#include <gtest/gtest.h>

#include "tests/ui_kit/UiTestHelpers.h"
#include "ui_kit/ConsoleDrawing.h"
#include "ui_kit/Fonts.h"
#include "ui_kit/Palette.h"

namespace
{
struct FrequencyCase
{
    double hz;
    const char* text;
};

TEST (ConsoleDrawingTest, CompactFrequency)
{
    // The form is chosen from the unrounded value. 9999 is still below 10000, so it keeps one
    // fixed decimal and reads "10.0k", while 10000 reads "10k". Whole thousands drop the decimal,
    // and from 10000 up as many as four decimals are kept: 12345.678 gives "12.3457k".
    const FrequencyCase cases[] {
        { 0.0, "0" },
        { 20.0, "20" },
        { 120.4, "120" },
        { 999.4, "999" },
        { 999.6, "1000" }, // the k form starts only at 1000 itself
        { 1000.0, "1k" },
        { 1250.0, "1.2k" },
        { 2500.0, "2.5k" },
        { 3000.0, "3k" },
        { 4321.0, "4.3k" },
        { 9999.0, "10.0k" },
        { 10000.0, "10k" },
        { 12000.0, "12k" },
        { 12500.0, "12.5k" },
        { 15300.0, "15.3k" },
        { 20000.0, "20k" },
        { 12345.678, "12.3457k" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (vorloui::compactFrequency (c.hz), juce::String (c.text)) << c.hz;
}

TEST (ConsoleDrawingTest, BandShortNames)
{
    // The table starts at band -2, hence the index band + 2. Bands below 0 take the first name and
    // those above 5 the last, so out-of-range numbers still get a label.
    const char* expected[] { "LF", "LF", "LF", "LM", "LMID", "HMID", "HM", "HF", "HF", "HF" };

    for (int band = -2; band <= 7; ++band)
        EXPECT_EQ (vorloui::bandShortName (band), juce::String (expected[band + 2])) << band;

    EXPECT_EQ (vorloui::bandShortName (9), "HF");
}

TEST (ConsoleDrawingTest, ShapeGlyphsSpanSixteenPixels)
{
    struct Case
    {
        int kind;
        float startY, endY, top;
    };

    // Origin (100, 50): the low shelf starts high, the high shelf ends high, the bell peaks at 6.
    const Case cases[] { { 0, 46.0f, 50.0f, 46.0f }, { 2, 50.0f, 46.0f, 46.0f }, { 1, 50.0f, 50.0f, 44.0f }, { 5, 50.0f, 50.0f, 44.0f } };

    // y grows downwards, so a startY of 46 is 4 px above the origin's 50. Kind 5 is expected to
    // look the same as the bell, kind 1.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        const auto path = vorloui::shapeGlyphPath ({ 100.0f, 50.0f }, c.kind);
        const auto bounds = path.getBoundsTransformed ({});

        // The path's first element is the start of its sub-path, so x1 and y1 hold the point where
        // the glyph begins.
        juce::Path::Iterator it (path);
        ASSERT_TRUE (it.next());
        EXPECT_EQ (juce::Point<float> (it.x1, it.y1), juce::Point<float> (100.0f, c.startY));
        EXPECT_EQ (path.getCurrentPosition(), juce::Point<float> (116.0f, c.endY));
        EXPECT_FLOAT_EQ (bounds.getX(), 100.0f);
        EXPECT_FLOAT_EQ (bounds.getRight(), 116.0f);

        // The curve's own extent, flattened, reaches the glyph's top.
        juce::PathFlatteningIterator flat (path, {}, 0.01f);
        // Path bounds include curve control points, which can lie above the curve itself, so the
        // top is taken from the flattened line pieces. The start value is far below the glyph, so
        // the first piece replaces it.
        float top = 1.0e9f;
        while (flat.next())
            top = juce::jmin (top, flat.y1, flat.y2);
        EXPECT_NEAR (top, c.top, 0.05f);
    }
}

TEST (ConsoleDrawingTest, LitAndDarkLamps)
{
    juce::Image image (juce::Image::ARGB, 60, 30, true);
    {
        juce::Graphics g (image);
        vorloui::drawLamp (g, { 15.0f, 15.0f }, true, 10.0f);
        vorloui::drawLamp (g, { 45.0f, 15.0f }, false, 10.0f);
    }

    // Lit: pale at the centre, with a glow beyond the bezel; dark: the unlit amber away from the highlight.
    const auto litCentre = image.getPixelAt (15, 15);
    EXPECT_GT (litCentre.getRed(), 240);
    EXPECT_GT (litCentre.getBlue(), 180);
    EXPECT_GT (image.getPixelAt (15, 4).getAlpha(), 0);

    const auto dark = image.getPixelAt (46, 16);
    EXPECT_NEAR (dark.getRed(), 0x7f, 6);
    EXPECT_NEAR (dark.getGreen(), 0x6d, 6);
    EXPECT_NEAR (dark.getBlue(), 0x2e, 6);
    // This is the same distance above the dark lamp as the glow check above the lit one, so the
    // glow is shown to come from the lit state alone.
    EXPECT_EQ (image.getPixelAt (45, 4).getAlpha(), 0);
}

TEST (ConsoleDrawingTest, ScreenIsDarkWithAFaintBottomEdge)
{
    juce::Image image (juce::Image::ARGB, 80, 60, true);
    {
        juce::Graphics g (image);
        vorloui::drawScreen (g, { 10.0f, 10.0f, 60.0f, 40.0f }, 4.0f);
    }

    const auto inside = image.getPixelAt (40, 30);
    EXPECT_EQ (inside.getAlpha(), 255);
    EXPECT_LT (inside.getRed(), 16);
    EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 0);
    // The screen covers rows 10 to 49, so row 49 is its last one, where the faint edge has to be
    // brighter than the middle.
    EXPECT_GT (image.getPixelAt (40, 49).getBrightness(), inside.getBrightness());
}

TEST (ConsoleDrawingTest, BracketCaptionLeavesAGapForItsText)
{
    juce::Image image (juce::Image::ARGB, 300, 40, true);
    {
        juce::Graphics g (image);
        vorloui::drawBracketCaption (g, { 20.0f, 20.0f, 260.0f, 8.0f }, "LEVEL");
    }

    EXPECT_GT (image.getPixelAt (30, 20).getAlpha(), 150);  // top edge, left part
    EXPECT_GT (image.getPixelAt (270, 20).getAlpha(), 150); // top edge, right part
    EXPECT_GT (image.getPixelAt (20, 26).getAlpha(), 150);  // left end
    EXPECT_GT (image.getPixelAt (279, 26).getAlpha(), 150); // right end

    // The gap is the text's width plus 6 px either side, centred on the area.
    const auto gap = quorvelui::font (10.0f, 2, 0.08f).getStringWidthFloat ("LEVEL") + 12.0f;
    // The area runs from 20 to 280, so its centre is 150; text 38 px wide, for example, would give
    // a gap of 50, from 125 to 175.
    const auto gapLeft = 150.0f - gap / 2.0f, gapRight = 150.0f + gap / 2.0f;

    // Probes sit a few pixels to either side of each gap edge, which leaves room for truncation to
    // int and for soft line ends.
    EXPECT_GT (image.getPixelAt ((int) gapLeft - 3, 20).getAlpha(), 150);
    EXPECT_EQ (image.getPixelAt ((int) gapLeft + 2, 20).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt ((int) gapRight - 3, 20).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt ((int) gapRight + 3, 20).getAlpha(), 150);
    // The crop leaves out the 6 px of padding at both ends and spans the line's height, so the
    // pixels counted belong to the caption.
    EXPECT_GT (vk05uitest::countPixelsNear (image.getClippedImage ({ (int) gapLeft + 6, 13, (int) gap - 12, 14 }), quorvelui::palette::legend, 60), 10);
}
} // namespace
