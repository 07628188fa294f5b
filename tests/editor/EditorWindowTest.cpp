/*
 * Opens editors on a processor and checks their size, layout, selection and what closing them
 * switches off. Positions are given on a fixed canvas of 1000 by 720, which the content component
 * scales to the window through a transform. Private parts are reached through Access, whose tick
 * or layout is called where a change on the processor has to show in the editor. Several tests
 * destroy the editor and keep the processor, because the width, HEAR, COMPARE and the reference
 * measurement live there.
 */
#include "tests/editor/EditorTestAccess.h"

#include "tests/editor/ListenDriver.h"
#include "tests/support/TestAudioFiles.h"

using namespace vk05edtest;

TEST (EditorSize, StoredWidthGivesTheWindowSize)
{
    struct Case
    {
        int stored, width, height;
    };

    // The height is the width times 0.72, rounded: 780 gives 561.6, so 562, and 601 gives 432.72,
    // so 433. Widths outside 600 to 2000 are clamped first, while 0 gives 780 rather than the
    // smallest width.
    const Case cases[] = {
        { 0, 780, 562 },   // never stored
        { 500, 600, 432 }, // below the smallest
        { 601, 601, 433 }, // rounded to the nearest pixel
        { 1500, 1500, 1080 },
        { 2400, 2000, 1440 }, // above the largest
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        EXPECT_EQ (Editor::sizeForStoredWidth (c.stored), juce::Rectangle<int> (c.width, c.height));

        EditorFixture f (c.stored);
        EXPECT_EQ (f.editor->getWidth(), c.width);
        EXPECT_EQ (f.editor->getHeight(), c.height);
        // With the editor open the processor reports the width in use, not the one asked for: 500
        // reads 600 and 0 reads 780.
        EXPECT_EQ (f.processor->getEditorWidth(), c.width);
    }
}

TEST (EditorSize, ResizingKeepsTheShapeAndStoresTheWidth)
{
    EditorFixture f;
    auto* constrainer = f.editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // Both limits lie on this ratio (600 * 0.72 = 432, 2000 * 0.72 = 1440), so the shape can be
    // kept right up to either end.
    EXPECT_NEAR (constrainer->getFixedAspectRatio(), 1000.0 / 720.0, 1e-9);
    EXPECT_EQ (constrainer->getMinimumWidth(), 600);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2000);
    EXPECT_EQ (constrainer->getMinimumHeight(), 432);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1440);

    f.editor->setSize (1000, 720);
    EXPECT_EQ (f.processor->getEditorWidth(), 1000);

    // The state saved now carries the width into the next editor.
    juce::MemoryBlock state;
    f.processor->getStateInformation (state);
    f.editor.reset();

    // A second processor has never had an editor, so the 1000 can only have come through the saved
    // state.
    Vk05AudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.getEditorWidth(), 1000);
}

TEST (EditorSize, ScaleOneAndAHalfMovesACanvasPoint)
{
    EditorFixture f (1500);
    // The scale is 1500 / 1000 = 1.5, so 620 becomes 930 and 555 becomes 832.5. It sits in the
    // transform alone: the content keeps its 1000 by 720 bounds.
    const auto p = juce::Point<float> (620.0f, 555.0f).transformedBy (Access::content (*f.editor).getTransform());
    EXPECT_FLOAT_EQ (p.x, 930.0f);
    EXPECT_FLOAT_EQ (p.y, 832.5f);
    EXPECT_EQ (Access::content (*f.editor).getBounds(), juce::Rectangle<int> (0, 0, 1000, 720));
}

