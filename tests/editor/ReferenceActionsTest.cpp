/*
 * Drives the reference-track actions of a live editor through its own entry points (drag query,
 * drop, chooser result, REFERENCE click and list rows) and reads the outcome from the processor,
 * the loader and the panel, bar and graph. Loading runs on the loader's thread, so tests that need
 * a measured profile write a real WAV and wait for it, while those about menus and panels set a
 * ready-made profile directly. On-screen texts are compared after a timer tick, which carries
 * loader state over to the bar. The last test works on a bare fixture because it destroys the
 * editor midway.
 */
#include "editor/ActionTestSupport.h"

#include <sys/stat.h>

#include <iostream>

using namespace vk05edtest;

namespace
{
using State = velk::ReferenceLoader::State;

struct ReferenceActions : ::testing::Test
{
    // Declared first because e, p and menu are references into it, and members are initialised in
    // declaration order.
    StartedEditor f;
    Editor& e = f.e();
    Vk05AudioProcessor& p = f.p();
    velkui::FocusMenu& menu = Access::focusMenu (e);
    vk05test::TemporaryFolder temp;

    // A failed load ends the wait early, and the second test then turns it into false. A profile
    // that is already loaded satisfies it at once, so replacing a reference needs a further check
    // on the name.
    bool waitForProfile()
    {
        return vk05uitest::waitFor ([this]
                                    { return p.getReferenceProfile() != nullptr || p.getReferenceLoader().getState() == State::failed; })
               && p.getReferenceProfile() != nullptr;
    }
};

// What a path leads to on disk. The numeric values also go into file names and traces: a directory
// gives "x1.wav", a missing file "x3.wav".
enum class Kind
{
    regular,
    directory,
    fifo,
    missing
};

juce::File makePath (const juce::File& folder, const juce::String& name, Kind kind)
{
    auto file = folder.getChildFile (name);

    switch (kind)
    {
        case Kind::regular:
            file.replaceWithText ("not audio, but a file");
            break;
        case Kind::directory:
            file.createDirectory();
            break;
        // Opening a FIFO for reading blocks until a writer appears, and none ever does here, so
        // code that simply opened the path would hang instead of failing.
        case Kind::fifo:
            ::mkfifo (file.getFullPathName().toRawUTF8(), 0600);
            break;
        // The path is returned with nothing created behind it.
        case Kind::missing:
            break;
    }

    return file;
}
} // namespace

//==============================================================================
TEST_F (ReferenceActions, DragIsAcceptedForOneAudioFileNameWithAWholeMixFocus)
{
    const char* const extensions[] { ".wav", ".WAV", ".flac", ".ogg", ".aiff", ".m4p", ".txt", ".m4a", "" };
    // Runs parallel to extensions, both indexed by x, so an entry added to one needs its partner
    // in the other. Upper case counts as audio too, and the empty extension gives a bare name such
    // as "file-a".
    const bool audio[] { true, true, true, true, true, true, false, false, false };
    const Kind kinds[] { Kind::regular, Kind::directory, Kind::fifo, Kind::missing };
    const char* const kindNames[] { "file", "directory", "fifo", "missing" };

    for (int x = 0; x < (int) std::size (extensions); ++x)
    {
        for (int k = 0; k < 4; ++k)
        {
            const auto first = makePath (temp.folder, juce::String (kindNames[k]) + "-a" + extensions[x], kinds[k]);
            const auto second = makePath (temp.folder, juce::String (kindNames[k]) + "-b" + extensions[x], kinds[k]);

            // Of these, 0, 6 and 7 take a reference and 1, 3 and 5 refuse it. With 6 audio
            // extensions, 4 kinds and a count of one, 6 * 4 * 3 = 72 of the 648 combinations are
            // accepted.
            for (const int focus : { 0, 1, 3, 5, 6, 7 })
            {
                setPlain (p, "focus", (float) focus);

                for (const int count : { 0, 1, 2 })
                {
                    juce::StringArray files;

                    if (count > 0)
                        files.add (first.getFullPathName());

                    if (count > 1)
                        files.add (second.getFullPathName());

                    // Only the name is judged: what is not a file to read is the loader's to say.
                    const bool expected = (focus == 0 || focus >= 6) && count == 1 && audio[x];
                    EXPECT_EQ (e.isInterestedInFileDrag (files), expected)
                        << "focus " << focus << ", " << count << " files, " << kindNames[k] << " " << extensions[x];
                }
            }
        }
    }
}

