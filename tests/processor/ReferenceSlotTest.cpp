/*
 * Exercises the processor's reference slot from each side that can fill or empty it: a direct set,
 * a measurement on the loader's thread, a restored state, a failed load and destruction during a
 * load. The fixture writes one noise file for the whole suite, and the tests only read it. Tests
 * that look at the change flag stop the processor's worker thread first. Tests with a real
 * measurement start the loader, wait for its thread to end and only then read the slot.
 */
#include "support/ProcessorTestAccess.h"

#include "support/TestAudioFiles.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

namespace
{
// The worker takes referenceChanged; with it stopped, the flag stays for the test to read.
void stopWorker (Vk05AudioProcessor& processor)
{
    processor.signalThreadShouldExit();
    // Allows the thread three seconds to leave. An ASSERT in a helper returns from the helper
    // only, so the calling test records the failure but carries on.
    ASSERT_TRUE (processor.stopThread (3000));
}

// Polls until the loader's thread has ended. The profile, error and state are read only after
// this, since the measurement delivers its result from that thread.
void waitForLoader (velk::ReferenceLoader& loader)
{
    ASSERT_TRUE (vk05test::waitUntil ([&loader]
                                      { return ! loader.isThreadRunning(); }));
}

class ReferenceSlot : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, because writing the song is slow work to
    // repeat. 45 * 44100 is 1,984,500 samples, which is 45 seconds at 44100 Hz.
    static void SetUpTestSuite()
    {
        folder = std::make_unique<vk05test::TemporaryFolder>();
        song = folder->folder.getChildFile ("Slot Song.wav");
        ASSERT_TRUE (vk05test::writeAudioFile (song, 44100.0, 2, 45 * 44100, vk05test::makeNoise (0.25f)));
    }

    // Releases the folder when the suite ends instead of leaving it to the destruction of statics
    // at program exit.
    static void TearDownTestSuite() { folder.reset(); }

    static std::unique_ptr<vk05test::TemporaryFolder> folder;
    static juce::File song;
};

std::unique_ptr<vk05test::TemporaryFolder> ReferenceSlot::folder;
juce::File ReferenceSlot::song;
} // namespace

TEST_F (ReferenceSlot, InstallingSetsTheChangeFlagEveryTime)
{
    Vk05AudioProcessor processor;
    stopWorker (processor);
    EXPECT_EQ (processor.getReferenceProfile(), nullptr);

    const auto profile = velk::makeReferenceProfile();

    // The second round installs the very same pointer, so the flag must come from the act of
    // installing and not from a comparison with the old profile.
    for (int i = 0; i < 2; ++i)
    {
        // Clears the flag, so that the check at the end of the round can only see what this
        // install set.
        Vk05ProcessorTestAccess::takeReferenceChanged (processor);
        processor.setReferenceProfile (profile);
        EXPECT_EQ (processor.getReferenceProfile(), profile);
        EXPECT_TRUE (Vk05ProcessorTestAccess::takeReferenceChanged (processor));
    }

    processor.setReferenceProfile (nullptr);
    EXPECT_EQ (processor.getReferenceProfile(), nullptr);
    EXPECT_TRUE (Vk05ProcessorTestAccess::referenceChanged (processor));
    EXPECT_EQ (profile.use_count(), 1); // the slot let go of it
}

TEST_F (ReferenceSlot, AMeasuredSongBecomesTheReference)
{
    Vk05AudioProcessor processor;
    stopWorker (processor);
    // Clears whatever construction left in the flag; the check at the end then proves that the
    // measurement raised it.
    Vk05ProcessorTestAccess::takeReferenceChanged (processor);
    processor.getReferenceLoader().start (song.getFullPathName());
    // Read before the wait: the name, without its extension, must be there as soon as start
    // returns.
    EXPECT_EQ (processor.getReferenceLoadName(), "Slot Song");
    waitForLoader (processor.getReferenceLoader());

    const auto reference = processor.getReferenceProfile();
    ASSERT_NE (reference, nullptr) << processor.getReferenceError();
    EXPECT_EQ (reference->name, "Slot Song");
    EXPECT_EQ (reference->bandCount, 218);
    EXPECT_TRUE (Vk05ProcessorTestAccess::referenceChanged (processor));
    EXPECT_TRUE (processor.getReferenceError().isEmpty());
}

namespace
{
std::shared_ptr<velk::ReferenceProfile> profileNamed (const char* name)
{
    auto profile = velk::makeReferenceProfile();
    profile->bandCount = 218; // enough bands for the saved text to load again
    profile->name = name;
    return profile;
}

// Saves the state of a short-lived processor and returns the bytes, which outlive it. A null
// reference gives a state that carries none.
juce::MemoryBlock stateOf (std::shared_ptr<velk::ReferenceProfile> reference)
{
    Vk05AudioProcessor source;
    source.setReferenceProfile (std::move (reference));
    juce::MemoryBlock state;
    source.getStateInformation (state);
    return state;
}
} // namespace

