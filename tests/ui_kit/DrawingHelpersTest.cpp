/*
 * Pins down the numbers behind the shared drawing helpers: shadows, sketched rings, smoothed
 * paths, text conversion, angles, alpha and line wrapping. Most of them return plain data such as
 * layers, arcs or lines, so geometry is compared without rendering; one test draws a shadow and
 * reads its pixels. The tests share no state and can run in any order. Where results depend on the
 * font, limits are measured with that same font instead of being written as pixel counts.
 */
#include <gtest/gtest.h>

#include "ui_kit/DrawingHelpers.h"

namespace
{
// Spread and opacity are the inputs; the layer count and the alpha of each layer are the expected
// results.
struct ShadowCase
{
    float spread;
    float opacity;
    int layers;
    float alpha;
};

TEST (DrawingHelpersTest, SoftShadowLayerCountAndAlpha)
{
    // The count follows the spread but stays within 2 to 6. The alpha is 1.6 times the opacity,
    // shared over one more than the count: opacity 0.5 with 2 layers gives 0.8 / 3. With opacity 4
    // and 5 layers it would be 6.4 / 6 = 1.07, hence the limit to 1.
    const ShadowCase cases[] {
        { 0.4f, 0.5f, 2, 0.8f / 3.0f },
        { 0.0f, 0.5f, 2, 0.8f / 3.0f },
        { 1.4f, 0.45f, 2, 0.72f / 3.0f },
        { 2.0f, 0.5f, 2, 0.8f / 3.0f },
        { 3.0f, 0.45f, 3, 0.72f / 4.0f },
        { 8.0f, 0.5f, 6, 0.8f / 7.0f },
        { 9.0f, 0.5f, 6, 0.8f / 7.0f },
        { 5.0f, 4.0f, 5, 1.0f },  // limited to opaque
        { 5.0f, -1.0f, 5, 0.0f }, // and to clear
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "spread " << c.spread << " opacity " << c.opacity);
        const auto layers = quorvelui::softShadowLayers ({ 10.0f, 20.0f, 40.0f, 30.0f }, 4.0f, c.spread, { 0.0f, 1.0f }, c.opacity);

        ASSERT_EQ ((int) layers.size(), c.layers);

        for (const auto& layer : layers)
            EXPECT_NEAR (layer.alpha, c.alpha, 1.0e-6f);
    }
}

TEST (DrawingHelpersTest, SoftShadowLayersGrowFromTheOffsetAreaWidestFirst)
{
    // spread 6: six layers grown by 3.6, 3.0, ... 0.6 around the area moved by the offset.
    const auto layers = quorvelui::softShadowLayers ({ 10.0f, 20.0f, 40.0f, 30.0f }, 4.0f, 6.0f, { 1.0f, 2.0f }, 0.5f);
    // The loop indexes a table of six entries by layer, so a different count has to stop the test
    // here.
    ASSERT_EQ (layers.size(), 6u);

    const float grows[] { 3.6f, 3.0f, 2.4f, 1.8f, 1.2f, 0.6f };

    for (size_t i = 0; i < layers.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto g = grows[i];
        // The offset moves the area from x = 10 to 11 before it grows, so the widest layer starts
        // at 11 - 3.6 = 7.4.
        EXPECT_NEAR (layers[i].bounds.getX(), 11.0f - g, 1.0e-5f);
        EXPECT_NEAR (layers[i].bounds.getY(), 22.0f - g, 1.0e-5f);
        // Growth is applied on both sides, so the size gains twice what the corner radius does:
        // the widest layer is 40 + 7.2 = 47.2 wide with a corner of 7.6.
        EXPECT_NEAR (layers[i].bounds.getWidth(), 40.0f + 2.0f * g, 1.0e-5f);
        EXPECT_NEAR (layers[i].bounds.getHeight(), 30.0f + 2.0f * g, 1.0e-5f);
        EXPECT_NEAR (layers[i].corner, 4.0f + g, 1.0e-5f);
    }
}

