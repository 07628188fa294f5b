/*
 * Drives the key panels directly, with no editor around them: a test writes parameters on a real
 * processor, puts an index into a panel's selectedBand, calls its mouse handlers with made-up
 * events, then reads back parameters, gesture counts, callbacks or pixels. The selection is shared
 * between panel and caller: 0 to 5 are the bands, 6 the low cut, 7 the high cut, -1 nothing.
 * Panels report clicks through callbacks and write parameters inside gestures, while the undo
 * history commits later on the message loop, so undo checks have to pump messages first.
 */
#include <gtest/gtest.h>

#include "panels/KeyPanels.h"
#include "processor/Parameters.h"
#include "processor/Vk05AudioProcessor.h"
#include "tests/panels/PanelTestSupport.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ProcessorHarness.h"
#include "ui_kit/Palette.h"

#include <cmath>

namespace
{
namespace palette = quorvelui::palette;
using namespace vk05test;

// Opaque, so the colour of a translucent fill or outline drawn over it can be worked out with
// interpolatedWith and compared to a pixel.
const juce::Colour background { 0xff20201e };

// googletest builds a new fixture for each test, so a test starts from the parameter defaults.
// Within one test the values carry over from case to case, which is why the table loops write
// their starting values again.
class KeyPanelsTest : public ::testing::Test
{
protected:
    // The id has to exist: getParameter returns null for an unknown one, and the result is
    // dereferenced here.
    juce::RangedAudioParameter& param (const juce::String& id) { return *processor.parameters.getParameter (id); }
    // getValue is normalised to 0..1; converting it back lets expectations be written in the
    // parameter's own range, such as 1 for a switch that is on.
    float plain (const juce::String& id) { return param (id).convertFrom0to1 (param (id).getValue()); }
    void set (const juce::String& id, float value) { setParam (processor, id, value); } // no gesture: never an undo step
    // b counts from 0 while the ids count from 1: band (0, "on") is "b1_on".
    static juce::String band (int b, const char* name) { return vk05::bandParamId (b, name); }

