/*
 * Runs a ReferenceLoader on audio files written to disk and checks the profile it delivers, or the
 * state and error text it leaves behind. Most tests write a file into a folder shared by the
 * suite, start a RecordingLoader on its path, wait for the worker thread to end and then read the
 * recorded results. Steady white noise is the main signal because its profile is known beforehand:
 * about 0 dB in the bands that are checked for flatness. Other tests cover refusals, display
 * names, restarting, stopping and the registered formats.
 */
#include "analysis/ReferenceLoader.h"

#include "support/TestAudioFiles.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <mutex>
#include <vector>

namespace
{
using State = velk::ReferenceLoader::State;

// The tests compare these messages whole, so a change of wording in the loader must be repeated
// here. The size and length messages give the same advice but start differently, which shows which
// of the two limits was hit.
const juce::String copyProtected = "This file is copy-protected, so the Vorlo EQ can't read it. Use a bought download or a CD rip.";
const juce::String notFound = "The Vorlo EQ couldn't find that file. Try choosing it again.";
const juce::String tooBig = "This file is too big for a reference. Use a single song under 20 minutes.";
const juce::String cannotOpen = "The Vorlo EQ can't open this kind of file here. Try WAV, FLAC or MP3.";
const juce::String unreadable = "The Vorlo EQ couldn't read this file. Try exporting it again.";
const juce::String tooLong = "This file is too long for a reference. Use a single song under 20 minutes.";
const juce::String notEnough = "Not enough music to measure. Use a whole song.";

constexpr float noiseAmplitude = 0.25f;

/** A loader whose callback records what it delivered. */
struct RecordingLoader
{
    RecordingLoader()
    {
        // The callback captures this and is set before any start. It takes the lock because it can
        // run on the loader's thread while the test thread calls results().
        loader.onMeasured = [this] (std::shared_ptr<velk::ReferenceProfile> profile)
        {
            const std::lock_guard<std::mutex> guard (mutex);
            delivered.push_back (std::move (profile));
        };
    }

    void measure (const juce::String& path)
    {
        loader.start (path);
        waitForEnd();
    }

    // Polls until the worker thread has ended. Tests read the results straight afterwards, so
    // delivery must be complete by then. A failed ASSERT here leaves only this method, and the
    // calling test carries on.
    void waitForEnd()
    {
        ASSERT_TRUE (vk05test::waitUntil ([this]
                                          { return ! loader.isThreadRunning(); }));
    }

    // Returns a copy made under the lock; its shared pointers keep the profiles alive for as long
    // as the caller holds them.
    std::vector<std::shared_ptr<velk::ReferenceProfile>> results()
    {
        const std::lock_guard<std::mutex> guard (mutex);
        return delivered;
    }

    std::mutex mutex;
    std::vector<std::shared_ptr<velk::ReferenceProfile>> delivered;
    // Must stay the last member. Members are destroyed in reverse order, so the loader goes first,
    // while the mutex and vector its callback uses still exist.
    velk::ReferenceLoader loader;
};

class ReferenceLoaderFiles : public ::testing::Test
{
protected:
    // Writes the 60-second stereo noise once for the whole suite, since several tests read it. The
    // folder has to be created first because file() dereferences it.
    static void SetUpTestSuite()
    {
        folder = std::make_unique<vk05test::TemporaryFolder>();
        ASSERT_TRUE (vk05test::writeAudioFile (file ("noise-48k.wav"), 48000.0, 2, 60 * 48000, vk05test::makeNoise (noiseAmplitude)));
    }

    static void TearDownTestSuite() { folder.reset(); }

    // Works only between SetUpTestSuite and TearDownTestSuite. The tests share one folder, so each
    // needs file names that no other test writes.
    static juce::File file (const juce::String& name) { return folder->folder.getChildFile (name); }