TEST (DrawingHelpersTest, SoftShadowDarkensTowardsTheMiddle)
{
    // Starts fully transparent, so any alpha read back comes from the shadow alone.
    juce::Image image (juce::Image::ARGB, 80, 80, true);
    {
        juce::Graphics g (image);
        quorvelui::drawSoftShadow (g, { 20.0f, 20.0f, 40.0f, 40.0f }, 0.0f, 10.0f, {}, 0.6f, true);
    }

    const auto centre = image.getPixelAt (40, 40).getAlpha();
    // y = 15 is 5 px above the top of the area, where only the grown layers reach; (1, 1) is 19 px
    // out on both axes and must stay clear.
    const auto edge = image.getPixelAt (40, 15).getAlpha();
    EXPECT_GT (centre, edge);
    EXPECT_GT (edge, 0);
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);
}

TEST (DrawingHelpersTest, SketchRingFollowsItsGenerator)
{
    // Values worked out separately from the drand48 sequence for seed 42.
    const auto arcs = quorvelui::sketchRingArcs ({ 50.0f, 50.0f }, 20.0f, juce::Colour (0xc8102030), 2.0f, 42);
    ASSERT_EQ (arcs.size(), 3u);

    struct Expected
    {
        float cx, cy, radius, start, end;
        int alpha;
        float thickness;
    };

    // These values also fix the order in which random numbers are drawn: one draw added or moved
    // in the generator shifts those after it. The first arc keeps the caller's alpha (0xc8 = 200)
    // and thickness; the other two are fainter and 0.6 times as thick, 2.0 becoming 1.2.
    const Expected expected[] {
        { 50.342945f, 49.541618f, 20.414534f, 5.577940f, 11.709704f, 200, 2.0f },
        { 49.526939f, 50.013074f, 20.019750f, 5.866331f, 11.792558f, 70, 1.2f },
        { 50.448152f, 49.903510f, 20.177295f, 5.039963f, 11.123051f, 111, 1.2f },
    };

    for (size_t k = 0; k < 3; ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_NEAR (arcs[k].centre.x, expected[k].cx, 1.0e-4f);
        EXPECT_NEAR (arcs[k].centre.y, expected[k].cy, 1.0e-4f);
        EXPECT_NEAR (arcs[k].radius, expected[k].radius, 1.0e-4f);
        EXPECT_NEAR (arcs[k].startAngle, expected[k].start, 1.0e-4f);
        EXPECT_NEAR (arcs[k].endAngle, expected[k].end, 1.0e-4f);
        EXPECT_EQ (arcs[k].colour.getAlpha(), expected[k].alpha);
        // Forcing the alpha to opaque leaves just the RGB part to compare, which must be the
        // caller's in every arc.
        EXPECT_EQ (arcs[k].colour.withAlpha ((juce::uint8) 255), juce::Colour (0xff102030));
        EXPECT_FLOAT_EQ (arcs[k].thickness, expected[k].thickness);
    }
}

TEST (DrawingHelpersTest, SketchRingIsTheSameForTheSameSeedAndStaysNearlyClosed)
{
    // Negative and zero seeds are included because they must work like any other.
    for (int seed : { -5, 0, 1, 42, 123456 })
    {
        SCOPED_TRACE (seed);
        const auto a = quorvelui::sketchRingArcs ({ 30.0f, 30.0f }, 10.0f, juce::Colours::white, 1.5f, seed);
        const auto b = quorvelui::sketchRingArcs ({ 30.0f, 30.0f }, 10.0f, juce::Colours::white, 1.5f, seed);

        for (size_t k = 0; k < 3; ++k)
        {
            // Compared exactly, without a tolerance: the same seed has to repeat the same
            // arithmetic, so that a redrawn ring doesn't change shape.
            EXPECT_EQ (a[k].startAngle, b[k].startAngle);
            EXPECT_EQ (a[k].radius, b[k].radius);
            EXPECT_EQ (a[k].centre, b[k].centre);

            // Angles run on past a full turn instead of wrapping, so the difference is the swept
            // angle. The first arc for seed 42 sweeps 11.7097 - 5.5779 = 6.1318, leaving 0.1514
            // open, about 2.4 % of a turn and inside the 2 to 6 % allowed.
            const auto open = juce::MathConstants<float>::twoPi - (a[k].endAngle - a[k].startAngle);
            EXPECT_GE (open, 0.02f * juce::MathConstants<float>::twoPi - 1.0e-4f);
            EXPECT_LE (open, 0.06f * juce::MathConstants<float>::twoPi + 1.0e-4f);
            EXPECT_NEAR (a[k].radius, 10.0f, 0.6f);
        }
    }

    const auto first = quorvelui::sketchRingArcs ({}, 10.0f, juce::Colours::white, 1.0f, 1);
    const auto second = quorvelui::sketchRingArcs ({}, 10.0f, juce::Colours::white, 1.0f, 2);
    EXPECT_NE (first[0].startAngle, second[0].startAngle);
}

