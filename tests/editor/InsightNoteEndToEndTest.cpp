#include "editor/ActionTestSupport.h"

#include "processor/FilterDesign.h"
#include "tests/support/PinkNoise.h"
#include "tests/support/WorkerDriver.h"

using namespace vk05edtest;

namespace
{
using vk05test::pinkNoise;

struct InsightNoteEndToEnd : ::testing::Test
{
    InsightNoteEndToEnd() { vk05test::skipStartUpSettle(); }

    StartedEditor f;
    Editor& e = f.e();
    Vk05AudioProcessor& p = f.p();
    velkui::InsightNote& note = Access::note (e);

    /** LISTEN from the editor, the signal through processBlock, and the timer's ticks until the results are in. */
    bool listenTo (juce::AudioBuffer<float>& signal)
    {
        const int generation = p.getInsightsGeneration();
        e.listenKeyClicked(); // Insights off: this switches them on, which starts the listen

        if (! vk05uitest::waitFor ([this]
                                   { return p.getListenState() == (int) Vk05AudioProcessor::ListenState::listening; }))
            return false;

        vk05test::feedWorker (p, signal);

        if (! vk05uitest::waitFor ([this, generation]
                                   { return p.getInsightsGeneration() > generation && p.getListenState() == (int) Vk05AudioProcessor::ListenState::done; }))
            return false;

        for (int i = 0; i < 3; ++i)
            Access::tick (e);

        return true;
    }

    juce::String describe()
    {
        juce::String text;

        for (const auto& r : Access::strip (e).suggestions)
            text << (r.valid ? "" : "(invalid) ") << (r.suppressed ? "(suppressed) " : "") << r.title << " / ";

        return text;
    }
};
} // namespace

TEST_F (InsightNoteEndToEnd, ARingFedThroughTheProcessorIsListedAndCanBeUsed)
{
    auto signal = pinkNoise (16.0, 3000.0);
    ASSERT_TRUE (listenTo (signal));
    SCOPED_TRACE (describe().toStdString());

    int listed[3];
    note.listedAreas (listed);
    int ringArea = -1;

    for (const int area : listed)
        if (area >= 0 && Access::strip (e).suggestions[(size_t) area].title.startsWith ("Ring around 3.0 kHz"))
            ringArea = area;

    ASSERT_GE (ringArea, 0) << "the note does not list the ring";
    const auto ring = Access::strip (e).suggestions[(size_t) ringArea];
    EXPECT_NEAR (std::log2 (ring.frequencyHz / 3000.0f), 0.0, 1.0 / 24.0);
    EXPECT_GT (ring.number, 0);

    // The note's status line is the editor's, and names a band move at the ring.
    const auto status = note.statusText (ringArea);
    EXPECT_EQ (status, e.statusText (ringArea));
    EXPECT_TRUE (status.contains (" TO ") && status.endsWith ("O'CLOCK")) << status;

    writePng (note.createComponentSnapshot (note.getLocalBounds(), true, 2.0f), "note_after_listen");

    // USE from the key puts the move on a band near 3 kHz, as one undo step.
    vk05test::pumpMessages (60);
    note.pickedArea = ringArea;
    ASSERT_EQ (e.activeArea(), ringArea);
    Access::useKey (e).onClick();

    const int band = Access::appliedBand (e, ringArea);
    ASSERT_GE (band, 0);
    EXPECT_NEAR (std::log2 (plain (p, vk05::bandParamId (band, "freq")) / 3000.0f), 0.0, 0.1);
    EXPECT_LT (plain (p, vk05::bandParamId (band, "gain")), 0.0f);
    EXPECT_TRUE (note.statusText (ringArea).startsWith ("DONE ON "));

    vk05test::pumpMessages (60);
    ASSERT_TRUE (p.getUndo().undo());
    EXPECT_FLOAT_EQ (plain (p, vk05::bandParamId (band, "gain")), 0.0f);
    EXPECT_FALSE (p.getUndo().canUndo());
}

TEST_F (InsightNoteEndToEnd, WithAReferenceAndFocusMixTheNoteListsLowMidAndTop)
{
    // The record is the same noise the listen hears, so every area can be judged against it.
    vk05test::TemporaryFolder temp;
    const auto record = pinkNoise (40.0, 0.0);
    const auto file = temp.folder.getChildFile ("Pink Record.wav");
    ASSERT_TRUE (vk05test::writeAudioFile (file, 48000.0, 2, record.getNumSamples(), [&record] (int channel, juce::int64 frame)
                                           { return record.getSample (channel, (int) frame); }));
    e.filesDropped ({ file.getFullPathName() }, 0, 0); // switches Insights on too
    ASSERT_TRUE (vk05uitest::waitFor ([this]
                                      { return p.getReferenceProfile() != nullptr; }))
        << p.getReferenceLoader().getErrorText();
    ASSERT_EQ (p.getFocusIndex(), 0);

    // The drop's listen is under way; a fresh one starts once it is done, so begin from idle.
    p.setInsightsEnabled (false);
    vk05uitest::waitFor ([this]
                         { return p.getListenState() == (int) Vk05AudioProcessor::ListenState::idle; });

    auto signal = pinkNoise (16.0, 0.0);
    ASSERT_TRUE (listenTo (signal));
    SCOPED_TRACE (describe().toStdString());

    int listed[3];
    note.listedAreas (listed);
    EXPECT_EQ (listed[0], 0);
    EXPECT_EQ (listed[1], 1);
    EXPECT_EQ (listed[2], 2);

    for (int area = 0; area < 3; ++area)
    {
        const auto& r = Access::strip (e).suggestions[(size_t) area];
        EXPECT_TRUE (r.valid) << area;
        EXPECT_EQ (r.number, 0) << area;
        EXPECT_FALSE (note.statusText (area).isEmpty()) << area;
    }

    writePng (note.createComponentSnapshot (note.getLocalBounds(), true, 2.0f), "note_against_reference");
}