    static std::unique_ptr<vk05test::TemporaryFolder> folder;
};

std::unique_ptr<vk05test::TemporaryFolder> ReferenceLoaderFiles::folder;

// Checks that hold for any song of steady white noise.
void expectFlatNoiseProfile (const velk::ReferenceProfile& p, int bands, float checkUpToHz)
{
    // A wrong count leaves only this helper, before the count is used to index the arrays below.
    ASSERT_EQ (p.bandCount, bands);

    for (int m = 0; m < bands; ++m)
    {
        // Bands are spaced 24 to the octave from 30 Hz: band 24 is at 60 Hz and band 217, the last
        // of 218, at about 15.8 kHz. A limit of 16000 therefore checks all of them, while 10000
        // stops after band 201.
        const auto f = 30.0 * std::pow (2.0, m / 24.0);

        if (f <= checkUpToHz)
        {
            // The noise is written well below full scale and must still read near 0 dB, so the
            // medians are relative to the song's own level.
            EXPECT_NEAR (p.medianDb[(size_t) m], 0.0f, 1.0f) << "band " << m;
            EXPECT_LT (p.spreadAboveDb[(size_t) m], 2.0f) << "band " << m;
            EXPECT_LT (p.spreadBelowDb[(size_t) m], 2.0f) << "band " << m;
            EXPECT_LT (p.peakDb[(size_t) m], 2.0f) << "band " << m;
        }

        // These hold for every measured band, including those above checkUpToHz where a codec may
        // have changed the level.
        EXPECT_GE (p.spreadAboveDb[(size_t) m], 0.0f);
        EXPECT_GE (p.spreadBelowDb[(size_t) m], 0.0f);
        EXPECT_GE (p.peakDb[(size_t) m], 0.0f);
    }

    // The arrays always hold 218 bands. Those past bandCount repeat the last measured median and
    // spreads, but their peak is exactly 0. With 201 bands this covers 201 to 217; with 218 the
    // loop does not run.
    for (int m = bands; m < 218; ++m)
    {
        EXPECT_EQ (p.medianDb[(size_t) m], p.medianDb[(size_t) bands - 1]);
        EXPECT_EQ (p.spreadAboveDb[(size_t) m], p.spreadAboveDb[(size_t) bands - 1]);
        EXPECT_EQ (p.spreadBelowDb[(size_t) m], p.spreadBelowDb[(size_t) bands - 1]);
        EXPECT_EQ (p.peakDb[(size_t) m], 0.0f);
    }

    EXPECT_TRUE (std::isfinite (p.airSpreadAboveDb) && p.airSpreadAboveDb >= 0.0f);
    EXPECT_TRUE (std::isfinite (p.airSpreadBelowDb) && p.airSpreadBelowDb >= 0.0f);
}

// 2,048-sample hops from the first full ring to the last whole block.
float expectedSeconds (double rate, juce::int64 frames)
{
    // Integer division drops a partial last block, and the first hop needs four blocks, hence the
    // 3. For 60 s at 48 kHz, 2,880,000 / 2048 gives 1406 blocks and 1403 hops, or about 59.86 s.
    const auto hops = frames / 2048 - 3;
    return (float) ((double) hops * 2048.0 / rate);
}

// Searches the directories of PATH, split at colons, so a test can skip itself when an external
// tool is absent.
bool findProgram (const juce::String& name)
{
    for (const auto& dir : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
        if (juce::File (dir).getChildFile (name).existsAsFile())
            return true;

    return false;
}
} // namespace

TEST_F (ReferenceLoaderFiles, SixtySecondsOfNoiseAt48kInEveryFormat)
{
    const auto wav = file ("noise-48k.wav");
    const auto flac = file ("noise-48k.flac");
    const auto ogg = file ("noise-48k.ogg");
    ASSERT_TRUE (vk05test::writeAudioFile (flac, 48000.0, 2, 60 * 48000, vk05test::makeNoise (noiseAmplitude)));
    ASSERT_TRUE (vk05test::writeAudioFile (ogg, 48000.0, 2, 60 * 48000, vk05test::makeNoise (noiseAmplitude)));

    // One hop at 48 kHz lasts about 0.043 s, so a tolerance of 0.01 demands the exact hop count,
    // while 0.2 lets the lossy file differ by up to four hops.
    struct Case
    {
        juce::File file;
        float flatUpToHz;
        float secondsTolerance;
    };

    // The lossy codec trims the top octave, so its flatness is checked lower.
    const Case cases[] = { { wav, 16000.0f, 0.01f }, { flac, 16000.0f, 0.01f }, { ogg, 10000.0f, 0.2f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName().toStdString());
        RecordingLoader r;
        r.measure (c.file.getFullPathName());

        EXPECT_EQ (r.loader.getState(), State::idle);
        EXPECT_EQ (r.loader.getProgress(), 1.0f);
        EXPECT_TRUE (r.loader.getErrorText().isEmpty());

        const auto results = r.results();
        ASSERT_EQ (results.size(), 1u);
        const auto& p = *results[0];

        EXPECT_NEAR (p.seconds, expectedSeconds (48000.0, 60 * 48000), c.secondsTolerance);
        // Checks the length against the plain duration too, independently of the hop formula.
        EXPECT_NEAR (p.seconds, 60.0f, 0.5f);
        EXPECT_EQ (p.name, "noise-48k");
        EXPECT_EQ (r.loader.getDisplayName(), "noise-48k");
        expectFlatNoiseProfile (p, 218, c.flatUpToHz);
    }
}

TEST_F (ReferenceLoaderFiles, Mp3FromTheLameEncoder)
{
    if (! findProgram ("lame"))
        GTEST_SKIP() << "the Debian package lame is not installed";

    const auto mp3 = file ("noise-48k.mp3");
    juce::ChildProcess encoder;
    // Encodes the suite's shared WAV, so the expected profile is the same noise. Passing the
    // arguments as a list keeps a path with spaces in one piece.
    ASSERT_TRUE (encoder.start (juce::StringArray { "lame", "--quiet", "-b", "192", file ("noise-48k.wav").getFullPathName(), mp3.getFullPathName() }));
    ASSERT_TRUE (encoder.waitForProcessToFinish (60000));
    ASSERT_EQ (encoder.getExitCode(), 0u);

    RecordingLoader r;
    r.measure (mp3.getFullPathName());

    ASSERT_EQ (r.loader.getState(), State::idle) << r.loader.getErrorText();
    const auto results = r.results();
    ASSERT_EQ (results.size(), 1u);
    // MP3 encoders pad the audio, so only the approximate length is checked and not the hop count.
    EXPECT_NEAR (results[0]->seconds, 60.0f, 0.5f);
    EXPECT_EQ (results[0]->name, "noise-48k");
    expectFlatNoiseProfile (*results[0], 218, 10000.0f);
}

TEST_F (ReferenceLoaderFiles, At22kHzTheBandsStopNearTenKilohertz)
{
    const auto low = file ("noise-22k.flac");
    ASSERT_TRUE (vk05test::writeAudioFile (low, 22050.0, 1, 45 * 22050, vk05test::makeNoise (noiseAmplitude)));

    RecordingLoader r;
    r.measure (low.getFullPathName());

    const auto results = r.results();
    ASSERT_EQ (results.size(), 1u) << r.loader.getErrorText();
    const auto& p = *results[0];

    // The last of 201 bands, number 200, lies at about 9.68 kHz, below the 11,025 Hz that this
    // sample rate can carry. Flatness is checked up to band 197.
    expectFlatNoiseProfile (p, 201, 9000.0f);
    EXPECT_NEAR (p.seconds, expectedSeconds (22050.0, 45 * 22050), 0.01f);
    EXPECT_EQ (p.airSpreadAboveDb, 0.0f);
    EXPECT_EQ (p.airSpreadBelowDb, 0.0f);
}

TEST_F (ReferenceLoaderFiles, ATonePeakStandsOutAndLiftsItsBands)
{
    const auto tone = file ("tone.wav");
    auto noise = vk05test::makeNoise (noiseAmplitude, 99);
    // The phase is computed in double. By the end of 40 s it reaches about 500,000 radians, where
    // neighbouring floats are some 0.03 apart, enough to distort the tone.
    ASSERT_TRUE (vk05test::writeAudioFile (tone, 48000.0, 1, 40 * 48000, [noise] (int c, juce::int64 t)
                                           { return noise (c, t) + 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 2000.0 * (double) t / 48000.0); }));