TEST (EditorLayout, InsightsDecideTheGraphHeightAndTheNote)
{
    EditorFixture f;
    auto& e = *f.editor;
    f.showWindow();
    Access::tickUntilStartupDone (e);

    EXPECT_FALSE (Access::canvasState (e).insightsAreaShown);
    // The graph sits 7 inside its panel on each side: 524 - 14 = 510 wide and 394 - 14 = 380 high.
    EXPECT_EQ (Access::graph (e).getBounds(), juce::Rectangle<int> (27, 27, 510, 380));
    EXPECT_EQ (Access::canvasState (e).graphPanelArea, juce::Rectangle<int> (20, 20, 524, 394));
    EXPECT_FALSE (Access::note (e).isVisible());

    f.processor->setInsightsEnabled (true);
    Access::tick (e); // the timer sees the switch and lays out again

    EXPECT_TRUE (Access::canvasState (e).insightsAreaShown);
    EXPECT_EQ (Access::graph (e).getBounds(), juce::Rectangle<int> (27, 27, 510, 200));
    EXPECT_EQ (Access::canvasState (e).graphPanelArea.getHeight(), 214);
    EXPECT_TRUE (Access::note (e).isVisible());
    // The panel has given up 180 of its height and ends at 20 + 214 = 234. The note starts 12
    // below that, at 246, and takes the panel's width.
    EXPECT_EQ (Access::note (e).getBounds(), juce::Rectangle<int> (20, 246, 524, 198));
    EXPECT_FLOAT_EQ (Access::note (e).scale, 524.0f / 360.0f);
}

TEST (EditorLayout, ConsoleRowsSitOnTheirCentres)
{
    EditorFixture f;
    auto& e = *f.editor;

    // Band 1 at the bottom (centre 601), band 6 at the top (centre 166).
    EXPECT_EQ (Access::bandFreqKnob (e, 0).getBounds(), juce::Rectangle<int> (620, 555, 116, 92));
    // A knob 92 high centred on 166 starts at 166 - 46 = 120. The index counts from 0, so 5 is
    // band 6.
    EXPECT_EQ (Access::bandFreqKnob (e, 5).getBounds(), juce::Rectangle<int> (620, 120, 116, 92));
    EXPECT_EQ (Access::inputKnob (e).getBounds(), juce::Rectangle<int> (6, 558, 116, 92));
    EXPECT_EQ (Access::hearKey (e).getBounds(), juce::Rectangle<int> (153, 468, 125, 38));
    EXPECT_EQ (Access::referenceBar (e).getBounds(), juce::Rectangle<int> (276, 602, 268, 36));
    EXPECT_EQ (Access::strip (e).getBounds(), juce::Rectangle<int>());
}

TEST (EditorLayout, TwoEditorsKeepTheirOwnLayout)
{
    EditorFixture a, b;
    a.processor->setInsightsEnabled (true);
    Access::layout (*a.editor);
    // Laid out last and with Insights off, so layout values shared between editors would give both
    // the same heights.
    Access::layout (*b.editor);

    EXPECT_TRUE (Access::canvasState (*a.editor).insightsAreaShown);
    EXPECT_FALSE (Access::canvasState (*b.editor).insightsAreaShown);
    EXPECT_EQ (Access::graph (*a.editor).getHeight(), 200);
    EXPECT_EQ (Access::graph (*b.editor).getHeight(), 380);
    EXPECT_EQ (Access::canvasState (*a.editor).graphPanelArea.getHeight(), 214);
    EXPECT_EQ (Access::canvasState (*b.editor).graphPanelArea.getHeight(), 394);
}

TEST (EditorSelection, BandIsClampedAndCopiedIntoThePanels)
{
    struct Case
    {
        int asked, selected;
    };

    // The range runs from -1, nothing selected, to 7.
    const Case cases[] = { { 9, 7 }, { 8, 7 }, { 7, 7 }, { 3, 3 }, { 0, 0 }, { -1, -1 }, { -5, -1 } };
    EditorFixture f;
    auto& e = *f.editor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.asked);
        Access::selectBand (e, c.asked);
        EXPECT_EQ (Access::selectedBand (e), c.selected);
        EXPECT_EQ (Access::graph (e).selectedBand, c.selected);
    }
}

