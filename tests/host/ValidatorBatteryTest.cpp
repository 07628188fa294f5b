/*
 * Puts a hosted instance through the strains a validator applies: odd block sizes, silence, broken
 * input, parameter sweeps and calls from several threads. The fixture loads a new plug-in for each
 * test, and its helpers fill, process and check buffers in place. Tests that need active filters
 * call busySettings before preparing. In the threaded tests the extra threads share the plug-in
 * with the main thread, and are stopped and joined before the final checks.
 */
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

// What plug-in validators ask of a host-loaded effect.
namespace
{
struct Battery : ::testing::Test
{
    void SetUp() override
    {
        juce::String error;
        plugin = vk05test::loadBuiltPlugin (48000.0, 512, &error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);
    }

    static bool allFinite (const juce::AudioBuffer<float>& buffer) { return vk05test::allFinite (buffer); }

    static void noise (juce::AudioBuffer<float>& buffer, std::mt19937& rng, float level = 0.3f)
    {
        vk05test::fillNoise (buffer, rng, level);
    }

    // Boosts and cuts everywhere, so that every filter is in the path.
    void busySettings()
    {
        for (auto* p : plugin->getParameters())
        {
            const auto name = p->getName (100);

            // Gain names containing 2 or 4 go to 0.1 and the others to 0.9 of their range, so Band
            // 3 Gain is set high while Band 4 Gain next to it is set low. Input and Output don't
            // end in Gain and keep their values.
            if (name.endsWith ("Gain"))
                p->setValueNotifyingHost (name.contains ("2") || name.contains ("4") ? 0.1f : 0.9f);
            else if (name == "High-pass On" || name == "Low-pass On")
                p->setValueNotifyingHost (1.0f);
        }
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
} // namespace

TEST_F (Battery, ZeroSamplesFirstThenRandomBlockSizes)
{
    plugin->prepareToPlay (48000.0, 8192);
    juce::AudioBuffer<float> empty (2, 0);
    process (empty);

    std::mt19937 rng (21);

    for (int block = 0; block < 200; ++block)
    {
        // The remainder is 0 to 8191, so sizes run from 1 to 8192 and never exceed the maximum
        // given to prepareToPlay.
        juce::AudioBuffer<float> buffer (2, 1 + (int) (rng() % 8192));
        noise (buffer, rng);
        process (buffer);
        ASSERT_TRUE (allFinite (buffer)) << buffer.getNumSamples();
    }
}

TEST_F (Battery, SilenceStaysSilentAtEveryRate)
{
    busySettings();

    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        plugin->prepareToPlay (rate, 1024);
        vk05test::pumpMessages (5);
        juce::AudioBuffer<float> buffer (2, 1024);

        for (int block = 0; block < 50; ++block)
        {
            // The buffer still holds the previous output, so it is cleared to make the input
            // silent again. The comparison is exact: even a tiny residue from a filter or from
            // added noise fails.
            buffer.clear();
            process (buffer);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 1024; ++i)
                    ASSERT_EQ (buffer.getSample (ch, i), 0.0f) << rate;
        }
    }
}

TEST_F (Battery, HostileInputNeverGivesNonFiniteOutputAndRecovers)
{
    busySettings();
    plugin->prepareToPlay (48000.0, 512);
    std::mt19937 rng (8);

    const float hostile[] = { std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              1.0e30f,
                              -1.0e30f,
                              std::numeric_limits<float>::denorm_min(),
                              1.0e-40f };

    for (float bad : hostile)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        noise (buffer, rng);

        // Every third sample is replaced, on alternating channels: sample 0 on the left, 3 on the
        // right, 6 on the left. Both channels thus carry bad values between ordinary noise.
        for (int i = 0; i < 512; i += 3)
            buffer.setSample (i % 2, i, bad);

        process (buffer);
        ASSERT_TRUE (allFinite (buffer)) << bad;

        // Back to music: the output is finite and alive again within a few blocks.
        float level = 0.0f;

        for (int block = 0; block < 8; ++block)
        {
            noise (buffer, rng);
            process (buffer);
            ASSERT_TRUE (allFinite (buffer)) << bad;
            level = buffer.getRMSLevel (0, 0, 512);
        }

        // The level is that of the last of the eight blocks. Uniform noise of ±0.3 has an RMS of
        // about 0.17, so the wide limits allow for the filters but catch a chain stuck at silence
        // or blown up.
        EXPECT_GT (level, 0.01f) << bad;
        EXPECT_LT (level, 100.0f) << bad;
    }
}