    RecordingLoader r;
    r.measure (tone.getFullPathName());

    const auto results = r.results();
    ASSERT_EQ (results.size(), 1u) << r.loader.getErrorText();
    const auto& p = *results[0];

    const auto toneBand = (size_t) std::lround (24.0 * std::log2 (2000.0 / 30.0)); // 145
    EXPECT_GT (p.peakDb[toneBand], 6.0f);
    // Bands 60 (about 170 Hz) and 200 (about 9.7 kHz) are far from the tone and show that its peak
    // stays local.
    EXPECT_LT (p.peakDb[60], 2.0f);
    EXPECT_LT (p.peakDb[200], 2.0f);
    EXPECT_GT (p.medianDb[toneBand], p.medianDb[60] + 1.0f); // diluted by the 9-band smoothing
    EXPECT_NEAR (p.medianDb[60], 0.0f, 1.0f);
}

TEST_F (ReferenceLoaderFiles, NonFiniteSamplesLeaveTheProfileFinite)
{
    const auto damaged = file ("damaged.wav");
    auto noise = vk05test::makeNoise (noiseAmplitude, 3);
    // Every 10,007th frame is bad, starting with the first: NaN in channel 0 and infinity in the
    // other. That is about one bad frame in five hops, 192 in all. The final 32 selects a sample
    // depth that can hold such values, which integer samples cannot.
    ASSERT_TRUE (vk05test::writeAudioFile (
        damaged,
        48000.0,
        2,
        40 * 48000,
        [noise] (int c, juce::int64 t)
        {
            if (t % 10007 == 0)
                return c == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();

            return noise (c, t);
        },
        32));

    RecordingLoader r;
    r.measure (damaged.getFullPathName());

    const auto results = r.results();
    ASSERT_EQ (results.size(), 1u) << r.loader.getErrorText();

    // Whatever was measured must survive its own saved text.
    velk::ReferenceProfile reread;
    EXPECT_TRUE (reread.fromBase64 (results[0]->toBase64()));
    EXPECT_EQ (results[0]->bandCount, 218);
}