// Lists the kinds of a path's elements without their coordinates. The iterator starts before the
// first element, so next() has to succeed before elementType is read.
std::vector<juce::Path::Iterator::PathElementType> elementsOf (const juce::Path& path)
{
    std::vector<juce::Path::Iterator::PathElementType> elements;
    juce::Path::Iterator it (path);

    while (it.next())
        elements.push_back (it.elementType);

    return elements;
}

TEST (DrawingHelpersTest, SmoothPathRunsThroughMidpointsToTheLastPoint)
{
    using Element = juce::Path::Iterator::PathElementType;

    // No points, or a single one, give no curve to draw, so the path stays empty.
    EXPECT_TRUE (quorvelui::smoothPath ({}).isEmpty());
    EXPECT_TRUE (quorvelui::smoothPath ({ { 3.0f, 4.0f } }).isEmpty());

    const auto two = quorvelui::smoothPath ({ { 0.0f, 0.0f }, { 10.0f, 20.0f } });
    // Even two points get a curve to their midpoint (5, 10) and then a line to the end. The
    // control sits on the start point, so the shape is still straight.
    EXPECT_EQ (elementsOf (two), (std::vector<Element> { Element::startNewSubPath, Element::quadraticTo, Element::lineTo }));
    EXPECT_EQ (two.getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 10.0f, 20.0f));
    EXPECT_EQ (two.getCurrentPosition(), juce::Point<float> (10.0f, 20.0f));

    const auto three = quorvelui::smoothPath ({ { 0.0f, 0.0f }, { 10.0f, 0.0f }, { 20.0f, 10.0f } });
    // What x1, y1 mean depends on the element: the point itself for a start or a line, but the
    // control point for a quadratic, whose end is in x2, y2.
    juce::Path::Iterator it (three);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (juce::Point<float> (it.x1, it.y1), juce::Point<float> (0.0f, 0.0f));
    ASSERT_TRUE (it.next()); // control on point 0, end half-way to point 1
    EXPECT_EQ (juce::Point<float> (it.x1, it.y1), juce::Point<float> (0.0f, 0.0f));
    EXPECT_EQ (juce::Point<float> (it.x2, it.y2), juce::Point<float> (5.0f, 0.0f));
    ASSERT_TRUE (it.next()); // control on point 1, end half-way to point 2
    EXPECT_EQ (juce::Point<float> (it.x1, it.y1), juce::Point<float> (10.0f, 0.0f));
    EXPECT_EQ (juce::Point<float> (it.x2, it.y2), juce::Point<float> (15.0f, 5.0f));
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.elementType, Element::lineTo);
    // The curves stop at the last midpoint (15, 5), so this closing line is what makes the path
    // reach the final point.
    EXPECT_EQ (juce::Point<float> (it.x1, it.y1), juce::Point<float> (20.0f, 10.0f));
}

TEST (DrawingHelpersTest, TextHelpers)
{
    const auto minus = juce::String::charToString ((juce::juce_wchar) 0x2212);

    EXPECT_EQ (quorvelui::withUnicodeMinus ("-3.5 dB"), minus + "3.5 dB");
    // Every hyphen is replaced, not just a leading sign, so text with ordinary hyphens in it would
    // change too.
    EXPECT_EQ (quorvelui::withUnicodeMinus ("-1 to -2"), minus + "1 to " + minus + "2");
    EXPECT_EQ (quorvelui::withUnicodeMinus ("+4"), "+4");

    EXPECT_TRUE (quorvelui::textOf (nullptr).isEmpty());
    EXPECT_EQ (quorvelui::textOf ("LEVEL"), "LEVEL");
    EXPECT_EQ (quorvelui::textOf ("caf\xc3\xa9"), juce::String::fromUTF8 ("caf\xc3\xa9"));
    // The accented letter takes two bytes in UTF-8, so five bytes have to become four characters;
    // reading byte by byte would give five.
    EXPECT_EQ (quorvelui::textOf ("caf\xc3\xa9").length(), 4);
}

