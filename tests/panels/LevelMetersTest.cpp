/*
 * Exercises the level bar and the listen status display without a window. The bar tests either
 * feed peaks through update(), one call per meter tick, or plant a state through PanelAccess, then
 * read the private levels back or sample pixels of a rendered image. The status tests share a
 * fixture whose public fields they write directly, then check the text, the callback a click
 * reaches, or the painted ring. Images are also written as PNG files, but the checks rest on
 * sampled pixels and pixel counts.
 */
#include <gtest/gtest.h>

#include "panels/LevelMeters.h"
#include "tests/panels/PanelTestSupport.h"
#include "ui_kit/Palette.h"

#include <cmath>
#include <limits>

namespace
{
namespace palette = quorvelui::palette;
using namespace vk05test;

const juce::Colour background { 0xff20201e };

TEST (LevelBarTest, OneUpdateFromRest)
{
    struct Case
    {
        const char* name;
        float peak;
        // Decibels relative to full scale, 20 x log10 (peak), with -100 as the floor: 0.5 gives
        // -6.02, and 0.0000101 gives -99.914, just clear of the floor.
        float shownDb;
        // A clipping peak loads 60 ticks. The cases 0.98 and 0.989 bracket the threshold, so it
        // lies between -0.175 and -0.096 dB.
        int clipTicks;
    };

    const auto inf = std::numeric_limits<float>::infinity();
    const Case cases[] {
        { "zero", 0.0f, -100.0f, 0 },
        { "floor", 0.00001f, -100.0f, 0 },
        { "just above the floor", 0.0000101f, -99.914f, 0 },
        { "negative", -0.5f, -100.0f, 0 },
        { "half", 0.5f, -6.02f, 0 },
        { "just below the clip", 0.98f, -0.175f, 0 },
        { "clip at -0.096 dB", 0.989f, -0.096f, 60 },
        { "full scale", 1.0f, 0.0f, 60 },
        { "over full scale", 2.0f, 6.02f, 60 }, // an over keeps its level above the scale
        { "huge", 1.0e30f, 600.0f, 60 },
        { "largest float", std::numeric_limits<float>::max(), 770.63f, 60 }, // still finite
        { "NaN", std::numeric_limits<float>::quiet_NaN(), -100.0f, 0 },      // silence
        { "infinity", inf, -100.0f, 0 },
        { "minus infinity", -inf, -100.0f, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh bar for each case, because a used one would fall gradually from the previous
        // peak instead of jumping to the new level.
        velkui::LevelBar bar;
        bar.update (c.peak);

        EXPECT_NEAR (PanelAccess::shownDb (bar), c.shownDb, 0.01f);
        EXPECT_NEAR (PanelAccess::heldDb (bar), c.shownDb, 0.01f);
        EXPECT_EQ (PanelAccess::holdTicks (bar), 45); // a level at the held peak re-arms the hold
        EXPECT_EQ (PanelAccess::clipTicks (bar), c.clipTicks);
        EXPECT_TRUE (std::isfinite (PanelAccess::shownDb (bar)));
    }
}

TEST (LevelBarTest, FallHoldAndClipAfterOneFullScalePeak)
{
    for (const auto peak : { 1.0f })
    {
        SCOPED_TRACE (peak);
        velkui::LevelBar bar;
        bar.update (peak);

        // The bar falls 0.8 dB per silent update, so 75 updates take it to -60 dB: below the -48
        // dB bottom of the scale, but not yet at the -100 dB floor.
        for (int tick = 1; tick <= 75; ++tick)
        {
            bar.update (0.0f);
            const auto shown = PanelAccess::shownDb (bar);
            EXPECT_NEAR (shown, juce::jmax (-0.8f * (float) tick, -100.0f), 1.0e-3f) << tick;

            // The held peak stays at the top for 44 more updates, then drops to the bar.
            if (tick < 45)
                EXPECT_EQ (PanelAccess::heldDb (bar), 0.0f) << tick;
            else if (tick == 45)
                EXPECT_NEAR (PanelAccess::heldDb (bar), shown, 1.0e-3f);

            // The clip light counts down by one per update and stops at zero: tick 59 leaves 1,
            // and ticks 60 to 75 leave 0.
            EXPECT_EQ (PanelAccess::clipTicks (bar), 60 - tick > 0 ? 60 - tick : 0) << tick;
        }

        // Seventy-five updates later the peak holds nothing up.
        EXPECT_EQ (velkui::meterSegments (PanelAccess::shownDb (bar)), 0);
    }
}

TEST (LevelBarTest, AnOverFallsFromItsOwnLevel)
{
    // +6.02 dBFS, then silence: the bar is still full after five updates and leaves
    // the top only once it has fallen below -1.71 dB.
    struct Case
    {
        int silentUpdates;
        int segments;
    };

    // The case of 9 updates leaves 6.02 - 7.2 = -1.18 dB, still 14 segments. One more gives -1.98
    // dB, which is 13.4 segments and rounds to 13; after 20 the level is -9.98 dB, or 11.
    for (const auto c : { Case { 0, 14 }, Case { 5, 14 }, Case { 9, 14 }, Case { 10, 13 }, Case { 20, 11 } })
    {
        velkui::LevelBar bar;
        bar.update (2.0f);

        for (int i = 0; i < c.silentUpdates; ++i)
            bar.update (0.0f);

        EXPECT_NEAR (PanelAccess::shownDb (bar), 6.02f - 0.8f * (float) c.silentUpdates, 1.0e-3f) << c.silentUpdates;
        EXPECT_EQ (velkui::meterSegments (PanelAccess::shownDb (bar)), c.segments) << c.silentUpdates;
    }
}

// Infinity and NaN must act as silence: neither may raise the bar, light the clip, or get stuck in
// the stored level, where later arithmetic would keep it.
TEST (LevelBarTest, BrokenPeaksDoNotHoldTheBarUp)
{
    velkui::LevelBar bar;
    bar.update (0.5f);

    for (const auto peak : { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
        bar.update (peak);

    // Two updates of silence after -6 dB.
    EXPECT_NEAR (PanelAccess::shownDb (bar), -6.02f - 1.6f, 0.01f);
    EXPECT_EQ (PanelAccess::clipTicks (bar), 0);
}

TEST (LevelBarTest, SegmentsOfTheScale)
{
    struct Case
    {
        float db;
        int segments;
    };

    // The scale maps -48 to 0 dB onto 14 segments, about 3.43 dB each: round (14 x (db + 48) /
    // 48), limited to 0 and 14. So -46.3 dB gives 0.496 and lights none, while -46.2 dB gives
    // 0.525 and lights one.
    const Case cases[] {
        { -100.0f, 0 },
        { -48.0f, 0 },
        { -46.3f, 0 },
        { -46.2f, 1 }, // half a segment rounds up
        { -24.0f, 7 },
        { -3.5f, 13 },
        { -1.75f, 13 },
        { -1.7f, 14 },
        { 0.0f, 14 },
        { 12.0f, 14 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (velkui::meterSegments (c.db), c.segments) << c.db;
}

TEST (LevelBarTest, TakesNoClicks)
{
    velkui::LevelBar bar;
    // Both start as true, so the test passes only if the bar itself turned them off.
    bool self = true, children = true;
    bar.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}

//==============================================================================
// A 10 x 222 bar: s = (222 - 26) / 14 = 14; segment i spans y 208 - 16 i to 222 - 16 i.
int segmentCentreY (int i)
{
    // Half of the 14 pixel height up from the segment's lower edge: y = 215 for segment 0 and y =
    // 7 for segment 13.
    return 222 - 16 * i - 7;
}

enum Look
{
    off,
    on,
};

// Reads one pixel at the segment's centre and tells lit from dark. Segments 0 to 11 are expected
// in ledGreen, 12 and 13 in clipRed. A pixel that matches neither look records a failure and still
// returns off, so the caller's loop goes on.
Look segmentLook (const juce::Image& image, int i)
{
    const auto colour = i < 12 ? palette::ledGreen : palette::clipRed;
    const auto c = image.getPixelAt (5, segmentCentreY (i));

    if (near (c, colour, 6))
        return on;

    // A dark segment is its own colour at about a tenth of full strength (26 / 255) over the
    // background, not a neutral grey.
    EXPECT_TRUE (near (c, background.interpolatedWith (colour, 26.0f / 255.0f), 6)) << i << " " << c.toDisplayString (true);
    return off;
}

TEST (LevelBarTest, RendersAtThreeLevels)
{
    struct Case
    {
        const char* name;
        float shownDb, heldDb;
        int clipTicks;
        int lit;
        // Counted from 0, one less than the held level in segments: a peak held at 11 segments
        // lights index 10 alone, above the bar.
        int heldSegment; // -1 none
        bool clip;
    };

    const Case cases[] {
        { "silent", -100.0f, -100.0f, 0, 0, -1, false },
        { "low_held_in_lowest", -100.0f, -46.0f, 0, 0, -1, false }, // held = 1 is not drawn
        { "middle", -24.0f, -10.0f, 0, 7, 10, false },              // held = round (14 x 38 / 48) = 11
        { "full_clipping", 0.0f, 0.0f, 60, 14, 13, true },
        { "fallen_after_clip", -30.0f, -30.0f, 12, 5, 4, true }, // the top segment still lit
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        velkui::LevelBar bar;
        bar.setBounds (0, 0, 10, 222);
        // Sets the state directly, since update() could not bring about each of these combinations
        // in one call.
        PanelAccess::setMeter (bar, c.shownDb, c.heldDb, c.clipTicks);

        const auto image = renderOver (bar, background);
        vk05uitest::writePng (image, juce::String ("panel_level_bar_") + c.name);

        for (int i = 0; i < velkui::LevelBar::numSegments; ++i)
        {
            // A segment is lit for one of three reasons: it is within the bar, it marks the held
            // peak, or it is the top one while the clip runs. In "fallen_after_clip" that means 0
            // to 4 and 13, with 5 to 12 dark between them.
            const auto expected = i < c.lit || i == c.heldSegment || (i == 13 && c.clip) ? on : off;
            EXPECT_EQ (segmentLook (image, i), expected) << i;
        }
    }
}

TEST (LevelBarTest, SegmentsFillTheHeightWithGaps)
{
    velkui::LevelBar bar;
    bar.setBounds (0, 0, 10, 222);
    PanelAccess::setMeter (bar, -100.0f, -100.0f, 0);
    const auto image = renderOver (bar, background);

    // The lowest segment reaches the bottom row, the top one the first row; a
    // gap between two dark segments is the plain background.
    EXPECT_NE (image.getPixelAt (5, 221), background);
    EXPECT_NE (image.getPixelAt (5, 0), background);
    // Segment 0 starts at y = 208 and segment 1 ends at 205, so rows 206 and 207 are the gap. Rows
    // 14 and 15 are the gap below the top segment.
    EXPECT_EQ (image.getPixelAt (5, 207), background);
    EXPECT_EQ (image.getPixelAt (5, 15), background);
}

//==============================================================================
class ListenStatusTest : public ::testing::Test
{
protected:
    ListenStatusTest() { status.setBounds (0, 0, 240, 24); }

    // Changes only the three state flags; seconds, progress and insightsOn keep what the test last
    // gave them.
    void set (bool idle, bool listening, bool listened)
    {
        status.idle = idle;
        status.listening = listening;
        status.listened = listened;
    }

    // Keeps the shared fonts alive for the whole test. Declared before status, so it is destroyed
    // after it.
    juce::SharedResourcePointer<quorvelui::Fonts> fonts;
    velkui::ListenStatus status;
};

TEST_F (ListenStatusTest, StatusTexts)
{
    // Built from its code point, so the expected text does not depend on how the compiler reads
    // the source file's encoding.
    const auto dot = juce::String::charToString ((juce::juce_wchar) 0x00b7);

    set (false, true, false);
    status.seconds = 7.4f;
    EXPECT_EQ (status.getStatusText(), "LISTENING " + dot + " 7 / 15 S");
    // Seconds are rounded to the nearest whole number, not cut off: 7.4 shows 7 and 7.5 shows 8.
    status.seconds = 7.5f;
    EXPECT_EQ (status.getStatusText(), "LISTENING " + dot + " 8 / 15 S");

    set (false, false, true);
    status.seconds = 15.0f;
    EXPECT_EQ (status.getStatusText(), "LISTENED " + dot + " 15 S " + dot + " ");

    set (true, false, false);
    EXPECT_EQ (status.getStatusText(), "");
}

TEST_F (ListenStatusTest, ClicksStartAListenOnlyWhenOneCanStart)
{
    struct Case
    {
        bool insightsOn, idle, listening, listened, withListen;
        // Exactly one of the two is true in each row: a click that cannot start a listen must fall
        // through to the background callback, not vanish.
        bool listens, background;
    };

    const Case cases[] {
        { true, true, false, false, true, true, false },
        { true, false, false, true, true, true, false },
        { true, false, true, false, true, false, true },  // while listening
        { false, true, false, false, true, true, false }, // drawn nothing, still listens
        { false, false, false, true, true, true, false },
        { true, true, false, false, false, false, true }, // no listen callback
    };

    for (const auto& c : cases)
    {
        int listens = 0, backgrounds = 0;
        status.insightsOn = c.insightsOn;
        set (c.idle, c.listening, c.listened);
        // The cast gives both branches of the conditional one type; a bare lambda and nullptr have
        // none in common.
        status.onListen = c.withListen ? std::function<void()> ([&]
                                                                { ++listens; })
                                       : nullptr;
        status.onBackgroundClick = [&]
        { ++backgrounds; };

        status.mouseUp (panelMouse (status, { 30.0f, 12.0f }));
        EXPECT_EQ (listens, c.listens ? 1 : 0);
        EXPECT_EQ (backgrounds, c.background ? 1 : 0);
    }
}

TEST_F (ListenStatusTest, RingAndProgress)
{
    status.insightsOn = false;
    // Taken without renderOver, whose opaque background would fill the very pixels that have to
    // stay empty.
    const auto hidden = status.createComponentSnapshot (status.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (vk05uitest::countPixelsNear (hidden, palette::good, 255), 0); // nothing at all

    status.insightsOn = true;
    set (false, true, false);
    status.progress = 0.25f;
    status.seconds = 4.0f;
    const auto image = renderOver (status, background);
    vk05uitest::writePng (image, "panel_listen_status_listening");

    // A quarter turn from 12 o'clock: lit at the top and at 3 o'clock, the dark ring at 9.
    EXPECT_TRUE (near (image.getPixelAt (10, 4), palette::good, 40)) << image.getPixelAt (10, 4).toDisplayString (true);
    EXPECT_TRUE (near (image.getPixelAt (18, 12), palette::good, 40)) << image.getPixelAt (18, 12).toDisplayString (true);
    EXPECT_TRUE (near (image.getPixelAt (2, 12), juce::Colour (0xff262624), 12)) << image.getPixelAt (2, 12).toDisplayString (true);
    EXPECT_TRUE (near (image.getPixelAt (10, 20), juce::Colour (0xff262624), 12));
    // From x = 26 on there is only the text, so this shows that the label is painted as well as
    // the ring.
    EXPECT_GT (vk05uitest::countPixelsNear (image.getClippedImage ({ 26, 0, 214, 24 }), palette::good, 40), 20);

    set (false, false, true);
    const auto done = renderOver (status, background);
    vk05uitest::writePng (done, "panel_listen_status_listened");
    // Progress is still 0.25 here, yet 9 o'clock is lit: the finished state fills the ring
    // whatever progress says.
    EXPECT_TRUE (near (done.getPixelAt (2, 12), palette::good, 40)); // the whole ring
    EXPECT_EQ (status.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}
} // namespace