TEST_F (ReferenceLoaderFiles, TooLittleMusicIsRefused)
{
    const auto shortSong = file ("short.wav");
    const auto lateSong = file ("late.wav");
    const auto tiny = file ("tiny.wav");
    auto noise = vk05test::makeNoise (noiseAmplitude);

    ASSERT_TRUE (vk05test::writeAudioFile (shortSong, 48000.0, 2, 29 * 48000, noise));
    // The file lasts 40 s but only its second half has sound, so the refusal has to come from the
    // amount of music and not from the file's length.
    ASSERT_TRUE (vk05test::writeAudioFile (lateSong, 48000.0, 2, 40 * 48000, [noise] (int c, juce::int64 t)
                                           { return t < 20 * 48000 ? 0.0f : noise (c, t); }));
    // 8192 frames are exactly four blocks, which makes a single hop by the formula in
    // expectedSeconds.
    ASSERT_TRUE (vk05test::writeAudioFile (tiny, 48000.0, 1, 8192, noise));

    for (const auto& song : { shortSong, lateSong, tiny })
    {
        SCOPED_TRACE (song.getFileName().toStdString());
        RecordingLoader r;
        r.measure (song.getFullPathName());

        EXPECT_EQ (r.loader.getState(), State::failed);
        EXPECT_EQ (r.loader.getErrorText(), notEnough);
        EXPECT_TRUE (r.results().empty());
    }
}

TEST_F (ReferenceLoaderFiles, EveryFileCheckHasItsOwnText)
{
    auto write = [] (const juce::File& f, const juce::String& text)
    { ASSERT_TRUE (f.replaceWithText (text)); };

    // Holds the same bytes as notes.txt but expects a different message, so the extension decides,
    // and the capitals show that case is ignored.
    write (file ("Bought.M4P"), "not audio");
    write (file ("notes.txt"), "not audio");
    write (file ("streamed.m4a"), "not audio");
    // Has an accepted extension but no valid header, so it fails only when it is decoded.
    write (file ("garbage.wav"), juce::String::repeatedString ("garbage ", 1000));
    ASSERT_TRUE (file ("folder.wav").createDirectory());

    // A sparse file over 300 MiB: nothing of it is ever read.
    {
        std::error_code error;
        ASSERT_TRUE (file ("huge.wav").create());
        std::filesystem::resize_file (file ("huge.wav").getFullPathName().toStdString(), (std::uintmax_t) 301 * 1024 * 1024, error);
        ASSERT_FALSE (error);
    }

    // One second over the 20-minute limit. At 8 kHz, 8 bits and mono it takes only about 9.6 MB,
    // so the length is what rejects it and not the size. It is also silent, so the length message
    // must win over the one for too little music.
    ASSERT_TRUE (vk05test::writeAudioFile (
        file ("long.wav"),
        8000.0,
        1,
        1201 * 8000,
        [] (int, juce::int64)
        { return 0.0f; },
        8));
    // Valid noise of ample length, so the low sample rate is what gets it refused.
    ASSERT_TRUE (vk05test::writeAudioFile (file ("slow.wav"), 6000.0, 1, 60 * 6000, vk05test::makeNoise (noiseAmplitude)));

    // A FIFO with no writer would block whoever opens it.
    ASSERT_EQ (::mkfifo (file ("pipe.wav").getFullPathName().toRawUTF8(), 0600), 0);

    struct Case
    {
        juce::String path;
        juce::String text;
    };

    const Case cases[] = {
        { file ("Bought.M4P").getFullPathName(), copyProtected },
        { {}, notFound },
        { file ("missing.wav").getFullPathName(), notFound },
        { file ("folder.wav").getFullPathName(), notFound },
        { file ("pipe.wav").getFullPathName(), notFound },
        { file ("huge.wav").getFullPathName(), tooBig },
        { file ("notes.txt").getFullPathName(), cannotOpen },
        { file ("streamed.m4a").getFullPathName(), cannotOpen },
        { file ("garbage.wav").getFullPathName(), unreadable },
        { file ("slow.wav").getFullPathName(), unreadable },
        { file ("long.wav").getFullPathName(), tooLong },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path.toStdString());
        RecordingLoader r;
        r.measure (c.path);

        EXPECT_EQ (r.loader.getState(), State::failed);
        EXPECT_EQ (r.loader.getErrorText(), c.text);
        EXPECT_TRUE (r.results().empty());
    }
}

