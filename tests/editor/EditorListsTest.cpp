/*
 * Opens the editor's lists in a real window at four widths and checks that the list lies inside
 * the window, that its texts fit their rows, and that a click on the last row takes effect. Each
 * case pairs a function that opens a list with one that tells from the processor's state whether
 * the last row was picked. A new editor is built for every case and width, so no choice carries
 * over. Points are kept in canvas units and turned into window pixels only when a click is sent.
 */
#include "editor/ActionTestSupport.h"
#include "tests/support/FrozenClock.h"
#include "tests/support/MessagePump.h"
#include "tests/support/WindowDisplay.h"

#include <functional>

using namespace vk05edtest;

namespace
{
/** An editor at a given width in a real window, clicked through its peer as the
    mouse does, so a row counts only where a user can press it. */
struct WindowedEditor : EditorFixture
{
    explicit WindowedEditor (int width) : EditorFixture (width)
    {
        Access::tickUntilStartupDone (*editor);
        editor->addToDesktop (0);
        editor->setTopLeftPosition (-4000, -3000); // off the screen: the real pointer of other tests never reaches it
        editor->setVisible (true);
        vk05test::pumpMessages (20);
    }

    // Runs before the fixture's own members are destroyed, so the window goes while the editor
    // still exists.
    ~WindowedEditor() { editor->removeFromDesktop(); }

    Editor& e() { return *editor; }
    Vk05AudioProcessor& p() { return *processor; }
    velkui::FocusMenu& menu() { return Access::focusMenu (*editor); }

    /** A press and release at a canvas point, sent to the window's peer. */
    void click (juce::Point<float> canvasPoint, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        auto* peer = editor->getPeer();
        // A failed assertion here returns from click alone; the test that called it goes on.
        ASSERT_NE (peer, nullptr);
        // The content's transform scales the canvas to the editor's width, so the same canvas
        // point hits the same control at 600 and at 2000. The result is relative to the window, so
        // its place off the screen does not matter.
        const auto at = canvasPoint.transformedBy (Access::content (*editor).getTransform());
        eventTime += 5000; // far apart: never a double-click
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, button, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, eventTime);
        // No button in the modifiers is what makes this second event the release.
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, eventTime + 50);
    }

    void clickCentreOf (juce::Component& c, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        // The bounds are relative to the component's parent, so this is right only for a direct
        // child of the canvas.
        click (c.getBounds().toFloat().getCentre(), button);
    }

    juce::int64 eventTime = juce::Time::currentTimeMillis();
};

/** Centre of an item of the open list, in canvas units. */
juce::Point<float> itemCentre (const velkui::FocusMenu& menu, int index)
{
    auto y = menu.listArea.getY() + velkui::FocusMenu::padding;

    // Separators and rows differ in height, so the offset is summed item by item: for the third
    // item of "A", "-", "B" it is one row height plus one separator height.
    for (int i = 0; i < index; ++i)
        y += menu.items[i] == "-" ? velkui::FocusMenu::separatorHeight : velkui::FocusMenu::rowHeight;

    return { menu.listArea.getCentreX(), y + 13.0f };
}

/** The room a row's text has: from 10 px into the row box to the tick column. */
float textRoom (const velkui::FocusMenu& menu, int index)
{
    const auto rowWidth = menu.listArea.getWidth() - 2.0f * velkui::FocusMenu::padding;
    // A '#' item is a heading and has no tick column. In a row box 200 wide a heading has 180 for
    // its text, while an ordinary row has 190 less the tick column.
    return menu.items[index].startsWithChar ('#') ? rowWidth - 20.0f : rowWidth - 10.0f - velkui::FocusMenu::tickColumn;
}

struct ListCase
{
    const char* name;
    // Also sets up whatever state the list needs before it is opened.
    std::function<void (WindowedEditor&)> open;
    // Asked after the click, from the processor's state and not from the list itself.
    std::function<bool (WindowedEditor&)> lastRowPicked;
};

