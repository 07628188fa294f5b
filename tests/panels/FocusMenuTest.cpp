#include <gtest/gtest.h>

#include "panels/FocusMenu.h"
#include "platform/Clock.h"
#include "processor/Vk05AudioProcessor.h"
#include "tests/panels/InsightTestData.h"
#include "tests/support/FrozenClock.h"
#include "tests/support/MessagePump.h"
#include "tests/support/WindowDisplay.h"
#include "ui_kit/Palette.h"

#include <memory>
#include <string>

namespace
{
using vk05paneltest::mouseEventAt;

class FocusMenuTest : public ::testing::Test
{
protected:
    FocusMenuTest()
    {
        vk05platform::resetClockForTesting();
        menu.setSize (600, 400);
    }

    ~FocusMenuTest() override { vk05platform::resetClockForTesting(); }

    // Centre of the item's band inside the open list.
    juce::Point<float> itemCentre (int index) const
    {
        auto y = menu.listArea.getY() + 4.0f;

        for (int i = 0; i < index; ++i)
            y += menu.items[i] == "-" ? 9.0f : 28.0f;

        return { menu.listArea.getCentreX(), y + (menu.items[index] == "-" ? 4.0f : 13.0f) };
    }

    vk05test::FrozenClock clock; // the animation sees only the time the tests move on
    velkui::FocusMenu menu;
};

TEST_F (FocusMenuTest, ListSitsUnderItsAnchorAndStaysInsideTheWindow)
{
    struct Case
    {
        juce::Rectangle<int> anchor;
        juce::Rectangle<float> expected;
    };

    // Three items: 8 + 28 + 9 + 28 px high.
    const Case cases[] {
        { { 40, 30, 200, 20 }, { 40.0f, 54.0f, 200.0f, 73.0f } },
        { { 40, 30, 60, 20 }, { 40.0f, 54.0f, 170.0f, 73.0f } },      // narrow anchor: 170 px list
        { { 580, 30, 20, 20 }, { 422.0f, 54.0f, 170.0f, 73.0f } },    // 20 px from the right: ends 8 px inside
        { { 400, 300, 250, 20 }, { 342.0f, 223.0f, 250.0f, 73.0f } }, // no room below: above the anchor
        { { 40, 340, 60, 20 }, { 40.0f, 263.0f, 170.0f, 73.0f } },    // the bottom edge of the window
        { { 40, 360, 60, 30 }, { 40.0f, 283.0f, 170.0f, 73.0f } },    // anchored over the window's edge
        { { -50, 30, 60, 20 }, { 8.0f, 54.0f, 170.0f, 73.0f } },      // left of the window: moved in
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.anchor.toString());
        menu.show (c.anchor, { "One", "-", "Two" }, {}, nullptr);
        EXPECT_EQ (menu.listArea, c.expected);
        EXPECT_TRUE (menu.isVisible());
        EXPECT_EQ (menu.hoveredRow, -1);
    }

    menu.show ({ 10, 10, 100, 20 }, {}, {}, nullptr);
    EXPECT_EQ (menu.listArea.getHeight(), 8.0f); // an empty list is only its padding
}

TEST_F (FocusMenuTest, ATallListShiftsUpToFitAndAWideOneGrowsToItsRows)
{
    juce::StringArray ten;

    for (int i = 0; i < 10; ++i)
        ten.add ("Row " + juce::String (i));

    // 8 + 10 x 28 = 288 px: neither below nor above a mid-height anchor has room.
    menu.show ({ 40, 150, 60, 20 }, ten, {}, nullptr);
    EXPECT_EQ (menu.listArea, juce::Rectangle<float> (40.0f, 108.0f, 170.0f, 288.0f));

    // A long row widens the list past 170 px, its tick column kept free.
    const juce::String longRow ("Learn its usual level again");
    menu.show ({ 40, 30, 60, 20 }, { "#LF DYN", longRow }, { false, true }, nullptr);
    const auto textWidth = velkui::FocusMenu::itemFont().getStringWidthFloat (longRow.toUpperCase());
    EXPECT_GT (menu.listArea.getWidth(), 170.0f);
    EXPECT_GE (menu.listArea.getWidth() - 8.0f - 10.0f - velkui::FocusMenu::tickColumn, textWidth);
    EXPECT_LE (menu.listArea.getWidth() - 8.0f - 10.0f - velkui::FocusMenu::tickColumn, textWidth + 4.0f);

    // Never wider than the component allows.
    menu.show ({ 40, 30, 60, 20 }, { "#" + juce::String::repeatedString ("Very long file name ", 12) }, {}, nullptr);
    EXPECT_EQ (menu.listArea.getX(), 8.0f);
    EXPECT_EQ (menu.listArea.getWidth(), 584.0f);
}

