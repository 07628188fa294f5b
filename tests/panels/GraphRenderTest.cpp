/*
 * Renders the graph into images and looks for its layers by colour: the response curve, the dashed
 * reference line, the handles, the labels and the texts. The curve's rows are compared with the
 * response computed from the processor's own filter settings, so drawing and sound are held to the
 * same figures. Colours are matched with a tolerance, because anti-aliasing blends the edges, and
 * pixel counts are lower or upper limits, not exact numbers. Scene fills a graph with all layers
 * and lets its animation settle before anything is drawn. The last test compares the cached
 * background with the directly drawn one, pixel by pixel.
 */
#include "tests/panels/GraphTestSupport.h"

#include "analysis/ReferenceProfile.h"
#include "tests/ui_kit/UiTestHelpers.h"
#include "ui_kit/Palette.h"

#include <cmath>
#include <limits>

namespace
{
using vk05::bandParamId;
using vk05graphtest::Access;
using vk05graphtest::GraphRig;

constexpr double rate = 48000.0;
const juce::Colour brick = quorvelui::palette::brick;

// The dashed reference line at 0.8 over the screen; the ink's text is far enough from it.
const juce::Colour referenceLine = quorvelui::palette::paper.interpolatedWith (quorvelui::palette::slateBlue, 0.8f);

// Draws the graph without a window. The image grows with the scale while the graph's own
// coordinates stay the same, so positions have to be multiplied by the scale to find their pixel.
juce::Image render (velkui::Graph& graph, float scale)
{
    return graph.createComponentSnapshot (graph.getLocalBounds(), true, scale);
}

// Compares channel by channel and leaves alpha out. The limit itself does not match: with a
// tolerance of 25, a difference of 24 passes and one of 25 fails.
bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) < tolerance
           && std::abs (a.getGreen() - b.getGreen()) < tolerance
           && std::abs (a.getBlue() - b.getBlue()) < tolerance;
}

int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour target, int tolerance)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    int count = 0;
    // Boxes worked out from handles or texts may reach past the edge. Cutting them to the image
    // keeps the pixel reads within its data, and a box wholly outside counts 0.
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += near (data.getPixelColour (x, y), target, tolerance) ? 1 : 0;

    return count;
}

int referencePixels (const juce::Image& image)
{
    return countNear (image, image.getBounds(), referenceLine, 25);
}

/** The middle row, in component units, of the response curve's pixels in one image column; NaN when none. */
float curveRowAt (const juce::Image& image, int column, float scale, juce::Rectangle<float> plot)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    int first = -1, last = -1;

    // Starts and ends two rows beyond the plot, so that a line drawn along its edge is found in
    // its full thickness.
    for (int y = (int) (plot.getY() * scale) - 2; y < (int) (plot.getBottom() * scale) + 2; ++y)
    {
        if (near (data.getPixelColour (column, y), brick, 50))
        {
            // Keeps the first and the last matching row. Anything brick-coloured in between or
            // beyond widens the span, which is why the caller stays away from handles.
            first = first < 0 ? y : first;
            last = y;
        }
    }

    // The half pixel leads from a row's index to its centre. Rows 100 to 103 at scale 2 give
    // (101.5 + 0.5) / 2 = 51 in component units.
    return first < 0 ? std::numeric_limits<float>::quiet_NaN() : ((float) (first + last) * 0.5f + 0.5f) / scale;
}