std::vector<ListCase> everyList()
{
    std::vector<ListCase> cases;

    cases.push_back ({ "focus list from the display",
                       [] (WindowedEditor& w)
                       {
                           auto& display = Access::focusSelect (w.e());
                           w.click (display.getBounds().toFloat().getCentre()); // the screen, between the step keys
                       },
                       [] (WindowedEditor& w)
                       { return w.p().getFocusIndex() == 7; } });

    cases.push_back ({ "focus list from the keys",
                       [] (WindowedEditor& w)
                       {
                           auto& keys = Access::focusKeys (w.e());
                           // Called on the component directly, so in this case only the click on
                           // the row goes through the window.
                           keys.mouseDown (mouseEventWith (keys, {}, juce::ModifierKeys::leftButtonModifier));
                       },
                       [] (WindowedEditor& w)
                       { return w.p().getFocusIndex() == 7; } });

    cases.push_back ({ "reference menu with a reference",
                       [] (WindowedEditor& w)
                       {
                           w.p().setReferenceProfile (tiltedProfile ("Record"));
                           // Lets the editor take up the new reference before its bar is clicked.
                           Access::tick (w.e());
                           auto& bar = Access::referenceBar (w.e());
                           // Trimming 40 from the right moves the click 20 px left of the bar's
                           // centre.
                           w.click (bar.getBounds().toFloat().withTrimmedRight (40.0f).getCentre());
                       },
                       [] (WindowedEditor& w)
                       { return w.p().getReferenceProfile() == nullptr; } });

    cases.push_back ({ "reference list without a reference, focus Vocal",
                       [] (WindowedEditor& w)
                       {
                           // Focus starts away from 0, so index 0 afterwards shows that the last
                           // row was picked.
                           setPlain (w.p(), "focus", 1.0f);
                           Access::tick (w.e());
                           w.clickCentreOf (Access::referenceBar (w.e()));
                       },
                       [] (WindowedEditor& w)
                       { return w.p().getFocusIndex() == 0; } });

    // The middle bands share one name, so a failure trace does not say which of them it was. The
    // band is captured by value because the functions run after this loop has ended.
    for (int band = 0; band < vk05::numBands; ++band)
        cases.push_back ({ band == 0 ? "DYN menu of band 1" : (band == 5 ? "DYN menu of band 6" : "DYN menu of a middle band"),
                           [band] (WindowedEditor& w)
                           {
                               // Earlier requests are cleared so that the one found after the
                               // click comes from the menu.
                               clearLearnRequests (w.p());
                               w.clickCentreOf (Access::dynButton (w.e(), band), juce::ModifierKeys::rightButtonModifier);
                           },
                           [band] (WindowedEditor& w)
                           { return isLearnRequested (w.p(), band); } });

    cases.push_back ({ "more list",
                       [] (WindowedEditor& w)
                       { Access::moreButton (w.e()).onClick(); },
                       [] (WindowedEditor& w)
                       { return w.p().isAnalysisFrozen(); } });

    return cases;
}
} // namespace

//==============================================================================
TEST (EditorLists, EveryListFitsTheWindowAndItsLastRowTakesARealClick)
{
    if (! vk05test::displayCanHostWindows())
        GTEST_SKIP() << "no X display to make a window on";

    for (const int width : { 600, 780, 1000, 2000 })
    {
        for (const auto& c : everyList())
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (width));
            WindowedEditor w (width);
            ASSERT_EQ (w.e().getWidth(), width);
            auto& menu = w.menu();

            // Made after the editor, so start-up has finished before time stops, and time runs
            // again before the window is taken down.
            const vk05test::FrozenClock clock; // the list's fade sees only the time moved on here
            c.open (w);
            vk05test::pumpMessages (5);
            ASSERT_TRUE (menu.isVisible());
            ASSERT_GT (menu.items.size(), 1);

            if (width == 780 || width == 600)
            {
                // Without this step the picture would catch the list at the start of its fade.
                // Spaces and commas in the case name become underscores, as in
                // "list_780_more_list".
                vk05platform::advanceClockForTesting (400.0);
                writePng (w.e().createComponentSnapshot (w.e().getLocalBounds()), juce::String ("list_") + juce::String (width) + "_" + juce::String (c.name).replaceCharacters (" ,", "__"));
            }

            // Inside the canvas, which fills the window at every width.
            const auto canvas = Access::content (w.e()).getLocalBounds().toFloat();
            EXPECT_TRUE (canvas.contains (menu.listArea)) << menu.listArea.toString();
            // The same area in window pixels, to catch a list that fits the canvas but is cut off
            // by the window.
            const auto inWindow = menu.listArea.transformedBy (Access::content (w.e()).getTransform());
            EXPECT_TRUE (w.e().getLocalBounds().toFloat().contains (inWindow)) << inWindow.toString();
            EXPECT_GE (menu.listArea.getWidth(), velkui::FocusMenu::minimumWidth);

            for (int i = 0; i < menu.items.size(); ++i)
            {
                const auto& text = menu.items[i];

                if (text == "-")
                    continue;

                const auto font = text.startsWithChar ('#') ? velkui::FocusMenu::headerFont() : velkui::FocusMenu::itemFont();
                // Measured as drawn, without the heading mark and in capitals: "#Focus" counts as
                // "FOCUS".
                const auto shown = (text.startsWithChar ('#') ? text.substring (1) : text).toUpperCase();
                EXPECT_LE (font.getStringWidthFloat (shown), textRoom (menu, i)) << shown;
            }

            const auto last = menu.items.size() - 1;
            // The last row is the one furthest down, so it is the first to be lost if a list runs
            // over the bottom edge.
            w.click (itemCentre (menu, last));
            vk05test::pumpMessages (5);
            EXPECT_FALSE (menu.isVisible());
            EXPECT_TRUE (c.lastRowPicked (w)) << menu.items[last];
        }
    }
}