TEST_F (FocusMenuTest, OnlyRowsArePickable)
{
    int picked = -1;
    int calls = 0;
    const juce::StringArray items { "#Focus", "Mix", "-", "Vocal" };

    struct Case
    {
        int item;
        int expectedPick;
    };

    const Case cases[] { { 0, -1 }, { 1, 1 }, { 2, -1 }, { 3, 3 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.item);
        picked = -1;
        calls = 0;
        menu.show ({ 20, 20, 200, 20 }, items, {}, [&] (int index)
                   { picked = index; ++calls; });

        EXPECT_EQ (menu.rowAt (itemCentre (c.item)), c.expectedPick);
        menu.mouseDown (mouseEventAt (menu, itemCentre (c.item)));
        EXPECT_FALSE (menu.isVisible()); // any press closes the list
        EXPECT_EQ (picked, c.expectedPick);
        EXPECT_EQ (calls, c.expectedPick >= 0 ? 1 : 0);
    }

    // A press outside the list only closes it.
    menu.show ({ 20, 20, 200, 20 }, items, {}, [&] (int)
               { ++calls; });
    calls = 0;
    menu.mouseDown (mouseEventAt (menu, { 500.0f, 300.0f }));
    EXPECT_FALSE (menu.isVisible());
    EXPECT_EQ (calls, 0);

    // A pick with no callback only closes it.
    menu.show ({ 20, 20, 200, 20 }, items, {}, nullptr);
    menu.mouseDown (mouseEventAt (menu, itemCentre (1)));
    EXPECT_FALSE (menu.isVisible());
}

TEST_F (FocusMenuTest, RowBandsIncludeTheirGapAndTheInnerEdges)
{
    menu.show ({ 20, 20, 200, 20 }, { "#Focus", "Mix", "-", "Vocal" }, {}, nullptr);
    const auto inner = menu.listArea.reduced (4.0f);
    const auto top = inner.getY();

    struct Case
    {
        juce::Point<float> p;
        int row;
    };

    const Case cases[] {
        { { inner.getX(), top + 28.0f }, 1 },        // left and top edges count
        { { inner.getCentreX(), top + 55.9f }, 1 },  // the 2 px gap below the row
        { { inner.getCentreX(), top + 56.0f }, -1 }, // the separator
        { { inner.getCentreX(), top + 65.0f }, 3 },  // just below the separator
        { { inner.getRight(), top + 70.0f }, -1 },   // right edge is outside
        { { inner.getCentreX(), inner.getBottom() }, -1 },
        { { inner.getCentreX(), top - 1.0f }, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.p.toString());
        EXPECT_EQ (menu.rowAt (c.p), c.row);
    }
}

TEST_F (FocusMenuTest, HoverFollowsTheMouseOverPickableRowsOnly)
{
    menu.show ({ 20, 20, 200, 20 }, { "#Focus", "Mix", "-", "Vocal" }, {}, nullptr);

    for (const auto& [item, expected] : { std::pair { 1, 1 }, std::pair { 0, -1 }, std::pair { 3, 3 }, std::pair { 2, -1 } })
    {
        menu.mouseMove (mouseEventAt (menu, itemCentre (item)));
        EXPECT_EQ (menu.hoveredRow, expected) << item;
    }
}

TEST_F (FocusMenuTest, EscapeWithoutModifiersCloses)
{
    struct Case
    {
        juce::KeyPress key;
        bool closes;
    };

    const Case cases[] {
        { juce::KeyPress (juce::KeyPress::escapeKey), true },
        { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0), false },
        { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0), false },
        { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::altModifier, 0), false },
        { juce::KeyPress (juce::KeyPress::returnKey), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key.getTextDescription());
        menu.show ({ 20, 20, 200, 20 }, { "Mix" }, {}, nullptr);
        EXPECT_EQ (menu.keyPressed (c.key), c.closes);
        EXPECT_EQ (menu.isVisible(), ! c.closes);
    }
}