/** Checks the drawn curve against the processor's own response at columns away from every handle. */
void expectCurveOnTheProcessorsResponse (GraphRig& t, const juce::Image& image, float scale)
{
    const auto& graph = *t.graph;
    const auto plot = Access::plotArea (graph);
    const auto coefficients = vk05::designFilterChain (t.processor.getFilterChainSpec(), rate);
    int checked = 0;

    for (const auto hz : { 25.0, 45.0, 70.0, 130.0, 250.0, 550.0, 900.0, 1300.0, 2200.0, 3500.0, 6000.0, 9000.0, 15000.0 })
    {
        // The response is taken at the centre of a whole pixel column and not at the listed
        // frequency. If that falls on 100.3 at scale 2, the column is 200 and the x to compare is
        // 100.25; on a steep slope the difference would show in the row.
        const auto column = (int) std::floor (graph.xForFrequency (hz) * scale);
        const auto x = ((float) column + 0.5f) / scale;
        const auto f = graph.frequencyAtX (x);
        const auto db = velkui::Graph::responseDb (coefficients, f, rate);
        // Also leaves out columns where the response is more than 21 dB up or down, whether or not
        // a handle is near.
        bool nearHandle = std::abs (db) > 21.0;

        // Indices 0 to 5 are the bands, 6 and 7 the cut filters. A handle counts if it is shown
        // and less than 14 units away, since its ring would be taken for the curve.
        for (int index = 0; index <= 7; ++index)
            nearHandle = nearHandle || (graph.isBandShown (index) && std::abs (t.handle (index).x - x) < 14.0f);

        if (nearHandle)
            continue;

        SCOPED_TRACE (juce::String (f) + " Hz");
        // A column without any curve gives NaN, which is never near anything, so a missing curve
        // fails here as well.
        EXPECT_NEAR (curveRowAt (image, column, scale, plot), graph.yForDb (db), 1.0f);
        ++checked;
    }

    // At least 6 of the 13 frequencies must have been compared; otherwise skipped columns could
    // let the test pass without checking much.
    EXPECT_GE (checked, 6);
}

// Runs the animation to its end, when animate returns false. The first result is ignored, so there
// are at least two calls even if the first one reports nothing to do.
void settle (GraphRig& t)
{
    t.graph->animate();

    while (t.graph->animate())
    {
    }
}

//==============================================================================
TEST (GraphRenderTest, CurveRowsAreWhereTheProcessorsResponsePutsThem)
{
    struct Chain
    {
        const char* name;
        std::vector<std::pair<juce::String, float>> settings;
    };

    // Each filter type on its own first, so that a failure names the type, then several together,
    // where their responses add up.
    const Chain chains[] {
        { "bell", { { bandParamId (2, "gain"), 9.0f }, { bandParamId (2, "freq"), 400.0f } } },
        { "low shelf", { { bandParamId (0, "gain"), 8.0f } } },
        { "high shelf", { { bandParamId (5, "gain"), -8.0f } } },
        { "high-pass", { { "hp_on", 1.0f }, { "hp_freq", 150.0f } } },
        { "low-pass", { { "lp_on", 1.0f }, { "lp_freq", 4000.0f } } },
        { "busy", { { bandParamId (0, "gain"), -4.0f }, { bandParamId (1, "gain"), 5.0f }, { bandParamId (3, "gain"), -6.0f }, { bandParamId (5, "gain"), 6.0f }, { "hp_on", 1.0f }, { "lp_on", 1.0f }, { "lp_freq", 12000.0f } } },
    };

    for (const auto& chain : chains)
    {
        SCOPED_TRACE (chain.name);
        GraphRig t;

        for (const auto& [id, v] : chain.settings)
            t.set (id, v);

        // The rows are compared in component units, so the same limit of 1 is stricter in pixels
        // at scale 1 than at scale 2.
        for (const auto scale : { 1.0f, 2.0f })
        {
            SCOPED_TRACE (scale);
            expectCurveOnTheProcessorsResponse (t, render (*t.graph, scale), scale);
        }
    }
}