TEST_F (ReferenceActions, DropSwitchesInsightsOnAndMeasuresTheFile)
{
    const auto file = noiseWav (temp.folder, "Noise Record.wav", 40.0);
    ASSERT_TRUE (e.isInterestedInFileDrag ({ file.getFullPathName() }));
    // Set by hand, as if a drag were hovering, so that the check after the drop proves the drop
    // clears it.
    Access::strip (e).fileDragOver = true;

    e.filesDropped ({ file.getFullPathName() }, 10, 10);

    EXPECT_FALSE (Access::strip (e).fileDragOver);
    EXPECT_TRUE (p.isInsightsEnabled());
    EXPECT_TRUE (Access::insightsButton (e).getToggleState());
    EXPECT_TRUE (listenStartsOrIsRequested (p));
    EXPECT_TRUE (Access::referencePanelShown (e));
    EXPECT_TRUE (Access::strip (e).referenceFlag);
    // The loader may be at any stage by now, so failure alone is ruled out here; the wait below
    // settles the rest.
    EXPECT_NE (p.getReferenceLoader().getState(), State::failed);

    ASSERT_TRUE (waitForProfile()) << (int) p.getReferenceLoader().getState() << " " << p.getReferenceLoader().getErrorText();
    EXPECT_EQ (p.getReferenceProfile()->name, "Noise Record");

    // The profile can be there before the loader is back at idle, and the bar's text depends on
    // both, so the tick comes after this wait.
    vk05uitest::waitFor ([this]
                         { return p.getReferenceLoader().getState() == State::idle; });
    Access::tick (e);
    EXPECT_EQ (Access::referenceBar (e).getDisplayText(), "REF  NOISE RECORD");
}

TEST_F (ReferenceActions, ADropOfSomethingNotAFileSaysTheLoaderCouldNotFindIt)
{
    for (const auto kind : { Kind::directory, Kind::fifo, Kind::missing })
    {
        SCOPED_TRACE ((int) kind);
        const auto path = makePath (temp.folder, "x" + juce::String ((int) kind) + ".wav", kind);
        ASSERT_TRUE (e.isInterestedInFileDrag ({ path.getFullPathName() }));
        e.filesDropped ({ path.getFullPathName() }, 0, 0);

        ASSERT_TRUE (vk05uitest::waitFor ([this]
                                          { return p.getReferenceLoader().getState() == State::failed; }));
        EXPECT_EQ (p.getReferenceLoader().getErrorText(), "The Vorlo EQ couldn't find that file. Try choosing it again.");
        EXPECT_EQ (p.getReferenceProfile(), nullptr);
        EXPECT_TRUE (Access::referencePanelShown (e)); // the card shows the text

        Access::tick (e);
        EXPECT_EQ (Access::referenceBar (e).getDisplayText(), "THE VORLO EQ COULDN'T FIND THAT FILE. TRY CHOOSING IT AGAIN.");
        // A failure left standing could satisfy the next round's wait before its own drop had been
        // judged.
        p.getReferenceLoader().clearFailure();
    }
}

TEST_F (ReferenceActions, ChooserResultLoadsOnlyARegularFile)
{
    // Cancelled without a reference: the panel stays open for the next try.
    Access::referencePanelShown (e) = true;
    // An empty File is what a cancelled chooser hands over.
    e.referenceChosen ({});
    EXPECT_TRUE (Access::referencePanelShown (e));

    // Cancelled, a directory or a FIFO with a reference loaded: the panel closes and nothing loads.
    p.setReferenceProfile (tiltedProfile ("Record"));

    for (const auto kind : { Kind::missing, Kind::directory, Kind::fifo })
    {
        Access::referencePanelShown (e) = true;
        const auto path = makePath (temp.folder, "c" + juce::String ((int) kind) + ".wav", kind);
        // The missing kind plays the cancelled chooser here: it passes an empty File, not the path
        // just made.
        e.referenceChosen (kind == Kind::missing ? juce::File() : path);

        EXPECT_FALSE (Access::referencePanelShown (e));
        EXPECT_EQ (p.getReferenceLoader().getState(), State::idle);
    }

    const auto file = noiseWav (temp.folder, "Chosen.wav", 40.0);
    e.referenceChosen (file);
    EXPECT_TRUE (Access::referencePanelShown (e));
    // "Record" may still be loaded and satisfy the first wait, so the name shows that the new file
    // has replaced it.
    EXPECT_TRUE (waitForProfile() && vk05uitest::waitFor ([this]
                                                          { return p.getReferenceProfile()->name == "Chosen"; }));
}