// In a window the keys go to the focused component: the open list takes the
// focus, so Escape reaches it, and the focus goes back when it closes.
TEST_F (FocusMenuTest, EscapeReachesTheListInAWindowAndTheFocusReturns)
{
    if (! vk05test::displayCanHostWindows())
        GTEST_SKIP() << "no X display to make a window on";

    juce::Component window;
    juce::TextButton control ("control");
    control.setWantsKeyboardFocus (true);
    window.setSize (600, 400);
    control.setBounds (10, 10, 100, 24);
    window.addAndMakeVisible (control);
    window.addChildComponent (menu);
    menu.setBounds (window.getLocalBounds());
    window.addToDesktop (0);
    window.setVisible (true);
    vk05test::pumpMessages (50);

    control.grabKeyboardFocus();
    ASSERT_TRUE (control.hasKeyboardFocus (false));

    menu.show ({ 20, 40, 200, 20 }, { "Mix", "Vocal" }, {}, nullptr);
    EXPECT_TRUE (menu.hasKeyboardFocus (false));

    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (menu.isVisible());
    EXPECT_TRUE (control.hasKeyboardFocus (false));

    // A second show while one is open keeps the first owner of the focus.
    menu.show ({ 20, 40, 200, 20 }, { "Mix" }, {}, nullptr);
    menu.show ({ 20, 40, 200, 20 }, { "Vocal" }, {}, nullptr);
    menu.mouseDown (mouseEventAt (menu, { 590.0f, 390.0f }));
    EXPECT_TRUE (control.hasKeyboardFocus (false));

    window.removeFromDesktop();
}

// The "..." list's first row shows the reference list from inside its own pick.
TEST_F (FocusMenuTest, APickMayOpenTheNextMenuFromItsCallback)
{
    int secondPick = -1;
    std::string firstLog;

    auto state = std::make_shared<std::string> ("captured state that must outlive the call");
    menu.show ({ 20, 20, 200, 20 }, { "Reference", "Other" }, {}, [this, state, &firstLog, &secondPick] (int index)
               {
                   menu.show ({ 20, 20, 200, 20 }, { "Choose a file", "Remove" }, { true, false }, [&secondPick] (int i)
                              { secondPick = i; });
                   // Still running after our own std::function was replaced.
                   firstLog = *state + " " + std::to_string (index); });
    state.reset();

    menu.mouseDown (mouseEventAt (menu, itemCentre (0)));
    EXPECT_EQ (firstLog, "captured state that must outlive the call 0");
    EXPECT_TRUE (menu.isVisible());
    EXPECT_EQ (menu.items, juce::StringArray ({ "Choose a file", "Remove" }));

    menu.mouseDown (mouseEventAt (menu, itemCentre (1)));
    EXPECT_EQ (secondPick, 1);

    // A pick that opens nothing keeps its callback stored until the next show.
    ASSERT_NE (menu.onPick, nullptr);
    menu.onPick (0);
    EXPECT_EQ (secondPick, 0);
}

TEST_F (FocusMenuTest, AnimationRunsItsCourseAndTheTimerStops)
{
    menu.show ({ 20, 20, 200, 20 }, { "Mix" }, {}, nullptr);
    EXPECT_TRUE (menu.isTimerRunning());
    EXPECT_EQ (menu.getTimerInterval(), 16);

    vk05platform::advanceClockForTesting (200.0);
    menu.timerCallback();
    EXPECT_TRUE (menu.isTimerRunning()); // the last frame is painted until 220 ms

    vk05platform::advanceClockForTesting (30.0);
    menu.timerCallback();
    EXPECT_FALSE (menu.isTimerRunning());
}

