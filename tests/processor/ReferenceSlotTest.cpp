/*
 * Follows the reference profile into the processor's slot, whether a test sets it directly or the
 * loader measures it from a song. It covers the change flag, the order in which a state load and a
 * measurement finish, failed loads, and closing in the middle of a measurement. Tests that read
 * the change flag stop the worker first. Those that need a result wait for the loader thread to
 * end before they look at the slot. The last test compares the accepted file types with the
 * formats the loader registers.
 */
#include "processor/Vk05AudioProcessor.h"

#include "support/TestAudioFiles.h"

#include <gtest/gtest.h>

namespace
{
// The worker takes referenceChanged; with it stopped, the flag stays for the test to read.
void stopWorker (Vk05AudioProcessor& processor)
{
    processor.signalThreadShouldExit();
    // stopThread returns false when the thread did not end by itself within 3 seconds, and the
    // test can't go on from there.
    ASSERT_TRUE (processor.stopThread (3000));
}

// Looks every 2 ms and gives up after 60 seconds, so a stuck loader makes the test fail instead of
// hanging the run.
void waitForLoader (velk::ReferenceLoader& loader)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 60000;

    while (loader.isThreadRunning() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (2);

    ASSERT_FALSE (loader.isThreadRunning());
}

// The 45 seconds of noise are written once for the suite and kept in static members. The tests
// only read the song, so they can share it.
class ReferenceSlot : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = std::make_unique<vk05test::TemporaryFolder>();
        song = folder->folder.getChildFile ("Slot Song.wav");
        ASSERT_TRUE (vk05test::writeAudioFile (song, 44100.0, 2, 45 * 44100, vk05test::makeNoise (0.25f)));
    }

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

    // The second pass installs the same profile again: the flag must go up even when the slot's
    // content doesn't change.
    for (int i = 0; i < 2; ++i)
    {
        processor.referenceChanged.store (false);
        processor.setReferenceProfile (profile);
        EXPECT_EQ (processor.getReferenceProfile(), profile);
        EXPECT_TRUE (processor.referenceChanged.exchange (false));
    }

    processor.setReferenceProfile (nullptr);
    EXPECT_EQ (processor.getReferenceProfile(), nullptr);
    EXPECT_TRUE (processor.referenceChanged.load());
    // A count of 1 leaves only this test's own pointer, so no copy is held elsewhere either.
    EXPECT_EQ (profile.use_count(), 1); // the slot let go of it
}

TEST_F (ReferenceSlot, AMeasuredSongBecomesTheReference)
{
    Vk05AudioProcessor processor;
    stopWorker (processor);
    processor.referenceChanged.store (false);
    processor.referenceLoader.start (song.getFullPathName());
    // The name is there as soon as start returns, before the measurement ends, and it lacks the
    // extension.
    EXPECT_EQ (processor.getReferenceLoadName(), "Slot Song");
    waitForLoader (processor.referenceLoader);

    const auto reference = processor.getReferenceProfile();
    ASSERT_NE (reference, nullptr) << processor.getReferenceError();
    EXPECT_EQ (reference->name, "Slot Song");
    EXPECT_EQ (reference->bandCount, 218);
    EXPECT_TRUE (processor.referenceChanged.load());
    EXPECT_TRUE (processor.getReferenceError().isEmpty());
}

// A measurement that began before the state load is out of date by the time it ends, so its result
// has to be dropped. The check compares pointers, which means an equal copy would not pass.
TEST_F (ReferenceSlot, AStateLoadDuringAMeasurementWins)
{
    Vk05AudioProcessor processor;
    processor.referenceLoader.start (song.getFullPathName());

    // What a state load installs while the song is still being measured.
    const auto restored = velk::makeReferenceProfile();
    restored->name = "From the project";
    processor.setReferenceProfile (restored);

    waitForLoader (processor.referenceLoader);
    // A dropped result ends in the idle state, like a normal finish, and not as an error.
    EXPECT_EQ (processor.referenceLoader.state.load(), (int) velk::ReferenceLoader::State::idle);
    EXPECT_EQ (processor.getReferenceProfile(), restored);

    // A measurement started after the load installs as usual.
    processor.referenceLoader.start (song.getFullPathName());
    waitForLoader (processor.referenceLoader);
    ASSERT_NE (processor.getReferenceProfile(), nullptr);
    EXPECT_EQ (processor.getReferenceProfile()->name, "Slot Song");
}

TEST_F (ReferenceSlot, FailuresReachTheProcessorsReaders)
{
    Vk05AudioProcessor processor;
    // This file was never written. The load name is still set, so a reader can show which file the
    // error is about, and the slot stays empty.
    processor.referenceLoader.start (folder->folder.getChildFile ("gone.flac").getFullPathName());
    waitForLoader (processor.referenceLoader);

    EXPECT_EQ (processor.getReferenceError(), "The Vorlo EQ couldn't find that file. Try choosing it again.");
    EXPECT_EQ (processor.getReferenceLoadName(), "gone");
    EXPECT_EQ (processor.getReferenceProfile(), nullptr);
}

TEST_F (ReferenceSlot, ClosingWhileMeasuringLeavesNoCallbackBehind)
{
    // How far the measurement gets before the reset depends on timing, hence several rounds.
    for (int i = 0; i < 3; ++i)
    {
        auto processor = std::make_unique<Vk05AudioProcessor>();
        processor->referenceLoader.start (song.getFullPathName());
        processor.reset(); // must neither hang nor call into a destroyed processor
    }
}

// Keeps two lists in step: the wildcards the processor offers and the formats the loader
// registers. An entry in the first without a match in the second would accept a file that can't be
// read.
TEST (ReferenceFileTypes, WhatADropAcceptsIsWhatTheLoaderReads)
{
    juce::AudioFormatManager formats;
    velk::registerReferenceFormats (formats);

    const auto wildcards = Vk05AudioProcessor::getAudioFileWildcards();
    ASSERT_FALSE (wildcards.isEmpty());

    for (const auto& wildcard : wildcards)
    {
        // Turns "*.wav" into ".wav"; the dot stays, as the path built below needs it.
        const auto extension = wildcard.fromFirstOccurrenceOf ("*", false, false);
        EXPECT_NE (formats.findFormatForFileExtension (extension), nullptr) << wildcard;
        EXPECT_TRUE (Vk05AudioProcessor::isLoadableReferenceFile ("/songs/a" + extension)) << wildcard;
    }

    // The loop above would also pass with a short list, so these four are required by name.
    for (const auto* extension : { ".wav", ".flac", ".ogg", ".mp3" })
        EXPECT_TRUE (wildcards.contains (juce::String ("*") + extension)) << extension;

    // Some operating systems can decode these by themselves, but the answer here must be no on
    // each platform.
    for (const auto* extension : { ".m4a", ".aac", ".mp4", ".wma" })
        EXPECT_FALSE (Vk05AudioProcessor::isLoadableReferenceFile (juce::String ("/songs/a") + extension)) << extension;
}