    // Sits in the base fixture so that it is built before the panels of the derived fixtures,
    // which are constructed from it, and destroyed after them.
    Vk05AudioProcessor processor;
};

TEST (CutFrequencyTextTest, CompactTexts)
{
    struct Case
    {
        double hz;
        const char* text;
    };

    // The pairs sit on both sides of each change of format. The unit follows the unrounded value,
    // so 999.6 rounds to "1000" and not "1.0k". Above that, one decimal is kept while it fits two
    // digits: 9949 gives 9.9k, and 9950, which would round up to 10.0, drops the decimal.
    const Case cases[] {
        { 30.0, "30" },
        { 75.0, "75" },
        { 999.4, "999" },
        { 999.6, "1000" }, // whole hertz below 1 kHz
        { 1000.0, "1.0k" },
        { 1500.0, "1.5k" },
        { 9949.0, "9.9k" },
        { 9950.0, "10k" },
        { 12000.0, "12k" },
        { 18000.0, "18k" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (velkui::cutFrequencyText (c.hz), juce::String (c.text)) << c.hz;
}

TEST (DrawKeyTest, OnOffHoveredAndDisabled)
{
    struct Case
    {
        const char* name;
        bool on, hovered, enabled;
        juce::Colour fill, outline;
    };

    // The colour c at opacity a, laid over the background.
    const auto over = [] (juce::Colour c, float a)
    { return background.interpolatedWith (c, a); };
    // A key that is on keeps the faint white fill and gets the accent blended over it, so the
    // order of the two blends matters. Disabling scales each opacity by 0.4: 0.025 becomes 0.01,
    // 0.1 becomes 0.04 and 0.8 becomes 0.32.
    const Case cases[] {
        { "off", false, false, true, over (palette::white, 0.025f), over (palette::white, 0.11f) },
        { "hovered", false, true, true, over (palette::white, 0.06f), over (palette::white, 0.2f) },
        { "on", true, false, true, over (palette::white, 0.025f).interpolatedWith (palette::accent, 0.1f), over (palette::white, 0.025f).interpolatedWith (palette::accent, 0.8f) },
        { "on_disabled", true, false, false, over (palette::white, 0.01f).interpolatedWith (palette::accent, 0.04f), over (palette::white, 0.01f).interpolatedWith (palette::accent, 0.32f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The last argument leaves the pixels uncleared, so fillAll has to run before the key is
        // drawn over them.
        juce::Image image (juce::Image::RGB, 40, 30, false);
        juce::Graphics g (image);
        g.fillAll (background);
        velkui::drawKey (g, { 0.0f, 0.0f, 40.0f, 30.0f }, c.on, c.hovered, c.enabled);
        vk05uitest::writePng (image, juce::String ("panel_key_") + c.name);

        // The outline runs along the top row (the cap is inset by half a pixel); the middle is the fill.
        EXPECT_TRUE (near (image.getPixelAt (20, 15), c.fill, 3)) << image.getPixelAt (20, 15).toDisplayString (true);
        // Wider tolerance than for the fill: the off and hovered entries blend the outline
        // straight over the background, the two on entries over the fill.
        EXPECT_TRUE (near (image.getPixelAt (20, 0), c.outline, 12)) << image.getPixelAt (20, 0).toDisplayString (true);
    }
}

//==============================================================================
class BandKeysTest : public KeyPanelsTest
{
protected:
    BandKeysTest() { keys.setBounds (0, 0, 223, 65); } // cells 50 x 30, fourth column at 173

    velkui::BandKeys keys { processor };
};

TEST_F (BandKeysTest, GridAndHitTest)
{
    // Cells are numbered along the rows, four to a row. The first three columns are 5 px apart
    // (cell 6 starts at 2 x 55 = 110), while the fourth stands off by 13 px, from 160 to 173. The
    // second row starts at 30 + 5 = 35.
    EXPECT_EQ (keys.getCellBounds (0), juce::Rectangle<float> (0, 0, 50, 30));
    EXPECT_EQ (keys.getCellBounds (3), juce::Rectangle<float> (173, 0, 50, 30));
    EXPECT_EQ (keys.getCellBounds (6), juce::Rectangle<float> (110, 35, 50, 30));
    EXPECT_EQ (keys.getCellBounds (7), juce::Rectangle<float> (173, 35, 50, 30));

    struct Case
    {
        float x, y;
        int cell;
    };

    // A cell owns its left and top edges but not its right and bottom ones: x 49.9 is still cell 0
    // and x 50 is the gap. Gaps and points outside the panel give -1.
    const Case cases[] {
        { 0, 0, 0 },
        { 49.9f, 29.9f, 0 },
        { 50, 10, -1 },
        { 55, 10, 1 }, // gap, then cell 1
        { 165, 10, -1 },
        { 172.9f, 10, -1 },
        { 173, 0, 3 },
        { 222.9f, 29.9f, 3 },
        { 200, 30, -1 },
        { 200, 34.9f, -1 },
        { 200, 35, 7 },
        { 200, 64.9f, 7 }, // between the two cut keys
        { 200, 65, -1 },
        { 223, 40, -1 },
        { 10, 40, 4 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (keys.hitCell ({ c.x, c.y }), c.cell) << c.x << ", " << c.y;
}

TEST_F (BandKeysTest, CutKeysSelectAndClear)
{
    std::vector<int> picked;
    int backgrounds = 0;
    // The next press depends on the selection, so the handler has to feed the choice back: only
    // with selectedBand at 6 does the second press on LOW CUT report -1.
    keys.onSelectBand = [&] (int b)
    {
        picked.push_back (b);
        keys.selectedBand = b; // as the editor's selectBand does
    };
    keys.onBackgroundClick = [&]
    { ++backgrounds; };

    struct Press
    {
        float x, y;
    };

    // LOW CUT twice, HIGH CUT, LOW CUT, then the information area and a gap.
    for (const auto p : { Press { 190, 10 }, Press { 190, 10 }, Press { 190, 50 }, Press { 190, 10 }, Press { 60, 50 }, Press { 166, 50 } })
        keys.mouseDown (panelMouse (keys, { p.x, p.y }, leftButton));

    // Cell numbers and selection numbers differ: the press in cell 3 reports 6, the one in cell 7
    // reports 7. Pressing the selected key again reports -1, to clear it. The last two presses, in
    // cell 5 and in the gap between 160 and 173, select nothing and count as background clicks.
    EXPECT_EQ (picked, (std::vector<int> { 6, -1, 7, 6 }));
    EXPECT_EQ (backgrounds, 2);

    // Band selections from the graph are replaced by a cut key, never cleared.
    keys.selectedBand = 2;
    // With band 3 selected, HIGH CUT reports its own 7; -1 is kept for a press on the key that is
    // already selected.
    keys.mouseDown (panelMouse (keys, { 190, 50 }, leftButton));
    EXPECT_EQ (picked.back(), 7);
}

TEST_F (BandKeysTest, ReadoutForEachSelection)
{
    struct Case
    {
        const char* name;
        // Run just before the readout is taken. What it sets stays for the later cases, so the
        // second case has to put back the gain and the dynamic switch that the first one changed.
        std::function<void()> setUp;
        int selected;
        const char* caption;
        juce::Colour captionColour;
        const char* value;
        const char* unit;
        // Null stands for the one text with a middle dot in it, which is put together in the loop.
        const char* detail;
    };

    // Built from its character code because juce::String's const char* constructor expects plain
    // ASCII.
    const auto dot = juce::String::charToString ((juce::juce_wchar) 0x00b7);
    // A band counts as in use through its gain or its dynamic switch: 3 dB on one and dyn on
    // another make 2 of 6, while a gain of -0.04 dB does not count. Band frequencies change unit
    // at 1 kHz with two decimals above it (1234 gives 1.23), unlike the shorter cut texts (12000
    // gives 12k).
    const Case cases[] {
        { "nothing, two bands in use", [&]
          { set (band (1, "gain"), 3.0f); set (band (4, "dyn"), 1.0f); },
          -1,
          "2 OF 6 BANDS",
          palette::textFaint,
          "",
          "",
          "" },
        { "nothing, one gain just below use", [&]
          { set (band (1, "gain"), 0.0f); set (band (4, "dyn"), 0.0f); set (band (3, "gain"), -0.04f); },
          -1,
          "0 OF 6 BANDS",
          palette::textFaint,
          "",
          "",
          "" },
        { "band above 1 kHz", [&]
          { set (band (2, "freq"), 1234.0f); },
          2,
          "BAND 3",
          palette::accent,
          "1.23",
          "kHz",
          "Bell" },
        { "band below 1 kHz", [&]
          { set (band (2, "freq"), 80.0f); },
          2,
          "BAND 3",
          palette::accent,
          "80",
          "Hz",
          "Bell" },
        { "dynamic low shelf", [&]
          { set (band (0, "dyn"), 1.0f); set (band (0, "freq"), 104.0f); },
          0,
          "BAND 1",
          palette::dyn,
          "104",
          "Hz",
          nullptr },
        { "high shelf", [&]
          { set (band (5, "freq"), 12000.0f); },
          5,
          "BAND 6",
          palette::accent,
          "12.00",
          "kHz",
          "High shelf" },
        { "high-pass switched off", [&]
          { set ("hp_freq", 30.0f); set ("hp_on", 0.0f); },
          6,
          "LOW CUT",
          palette::accent,
          "off",
          "",
          "" },
        { "high-pass on", [&]
          { set ("hp_freq", 75.0f); set ("hp_on", 1.0f); },
          6,
          "LOW CUT",
          palette::accent,
          "75",
          "",
          "" },
        { "low-pass on", [&]
          { set ("lp_freq", 12000.0f); set ("lp_on", 1.0f); },
          7,
          "HIGH CUT",
          palette::accent,
          "12k",
          "",
          "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.setUp();
        keys.selectedBand = c.selected;
        const auto r = keys.getReadout();

        EXPECT_EQ (r.caption, juce::String (c.caption));
        EXPECT_EQ (r.captionColour, c.captionColour);
        EXPECT_EQ (r.value, juce::String (c.value));
        EXPECT_EQ (r.unit, juce::String (c.unit));
        EXPECT_EQ (r.detail, c.detail != nullptr ? juce::String (c.detail) : "Low shelf " + dot + " Dynamic");
        // The hint is there for a band and for no selection, and left out just for the two cut
        // filters, whose captions are the ones containing "CUT".
        EXPECT_EQ (r.hint.isEmpty(), juce::String (c.caption).contains ("CUT"));
    }

    // The keys show their own filter whatever is selected.
    EXPECT_EQ (keys.getCutText (6), "75");
    EXPECT_EQ (keys.getCutText (7), "12k");
    // The frequency stays at 12 kHz; the switch alone turns the text to "off".
    set ("lp_on", 0.0f);
    EXPECT_EQ (keys.getCutText (7), "off");
}

TEST_F (BandKeysTest, RenderMarksTheSelectedCutKey)
{
    // Doesn't own the panel. Being local, it is destroyed before the fixture's keys, and a
    // juce::Component lets go of its children when it goes.
    juce::Component parent;
    parent.setBounds (0, 0, 223, 65);
    parent.addAndMakeVisible (keys);
    set ("hp_on", 1.0f);
    keys.selectedBand = 6;

    const auto image = renderOver (keys, background);
    vk05uitest::writePng (image, "panel_band_keys_low_cut");

    // Cell 3's outline in the accent, cell 7's in faint white.
    const auto accentOutline = background.interpolatedWith (palette::white, 0.025f).interpolatedWith (palette::accent, 0.8f);
    // x 198 is the middle of the fourth column (173 + 25), and y 0 and 35 are the top edges of its
    // two cells. Selection 6 lights cell 3, not cell 6.
    EXPECT_TRUE (near (image.getPixelAt (198, 0), accentOutline, 12)) << image.getPixelAt (198, 0).toDisplayString (true);
    EXPECT_TRUE (near (image.getPixelAt (198, 35), background.interpolatedWith (palette::white, 0.11f), 12));
    // Counts pixels roughly in the accent instead of comparing shapes, as the antialiased edges of
    // text depend on the font and the renderer.
    EXPECT_GT (vk05uitest::countPixelsNear (image.getClippedImage ({ 12, 8, 148, 20 }), palette::accent, 40), 10); // "LOW CUT"
}

//==============================================================================
class ShapeKeysTest : public KeyPanelsTest
{
protected:
    ShapeKeysTest() { keys.setBounds (0, 0, 60, 90); }

    velkui::ShapeKeys keys { processor };
};

TEST_F (ShapeKeysTest, RowsForEachSelection)
{
    // The arrays are indexed by row from the top; selected and on are the input, the rest is what
    // the panel has to report.
    struct Case
    {
        int selected;
        bool on;
        const char* captions[3];
        bool lit[3];
        bool enabled[3];
        bool shown[3];
    };

    // A row is lit only while its band or filter is on. The outer bands, 0 and 5, are shelves and
    // show three rows with BELL disabled. The middle bands show just the switch, though getRow
    // still reports BELL as lit when they are on. The cut filters have 12 dB enabled and 24 dB
    // disabled.
    const Case cases[] {
        { 0, true, { "BELL", "SHELF", "ON" }, { false, true, true }, { false, true, true }, { true, true, true } },
        { 0, false, { "BELL", "SHELF", "OFF" }, { false, false, false }, { false, true, true }, { true, true, true } },
        { 2, true, { "BELL", "SHELF", "ON" }, { true, false, true }, { false, false, true }, { false, false, true } },
        { 4, false, { "BELL", "SHELF", "OFF" }, { false, false, false }, { false, false, true }, { false, false, true } },
        { 5, true, { "BELL", "SHELF", "ON" }, { false, true, true }, { false, true, true }, { true, true, true } },
        { 6, true, { "12 dB", "24 dB", "ON" }, { true, false, true }, { true, false, true }, { true, true, true } },
        { 7, false, { "12 dB", "24 dB", "OFF" }, { false, false, false }, { true, false, true }, { true, true, true } },
        { -1, false, { "", "", "" }, { false, false, false }, { false, false, false }, { false, false, false } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.selected) + (c.on ? " on" : " off"));
        keys.selectedBand = c.selected;
        // With nothing selected there is no switch to set, so jmax falls back to band 0 to get a
        // valid id; the rows stay empty whatever its value.
        const auto onId = c.selected == 6 ? juce::String ("hp_on") : (c.selected == 7 ? juce::String ("lp_on") : band (juce::jmax (0, c.selected), "on"));
        set (onId, c.on ? 1.0f : 0.0f);

        for (int i = 0; i < 3; ++i)
        {
            const auto row = keys.getRow (i);
            EXPECT_EQ (row.caption, juce::String (c.captions[i])) << i;
            EXPECT_EQ (row.lit, c.lit[i]) << i;
            EXPECT_EQ (row.enabled, c.enabled[i]) << i;
            EXPECT_EQ (keys.isRowShown (i), c.shown[i]) << i;
        }
    }
}

TEST_F (ShapeKeysTest, RowUnderTheMouse)
{
    // The hit areas are equal thirds of the height, here 30 px each, so a point in a gap between
    // two keys still belongs to a row. Points above or below the panel are clamped to the first or
    // last row.
    const std::pair<float, int> cases[] { { -5.0f, 0 }, { 0.0f, 0 }, { 29.9f, 0 }, { 30.0f, 1 }, { 59.9f, 1 }, { 60.0f, 2 }, { 89.9f, 2 }, { 500.0f, 2 } };

    for (const auto& [y, row] : cases)
        EXPECT_EQ (keys.rowAt (y), row) << y;
}

TEST_F (ShapeKeysTest, ClicksWriteOnlyTheSwitchesAsOneGestureEach)
{
    struct Case
    {
        const char* name;
        int selected;
        const char* switchId;
        float before;
        float y;
        float after;
        bool backgroundClick;
    };

    // y 10, 45 and 80 fall in rows 0, 1 and 2. The shape and slope keys can only switch on: 12 dB
    // on a filter that is already on leaves it on, while the bottom row toggles. For a middle band
    // the two upper rows are not shown, so a click there is a background click, as it is anywhere
    // with no selection.
    const Case cases[] {
        { "SHELF of band 1 switched off switches it on", 0, "b1_on", 0.0f, 45.0f, 1.0f, false },
        { "BELL of band 1 does nothing", 0, "b1_on", 0.0f, 10.0f, 0.0f, false },
        { "ON of band 1 switches it off", 0, "b1_on", 1.0f, 80.0f, 0.0f, false },
        { "OFF of band 6 switches it on", 5, "b6_on", 0.0f, 80.0f, 1.0f, false },
        { "above the switch of band 3", 2, "b3_on", 1.0f, 10.0f, 1.0f, true },
        { "SHELF row of band 5", 4, "b5_on", 0.0f, 45.0f, 0.0f, true },
        { "switch of band 3", 2, "b3_on", 1.0f, 80.0f, 0.0f, false },
        { "12 dB switches the high-pass on", 6, "hp_on", 0.0f, 10.0f, 1.0f, false },
        { "12 dB of a high-pass that is on", 6, "hp_on", 1.0f, 10.0f, 1.0f, false },
        { "24 dB does nothing", 7, "lp_on", 0.0f, 45.0f, 0.0f, false },
        { "ON of the low-pass switches it off", 7, "lp_on", 1.0f, 80.0f, 0.0f, false },
        { "nothing selected", -1, "b1_on", 1.0f, 80.0f, 1.0f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        set (c.switchId, c.before);
        // Both slopes start from a known 0 so that a write to either by one of the slope keys
        // would show in the checks at the end of the loop.
        set ("hp_slope", 0.0f);
        set ("lp_slope", 0.0f);
        keys.selectedBand = c.selected;
        int backgrounds = 0;
        keys.onBackgroundClick = [&]
        { ++backgrounds; };

        GestureCount gestures (param (c.switchId));
        keys.mouseDown (panelMouse (keys, { 30.0f, c.y }, leftButton));

        EXPECT_EQ (plain (c.switchId), c.after);
        EXPECT_EQ (backgrounds, c.backgroundClick ? 1 : 0);
        EXPECT_EQ (gestures.begins, gestures.ends);
        // A click that leaves the value as it was may open a gesture or not, as long as it is
        // closed again; a click that changes the value needs exactly one.
        EXPECT_LE (gestures.begins, 1);

        if (c.after != c.before)
        {
            EXPECT_EQ (gestures.begins, 1);
        }

        EXPECT_EQ (plain ("hp_slope"), 0.0f);
        EXPECT_EQ (plain ("lp_slope"), 0.0f);
    }
}

TEST_F (ShapeKeysTest, RenderShowsOnlyTheSwitchForAMiddleBand)
{
    juce::Component parent;
    parent.setBounds (0, 0, 60, 100);
    parent.addAndMakeVisible (keys);
    // Replaces the fixture's height of 90, which would give rows of (90 - 10) / 3 = 26.7 px with
    // edges between pixels.
    keys.setBounds (0, 0, 60, 100);

    for (const auto selected : { 0, 2 })
    {
        SCOPED_TRACE (selected);
        keys.selectedBand = selected;
        const auto image = renderOver (keys, background);
        vk05uitest::writePng (image, "panel_shape_keys_band_" + juce::String (selected + 1));

        // Row height (100 - 10) / 3 = 30: the switch's lit outline along the top of row 2 (y 70).
        const auto accentOutline = background.interpolatedWith (palette::white, 0.025f).interpolatedWith (palette::accent, 0.8f);
        EXPECT_TRUE (near (image.getPixelAt (30, 70), accentOutline, 14)) << image.getPixelAt (30, 70).toDisplayString (true);
        // y 1 lies in the BELL row. For band 3 that row isn't painted, so the pixel is exactly the
        // background; for band 1 the disabled key still tints it.
        EXPECT_EQ (image.getPixelAt (30, 1) == background, selected == 2);
    }
}

//==============================================================================
class DynKeysTest : public KeyPanelsTest
{
protected:
    DynKeysTest()
    {
        keys.setBounds (0, 0, 112, 100); // d = 30; tracks of 100 px at y 52 and 79
        // Has to come before the next line, as sens() builds its id from the selection.
        keys.selectedBand = 2;
        set (sens(), 0.3f);
    }

    // These three ids follow selectedBand at the time of the call. After a change of selection
    // they name another band's parameters, so a test that needs the earlier one must take it
    // beforehand.
    juce::String sens() const { return vk05::bandParamId (keys.selectedBand, "dsens"); }
    juce::String speed() const { return vk05::bandParamId (keys.selectedBand, "dspeed"); }
    juce::String dyn() const { return vk05::bandParamId (keys.selectedBand, "dyn"); }

    void press (float x, float y, juce::ModifierKeys mods = leftButton, int clicks = 1) { keys.mouseDown (panelMouse (keys, { x, y }, mods, clicks)); }
    // fromX repeats the x of the press that began the drag; the drag is taken to stay on the same
    // y.
    void drag (float x, float y, float fromX, juce::ModifierKeys mods = leftButton) { keys.mouseDrag (panelMouse (keys, { x, y }, mods, 1, { fromX, y })); }
    void release (float x, float y) { keys.mouseUp (panelMouse (keys, { x, y })); }

    // Lets the undo's commit arrive.
    void settle() { pumpMessages (30); }

    velkui::DynKeys keys { processor };
};

TEST_F (DynKeysTest, LayoutAndRows)
{
    EXPECT_EQ (keys.getKeyBounds(), juce::Rectangle<float> (0.5f, 0.5f, 111.0f, 29.0f));
    // The tracks leave 6 px free at each side: 112 - 12 = 100 px, so one pixel is worth 0.01 of
    // the range, which keeps the expected values in the tests below easy to work out.
    EXPECT_EQ (keys.getTrackBounds (0), juce::Rectangle<float> (6.0f, 52.0f, 100.0f, 2.0f));
    EXPECT_EQ (keys.getTrackBounds (1), juce::Rectangle<float> (6.0f, 79.0f, 100.0f, 2.0f));

    // Row 0 is the DYN key, 1 the sensitivity and 2 the speed. A y exactly on a boundary belongs
    // to the lower row.
    const std::pair<float, int> cases[] { { 0.0f, 0 }, { 32.4f, 0 }, { 32.5f, 1 }, { 63.4f, 1 }, { 63.5f, 2 }, { 99.0f, 2 } };

    for (const auto& [y, row] : cases)
        EXPECT_EQ (keys.rowAt (y), row) << y;
}

TEST_F (DynKeysTest, DynKeyTogglesAsOneGesture)
{
    GestureCount gestures (param (dyn()));

    press (50.0f, 10.0f);
    EXPECT_EQ (plain (dyn()), 1.0f);
    press (50.0f, 10.0f);
    EXPECT_EQ (plain (dyn()), 0.0f);
    // One gesture for each of the two clicks, so each can be undone by itself.
    EXPECT_EQ (gestures.begins, 2);
    EXPECT_EQ (gestures.ends, 2);

    // No band selected: a background click and nothing else.
    int backgrounds = 0;
    keys.onBackgroundClick = [&]
    { ++backgrounds; };
    // A cut filter counts as no band for this panel, so the click must not reach a dynamic switch.
    keys.selectedBand = 6;
    press (50.0f, 10.0f);
    EXPECT_EQ (backgrounds, 1);
    EXPECT_EQ (gestures.begins, 2);
}

TEST_F (DynKeysTest, SliderDragIsOneGesture)
{
    struct Case
    {
        const char* name;
        float pressX;
        juce::ModifierKeys mods;
        float dragX;
        float expected;
    };

    // Without Shift the value is (x - 6) / 100, rounded to hundredths and clamped to 0..1: x 56
    // gives 0.5 and x 400 gives 1. With Shift the press leaves the value alone, although x 90
    // would mean 0.84, and each pixel moves it by 0.002, a fifth of the normal rate: 25 px to the
    // left take 0.3 to 0.25.
    const Case cases[] {
        { "press sets from the pointer", 56.0f, leftButton, 56.0f, 0.5f },
        { "drag follows the pointer", 56.0f, leftButton, 81.3f, 0.75f }, // 0.753 in hundredths
        { "drag beyond the right end", 56.0f, leftButton, 400.0f, 1.0f },
        { "drag beyond the left end", 56.0f, leftButton, -50.0f, 0.0f },
        { "shift drags finely from the value at the press", 90.0f, shiftLeft, 140.0f, 0.4f }, // 0.3 + 50 x 0.002
        { "shift drag left", 90.0f, shiftLeft, 65.0f, 0.25f },
    };

    // The sliders ignore the mouse while DYN is off, so it has to be on before the first press.
    set (dyn(), 1.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        set (sens(), 0.3f);
        GestureCount gestures (param (sens()));

        press (c.pressX, 52.0f, c.mods);
        EXPECT_TRUE (PanelAccess::dragging (keys));
        // The gesture opens at the press and stays open through the drag; only the release may
        // close it, so that the whole drag is one step for the host and for undo.
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 0);

        drag (c.dragX, 52.0f, c.pressX, c.mods);
        release (c.dragX, 52.0f);

        EXPECT_NEAR (plain (sens()), c.expected, 1.0e-6f);
        // The result has to be a whole number of hundredths; the tolerance only covers float
        // rounding.
        EXPECT_NEAR (plain (sens()) * 100.0f, std::round (plain (sens()) * 100.0f), 1.0e-3f);
        EXPECT_EQ (gestures.ends, 1);
        EXPECT_FALSE (PanelAccess::dragging (keys));
    }
}

TEST_F (DynKeysTest, SlidersDoNothingWhileDynIsOff)
{
    GestureCount gestures (param (sens()));

    press (90.0f, 52.0f);
    drag (100.0f, 52.0f, 90.0f);
    release (100.0f, 52.0f);
    keys.mouseDoubleClick (panelMouse (keys, { 90.0f, 52.0f }));
    keys.mouseWheelMove (panelMouse (keys, { 90.0f, 52.0f }), { 0.0f, 0.5f, false, false, false });

    EXPECT_FLOAT_EQ (plain (sens()), 0.3f);
    EXPECT_EQ (gestures.begins + gestures.ends + gestures.changes, 0);
    // Gives a commit the time to arrive, since canUndo would be false right after the events even
    // if one were on its way. The fixture's own write of 0.3 has no gesture and leaves no step.
    settle();
    EXPECT_FALSE (processor.getUndo().canUndo());
}

TEST_F (DynKeysTest, DoubleClickSetsTheMiddleAsOneUndoStep)
{
    set (dyn(), 1.0f);

    for (const auto row : { 1, 2 })
    {
        SCOPED_TRACE (row);
        const auto id = row == 1 ? sens() : speed();
        const auto y = row == 1 ? 52.0f : 79.0f;
        set (id, 0.3f);
        // Lets the starting value, and in the second round the undo before it, settle so that the
        // next step holds the double-click alone.
        settle();
        GestureCount gestures (param (id));

        // By its position x 20 would mean 0.14, so the 0.5 below can only come from the
        // double-click.
        keys.mouseDoubleClick (panelMouse (keys, { 20.0f, y }));

        EXPECT_EQ (plain (id), 0.5f);
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 1);

        settle();
        ASSERT_TRUE (processor.getUndo().canUndo());
        EXPECT_TRUE (processor.getUndo().undo());
        EXPECT_NEAR (plain (id), 0.3f, 1.0e-6f);
    }
}

TEST_F (DynKeysTest, WholeDoubleClickUndoesToTheValueBeforeIt)
{
    // As the framework delivers it: press, release, press (count 2), release, double-click.
    set (dyn(), 1.0f);
    set (sens(), 0.2f);
    GestureCount gestures (param (sens()));

    // x 86 means 0.8, so the value passes through 0.8 on its way from 0.2 to 0.5.
    press (86.0f, 52.0f);
    release (86.0f, 52.0f);
    press (86.0f, 52.0f, leftButton, 2);
    release (86.0f, 52.0f);
    keys.mouseDoubleClick (panelMouse (keys, { 86.0f, 52.0f }, {}, 2));

    EXPECT_EQ (plain (sens()), 0.5f);
    EXPECT_EQ (gestures.begins, 3);
    EXPECT_EQ (gestures.ends, 3);

    // No messages are pumped between the events above, so the three gestures have to come out as a
    // single undo step: one undo goes from 0.5 straight to 0.2, past the 0.8, and nothing is left
    // to undo.
    settle();
    EXPECT_TRUE (processor.getUndo().undo());
    EXPECT_NEAR (plain (sens()), 0.2f, 1.0e-6f);
    EXPECT_FALSE (processor.getUndo().canUndo());
}

TEST_F (DynKeysTest, WheelNudgesAsOneGesture)
{
    struct Case
    {
        const char* name;
        float deltaX, deltaY;
        juce::ModifierKeys mods;
        float expected;
    };

    // Results are rounded to hundredths: a notch down gives 0.3 - 0.078 = 0.222, hence 0.22. The
    // axis with the larger movement wins and horizontal counts backwards, so the sideways case
    // gives 0.3 - 0.4 x 0.5 = 0.1 and its 0.1 of vertical movement is ignored. Shift cuts the
    // notch from 0.08 to 0.02, and the last case is clamped to 1.
    const Case cases[] {
        { "one notch up", 0.0f, 50.0f / 256.0f, {}, 0.38f }, // 0.3 + 0.4 x 0.195
        { "one notch down", 0.0f, -50.0f / 256.0f, {}, 0.22f },
        { "with Shift", 0.0f, 50.0f / 256.0f, juce::ModifierKeys::shiftModifier, 0.32f },
        { "sideways", 0.5f, 0.1f, {}, 0.1f }, // minus the larger horizontal movement
        { "far beyond", 0.0f, 10.0f, {}, 1.0f },
    };

    set (dyn(), 1.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        set (sens(), 0.3f);
        GestureCount gestures (param (sens()));

        // The braces zero the deltas and flags that aren't set below.
        juce::MouseWheelDetails wheel {};
        wheel.deltaX = c.deltaX;
        wheel.deltaY = c.deltaY;
        keys.mouseWheelMove (panelMouse (keys, { 50.0f, 52.0f }, c.mods), wheel);

        EXPECT_NEAR (plain (sens()), c.expected, 1.0e-6f);
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 1);
    }

    // Over the DYN key the wheel does nothing.
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 1.0f;
    keys.mouseWheelMove (panelMouse (keys, { 50.0f, 10.0f }), wheel);
    EXPECT_EQ (plain (dyn()), 1.0f);
}

TEST_F (DynKeysTest, DragEndsOnTheParameterItBeganOn)
{
    set (dyn(), 1.0f);
    // Watches band 3's sensitivity, as the selection is still 2 here; it keeps watching that
    // parameter after the selection moves.
    GestureCount gestures (param (sens()));

    press (56.0f, 52.0f);
    keys.selectedBand = 4; // the editor selects another band mid-drag
    drag (70.0f, 52.0f, 56.0f);
    release (70.0f, 52.0f);

    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    // The release has to end the gesture on the parameter remembered from the press. Looking it up
    // again from selectedBand would end it on band 5 and leave band 3's open.
    EXPECT_FALSE (processor.getUndo().isGestureOpen());
}

TEST_F (DynKeysTest, Tooltips)
{
    struct Case
    {
        int row;
        bool on;
        const char* starts;
    };

    const Case cases[] {
        { 0, true, "DYN is on: this band also cuts" },
        { 0, false, "Make this band dynamic:" },
        { 1, false, "Switch DYN on first." },
        { 2, false, "Switch DYN on first." },
        { 1, true, "Sensitivity: how soon" },
        { 2, true, "Speed. Left (smooth)" },
        { -1, true, "" },
    };

    // Indexed by row, one y inside each; row -1 has no entry and is reached through mouseExit
    // instead.
    const float rowY[] { 10.0f, 52.0f, 79.0f };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.row) + (c.on ? " on" : " off"));
        set (dyn(), c.on ? 1.0f : 0.0f);

        if (c.row >= 0)
            keys.mouseMove (panelMouse (keys, { 50.0f, rowY[c.row] }));
        else
            keys.mouseExit (panelMouse (keys, { 500.0f, 10.0f }));

        EXPECT_EQ (PanelAccess::hoveredRow (keys), c.row);
        EXPECT_TRUE (keys.getTooltip().startsWith (c.starts)) << keys.getTooltip();
        // An empty prefix matches any text, so the case without a tooltip needs this check of its
        // own.
        EXPECT_EQ (keys.getTooltip().isEmpty(), juce::String (c.starts).isEmpty());
    }

    keys.mouseMove (panelMouse (keys, { 50.0f, 10.0f }));
    // The mouse is still over the DYN key, so this shows that the text goes with the selection and
    // not only with the hovered row.
    keys.selectedBand = -1;
    EXPECT_EQ (keys.getTooltip(), "");
}

TEST_F (DynKeysTest, RenderOnAndOff)
{
    juce::Component parent;
    parent.setBounds (0, 0, 112, 100);
    parent.addAndMakeVisible (keys);
    // Half the range fills the track from x 6 to x 56, so x 30 lies on the value and x 80 on the
    // bare track.
    set (sens(), 0.5f);

    for (const auto on : { false, true })
    {
        SCOPED_TRACE (on);
        set (dyn(), on ? 1.0f : 0.0f);
        const auto image = renderOver (keys, background);
        vk05uitest::writePng (image, on ? "panel_dyn_keys_on" : "panel_dyn_keys_off");

        // The pill's fill beside its caption, and the value fill of the
        // sensitivity track (half of 100 px from x 6) in blue, faded while off.
        const auto fill = on ? background.interpolatedWith (palette::dyn, 31.0f / 255.0f) : background.interpolatedWith (palette::white, 0.025f);
        EXPECT_TRUE (near (image.getPixelAt (12, 15), fill, 3)) << image.getPixelAt (12, 15).toDisplayString (true);

        const auto track = image.getPixelAt (30, 52);
        // The blue value lies over the white track, and both are faded to 0.45 while DYN is off.
        const auto expected = background.interpolatedWith (palette::white, 0.12f * (on ? 1.0f : 0.45f)).interpolatedWith (palette::dyn, on ? 1.0f : 0.45f);
        EXPECT_TRUE (near (track, expected, 6)) << track.toDisplayString (true);
        EXPECT_FALSE (near (image.getPixelAt (80, 52), expected, 6)); // beyond the value
    }
}

//==============================================================================
TEST_F (KeyPanelsTest, UnsizedPanelsIgnoreTheMouse)
{
    // No bounds are set, so both panels have a width and height of 0, as before an editor's first
    // layout.
    velkui::BandKeys bandKeys (processor);
    velkui::ShapeKeys shapeKeys (processor);
    int calls = 0;
    bandKeys.onBackgroundClick = shapeKeys.onBackgroundClick = [&]
    { ++calls; };
    bandKeys.onSelectBand = [&] (int)
    { ++calls; };

    // One selection of each kind: nothing, a shelf, a middle band and a cut filter.
    for (const auto selected : { -1, 0, 2, 6 })
    {
        bandKeys.selectedBand = shapeKeys.selectedBand = selected;
        bandKeys.mouseMove (panelMouse (bandKeys, { 0.0f, 0.0f }));
        bandKeys.mouseDown (panelMouse (bandKeys, { 0.0f, 0.0f }, leftButton));
        shapeKeys.mouseMove (panelMouse (shapeKeys, { 0.0f, 0.0f }));
        shapeKeys.mouseDown (panelMouse (shapeKeys, { 0.0f, 0.0f }, leftButton));
    }

    // Not even a background click is reported, though (0, 0) would be cell 0 or the first row in a
    // panel with a size.
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (PanelAccess::hoveredKey (bandKeys), -1);
    EXPECT_EQ (PanelAccess::hoveredRow (shapeKeys), -1);
    // Both are still at their defaults, so no press has written a switch. Had (0, 0) counted as
    // the 12 dB key, selection 6 would have turned hp_on to 1.
    EXPECT_EQ (plain ("b1_on"), 1.0f);
    EXPECT_EQ (plain ("hp_on"), 0.0f);

    // Painting at size 0 is harmless too.
    juce::Image image (juce::Image::ARGB, 4, 4, true);
    // Nothing is checked after painting; the test passes if both calls return normally.
    juce::Graphics g (image);
    bandKeys.paint (g);
    shapeKeys.paint (g);
}

TEST_F (KeyPanelsTest, SliderOfNoLengthWritesNothingBroken)
{
    velkui::DynKeys keys (processor);
    // 12 px less the 6 px margin on each side leaves no length to divide by: (x - 6) / length
    // would be 0 / 0 at the press and 1 / 0 during the drag.
    keys.setBounds (0, 0, 12, 100); // a track of 0 px
    keys.selectedBand = 0;
    set ("b1_dyn", 1.0f);
    set ("b1_dsens", 0.3f);

    keys.mouseDown (panelMouse (keys, { 6.0f, 52.0f }, leftButton));
    keys.mouseDrag (panelMouse (keys, { 7.0f, 52.0f }, leftButton, 1, { 6.0f, 52.0f }));
    keys.mouseUp (panelMouse (keys, { 7.0f, 52.0f }));

    // A NaN can slip through a clamp, so being finite is checked apart from the range. Which value
    // from 0 to 1 comes out is left open.
    EXPECT_TRUE (std::isfinite (plain ("b1_dsens")));
    EXPECT_GE (plain ("b1_dsens"), 0.0f);
    EXPECT_LE (plain ("b1_dsens"), 1.0f);
}
} // namespace
