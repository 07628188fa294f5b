/*
 * Renders the editor into images and checks chosen pixels, so that wrong colours, lost print or a
 * stale cached picture fail a test. Positions are given in canvas coordinates and go through the
 * content component's transform, which lets one table of points serve several window widths. The
 * window has to be shown before a snapshot is taken, because the content stays hidden until then.
 * The last test leaves the editor out and checks the grain's pixel values, texture size and random
 * sequence directly.
 */
#include "tests/editor/EditorTestAccess.h"

#include "editor/GrainTexture.h"

using namespace vk05edtest;

namespace
{
// These two are literals, so a changed colour in the editor makes the tests fail; the legend
// colour follows the shared palette instead.
const juce::Colour background { 0xff4c6266 };
const juce::Colour graphPanel { 0xff0c0d0e };
const juce::Colour legend = quorvelui::palette::legend;

// Compares channel by channel with the limit included, and ignores alpha. With tolerance 8, a red
// of 76 matches 68 to 84.
bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// Works only on a snapshot of the whole editor at scale 1, where window pixels and image pixels
// are the same.
juce::Colour pixelAt (const juce::Image& image, Editor& e, juce::Point<float> canvasPoint)
{
    const auto p = windowPixel (e, canvasPoint);
    return image.getPixelAt (p.x, p.y);
}

/** The brightest pixel of a canvas box, in window pixels. */
float brightestIn (const juce::Image& image, Editor& e, juce::Rectangle<float> canvasBox)
{
    // Rounds outwards, so a thin rule that covers part of a pixel at the edge is still searched.
    const auto box = canvasBox.transformedBy (Access::content (e).getTransform()).getSmallestIntegerContainer();
    // Brightness runs from 0 to 1, so an empty box returns 0 and fails a "brighter than" check.
    float best = 0.0f;

    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            best = juce::jmax (best, image.getPixelAt (x, y).getPerceivedBrightness());

    return best;
}

juce::Image renderShownEditor (EditorFixture& f, const juce::String& name)
{
    f.showWindow();
    auto image = f.editor->createComponentSnapshot (f.editor->getLocalBounds(), true, 1.0f);
    // A fatal assertion cannot be used here, since it needs a function returning void; a failed
    // save is reported and the image is still returned.
    EXPECT_TRUE (writePng (image, name));
    return image;
}
} // namespace

TEST (EditorRender, CanvasColoursAtEveryScale)
{
    for (const int width : { 600, 780, 2000 })
    {
        SCOPED_TRACE (width);
        EditorFixture f (width);
        const auto image = renderShownEditor (f, "editor_" + juce::String (width));
        auto& e = *f.editor;
        // Fatal, because the samples below would land on the wrong pixels if the stored width had
        // not been taken up.
        ASSERT_EQ (image.getWidth(), width);

        struct Point
        {
            juce::Point<float> at;
            juce::Colour colour;
            int tolerance;
            const char* what;
        };

        // Points the print leaves bare: the grain moves the background by a few steps only.
        const Point points[] = {
            { { 8.0f, 8.0f }, background, 8, "background, top left" },
            { { 552.0f, 300.0f }, background, 8, "background between the graph and the console" },
            { { 400.0f, 530.0f }, background, 8, "background above the focus bracket" },
            { { 23.0f, 200.0f }, graphPanel, 4, "graph panel beside the graph" },
            { { 300.0f, 409.0f }, graphPanel, 4, "graph panel below the graph" },
            { { 146.0f, 600.0f }, juce::Colour (0xff080a0b), 6, "meter screen between the meters" },
        };

        for (const auto& p : points)
        {
            SCOPED_TRACE (p.what);
            const auto c = pixelAt (image, e, p.at);
            EXPECT_TRUE (near (c, p.colour, p.tolerance)) << c.toDisplayString (false) << " is not " << p.colour.toDisplayString (false);
        }

        // About 0.37 for this background, which puts the limit for print near 0.57.
        const auto bare = background.getPerceivedBrightness();

        struct Print
        {
            juce::Rectangle<float> box;
            const char* what;
        };

        // Printed rules and legends are far lighter than the background they sit on.
        const Print prints[] = {
            { { 559.0f, 300.0f, 3.2f, 2.0f }, "left vertical rule" },
            { { 979.0f, 300.0f, 3.2f, 2.0f }, "right vertical rule" },
            { { 700.0f, 98.0f, 10.0f, 3.0f }, "rule under the filter row" },
            { { 572.0f, 16.0f, 60.0f, 18.0f }, "HPF legend" },
            { { 752.0f, 16.0f, 60.0f, 18.0f }, "LPF legend" },
            { { 572.0f, 575.0f, 56.0f, 18.0f }, "LF band name" },
            { { 34.0f, 547.0f, 60.0f, 14.0f }, "IN legend" },
            { { 87.0f, 667.0f, 60.0f, 17.0f }, "title outline" },
        };

        for (const auto& p : prints)
        {
            SCOPED_TRACE (p.what);
            // One light pixel in the box is enough, so the check says that something is printed
            // there, not that it is complete.
            EXPECT_GT (brightestIn (image, e, p.box), bare + 0.2f);
        }

        // A legend box holds legend-coloured ink.
        const auto box = juce::Rectangle<float> (572.0f, 16.0f, 60.0f, 18.0f).transformedBy (Access::content (e).getTransform()).getSmallestIntegerContainer();
        // At 600 wide the strokes are thinner and blend more with the background, hence the wider
        // tolerance.
        EXPECT_GT (vk05uitest::countPixelsNear (image.getClippedImage (box), legend, width >= 780 ? 40 : 70), 0);
    }
}