TEST (GraphRenderTest, DynamicBandDrawsItsCurrentGainAndItsSetGainDashed)
{
    GraphRig t;
    const auto band = 3;
    t.set (bandParamId (band, "gain"), 4.0f);
    t.set (bandParamId (band, "dyn"), 1.0f);
    t.set (bandParamId (band, "dthr"), -60.0f);

    // Loud audio in the band's area makes its detector cut.
    t.processor.prepareToPlay (rate, 480);
    // One second of stereo at 48 kHz, processed in blocks of the 480 samples announced to
    // prepareToPlay. The 1500 Hz sine sits on band 3's own frequency.
    juce::AudioBuffer<float> buffer (2, 48000);
    vk05test::fillSine (buffer, 1500.0, rate, 0.5f);
    vk05test::processInBlocks (t.processor, buffer, 480);
    const auto offset = t.processor.getDynamicOffsetDb (band);
    // Without a real cut the set gain and the current gain would give the same curve, and the rest
    // of the test could not tell them apart.
    ASSERT_LT (offset, -0.5f);

    // At the band's own frequency the audio path's cut is what the snapshot's response says.
    vk05test::fillSine (buffer, 1500.0, rate, 0.5f);
    // Processing replaced the buffer's content, so the sine was filled in again. The input level
    // has to be read before the next call overwrites it, and over the same range as the output.
    const auto in = vk05test::rms (buffer, 0, 24000, 48000);
    vk05test::processInBlocks (t.processor, buffer, 480);
    // Output over input in dB, so the sine's own level drops out. An output 1.41 times the input
    // would be about +3 dB, that is 4 dB set with 1 dB cut.
    const auto measuredDb = 20.0 * std::log10 (vk05test::rms (buffer, 0, 24000, 48000) / in);
    const auto coefficients = vk05::designFilterChain (t.processor.getFilterChainSpec(), rate);
    EXPECT_NEAR (velkui::Graph::responseDb (coefficients, 1500.0, rate), measuredDb, 0.1);
    EXPECT_LT (measuredDb, 4.0 - 0.5);

    const auto image = render (*t.graph, 1.0f);
    expectCurveOnTheProcessorsResponse (t, image, 1.0f);

    // The dashed curve at the set gain stands above the solid one around the band.
    const auto x = (int) t.graph->xForFrequency (1100.0);
    // The point is at 1100 Hz, below the band's centre at 1500 Hz, where a bell has not quite
    // reached its set gain: 4 * 0.95 = 3.8 dB is the estimate. The box around it leaves 20 rows
    // either way.
    const auto setGainY = t.graph->yForDb (4.0 * 0.95);
    const auto paperBlend = quorvelui::palette::paper.interpolatedWith (brick, 0.45f);
    EXPECT_GT (countNear (image, { x - 30, (int) setGainY - 20, 60, 40 }, paperBlend, 30), 3);

    // And the handle glows while DYN cuts.
    const auto h = t.handle (band);
    // A 24 by 24 square around the handle. More than 10 strong brick pixels are expected in it.
    EXPECT_GT (countNear (image, juce::Rectangle<int> (24, 24).withCentre (h.toInt()), brick, 50), 10);
    t.processor.releaseResources();
}