// The loader's two callbacks, called here as its thread would call them, with
// something happening between the start and the measured profile.
TEST_F (ReferenceSlot, OnlyARemovalOrANewerReferenceOvertakesAMeasurement)
{
    // Both blocks must outlive the case table, since the lambdas made by load refer to them
    // instead of copying.
    const auto withoutReference = stateOf (nullptr);
    const auto withReference = stateOf (profileNamed ("From the project"));

    struct Case
    {
        const char* meanwhile;
        std::function<void (Vk05AudioProcessor&)> happen;
        const char* expectedName; // nullptr: no reference
    };

    const auto load = [] (const juce::MemoryBlock& state)
    { return [&state] (Vk05AudioProcessor& p)
      { p.setStateInformation (state.getData(), (int) state.getSize()); }; };

    // A state without a reference does not count as a removal, so the measurement still lands,
    // however often the host sends it. An explicit null, a state that carries a reference and a
    // newer install each win over the measurement.
    const Case cases[] = {
        { "nothing", [] (Vk05AudioProcessor&) {}, "Measured" },
        { "a host re-sending a state without a reference", load (withoutReference), "Measured" },
        { "the same state twice", [&] (Vk05AudioProcessor& p)
          { load (withoutReference) (p); load (withoutReference) (p); },
          "Measured" },
        { "a state that carries a reference", load (withReference), "From the project" },
        { "the user removing the reference", [] (Vk05AudioProcessor& p)
          { p.setReferenceProfile (nullptr); },
          nullptr },
        { "another reference installed", [] (Vk05AudioProcessor& p)
          { p.setReferenceProfile (profileNamed ("Newer")); },
          "Newer" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.meanwhile);
        Vk05AudioProcessor processor;
        stopWorker (processor);
        auto& loader = processor.getReferenceLoader();

        // Marks the point a measurement counts from; what happens between here and onMeasured
        // decides whether its profile may still be installed.
        loader.onStarting();
        c.happen (processor);
        loader.onMeasured (profileNamed ("Measured"));

        const auto reference = processor.getReferenceProfile();

        // The removal case expects an empty slot, which has no name to compare.
        if (c.expectedName == nullptr)
        {
            EXPECT_EQ (reference, nullptr);
        }
        else
        {
            ASSERT_NE (reference, nullptr);
            EXPECT_EQ (reference->name, c.expectedName);
        }
    }
}

// The counterpart of the table above: a reference restored before the start does not hold back a
// measurement that begins later, so the song replaces it.
TEST_F (ReferenceSlot, AMeasurementStartedAfterAStateLoadInstalls)
{
    Vk05AudioProcessor processor;
    const auto withReference = stateOf (profileNamed ("From the project"));
    processor.setStateInformation (withReference.getData(), (int) withReference.getSize());

    processor.getReferenceLoader().start (song.getFullPathName());
    waitForLoader (processor.getReferenceLoader());
    EXPECT_EQ (processor.getReferenceLoader().getState(), velk::ReferenceLoader::State::idle);
    ASSERT_NE (processor.getReferenceProfile(), nullptr);
    EXPECT_EQ (processor.getReferenceProfile()->name, "Slot Song");
}

TEST_F (ReferenceSlot, FailuresReachTheProcessorsReaders)
{
    Vk05AudioProcessor processor;
    // The file is never created, so the loader fails by itself and the slot stays empty.
    processor.getReferenceLoader().start (folder->folder.getChildFile ("gone.flac").getFullPathName());
    waitForLoader (processor.getReferenceLoader());

    EXPECT_EQ (processor.getReferenceError(), "The Vorlo EQ couldn't find that file. Try choosing it again.");
    EXPECT_EQ (processor.getReferenceLoadName(), "gone");
    EXPECT_EQ (processor.getReferenceProfile(), nullptr);
}

// Destroys the processor right after the start, while the loader may still be at work. Repeating
// it three times gives the two threads more than one chance to meet at an awkward moment.
TEST_F (ReferenceSlot, ClosingWhileMeasuringLeavesNoCallbackBehind)
{
    for (int i = 0; i < 3; ++i)
    {
        auto processor = std::make_unique<Vk05AudioProcessor>();
        processor->getReferenceLoader().start (song.getFullPathName());
        processor.reset(); // must neither hang nor call into a destroyed processor
    }
}

// Ties the two lists together: each wildcard offered needs a registered format that reads it, and
// a path with that extension has to be accepted.
TEST (ReferenceFileTypes, WhatADropAcceptsIsWhatTheLoaderReads)
{
    juce::AudioFormatManager formats;
    velk::registerReferenceFormats (formats);

    const auto wildcards = Vk05AudioProcessor::getAudioFileWildcards();
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE (wildcards.isEmpty());

    for (const auto& wildcard : wildcards)
    {
        // Keeps what follows the star, so "*.wav" becomes ".wav".
        const auto extension = wildcard.fromFirstOccurrenceOf ("*", false, false);
        EXPECT_NE (formats.findFormatForFileExtension (extension), nullptr) << wildcard;
        EXPECT_TRUE (Vk05AudioProcessor::isLoadableReferenceFile ("/songs/a" + extension)) << wildcard;
    }

    for (const auto* extension : { ".wav", ".flac", ".ogg", ".mp3" })
        EXPECT_TRUE (wildcards.contains (juce::String ("*") + extension)) << extension;

    for (const auto* extension : { ".m4a", ".aac", ".mp4", ".wma" })
        EXPECT_FALSE (Vk05AudioProcessor::isLoadableReferenceFile (juce::String ("/songs/a") + extension)) << extension;
}