TEST_F (Battery, EveryParameterSweptGivesFiniteOutput)
{
    plugin->prepareToPlay (48000.0, 256);
    std::mt19937 rng (13);
    juce::AudioBuffer<float> buffer (2, 256);

    for (auto* p : plugin->getParameters())
    {
        const auto original = p->getValue();

        // 0.125 is exact in binary, so the sum reaches 1.0 without rounding error and both ends of
        // the range are tested, nine values in all.
        for (float v = 0.0f; v <= 1.0f; v += 0.125f)
        {
            p->setValueNotifyingHost (v);
            noise (buffer, rng, 0.9f);
            process (buffer);
            ASSERT_TRUE (allFinite (buffer)) << p->getName (100) << " at " << v;
        }

        // Restoring the value keeps the sweeps separate; otherwise each parameter would be tested
        // with all earlier ones left at their maximum.
        p->setValueNotifyingHost (original);
    }
}

TEST_F (Battery, ParametersFromTwoThreadsWhileAudioRuns)
{
    plugin->prepareToPlay (48000.0, 256);
    std::atomic<bool> stop { false };
    auto& params = plugin->getParameters();

    // The lambda holds references to stop and params, so both must outlive the threads; the joins
    // below see to that. Each thread has its own generator because std::mt19937 can't be shared
    // without locking.
    auto automate = [&params, &stop] (unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);

        while (! stop.load())
            params[(int) (rng() % (unsigned) params.size())]->setValueNotifyingHost (unit (rng));
    };

    std::thread first (automate, 1u), second (automate, 2u);
    std::mt19937 rng (3);
    juce::AudioBuffer<float> buffer (2, 256);
    bool finite = true;

    // A bad block ends the loop through the flag and not through an ASSERT, which would return at
    // once and destroy threads that are still joinable, ending the whole program.
    for (int block = 0; block < 400 && finite; ++block)
    {
        noise (buffer, rng);
        process (buffer);
        finite = allFinite (buffer);
    }

    stop = true;
    first.join();
    second.join();
    EXPECT_TRUE (finite);
}

TEST_F (Battery, StateCallsWhileAudioRunsAndBypassSurvivesAReload)
{
    plugin->prepareToPlay (48000.0, 256);
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    bypass->setValueNotifyingHost (1.0f);
    vk05test::pumpMessages();

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);

    std::atomic<bool> stop { false }, finite { true };
    std::thread audio ([this, &stop, &finite]
                       {
        std::mt19937 rng (4);
        juce::AudioBuffer<float> buffer (2, 256);

        while (! stop.load())
        {
            noise (buffer, rng);
            process (buffer);
            // Once false, the flag stays false, so one bad block is still known after the thread
            // has ended.
            finite = finite && allFinite (buffer);
        } });

    for (int round = 0; round < 30; ++round)
    {
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        // The state just read is dropped; what counts is that reading and restoring run alongside
        // processBlock. The restored bytes were saved with bypass on, so each reload should leave
        // it on.
        plugin->setStateInformation (saved.getData(), (int) saved.getSize());
        vk05test::pumpMessages (2);
    }

    stop = true;
    audio.join();
    EXPECT_TRUE (finite.load());

    // Still bypassed: the input comes back untouched.
    juce::AudioBuffer<float> buffer (2, 256);
    std::mt19937 rng (5);

    for (int block = 0; block < 10; ++block)
    {
        noise (buffer, rng);
        const auto in = buffer;
        process (buffer);

        // Nine blocks, 2304 samples or 48 ms, pass first so that any fade can finish before the
        // exact comparison.
        if (block == 9)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (buffer.getSample (0, i), in.getSample (0, i));
    }
}