//==============================================================================
struct Scene
{
    // Sets the parameters, the reference profile, the spectrum and the marker, and settles last,
    // so that the snapshots show the end of the animation and not a frame on the way.
    Scene()
    {
        // Band 1 is left out and stays at 0 dB, so the scene also has a free band.
        const std::pair<int, float> gains[] { { 0, -4.0f }, { 2, 6.0f }, { 3, 3.0f }, { 4, 2.0f }, { 5, 5.0f } };

        for (const auto& [band, gain] : gains)
            t.set (bandParamId (band, "gain"), gain);

        t.set (bandParamId (2, "freq"), 700.0f);
        t.set (bandParamId (3, "freq"), 760.0f); // its label would sit on band 3's
        t.set (bandParamId (4, "dyn"), 1.0f);
        t.set ("hp_on", 1.0f);
        t.set ("hp_freq", 40.0f);
        t.set ("lp_on", 1.0f);
        t.set ("lp_freq", 14000.0f);

        auto profile = velk::makeReferenceProfile();
        profile->bandCount = velk::ReferenceProfile::maxBands;

        // Made-up medians at 24 per octave from 30 Hz, falling 3 dB per octave with a ripple of 2
        // dB. For i = 24 the frequency is 60 Hz, which gives 12.2 + 1.4 = 13.5 dB.
        for (int i = 0; i < profile->bandCount; ++i)
            profile->medianDb[(size_t) i] = (float) (-3.0 * std::log2 (30.0 * std::pow (2.0, i / 24.0) / 1000.0) + 2.0 * std::sin (i * 0.1));

        t.processor.setReferenceProfile (profile);

        for (int k = 0; k < 512; ++k)
        {
            // Spaces 512 points evenly in octaves from 20 Hz to just under 20 kHz; k = 256 lies at
            // about 632 Hz.
            const auto f = 20.0 * std::pow (1000.0, k / 512.0);
            // Passes -35 dB at 1 kHz and falls by 4.5 dB per octave, with a hump of 6 dB at 120 Hz
            // and a drop of 20 dB above 12 kHz, so the drawn spectrum has a slope, a bump and an
            // edge.
            spectra.outputDb[k] = (float) (-35.0 - 4.5 * std::log2 (f / 1000.0) + 6.0 * std::exp (-std::pow (std::log2 (f / 120.0), 2.0)) - (f > 12000.0 ? 20.0 : 0.0));
        }

        spectra.signalPresent = true;
        t.graph->setSpectra (spectra);
        t.graph->selectedBand = 3;

        velk::Insight ring;
        ring.valid = true;
        ring.suppressed = false;
        ring.frequencyHz = 250.0f;
        ring.gainDb = -3.0f;
        t.graph->suggestions[0] = ring;
        t.graph->showSuggestions = true;
        settle (t);
    }

    GraphRig t;
    // Kept as a member so that a test can change one field and hand the same spectrum over again.
    Vk05AudioProcessor::DisplaySpectra spectra {};
};

TEST (GraphRenderTest, RendersAt780And2000WideWithEveryLayer)
{
    Scene scene;
    auto& graph = *scene.t.graph;

    // The names are window widths, with 1000 as full size: 780 wide means a scale of 0.78. The
    // graph's 510 units then become 397.8, rounded to 398 pixels.
    for (const auto& [name, scale] : { std::pair { "780", 0.78f }, std::pair { "2000", 2.0f } })
    {
        SCOPED_TRACE (name);
        const auto image = render (graph, scale);
        EXPECT_EQ (image.getWidth(), juce::roundToInt (510 * scale));
        EXPECT_TRUE (vk05uitest::writePng (image, juce::String ("graph_") + name));

        const auto whole = image.getBounds();
        // The curve crosses the whole width, so its pixel count grows with the scale: more than
        // 234 are expected at 0.78 and more than 600 at 2.
        EXPECT_GT (countNear (image, whole, brick, 40), (int) (300 * scale)) << "the response curve";
        EXPECT_GT (referencePixels (image), (int) (40 * scale)) << "the reference line";

        // The selected handle has its inner disc; another one is paper in the middle.
        const auto at = [&] (juce::Point<float> p)
        { return image.getPixelAt (juce::roundToInt (p.x * scale - 0.5f), juce::roundToInt (p.y * scale - 0.5f)); };
        // Index 3 was selected in the scene, so the dark disc must be in the middle of this handle
        // and paper in that of index 0.
        EXPECT_TRUE (near (at (scene.t.handle (3)), juce::Colour (0xff3a332a), 40));
        EXPECT_TRUE (near (at (scene.t.handle (0)), quorvelui::palette::paper, 40));
    }

    // Bands 3 and 4 sit close together: the one further left keeps its label above.
    EXPECT_FALSE (Access::labelBelow (graph, 2));
    // The indices count from 0: 2 is the band at 700 Hz and 3 the one at 760 Hz, whose label has
    // to give way.
    EXPECT_TRUE (Access::labelBelow (graph, 3));
    EXPECT_FALSE (Access::labelBelow (graph, 0));

    // Without the reference line's property, or with a focus the reference does not serve, no line.
    scene.t.processor.parameters.state.setProperty ("refLine", false, nullptr);
    EXPECT_EQ (referencePixels (render (graph, 1.0f)), 0);
    // Put back on before the focus changes, so that the missing line below can be due to the focus
    // alone.
    scene.t.processor.parameters.state.setProperty ("refLine", true, nullptr);
    scene.t.set ("focus", 1.0f);
    EXPECT_EQ (referencePixels (render (graph, 1.0f)), 0);
}