//==============================================================================
TEST_F (ReferenceActions, RemovingWhileMeasuringStopsTheLoaderAtOnce)
{
    // A long file keeps the loader busy for a while; the stop has to come between two hops.
    const auto minutes = juce::jmax (1, juce::SystemStats::getEnvironmentVariable ("VK05_LARGE_REFERENCE_MINUTES", "3").getIntValue());
    // Unset, the variable gives 60 * 3 = 180 seconds of noise. Text that is not a number reads as
    // 0 and is raised to one minute.
    const auto file = noiseWav (temp.folder, "Long Record.wav", 60.0 * minutes);
    auto& loader = p.getReferenceLoader();
    double worstMs = 0.0;

    // Stops at several depths: 0.0 is met as soon as the thread runs, 0.4 well into the file. Each
    // round loads the file afresh, since the one before removed it.
    for (const float progress : { 0.0f, 0.05f, 0.2f, 0.4f })
    {
        e.loadReferenceFile (file);
        ASSERT_TRUE (vk05uitest::waitFor ([&]
                                          { return loader.getProgress() >= progress && loader.isThreadRunning(); },
                                          60000));
        ASSERT_EQ (loader.getState(), State::measuring) << "the file was measured before the stop";

        const auto start = vk05platform::highResolutionTicks();
        e.removeReference();
        worstMs = juce::jmax (worstMs, vk05platform::ticksToMilliseconds (vk05platform::highResolutionTicks() - start));

        // Checked with no wait in between: by the time removeReference returns, the thread must
        // have ended, not merely been asked to.
        EXPECT_EQ (loader.getState(), State::idle);
        EXPECT_FALSE (loader.isThreadRunning());
        EXPECT_EQ (p.getReferenceProfile(), nullptr);
        EXPECT_FALSE (Access::referencePanelShown (e));
    }

    // Gives a result already posted to the message thread the chance to arrive, which would bring
    // the removed reference back.
    vk05test::pumpMessages (300);
    EXPECT_EQ (p.getReferenceProfile(), nullptr) << "a stopped measurement delivered its profile";
    EXPECT_EQ (loader.getState(), State::idle);

    // Reported, not asserted: the machine's speed is not the test's business.
    RecordProperty ("worstRemoveWaitMs", juce::String (worstMs, 2).toStdString());
    std::cout << "removeReference while measuring a " << minutes << " min file: worst wait " << juce::String (worstMs, 2) << " ms\n";
}

