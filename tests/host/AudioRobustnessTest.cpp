/*
 * Feeds audio to the built plug-in through JUCE's hosting layer and checks the result by sample
 * value or level. Each test loads its own instance, prepares it for a rate and block size, then
 * passes stereo blocks through processBlock, which works in place. One test expects default
 * settings to return the input exactly, one changes rates, block sizes and parameters while
 * looking for non-finite samples, and one measures a boost as a power ratio. The random generators
 * have fixed seeds, so a failing run can be repeated.
 */
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using vk05test::allFinite;
using vk05test::fillNoise;

// Compares against the name as the host reports it, limited to 100 characters, and returns the
// first match or null. The plug-in keeps ownership of the parameter.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;

    return nullptr;
}
} // namespace

TEST (HostedAudio, FlatDefaultsPassAudioUnchanged)
{
    auto plugin = vk05test::loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);

    std::mt19937 rng (3);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (int block = 0; block < 20; ++block)
    {
        fillNoise (buffer, rng);
        // processBlock overwrites its buffer, so the input is copied first for the exact
        // comparison below.
        const auto in = buffer;
        plugin->processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), in.getSample (ch, i)) << block << " " << i;
    }
}

TEST (HostedAudio, OddBlockSizesRatesAndAutomationStayFinite)
{
    auto plugin = vk05test::loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);

    std::mt19937 rng (11);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    auto& params = plugin->getParameters();
    juce::MidiBuffer midi;

    for (double rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        for (int blockSize : { 1, 7, 37, 512, 4096, 16384 })
        {
            plugin->prepareToPlay (rate, blockSize);
            juce::AudioBuffer<float> buffer (2, blockSize);
            // Small blocks get about 8192 samples in total, while large ones still get two blocks
            // so that state carries over at least once: 512 gives 16 blocks, 4096 gives 2, and
            // 16384 would give 0 but is raised to 2.
            const int blocks = juce::jmax (2, 8192 / blockSize);

            for (int b = 0; b < blocks; ++b)
            {
                // A few random parameters move every block, as host automation does.
                for (int k = 0; k < 4; ++k)
                    params[(int) (unit (rng) * (float) (params.size() - 1))]->setValueNotifyingHost (unit (rng));

                fillNoise (buffer, rng, 0.9f);
                plugin->processBlock (buffer, midi);
                ASSERT_TRUE (allFinite (buffer)) << rate << " Hz, block " << blockSize;
            }

            plugin->releaseResources();
        }
    }
}

TEST (HostedAudio, ABandBoostIsHeardThroughTheHost)
{
    auto plugin = vk05test::loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);

    auto* gain = findParameter (*plugin, "Band 3 Gain");
    ASSERT_NE (gain, nullptr);
    gain->setValueNotifyingHost (1.0f); // +16.3 dB at 400 Hz
    plugin->prepareToPlay (48000.0, 512);
    vk05test::pumpMessages();

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    double inSum = 0.0, outSum = 0.0;

    for (int block = 0; block < 100; ++block)
    {
        for (int i = 0; i < 512; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, 0.01f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 400.0 * (block * 512 + i) / 48000.0));

        const auto in = buffer;
        plugin->processBlock (buffer, midi);

        // The first 50 blocks, 25600 samples or about 0.53 s, are left out so that start-up and
        // smoothing do not colour the measured level.
        if (block >= 50)
            for (int i = 0; i < 512; ++i)
                inSum += (double) in.getSample (0, i) * in.getSample (0, i), outSum += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
    }

    // The sums are of squares, hence 10 and not 20 times the logarithm: 16.3 dB is a power ratio
    // of about 42.7.
    EXPECT_NEAR (10.0 * std::log10 (outSum / inSum), 16.3, 0.2);
}