TEST_F (FocusMenuTest, TicksAreVisibleInARender)
{
    menu.show ({ 20, 20, 200, 20 }, { "#Focus", "Mix", "Vocal", "-", "Guitar" }, { false, true, false, false, true }, nullptr);
    menu.mouseMove (mouseEventAt (menu, itemCentre (2)));
    vk05platform::advanceClockForTesting (400.0); // past the fade

    const auto image = menu.createComponentSnapshot (menu.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (vk05paneltest::writePng (image, "focus_menu_with_ticks"));

    const auto rowRight = (int) (menu.listArea.getRight() - 4.0f);
    const auto tickBox = [&] (int item)
    { return juce::Rectangle<int> (rowRight - 24, (int) itemCentre (item).y - 13, 22, 26); };

    EXPECT_GT (vk05paneltest::countPixelsNear (image, tickBox (1), quorvelui::palette::text), 8);
    EXPECT_GT (vk05paneltest::countPixelsNear (image, tickBox (4), quorvelui::palette::text), 8);
    EXPECT_EQ (vk05paneltest::countPixelsNear (image, tickBox (2), quorvelui::palette::text), 0);

    // The body colour of the list, and its hovered row lighter than the rest.
    EXPECT_TRUE (vk05paneltest::near (image.getPixelAt ((int) menu.listArea.getX() + 6, (int) menu.listArea.getBottom() - 3), juce::Colour (0xff20201e)));
    const auto hovered = image.getPixelAt ((int) menu.listArea.getX() + 8, (int) itemCentre (2).y + 8);
    const auto plain = image.getPixelAt ((int) menu.listArea.getX() + 8, (int) itemCentre (1).y + 8);
    EXPECT_GT (hovered.getBrightness(), plain.getBrightness());
}

TEST (FillDownTriangle, FillsThePointDownTriangleOnly)
{
    juce::Image image (juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics g (image);
        velkui::fillDownTriangle (g, 2.0f, 4.0f, 10.0f, juce::Colours::white);
    }

    EXPECT_GT (image.getPixelAt (7, 5).getAlpha(), 200); // near the top edge, middle
    EXPECT_GT (image.getPixelAt (7, 8).getAlpha(), 100); // towards the tip at y = 9.8
    EXPECT_EQ (image.getPixelAt (3, 9).getAlpha(), 0);   // beside the tip
    EXPECT_EQ (image.getPixelAt (7, 12).getAlpha(), 0);  // below the tip
    EXPECT_EQ (image.getPixelAt (7, 2).getAlpha(), 0);   // above the top edge
}

class FocusKeysTest : public ::testing::Test
{
protected:
    juce::RangedAudioParameter& focus() { return *processor.parameters.getParameter ("focus"); }

    Vk05AudioProcessor processor;
};

TEST_F (FocusKeysTest, ShowsTheFocusAndAsksForTheListUnderItself)
{
    focus().setValueNotifyingHost (focus().convertTo0to1 (3.0f));
    velkui::FocusKeys keys (focus());
    EXPECT_EQ (keys.currentIndex, 3);
    EXPECT_EQ (keys.getTooltip(), velkui::focusTooltip);
    EXPECT_TRUE (velkui::focusTooltip.startsWith ("What's on the track. Insights uses it"));
    EXPECT_EQ (keys.getTitle(), "Focus");

    // Automation reaches the key through its attachment.
    focus().setValueNotifyingHost (focus().convertTo0to1 (6.0f));
    vk05test::pumpMessages (20);
    EXPECT_EQ (keys.currentIndex, 6);

    juce::Component parent;
    parent.setSize (400, 200);
    parent.addAndMakeVisible (keys);
    keys.setBounds (30, 40, 120, 26);

    juce::Rectangle<int> asked;
    keys.onShowList = [&] (juce::Rectangle<int> area)
    { asked = area; };
    keys.mouseDown (mouseEventAt (keys, { 10.0f, 10.0f }));
    EXPECT_EQ (asked, juce::Rectangle<int> (30, 40, 120, 26));

    keys.setTransform (juce::AffineTransform::scale (2.0f));
    keys.mouseDown (mouseEventAt (keys, { 10.0f, 10.0f }));
    EXPECT_EQ (asked, juce::Rectangle<int> (60, 80, 240, 52));

    keys.mouseMove (mouseEventAt (keys, { 10.0f, 10.0f }));
    EXPECT_TRUE (keys.hovered);
    keys.mouseExit (mouseEventAt (keys, { 10.0f, 10.0f }));
    EXPECT_FALSE (keys.hovered);

    // The key never writes the focus itself.
    EXPECT_EQ ((int) focus().convertFrom0to1 (focus().getValue()), 6);

    keys.setTransform ({});
    const auto image = keys.createComponentSnapshot (keys.getLocalBounds(), true, 2.0f);
    EXPECT_TRUE (vk05paneltest::writePng (image, "focus_keys_drum_bus_2x"));
    EXPECT_GT (vk05uitest::countPixelsNear (image, quorvelui::palette::textDim), 20);
}
} // namespace