TEST (GraphRenderTest, WaitingForAudioWithoutSignal)
{
    Scene scene;
    auto& graph = *scene.t.graph;
    const auto plot = Access::plotArea (graph);
    // Where the waiting text is expected: a box of 200 by 20, centred across the plot and lifted
    // from its middle by 0.32 of the plot's height.
    const juce::Rectangle<float> box (plot.getX() + (plot.getWidth() - 200.0f) * 0.5f, plot.getY() + (plot.getHeight() - 20.0f) * 0.5f - 0.32f * plot.getHeight(), 200.0f, 20.0f);
    const auto textColour = quorvelui::palette::paper.interpolatedWith (juce::Colour (0xff3a332a), 0.5f);

    // Taken before the signal goes away, to know how many pixels in the box have the text's colour
    // by chance. The text must give more than four times as many.
    const auto withSignal = render (graph, 1.0f);
    scene.spectra.signalPresent = false;
    graph.setSpectra (scene.spectra);
    const auto waiting = render (graph, 1.0f);
    EXPECT_TRUE (vk05uitest::writePng (render (graph, 0.78f), "graph_waiting_780"));

    const auto textPixels = [&] (const juce::Image& image)
    { return countNear (image, box.toNearestInt(), textColour, 14); };
    EXPECT_GT (textPixels (waiting), 40);
    EXPECT_LT (textPixels (withSignal), textPixels (waiting) / 4);

    // No spectrum and no reference line without signal; the curve and handles stay.
    EXPECT_EQ (referencePixels (waiting), 0);
    EXPECT_GT (countNear (waiting, graph.getLocalBounds(), brick, 40), 300);
}

TEST (GraphRenderTest, NoticeAndRemoveTexts)
{
    GraphRig t;

    // Leaves no band free, so that the double-click brings up the notice.
    for (int band = 0; band < vk05::numBands; ++band)
        t.set (bandParamId (band, "gain"), 2.0f);

    t.graph->doubleClickAt (t.at (700.0, -8.0));
    EXPECT_TRUE (vk05uitest::writePng (render (*t.graph, 1.0f), "graph_notice"));
    const auto plot = Access::plotArea (*t.graph);
    // The notice's box, 420 by 20 and centred across, lies 22 units below the middle less 0.3 of
    // the plot's height.
    const juce::Rectangle<int> noticeBox ((int) (plot.getX() + (plot.getWidth() - 420.0f) * 0.5f), (int) (plot.getY() + (plot.getHeight() - 20.0f) * 0.5f + 22.0f - 0.3f * plot.getHeight()), 420, 20);
    const auto inkPixels = [&] (const juce::Image& image)
    { return countNear (image, noticeBox, juce::Colour (0xff3a332a), 30); };
    EXPECT_GT (inkPixels (render (*t.graph, 1.0f)), 60);

    // The notice goes by time alone.
    vk05platform::advanceClockForTesting (2600.0);
    EXPECT_LT (inkPixels (render (*t.graph, 1.0f)), 10);

    // A band dragged off the graph shows REMOVE above it instead of its handle.
    const auto h = t.handle (4);
    t.graph->pressAt (h, 1);
    // 7 px above the plot is just past the 6 px within which a drag still counts as being on the
    // graph.
    t.graph->dragTo ({ h.x, plot.getY() - 7.0f });
    EXPECT_TRUE (Access::offGraph (*t.graph));
    const auto image = render (*t.graph, 1.0f);
    EXPECT_TRUE (vk05uitest::writePng (image, "graph_remove"));
    // Looks above the place where the handle was before the drag, from 30 to 14 units over its
    // centre. The centre itself must no longer show the handle's paper.
    EXPECT_GT (countNear (image, { (int) h.x - 40, (int) h.y - 30, 80, 16 }, juce::Colour (0xff3a332a), 30), 30);
    EXPECT_FALSE (near (image.getPixelAt ((int) h.x, (int) h.y), quorvelui::palette::paper, 10));
    t.graph->release();
}
} // namespace