TEST (EditorSelection, BackgroundClicksDismissOneThingAtATime)
{
    EditorFixture f;
    auto& e = *f.editor;
    auto& content = Access::content (e);
    const auto click = [&content] (juce::Point<float> at)
    { content.mouseUp (vk05uitest::mouseEventAt (content, at)); };

    // Three things are open at once. A click on empty background takes away just one, in this
    // order: the heard area, the reference panel, the band selection.
    Access::hearArea (e) = 1;
    Access::referencePanelShown (e) = true;
    Access::selectBand (e, 2);

    click ({ 400.0f, 520.0f });
    EXPECT_EQ (Access::hearArea (e), -1);
    EXPECT_TRUE (Access::referencePanelShown (e));
    EXPECT_EQ (Access::selectedBand (e), 2);

    click ({ 400.0f, 520.0f });
    EXPECT_FALSE (Access::referencePanelShown (e));
    EXPECT_EQ (Access::selectedBand (e), 2);

    // The maker line only repaints.
    click ({ 200.0f, 695.0f });
    EXPECT_EQ (Access::selectedBand (e), 2);

    click ({ 400.0f, 520.0f });
    EXPECT_EQ (Access::selectedBand (e), -1);

    EXPECT_FALSE (Access::dismissTransient (e));
}

TEST (EditorSelection, ActiveAreaWaitsForAFinishedListen)
{
    EditorFixture f;
    auto& e = *f.editor;
    auto& p = *f.processor;

    f.showWindow();
    EXPECT_EQ (Access::activeArea (e), -1); // Insights off

    vk05edtest::ListenDriver listen (p);
    ASSERT_TRUE (listen.runToEnd());
    Access::tick (e); // the results reach the strip

    int listed[3];
    Access::note (e).listedAreas (listed);
    // Nothing has been picked in the note, so the first listed area is the active one.
    EXPECT_EQ (Access::activeArea (e), listed[0]);

    // A new listen hides the earlier findings' area even though they are still shown.
    p.startListening();
    ASSERT_TRUE (vk05uitest::waitFor ([&p]
                                      { return p.getListenState() == 1; }));
    EXPECT_EQ (Access::activeArea (e), -1);
}

TEST (EditorLifecycle, ClosingSwitchesHearAndCompareOff)
{
    EditorFixture f;
    auto& p = *f.processor;
    EXPECT_TRUE (p.isEditorOpen());

    velk::Insight bell;
    bell.valid = true;
    bell.suppressed = false;
    bell.frequencyHz = 1000.0f;
    bell.gainDb = -6.0f;
    // Both are switched on at the processor, because the editor's own HEAR and COMPARE actions
    // switch each other off and closing has to end both.
    p.startAudition (bell);
    p.setCompareOn (true);
    ASSERT_TRUE (p.isAuditionActive());

    f.editor.reset();
    EXPECT_FALSE (p.isEditorOpen());
    EXPECT_FALSE (p.isAuditionActive());
    EXPECT_FALSE (p.isCompareOn());

    f.openEditor();
    EXPECT_TRUE (p.isEditorOpen());
    EXPECT_FALSE (Access::compareButton (*f.editor).getToggleState());
}

TEST (EditorLifecycle, ClosingWhileAReferenceIsMeasuredLeavesTheLoaderAlone)
{
    const auto file = juce::File::createTempFile (".wav");
    ASSERT_TRUE (vk05test::writeAudioFile (file, 44100.0, 2, 45 * 44100, vk05test::makeNoise (0.25f)));

    EditorFixture f;
    f.showWindow();
    f.processor->getReferenceLoader().start (file.getFullPathName());
    f.editor.reset(); // waits for nothing

    // The profile has to arrive with no editor open. The file is needed until then, and EXPECT
    // instead of ASSERT lets the deletion run even after a timeout.
    EXPECT_TRUE (vk05uitest::waitFor ([&f]
                                      { return f.processor->getReferenceProfile() != nullptr; }));
    file.deleteFile();
}
