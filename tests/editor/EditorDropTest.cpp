#include "editor/ActionTestSupport.h"
#include "tests/support/MessagePump.h"
#include "tests/support/WindowDisplay.h"

using namespace vk05edtest;

namespace
{
using State = velk::ReferenceLoader::State;

/** An editor in a real window, given drags through its peer as the X11 code
    gives them: a position for every move, then the drop. */
struct DropWindow : ::testing::Test
{
    DropWindow()
    {
        Access::tickUntilStartupDone (e);
        e.addToDesktop (0);
        e.setTopLeftPosition (-4000, -3000); // off the screen: the real pointer of other tests never reaches it
        e.setVisible (true);
        vk05test::pumpMessages (20);
    }

    ~DropWindow() override
    {
        p.getReferenceLoader().stopMeasuring();
        e.removeFromDesktop();
    }

    bool move (const juce::StringArray& files, juce::Point<int> at) { return e.getPeer()->handleDragMove ({ files, {}, at }); }

    bool drop (const juce::StringArray& files, juce::Point<int> at)
    {
        const auto taken = e.getPeer()->handleDragDrop ({ files, {}, at });
        vk05test::pumpMessages (5); // the peer delivers a drop by a message
        return taken;
    }

    EditorFixture f;
    Editor& e = *f.editor;
    Vk05AudioProcessor& p = *f.processor;
    vk05test::TemporaryFolder temp;
};
} // namespace

TEST_F (DropWindow, EveryDropAfterARefusedOneReachesTheEditor)
{
    if (! vk05test::displayCanHostWindows())
        GTEST_SKIP() << "no X display to make a window on";

    ASSERT_NE (e.getPeer(), nullptr);
    const auto text = temp.folder.getChildFile ("notes.txt");
    text.replaceWithText ("not audio");
    const auto atGraph = windowPixel (e, { 270.0f, 120.0f });

    struct Refused
    {
        const char* name;
        juce::StringArray files;
    };

    const auto other = noiseWav (temp.folder, "Other.wav", 1.0).getFullPathName();
    const Refused refusals[] { { "a text file", { text.getFullPathName() } }, { "two files", { other, other } }, { "a text file again", { text.getFullPathName() } } };
    int n = 0;

    for (const auto& refused : refusals)
    {
        SCOPED_TRACE (refused.name);
        const auto name = "Record " + juce::String (++n);
        const auto record = noiseWav (temp.folder, name + ".wav", 1.0).getFullPathName();

        EXPECT_FALSE (move (refused.files, atGraph));
        EXPECT_FALSE (Access::referenceBar (e).dropHighlight);
        EXPECT_FALSE (drop (refused.files, atGraph));

        // The next drag, onto the very same spot, is offered to the editor and
        // shows where it lands; its drop loads the file.
        EXPECT_TRUE (move ({ record }, atGraph));
        EXPECT_TRUE (Access::referenceBar (e).dropHighlight);
        EXPECT_TRUE (Access::strip (e).fileDragOver);
        EXPECT_TRUE (drop ({ record }, atGraph));
        EXPECT_FALSE (Access::referenceBar (e).dropHighlight);
        EXPECT_TRUE (Access::referencePanelShown (e));
        EXPECT_EQ (p.getReferenceLoadName(), name); // the loader took this file
        p.getReferenceLoader().stopMeasuring();
    }
}

TEST_F (DropWindow, TheDropHighlightShowsOnTheReferenceBarAndTheNote)
{
    if (! vk05test::displayCanHostWindows())
        GTEST_SKIP() << "no X display to make a window on";

    ASSERT_NE (e.getPeer(), nullptr);
    const auto record = temp.folder.getChildFile ("Record.wav").getFullPathName();
    const auto atBar = windowPixel (e, vk05layout::referenceBar.toFloat().getCentre());
    const auto before = e.createComponentSnapshot (e.getLocalBounds());

    ASSERT_TRUE (move ({ record }, atBar));
    const auto during = e.createComponentSnapshot (e.getLocalBounds());
    writePng (during, "drop_highlight");

    // The bar's outline turns green; nothing is shown on the hidden strip alone.
    const auto barEdge = windowPixel (e, { 300.0f, (float) vk05layout::referenceBar.getY() + 0.5f });
    EXPECT_NE (before.getPixelAt (barEdge.x, barEdge.y), during.getPixelAt (barEdge.x, barEdge.y));
    const auto green = during.getPixelAt (barEdge.x, barEdge.y);
    EXPECT_GT (green.getGreen(), green.getRed() + 25);

    // Leaving the window takes it away again.
    e.getPeer()->handleDragExit ({ { record }, {}, { -1, -1 } });
    EXPECT_FALSE (Access::referenceBar (e).dropHighlight);
    EXPECT_FALSE (Access::strip (e).fileDragOver);
}
