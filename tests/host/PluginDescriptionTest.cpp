/*
 * Checks what a host learns about the plug-in before and around playback: its identity, program
 * list, parameters, bus layouts and basic life cycle. The fixture loads a new instance for each of
 * its tests and stops a test early when loading fails. Most answers come through JUCE's hosting
 * classes, but program names are read from the VST3 component itself. The parameter table pins
 * positions, names and default texts, so a change to the layout has to be matched here.
 */
#include "HostedPlugin.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

namespace
{
struct HostedPluginTest : ::testing::Test
{
    void SetUp() override
    {
        juce::String error;
        plugin = vk05test::loadBuiltPlugin (48000.0, 512, &error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

// JUCE's host only shows programs behind a program-change parameter, which a
// single program has none of: read the published program list directly.
juce::StringArray publishedProgramNames (juce::AudioPluginInstance& plugin)
{
    // getExtensions calls back the visit method that fits the plug-in's format. The names gathered
    // there stay in the visitor and are copied out afterwards; for another format the list would
    // stay empty.
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            using namespace Steinberg;
            auto* component = client.getIComponentPtr();
            Vst::IUnitInfo* units = nullptr;

            // A component without unit information ends the visit with no names, which the caller
            // sees as an empty list and not as a separate error.
            if (component == nullptr || component->queryInterface (Vst::IUnitInfo::iid, (void**) &units) != kResultOk || units == nullptr)
                return;

            for (int32 list = 0; list < units->getProgramListCount(); ++list)
            {
                Vst::ProgramListInfo info {};

                if (units->getProgramListInfo (list, info) != kResultOk)
                    continue;

                for (int32 k = 0; k < info.programCount; ++k)
                {
                    Vst::String128 name {};
                    // VST3 strings are UTF-16, so the fixed 128-unit array is reinterpreted as
                    // JUCE's UTF-16 character type before conversion. Names that can't be read are
                    // skipped.
                    if (units->getProgramName (info.id, k, name) == kResultOk)
                        names.add (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))));
                }
            }

            // queryInterface added a reference to the interface, and this gives it back once the
            // lists have been read.
            units->release();
        }

        juce::StringArray names;
    };

    Visitor visitor;
    plugin.getExtensions (visitor);
    return visitor.names;
}

// Builds a layout with exactly one input and one output bus, the form checkBusesLayoutSupported is
// asked about below.
juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}
} // namespace

TEST_F (HostedPluginTest, DescribesItselfAsAnEffect)
{
    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.name, "Quorvel Vorlo EQ");
    EXPECT_EQ (description.manufacturerName, "Quorvel");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_TRUE (description.category.contains ("EQ")) << description.category;
    EXPECT_EQ (plugin->getName(), "Quorvel Vorlo EQ");

    EXPECT_EQ (publishedProgramNames (*plugin), juce::StringArray ("Default"));
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (plugin->hasEditor());
}

TEST_F (HostedPluginTest, ExposesEveryParameterInLayoutOrder)
{
    // The index is the position in the host's parameter list. The first five entries of a band sit
    // together, so band 6 starts at 5 * 5 = 25 and its shape is at 29. Widths come last, from 66
    // for band 1 to 71 for band 6, which fits the total of 72.
    struct Expected
    {
        int index;
        const char* name;
        const char* defaultText;
    };

    // Spot checks across the whole layout, in the host's order.
    const Expected expected[] = {
        { 0, "Band 1 Freq", "104 Hz" },
        { 1, "Band 1 Gain", "0.0 dB" },
        { 2, "Band 1 Q", "1.00" },
        { 3, "Band 1 On", "On" },
        { 4, "Band 1 Shape", "Bell" },
        { 25, "Band 6 Freq", "5.20 kHz" },
        { 29, "Band 6 Shape", "High Shelf" },
        { 30, "High-pass On", "Off" },
        { 31, "High-pass Freq", "75 Hz" },
        { 32, "High-pass Slope", "12 dB/oct" },
        { 34, "Low-pass Freq", "18.0 kHz" },
        { 36, "Voicing", "Clean" },
        { 37, "Focus", "Mix" },
        { 38, "Input", "0.0 dB" },
        { 39, "Output", "0.0 dB" },
        { 40, "Link Input/Output", "On" },
        { 41, "Bypass", "Off" },
        { 42, "Band 1 Dynamic", "Off" },
        { 43, "Band 1 Dynamic Threshold", "-40.0 dB" },
        { 54, "Band 1 Dynamic Sensitivity", "50%" },
        { 60, "DYN Speed", "50%" },
        { 61, "Band 2 Dynamic Speed (unused)", "50%" },
        { 66, "Band 1 Width", "Vorlo" },
        { 71, "Band 6 Width", "Vorlo" },
    };

    const auto& params = plugin->getParameters();
    ASSERT_EQ (params.size(), 72);

    for (const auto& e : expected)
    {
        auto* p = params[e.index];
        EXPECT_EQ (p->getName (100), juce::String (e.name)) << e.index;
        // Formats the normalised default, not the current value, so this checks the default, its
        // range mapping and its text together. The next check then shows that a new instance
        // really starts at that default.
        EXPECT_EQ (p->getText (p->getDefaultValue(), 100), juce::String (e.defaultText)) << e.index;
        EXPECT_NEAR (p->getValue(), p->getDefaultValue(), 1e-6) << e.index;
    }

    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getName (100), "Bypass");
}

TEST_F (HostedPluginTest, AcceptsOnlyMatchingMonoOrStereo)
{
    using Set = juce::AudioChannelSet;

    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layoutOf (Set::stereo(), Set::stereo())));
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layoutOf (Set::mono(), Set::mono())));
    // One channel in and two out, or the reverse, must be refused even though each side alone is a
    // supported width.
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layoutOf (Set::stereo(), Set::mono())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layoutOf (Set::mono(), Set::stereo())));
}

TEST_F (HostedPluginTest, ProcessesAudioAfterPreparing)
{
    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    // The channels differ on purpose: a sine on the left and a constant 0.25 on the right. The
    // buffer isn't refilled below, so each of the eight passes processes the output of the one
    // before.
    for (int i = 0; i < 512; ++i)
        buffer.setSample (0, i, std::sin ((float) i * 0.05f)), buffer.setSample (1, i, 0.25f);

    for (int block = 0; block < 8; ++block)
        plugin->processBlock (buffer, midi);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i)));

    plugin->releaseResources();
}

// Each instance is destroyed at the end of its loop pass. Even passes prepare it and are torn down
// without releaseResources, odd ones are never prepared, so both ways of leaving are covered.
TEST (HostedPluginLifecycle, ManyInstancesComeAndGo)
{
    for (int i = 0; i < 10; ++i)
    {
        auto plugin = vk05test::loadBuiltPlugin();
        ASSERT_NE (plugin, nullptr);

        if (i % 2 == 0)
            plugin->prepareToPlay (44100.0, 256);

        vk05test::pumpMessages (5);
    }
}