TEST (DrawingHelpersTest, PointsAreMeasuredClockwiseFromTwelve)
{
    const juce::Point<float> centre (10.0f, 10.0f);
    const auto pi = juce::MathConstants<float>::pi;

    // Screen y grows downwards, so the point at angle 0 is at 10 - 5 = 5, above the centre. A
    // quarter turn then leads to the right, x = 15.
    const auto up = quorvelui::pointAt (centre, 5.0f, 0.0f);
    const auto right = quorvelui::pointAt (centre, 5.0f, pi / 2.0f);
    const auto down = quorvelui::pointAt (centre, 5.0f, pi);

    EXPECT_NEAR (up.x, 10.0f, 1.0e-5f);
    EXPECT_NEAR (up.y, 5.0f, 1.0e-5f);
    EXPECT_NEAR (right.x, 15.0f, 1.0e-5f);
    EXPECT_NEAR (right.y, 10.0f, 1.0e-5f);
    EXPECT_NEAR (down.y, 15.0f, 1.0e-5f);
}

TEST (DrawingHelpersTest, WithAlphaRoundsAndLimits)
{
    // 0.5 * 255 = 127.5 rounds up to 128, where truncation would give 127. Values outside 0 to 1
    // are limited and don't wrap round.
    EXPECT_EQ (quorvelui::withAlpha (juce::Colours::white, 0.5f).getAlpha(), 128);
    EXPECT_EQ (quorvelui::withAlpha (juce::Colours::white, 1.7f).getAlpha(), 255);
    EXPECT_EQ (quorvelui::withAlpha (juce::Colours::white, -0.2f).getAlpha(), 0);
}
} // namespace

TEST (DrawingHelpersTest, WrappedTextBreaksAtSpacesAndSaysWhenItIsCut)
{
    const juce::Font font (juce::Font::getDefaultSansSerifFontName(), 12.0f, juce::Font::plain);
    const juce::String text ("one two three four five six seven eight nine ten");
    // The spare pixel keeps rounding from pushing out the third word, yet is too little for a
    // fourth.
    const auto width = font.getStringWidthFloat ("one two three") + 1.0f;

    const auto whole = quorvelui::wrapText (text, font, width, 10);
    EXPECT_TRUE (whole.complete);
    EXPECT_EQ (whole.squeeze, 1.0f);
    EXPECT_EQ (whole.lines.joinIntoString (" "), text); // nothing lost, nothing added
    EXPECT_EQ (whole.lines[0], "one two three");

    for (const auto& line : whole.lines)
        EXPECT_LE (font.getStringWidthFloat (line), width) << line;

    // Too few lines: the last one ends in an ellipsis and still fits.
    const auto cut = quorvelui::wrapText (text, font, width, 2);
    EXPECT_FALSE (cut.complete);
    ASSERT_EQ (cut.lines.size(), 2);
    EXPECT_TRUE (cut.lines[1].endsWith (juce::String::fromUTF8 ("\xe2\x80\xa6")));
    // The ellipsis has to fit in the same width, so text must give way to it when the line is too
    // full.
    EXPECT_LE (font.getStringWidthFloat (cut.lines[1]), width);

    // A squeeze that lets it fit is used before anything is cut.
    const auto twoWords = quorvelui::wrapText ("one two", font, font.getStringWidthFloat ("one two") * 0.9f, 1, 0.8f);
    EXPECT_TRUE (twoWords.complete);
    // The text needs a squeeze of only 0.9, but the result reports the limit passed in, 0.8.
    EXPECT_EQ (twoWords.squeeze, 0.8f);
    EXPECT_EQ (twoWords.lines, juce::StringArray ({ "one two" }));

    // A word longer than a whole line is broken where it must.
    const auto longWord = quorvelui::wrapText ("abcdefghijklmnopqrstuvwxyz", font, font.getStringWidthFloat ("abcdefgh"), 10);
    EXPECT_TRUE (longWord.complete);
    EXPECT_GT (longWord.lines.size(), 2);
    // Joined with nothing in between, the pieces give the word back: breaking inside a word adds
    // no hyphen and drops no letter.
    EXPECT_EQ (longWord.lines.joinIntoString (""), "abcdefghijklmnopqrstuvwxyz");

    EXPECT_TRUE (quorvelui::wrapText ("", font, 100.0f, 1).lines.isEmpty());
    EXPECT_EQ (quorvelui::linesThatFit (font, 44.0f), 3);
    // 5 px is less than the 12 px font height, yet the result is one line and not zero.
    EXPECT_EQ (quorvelui::linesThatFit (font, 5.0f), 1);
}
