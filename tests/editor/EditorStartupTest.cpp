/*
 * Checks how the editor starts: it waits for the fonts, brings its components back a few per tick,
 * then works through a list of slices. The tests call the timer callback themselves and move a
 * test clock, so they can count ticks and milliseconds exactly. The font warm-up state is shared
 * by the whole process, so a test that sets it to 1 must put it back to 2. The last test covers
 * the static tooltip helpers, which need no editor.
 */
#include "tests/editor/EditorTestAccess.h"

using namespace vk05edtest;

namespace
{
// Counts direct children by their own visible flag, so the result holds even while the parent is
// hidden.
int visibleChildren (juce::Component& c)
{
    int n = 0;

    for (auto* child : c.getChildren())
        n += child->isVisible() ? 1 : 0;

    return n;
}
} // namespace

TEST (EditorStartup, WindowWaitsForTheFontsAtMostOneAndAHalfSeconds)
{
    // Built before the wait, which needs a warm-up that has been started.
    Vk05AudioProcessor processor; // launches the warm-up in a fresh process
    waitForWarmFonts();

    // A warm-up still running holds the window back until 1.5 s have passed.
    quorvelui::Fonts::warmUpState = 1;
    // createEditor hands over a raw pointer that the caller owns. State 1 was set only after the
    // wait, since a warm-up still at work would have replaced it with 2.
    std::unique_ptr<Editor> editor (dynamic_cast<Editor*> (processor.createEditor()));
    auto& e = *editor;

    Access::tick (e);
    EXPECT_FALSE (Access::showing (e));
    EXPECT_FALSE (Access::content (e).isVisible());

    // 1499 ms is just inside the limit; the 2 ms added below make 1501 and pass it.
    vk05platform::advanceClockForTesting (1499.0);
    Access::tick (e);
    EXPECT_FALSE (Access::showing (e));

    vk05platform::advanceClockForTesting (2.0);
    Access::tick (e);
    EXPECT_TRUE (Access::showing (e));
    EXPECT_TRUE (Access::content (e).isVisible());

    // Later fixtures wait for state 2, and no second warm-up can be counted on to set it.
    quorvelui::Fonts::warmUpState = 2;
}

TEST (EditorStartup, TheFontWaitIsTracedInWholeMilliseconds)
{
    // Takes every trace line; other threads may write too.
    struct Lines : juce::OutputStream
    {
        explicit Lines (std::shared_ptr<juce::StringArray> t, std::shared_ptr<juce::CriticalSection> l) : text (std::move (t)), lock (std::move (l)) {}

        bool write (const void* data, size_t bytes) override
        {
            // Writers on other threads and the test's own reading both take this lock.
            const juce::ScopedLock sl (*lock);
            // The data comes with a length and need not end in a zero. A write holding several
            // lines becomes several entries.
            text->addLines (juce::String::fromUTF8 (static_cast<const char*> (data), (int) bytes));
            written += (juce::int64) bytes;
            return true;
        }

        void flush() override {}
        bool setPosition (juce::int64) override { return false; }
        juce::int64 getPosition() override { return written; }

        // The trace owns the stream, so the text and the lock are shared with the test, which
        // reads them from outside.
        std::shared_ptr<juce::StringArray> text;
        std::shared_ptr<juce::CriticalSection> lock;
        juce::int64 written = 0;
    };

    Vk05AudioProcessor processor;
    waitForWarmFonts();
    auto text = std::make_shared<juce::StringArray>();
    auto lock = std::make_shared<juce::CriticalSection>();
    processor.getTrace()->setOutputStream (std::make_unique<Lines> (text, lock));

    // Forces a wait, so that the first tick finds the fonts cold and the second one ends the wait
    // and traces it.
    quorvelui::Fonts::warmUpState = 1;
    std::unique_ptr<Editor> editor (dynamic_cast<Editor*> (processor.createEditor()));
    Access::tick (*editor);
    quorvelui::Fonts::warmUpState = 2;
    // A fraction of a millisecond, so a time traced without rounding would show a decimal point.
    vk05platform::advanceClockForTesting (0.37);
    Access::tick (*editor);
    ASSERT_TRUE (Access::showing (*editor));

    juce::String line;
    {
        const juce::ScopedLock sl (*lock);

        // No early exit: if several lines match, the last one counts.
        for (const auto& l : *text)
            if (l.contains ("editor: fonts warm after "))
                line = l;
    }

    // "fonts warm after 3 ms waiting" gives "3". With no matching line the result is empty, which
    // containsOnly alone would accept, hence the check for isNotEmpty.
    const auto number = line.fromFirstOccurrenceOf ("fonts warm after ", false, false).upToFirstOccurrenceOf (" ms waiting", false, false);
    EXPECT_TRUE (number.isNotEmpty() && number.containsOnly ("0123456789")) << line;
    // The editor must go before the processor that made it.
    editor.reset();
    processor.getTrace()->setOutputStream (nullptr);
}

