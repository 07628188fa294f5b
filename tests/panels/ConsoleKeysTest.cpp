/*
 * Checks the console's round and route keys in two ways: by pressing them and counting callbacks,
 * and by rendering them and sampling single pixels. triggerClick posts its click as a message, so
 * the press tests pump messages before they look at counts or toggle states. The render tests fix
 * a key's size and state, draw it over a known background, write the picture as a PNG, and compare
 * chosen pixels with expected colours or brightness limits.
 */
#include <gtest/gtest.h>

#include "panels/ConsoleKeys.h"
#include "tests/panels/PanelTestSupport.h"
#include "tests/support/MessagePump.h"
#include "ui_kit/Fonts.h"
#include "ui_kit/Palette.h"

namespace
{
namespace palette = quorvelui::palette;
using namespace vk05test;

// Opaque and fixed, because the expected colours of a disabled key are mixed from it.
const juce::Colour background { 0xff20201e };

// Holds a share of the fonts for the whole of each test, so they are not torn down and rebuilt
// between the keys a test makes.
class ConsoleKeysTest : public ::testing::Test
{
protected:
    juce::SharedResourcePointer<quorvelui::Fonts> fonts;
};

TEST_F (ConsoleKeysTest, RoundKeyLatchesOnEachClick)
{
    vorloui::RoundKey key ("DYN");
    key.setBounds (0, 0, 40, 24);
    int clicks = 0;
    key.onClick = [&]
    { ++clicks; };

    EXPECT_EQ (key.getButtonText(), "DYN");
    EXPECT_EQ (key.diameter, 18.0f);

    // The key starts off, so three clicks must give on, off, on. Each click is pumped through
    // before the next, or the state would be read too early.
    for (const auto expected : { true, false, true })
    {
        key.triggerClick();
        pumpMessages (20);
        EXPECT_EQ (key.getToggleState(), expected);
    }

    EXPECT_EQ (clicks, 3);
}

TEST_F (ConsoleKeysTest, RightClickAsksForTheMenuInsteadOfPressing)
{
    struct Case
    {
        bool withCallback;
        bool startsOn;
    };

    // Every pairing of callback and starting state. The cases without a callback show that a right
    // press is swallowed even when there is no menu to ask for.
    for (const auto c : { Case { true, false }, Case { true, true }, Case { false, false }, Case { false, true } })
    {
        SCOPED_TRACE (juce::String (c.withCallback ? "callback " : "no callback ") + (c.startsOn ? "on" : "off"));
        vorloui::RoundKey key ("HPF IN");
        key.setBounds (0, 0, 40, 24);
        key.setVisible (true);
        key.setToggleState (c.startsOn, juce::dontSendNotification);

        int menus = 0, clicks = 0;
        key.onClick = [&]
        { ++clicks; };

        if (c.withCallback)
            key.onRightClick = [&]
            { ++menus; };

        // A right press that wanders a little before it is let go.
        key.mouseDown (panelMouse (key, { 30, 12 }, rightButton));
        key.mouseDrag (panelMouse (key, { 31, 13 }, rightButton));
        // Checked between drag and release, since a key that went down here would be pressed by
        // the release.
        EXPECT_NE (key.getState(), juce::Button::buttonDown);
        // Called through Component, where mouseUp is public; the call is virtual, so the key's own
        // handling still runs.
        static_cast<juce::Component&> (key).mouseUp (panelMouse (key, { 31, 13 }));
        // Gives a click that was wrongly posted the time to arrive, so that the zero count below
        // means something.
        pumpMessages (10);

        EXPECT_EQ (menus, c.withCallback ? 1 : 0);
        EXPECT_EQ (clicks, 0);
        EXPECT_EQ (key.getToggleState(), c.startsOn);
    }

    // The left button still goes to the button's own press handling.
    vorloui::RoundKey key ("LPF IN");
    key.setBounds (0, 0, 40, 24);
    key.setVisible (true);
    int menus = 0;
    key.onRightClick = [&]
    { ++menus; };
    key.mouseDown (panelMouse (key, { 30, 12 }, leftButton));
    EXPECT_EQ (key.getState(), juce::Button::buttonDown);
    EXPECT_EQ (menus, 0);
}

TEST_F (ConsoleKeysTest, RouteKeyIsMomentary)
{
    vorloui::RouteKey key ("LISTEN", true);
    int clicks = 0;
    key.onClick = [&]
    { ++clicks; };

    EXPECT_EQ (key.getButtonText(), "LISTEN");
    EXPECT_TRUE (key.hasLamp);
    EXPECT_FALSE (key.isLit);

    // Both clicks are queued first and delivered by the one pump below, and each must still count.
    key.triggerClick();
    key.triggerClick();
    pumpMessages (20);

    EXPECT_EQ (clicks, 2);
    EXPECT_FALSE (key.getToggleState());
    EXPECT_FALSE (vorloui::RouteKey ("USE", false).hasLamp);
}

//==============================================================================
// Renders: a 24 px high key; the cap's centre column sits at x 12, the lamp
// at the end of the caption plate (or 10 px from the right edge).
float plateEnd (const juce::String& caption)
{
    // Mirrors the key's own layout: the plate's text starts at 23, and 10 px follow it. A caption
    // 50 px wide ends its plate at 83, which puts the lamp's centre, 12 px further, at 95.
    return 23.0f + quorvelui::font (9.5f, 2, 0.05f).getStringWidthFloat (caption) + 10.0f;
}

TEST_F (ConsoleKeysTest, RouteKeyCapAndLampFollowThePredicate)
{
    // Keeps a key whose isLit was never set apart from one whose predicate answers false; both
    // must draw unlit.
    enum class Lit
    {
        none,
        no,
        yes
    };

    struct Case
    {
        const char* name;
        Lit lit;
        bool enabled;
        bool hasLamp;
        bool pressedCap;
        bool lampLit;
    };

    // The cap follows the predicate alone, while a lit lamp needs both the predicate and hasLamp.
    // Disabling changes neither, only how strongly the cap is drawn.
    const Case cases[] {
        { "no_predicate", Lit::none, true, true, false, false },
        { "unlit", Lit::no, true, true, false, false },
        { "lit", Lit::yes, true, true, true, true },
        { "lit_disabled", Lit::yes, false, true, true, true },
        { "lit_without_lamp", Lit::yes, true, false, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Declared before the key, so the key is destroyed first and leaves a parent that still
        // exists.
        juce::Component parent;
        parent.setBounds (0, 0, 120, 24);
        vorloui::RouteKey key ("COMPARE", c.hasLamp);
        parent.addAndMakeVisible (key);
        key.setBounds (0, 0, 120, 24);
        key.setEnabled (c.enabled);

        if (c.lit != Lit::none)
            key.isLit = [lit = c.lit]
            { return lit == Lit::yes; };

        const auto image = renderOver (key, background);
        vk05uitest::writePng (image, juce::String ("panel_route_key_") + c.name);

        // The cap, away from its highlight stripe; a disabled key lays panel,
        // well and cap over each other at 45 % each.
        const auto cap = c.pressedCap ? juce::Colour (0xff2f6fa8) : palette::keyBlue;
        // At 1.0 each layer hides the one below, so capSeen is simply the cap colour. At 0.45 each
        // layer lets 55 % through, and after three of them about 17 % of the background remains
        // (0.55 cubed).
        const auto e = c.enabled ? 1.0f : 0.45f;
        const auto panel = background.interpolatedWith (palette::routePanel, e);
        const auto capSeen = panel.interpolatedWith (juce::Colour (0xff1b1e1f), e).interpolatedWith (cap, e);
        EXPECT_TRUE (near (image.getPixelAt (12, 15), capSeen)) << image.getPixelAt (12, 15).toDisplayString (true);
        EXPECT_TRUE (near (image.getPixelAt (1, 1), panel));

        // The lamp keeps its full strength on a disabled key.
        const auto lampX = juce::roundToInt (plateEnd ("COMPARE") + 12.0f);
        const auto lamp = image.getPixelAt (lampX, 12);

        // Without a lamp the same spot must show bare panel, which also proves the sample point
        // lies clear of the caption plate.
        if (! c.hasLamp)
            EXPECT_TRUE (near (lamp, panel)) << lamp.toDisplayString (true);
        else if (c.lampLit)
            EXPECT_GT (lamp.getBrightness(), 0.9f) << lamp.toDisplayString (true);
        else
            EXPECT_TRUE (near (lamp, juce::Colour (0xff7f6d2e), 25)) << lamp.toDisplayString (true);
    }
}

TEST_F (ConsoleKeysTest, LongCaptionKeepsTheLampInsideTheKey)
{
    juce::Component parent;
    parent.setBounds (0, 0, 90, 24);
    vorloui::RouteKey key ("A VERY LONG CAPTION", true);
    parent.addAndMakeVisible (key);
    key.setBounds (0, 0, 90, 24);
    key.isLit = []
    { return true; };
    // Guards the test's premise: placed after its plate, the lamp would sit beyond x 80. If a font
    // change made the caption fit, the checks below would no longer exercise the limit.
    ASSERT_GT (plateEnd (key.getButtonText()) + 12.0f, 80.0f);

    const auto image = renderOver (key, background);
    vk05uitest::writePng (image, "panel_route_key_long_caption");
    // The lamp's centre is held at 90 - 10 = 80. The dark last column shows that its bright part
    // ends before the key's edge.
    EXPECT_GT (image.getPixelAt (80, 12).getBrightness(), 0.9f);
    EXPECT_LT (image.getPixelAt (89, 12).getBrightness(), 0.9f);
}

TEST_F (ConsoleKeysTest, RoundKeyLitAndUnlit)
{
    for (const auto on : { false, true })
    {
        SCOPED_TRACE (on);
        vorloui::RoundKey key ("DYN");
        key.setBounds (0, 0, 40, 24);
        // Sets the state without a click, so only the drawing is under test.
        key.setToggleState (on, juce::dontSendNotification);

        const auto image = renderOver (key, background);
        vk05uitest::writePng (image, on ? "panel_round_key_on" : "panel_round_key_off");

        // Lamp at (W - k - 10, H/2) = (12, 12); cap centre at (29, 12).
        const auto lamp = image.getPixelAt (12, 12);
        // Comparing with on checks both directions: bright when latched, and not bright when
        // released.
        EXPECT_EQ (lamp.getBrightness() > 0.9f, on) << lamp.toDisplayString (true);

        // The cap's shading runs between two colours, so its centre is their midpoint. Red comes
        // to about 150 when on and 170 when off: the latched cap is the darker one.
        const auto capMiddle = on ? juce::Colour (0xffa39d96).interpolatedWith (juce::Colour (0xff8a847d), 0.5f)
                                  : juce::Colour (0xffbbb6af).interpolatedWith (juce::Colour (0xff98928b), 0.5f);
        EXPECT_TRUE (near (image.getPixelAt (29, 12), capMiddle, 8)) << image.getPixelAt (29, 12).toDisplayString (true);

        // The bezel's dark ring just outside the cap.
        EXPECT_LT (image.getPixelAt (29, 2).getBrightness(), background.getBrightness());
    }
}
} // namespace