//==============================================================================
TEST_F (ReferenceActions, ReferenceListRowsAndTheLineSwitchThatIsSaved)
{
    p.setReferenceProfile (tiltedProfile ("Record"));
    e.showReferenceMenu();

    ASSERT_TRUE (menu.isVisible());
    // The "-" entries count as rows, so the picks below use 3 for the line switch and 5 for the
    // removal.
    juce::StringArray rows { "#Record", "-", "", "Hide its line on the graph", "-", "Remove reference" };
    // The ellipsis is not ASCII, so this row has to be built from UTF-8 explicitly.
    rows.set (2, juce::String::fromUTF8 ("Change reference\xe2\x80\xa6"));
    EXPECT_EQ (menu.items, rows);
    EXPECT_TRUE (menu.ticks.isEmpty());
    // The bar sits low on the canvas: the list opens over it, inside the window.
    EXPECT_FLOAT_EQ (menu.listArea.getBottom(), (float) Access::referenceButton (e).getY() - 4.0f);

    // The graph draws the line only while "refLine" holds.
    auto& graph = Access::graph (e);
    // A made-up flat output at -30 dB replaces played audio, so both snapshots show the same
    // signal and differ by the line alone.
    std::fill (std::begin (graph.outputDb), std::end (graph.outputDb), -30.0f);
    graph.hasSignal = true;
    const auto withLine = graph.createComponentSnapshot (graph.getLocalBounds());

    ASSERT_TRUE (pickRow (menu, 3));
    EXPECT_FALSE (p.isReferenceLineShown());
    const auto withoutLine = graph.createComponentSnapshot (graph.getLocalBounds());
    writePng (withLine, "reference_line_shown");
    writePng (withoutLine, "reference_line_hidden");

    int differing = 0;

    for (int y = 0; y < withLine.getHeight(); ++y)
        for (int x = 0; x < withLine.getWidth(); ++x)
            differing += withLine.getPixelAt (x, y) != withoutLine.getPixelAt (x, y) ? 1 : 0;

    EXPECT_GT (differing, 100) << "hiding the line changed nothing on the graph";

    // Saved with the state, and read back.
    juce::MemoryBlock state;
    p.getStateInformation (state);
    // A second processor, so the value can come from nowhere but the saved state.
    Vk05AudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FALSE (restored.isReferenceLineShown());

    e.showReferenceMenu();
    EXPECT_EQ (menu.items[3], "Show its line on the graph");
    ASSERT_TRUE (pickRow (menu, 3));
    EXPECT_TRUE (p.isReferenceLineShown());

    e.showReferenceMenu();
    ASSERT_TRUE (pickRow (menu, 5));
    EXPECT_EQ (p.getReferenceProfile(), nullptr);

    // Without a reference the list is the REFERENCE action itself.
    e.showReferenceMenu();
    EXPECT_TRUE (Access::referencePanelShown (e));
}

TEST_F (ReferenceActions, ReferenceActionByFocusAndPanel)
{
    // A focus that takes no reference: the offer to switch to Mix, which then opens the panel.
    setPlain (p, "focus", 1.0f);
    // Created after the focus was set up, so it counts just the gesture that the menu row makes.
    GestureCounter gestures (p, { "focus" });
    e.referenceClicked();

    ASSERT_TRUE (menu.isVisible());
    EXPECT_EQ (menu.items, juce::StringArray ({ "#References compare whole mixes", "-", "Switch Focus to Mix" }));
    ASSERT_TRUE (pickRow (menu, 2));
    EXPECT_EQ (p.getFocusIndex(), 0);
    EXPECT_EQ (gestures.begun, 1);
    // The pick changes the focus at once, but the panel opens in a later step that needs the
    // message loop, hence the wait that follows.
    EXPECT_FALSE (Access::referencePanelShown (e));

    ASSERT_TRUE (vk05uitest::waitFor ([this]
                                      { return Access::referencePanelShown (e); }));
    EXPECT_TRUE (p.isInsightsEnabled());

    // Panel open: REFERENCE closes it and a failure the user has seen goes back to idle.
    p.getReferenceLoader().setError ("That did not work.");
    e.referenceClicked();
    EXPECT_FALSE (Access::referencePanelShown (e));
    EXPECT_EQ (p.getReferenceLoader().getState(), State::idle);

    // A reference loaded and the panel closed: the reference list.
    p.setReferenceProfile (tiltedProfile ("Record"));
    e.referenceClicked();
    ASSERT_TRUE (menu.isVisible());
    EXPECT_EQ (menu.items[0], "#Record");
}

// Uses EditorFixture directly, because the editor has to go while the processor lives on to be
// asked for its focus.
TEST (ReferenceOffer, ClosingTheEditorBeforeTheSecondStepIsHarmless)
{
    EditorFixture f;
    Access::tickUntilStartupDone (*f.editor);
    setPlain (*f.processor, "focus", 2.0f);

    f.editor->referenceClicked();
    ASSERT_TRUE (pickRow (Access::focusMenu (*f.editor), 2));
    // Destroyed with the second step, opening the panel, still pending.
    f.editor.reset();

    // Long enough for that step to come due with its editor gone; it must then do nothing. The
    // focus change was complete at the pick, so it stays.
    vk05test::pumpMessages (150);
    EXPECT_EQ (f.processor->getFocusIndex(), 0);
}