TEST_F (ReferenceLoaderFiles, TheDisplayNameIsTheBareFileName)
{
    struct Case
    {
        juce::String path;
        juce::String name;
    };

    // Only the last extension is removed, and a dot in a directory name does not count. The paths
    // need not exist.
    const Case cases[] = {
        { "/music/albums/My Song.v2.flac", "My Song.v2" },
        { "/music/Track 01.WAV", "Track 01" },
        { "/music.d/no extension", "no extension" },
        { "/music/.hidden", ".hidden" }, // a dot file has no extension
        { {}, "" },
    };

    for (const auto& c : cases)
    {
        velk::ReferenceLoader loader;
        loader.start (c.path);
        // Read straight after start(), so the name must be set there and not by the measuring
        // thread.
        EXPECT_EQ (loader.getDisplayName(), c.name) << c.path;
        loader.stopThread (4000);
    }
}

TEST_F (ReferenceLoaderFiles, ANewStartStopsTheOldMeasurementWithoutItsCallback)
{
    const auto second = file ("second.wav");
    // Written before the first start, so that the second start follows at once, while the
    // 60-second file is still being measured.
    ASSERT_TRUE (vk05test::writeAudioFile (second, 44100.0, 1, 35 * 44100, vk05test::makeNoise (noiseAmplitude, 5)));

    RecordingLoader r;
    r.loader.start (file ("noise-48k.wav").getFullPathName());
    EXPECT_EQ (r.loader.getState(), State::measuring);
    r.measure (second.getFullPathName());

    const auto results = r.results();
    // A single result shows that the interrupted run never called back.
    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0]->name, "second");
    EXPECT_EQ (r.loader.getState(), State::idle);
}

TEST_F (ReferenceLoaderFiles, AStopEndsTheRunPromptlyAndReportsNothing)
{
    RecordingLoader r;
    r.loader.start (file ("noise-48k.wav").getFullPathName());

    // true: the thread left on its own, it was not killed.
    EXPECT_TRUE (r.loader.stopThread (4000));
    EXPECT_EQ (r.loader.getState(), State::measuring); // the stopping side resets it
    EXPECT_TRUE (r.results().empty());
    EXPECT_TRUE (r.loader.getErrorText().isEmpty());
}

TEST (ReferenceFormats, OnlyFormatsThatDecodeHereAreRegistered)
{
    juce::AudioFormatManager formats;
    velk::registerReferenceFormats (formats);

    // The loop uses EXPECT and prints the extension, so one failure does not hide the others.
    for (const auto* extension : { ".wav", ".flac", ".ogg", ".mp3", ".aiff" })
        EXPECT_NE (formats.findFormatForFileExtension (extension), nullptr) << extension;

    for (const auto* extension : { ".m4a", ".aac", ".mp4", ".wma", ".m4p" })
        EXPECT_EQ (formats.findFormatForFileExtension (extension), nullptr) << extension;
}