TEST (EditorStartup, ComponentsComeBackSixATick)
{
    EditorFixture f;
    auto& e = *f.editor;
    auto& content = Access::content (e);
    // Taken before the first tick, which hides the queued components.
    const int visibleBefore = visibleChildren (content);

    Access::tick (e); // warm fonts: the first stage passes at once
    ASSERT_TRUE (Access::showing (e));
    const auto queued = (int) Access::showQueueSize (e);
    // What the first tick hid is exactly what it queued.
    EXPECT_EQ (visibleChildren (content), visibleBefore - queued);
    EXPECT_GT (queued, 0);
    EXPECT_FALSE (Access::graph (e).isVisible()); // the graph waits for its own slice

    int ticks = 0;

    while (! Access::windowShown (e))
    {
        const int before = visibleChildren (content);
        Access::tick (e);
        EXPECT_LE (visibleChildren (content) - before, 6);
        ++ticks;
    }

    // Division rounded up: 13 queued components need (13 + 5) / 6 = 3 ticks, 12 need 2. An empty
    // queue would still take one tick.
    EXPECT_EQ (ticks, juce::jmax (1, (queued + 5) / 6));
    EXPECT_EQ (visibleChildren (content), visibleBefore);
}

TEST (EditorStartup, SlicesRunInOrderOnePerTickFromTheThirdFullTick)
{
    EditorFixture f;
    auto& e = *f.editor;
    const auto names = Access::sliceNames (e);

    const char* textNames[] = { "text 7.5", "text 8.5", "text 9.0", "text 9.5", "text 10.0", "text 10.5", "text 11.0", "text 11.5", "text 12.5", "text 13.0", "text 13.5", "text 14.0", "text 15.0", "text 22.0" };

    for (int i = 0; i < 14; ++i)
        EXPECT_EQ (names[i], juce::String (textNames[i]));

    // The number of tooltip slices depends on the editor's texts, so it is what remains after the
    // 14 text slices and the 5 at the end: 23 names would leave 4.
    const int tooltipSteps = names.size() - 14 - 5;
    EXPECT_GE (tooltipSteps, 1);

    for (int i = 14; i < 14 + tooltipSteps; ++i)
        EXPECT_EQ (names[i], "tooltips");

    const juce::StringArray tail { "graph appears", "strip state 0", "strip state 1", "strip state 2", "note appears" };

    for (int i = 0; i < tail.size(); ++i)
        EXPECT_EQ (names[14 + tooltipSteps + i], tail[i]);

    f.showWindow();
    Access::tick (e);
    Access::tick (e);
    // Two full ticks pass without a slice; the third runs the first one.
    EXPECT_EQ (Access::sliceIndex (e), 0);

    for (int i = 1; i <= 3; ++i)
    {
        Access::tick (e);
        EXPECT_EQ (Access::sliceIndex (e), i);
    }

    const int ticks = Access::tickUntilStartupDone (e);
    // Three slices are done already, and start-up must end on the same tick as the last slice.
    EXPECT_EQ (ticks, names.size() - 3);
    EXPECT_FALSE (Access::scratchImageValid (e));
    EXPECT_TRUE (Access::graph (e).isVisible());
    EXPECT_FALSE (Access::note (e).isVisible()); // Insights off: the note stays away

    // Timings depend on the machine, so they are printed and not checked.
    std::cout << "[ start-up ] " << names.size() << " slices, " << juce::String (Access::sliceTotalMs (e), 1) << " ms in total, worst slice "
              << juce::String (Access::worstSliceMs (e), 2) << " ms" << std::endl;
}

TEST (EditorStartup, InsightsAskedForDuringStartUpRunsTwoSlicesATick)
{
    EditorFixture f;
    auto& e = *f.editor;
    const int total = Access::sliceNames (e).size();
    f.showWindow();
    Access::tick (e);
    Access::tick (e);

    // Written directly into the editor, as if Insights had been asked for before start-up was
    // over.
    Access::insightsRequested (e) = true;
    Access::tick (e);
    EXPECT_EQ (Access::sliceIndex (e), 2);

    const int ticks = Access::tickUntilStartupDone (e);
    // Two slices are done and the rest go in pairs, rounded up: with 23 in total, 21 remain and
    // take 11 ticks.
    EXPECT_EQ (ticks, (total - 2 + 1) / 2);
    EXPECT_FALSE (Access::insightsRequested (e));
}

TEST (EditorStartup, TooltipsAreWarmedThreeAtATimeAndOnceEach)
{
    juce::Component root, a, b, c;
    juce::Slider same1, same2, other;
    same1.setTooltip ("Same text.");
    same2.setTooltip ("Same text.");
    other.setTooltip ("Other.");
    // addChildComponent leaves a child invisible, so this also checks that hidden and nested
    // components are gathered.
    root.addChildComponent (a);
    a.addChildComponent (same1);
    root.addChildComponent (same2);
    root.addChildComponent (other);

    juce::StringArray texts;
    Editor::gatherTooltips (root, texts);
    EXPECT_EQ (texts, juce::StringArray ({ "Same text.", "Other." }));

    const juce::StringArray seven { "1", "2", "3", "4", "5", "6", "7" };
    const auto groups = Editor::tooltipGroups (seven);
    // Fatal, because the lines below index three groups: seven texts split into 3, 3 and 1.
    ASSERT_EQ (groups.size(), 3u);
    EXPECT_EQ (groups[0].size(), 3);
    EXPECT_EQ (groups[1].size(), 3);
    EXPECT_EQ (groups[2], juce::StringArray ({ "7" }));
    // No texts give no groups, not one empty group, so no slice would be spent on nothing.
    EXPECT_TRUE (Editor::tooltipGroups ({}).empty());
}