TEST (EditorRender, CompareReadoutIsPrintedOnlyWhileCompareIsOn)
{
    EditorFixture f;
    auto& e = *f.editor;
    f.showWindow();
    const auto readout = vk05layout::compareReadout.toFloat();
    const auto bare = background.getPerceivedBrightness();
    // No tick runs between setting the flag and rendering, so the change has to reach the picture
    // without the timer.
    const auto render = [&e]
    { return e.createComponentSnapshot (e.getLocalBounds()); };

    // On first, so the canvas's cached print is made while the readout shows: it must not keep it.
    f.processor->setCompareOn (true);
    const auto on = render();
    writePng (on, "editor_compare_on");
    EXPECT_GT (brightestIn (on, e, readout), bare + 0.2f);

    f.processor->setCompareOn (false);
    // The off limit lies 0.1 below the on limit, so a half-faded readout passes neither check.
    EXPECT_LT (brightestIn (render(), e, readout), bare + 0.1f);

    // On again after an off render: a picture stuck in either state fails.
    f.processor->setCompareOn (true);
    EXPECT_GT (brightestIn (render(), e, readout), bare + 0.2f);
}

TEST (EditorRender, ThePrintFollowsTheGraphPanel)
{
    EditorFixture f;
    auto& e = *f.editor;
    f.showWindow();
    const juce::Point<float> belowShortPanel { 300.0f, 300.0f }; // inside the tall panel only

    // With Insights off the panel reaches down to this point; switching them on shortens it and
    // uncovers the background.
    EXPECT_TRUE (near (pixelAt (e.createComponentSnapshot (e.getLocalBounds()), e, belowShortPanel), graphPanel, 4));

    f.processor->setInsightsEnabled (true);
    Access::tick (e);
    Access::note (e).setVisible (false); // the note's own paint is not what is checked here
    EXPECT_TRUE (near (pixelAt (e.createComponentSnapshot (e.getLocalBounds()), e, belowShortPanel), background, 8));
}

TEST (EditorRender, GrainIsFaintAndTheSameOnEveryRun)
{
    // Black up to alpha 9 below one half, white up to alpha 6 above.
    struct Case
    {
        double x;
        juce::uint8 alpha, grey;
    };

    // On a straight ramp to 9 at one half, 0.25 gives 4.5, where 4 is expected, and 0.4999 gives
    // 8.998, where 9 is. Plain truncation would fail the second.
    const Case cases[] = { { 0.0, 0, 0 }, { 0.25, 4, 0 }, { 0.4999, 9, 0 }, { 0.5, 0, 255 }, { 0.9999999, 6, 255 } };

    for (const auto& c : cases)
    {
        auto pixel = vk05grain::pixelFor (c.x);
        // The pixel holds premultiplied colour: white at alpha 6 is stored as 6 and becomes 255
        // again here, as the table lists it.
        pixel.unpremultiply();
        EXPECT_EQ (pixel.getAlpha(), c.alpha) << c.x;

        // At alpha 0 the colour is lost in premultiplying, so the 255 listed for 0.5 could not be
        // read back.
        if (c.alpha > 0)
        {
            EXPECT_EQ (pixel.getRed(), c.grey) << c.x;
        }
    }

    const auto& a = vk05grain::texture();
    EXPECT_EQ (a.getWidth(), 128);
    EXPECT_EQ (a.getHeight(), 128);

    // A 32-bit step is about 2.3e-10, so a tolerance of 1e-12 accepts a single 32-bit value, and a
    // different seed or multiplier shows at once.
    vk05grain::Drand48 generator (1);
    EXPECT_NEAR (generator.next(), 0.04163034469820559, 1e-12); // the top 32 bits of drand48 after srand48 (1)
}