// The cached screen, grid and axis texts are laid on the device's own pixels:
// copied into a window at a scale that puts the graph between pixels, they
// look as drawing them there directly does.
TEST (GraphRenderTest, CachedBackgroundMatchesDrawingItDirectlyBetweenPixels)
{
    // At 1000 the scale is 1 and the graph starts on a whole pixel. The others put it between
    // pixels: at 780 its left edge is at 27 * 0.78 = 21.06.
    for (const auto width : { 780, 900, 1000, 1333 })
    {
        SCOPED_TRACE (width);
        const auto scale = (float) width / 1000.0f;
        GraphRig rig;
        auto& graph = *rig.graph;
        juce::Component window, canvas;
        // Adding 500 before dividing rounds to the nearest pixel: 780 wide gives 561.6, so 562
        // high.
        window.setSize (width, (width * 720 + 500) / 1000);
        canvas.setBounds (0, 0, 1000, 720);
        canvas.setTransform (juce::AffineTransform::scale (scale));
        window.addAndMakeVisible (canvas);
        canvas.addAndMakeVisible (graph);
        graph.setBounds (27, 27, 510, 200);

        const auto render = [&] (bool cached)
        {
            juce::Image image (juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
            juce::Graphics g (image);
            // Puts the graph where the transformed canvas has it in the window: first moved by 27
            // units, then scaled, so the offset is scaled too. The other order would shift it by
            // 27 whole pixels.
            g.addTransform (juce::AffineTransform::translation (27.0f, 27.0f).scaled (scale));

            if (cached)
                Access::drawBackground (graph, g);
            else
                Access::drawBackgroundDirectly (graph, g);

            return image;
        };

        const auto direct = render (false);
        // The picture is thrown away on purpose. The comparison has to be with the second call,
        // which copies from a cache that already exists.
        render (true); // makes the cache
        const auto copied = render (true);

        int worst = 0, worstX = 0, worstY = 0, differing = 0;
        // The whole pixels that the graph touches, partly covered edges included: at 780 the
        // columns from 21 up to 419.
        const auto area = juce::Rectangle<float> (27.0f, 27.0f, 510.0f, 200.0f).transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer();

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto a = direct.getPixelAt (x, y), b = copied.getPixelAt (x, y);
                // The largest difference among the four channels, alpha included, so a deviation
                // in one of them cannot be averaged away.
                const auto d = juce::jmax (std::abs ((int) a.getRed() - (int) b.getRed()), std::abs ((int) a.getGreen() - (int) b.getGreen()), std::abs ((int) a.getBlue() - (int) b.getBlue()), std::abs ((int) a.getAlpha() - (int) b.getAlpha()));

                if (d > worst)
                    worst = d, worstX = x, worstY = y;

                if (d > 4)
                    ++differing;
            }

        // Only the anti-aliasing of a corner may differ by a few levels: flattened
        // at other absolute coordinates, its curve lands a hair apart.
        EXPECT_LE (worst, 16) << "at " << worstX << ", " << worstY;
        EXPECT_LE (differing, 8) << "pixels differ by more than 4 levels";
        // The graph belongs to the rig, so it is taken out of the canvas while both still exist.
        canvas.removeChildComponent (&graph);
    }
}
