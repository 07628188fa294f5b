/*
 * Checks what the processor tells a host and how it behaves before any audio has run: bus layouts,
 * program and MIDI answers, starting values, timing counters, focus choices and accepted reference
 * file names. Each test builds its own processor, so nothing carries over from one to the next.
 * State that the public interface does not show is read and written through
 * Vk05ProcessorTestAccess. prepareToPlay is not called here, so the sample rate and counters seen
 * are those of a newly constructed object.
 */
#include "processor/Parameters.h"
#include "support/ProcessorTestAccess.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

juce::AudioProcessor::BusesLayout layoutOf (const Set& in, const Set& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}
} // namespace

TEST (Processor, BusRule)
{
    Vk05AudioProcessor processor;

    struct Case
    {
        Set in, out;
        bool accepted;
    };

    // Matching sets are not enough: LCR to LCR and disabled to disabled agree on both sides and
    // are still refused. Only mono to mono and stereo to stereo pass.
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::mono(), Set::stereo(), false },
        { Set::createLCR(), Set::createLCR(), false },
        { Set::disabled(), Set::disabled(), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (layoutOf (c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();

    // Has no bus entries at all, unlike the disabled case above, which has one entry on each side.
    juce::AudioProcessor::BusesLayout missing;
    EXPECT_FALSE (processor.checkBusesLayoutSupported (missing));
}

TEST (Processor, HostFacingAnswers)
{
    Vk05AudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Quorvel Vorlo EQ");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // Indices outside the single program, such as -1 and 99, must get the same name as index 0.
    for (int i : { -1, 0, 1, 99 })
        EXPECT_EQ (processor.getProgramName (i), "Default");

    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    // Stops the test on null, because the comparison below would also pass if both sides were
    // null.
    ASSERT_NE (processor.getBypassParameter(), nullptr);
    EXPECT_EQ (processor.getBypassParameter(), processor.parameters.getParameter ("bypass"));
}

TEST (Processor, StartsWithEmptyHandOffs)
{
    Vk05AudioProcessor processor;

    for (int band = 0; band < vk05::numBands; ++band)
    {
        // -1000 is the value a band holds while no learned threshold waits to be picked up.
        EXPECT_EQ (Vk05ProcessorTestAccess::learnedThresholdDb (processor, band), -1000.0f);
        EXPECT_FALSE (Vk05ProcessorTestAccess::isLearnRequested (processor, band));
    }

    EXPECT_FALSE (processor.isInsightsEnabled());
    EXPECT_TRUE (processor.isReferenceLineShown());
    EXPECT_TRUE (processor.parameters.state.hasProperty ("insights"));
    // The rate must already be usable before prepareToPlay has supplied one.
    EXPECT_EQ (processor.getSampleRateNow(), 48000.0);
    EXPECT_TRUE (Vk05ProcessorTestAccess::isLevelMatchResetRequested (processor));

    for (int band = 0; band < vk05::numBands; ++band)
    {
        // getRawParameterValue returns null for an unknown id, so this pins the ids that
        // bandParamId builds for each band.
        EXPECT_NE (processor.parameters.getRawParameterValue (vk05::bandParamId (band, "freq")), nullptr);
        EXPECT_NE (processor.parameters.getRawParameterValue (vk05::bandParamId (band, "width")), nullptr);
    }

    const auto stats = processor.takeTimingStats();
    EXPECT_EQ (stats.maxBlockUs, 0.0f);
    EXPECT_EQ (stats.blocks, 0);
    EXPECT_EQ (stats.blockSize, 0);
}

// Taking the stats returns them and zeroes the three peak times and the two counts. The budget,
// the evaluate time and the block size describe the current setup and survive, so the second take
// still reports 512.
TEST (Processor, TakingTimingStatsEmptiesOnlyTheMaxima)
{
    Vk05AudioProcessor processor;
    Vk05AudioProcessor::TimingStats counters;
    counters.maxBlockUs = 12.0f;
    counters.worstFrameUs = 3.0f;
    counters.maxLateUs = 4.0f;
    counters.overloads = 2;
    counters.blocks = 9;
    counters.blockBudgetUs = 10666.0f;
    counters.evaluateUs = 55.0f;
    counters.blockSize = 512;
    Vk05ProcessorTestAccess::setTimingCounters (processor, counters);

    const auto first = processor.takeTimingStats();
    EXPECT_EQ (first.maxBlockUs, 12.0f);
    EXPECT_EQ (first.blocks, 9);

    const auto second = processor.takeTimingStats();
    EXPECT_EQ (second.maxBlockUs, 0.0f);
    EXPECT_EQ (second.worstFrameUs, 0.0f);
    EXPECT_EQ (second.maxLateUs, 0.0f);
    EXPECT_EQ (second.overloads, 0);
    EXPECT_EQ (second.blocks, 0);
    EXPECT_EQ (second.blockBudgetUs, 10666.0f);
    EXPECT_EQ (second.evaluateUs, 55.0f);
    EXPECT_EQ (second.blockSize, 512);
}

TEST (Processor, FocusUsesReferenceForTheWholeMixFocuses)
{
    Vk05AudioProcessor processor;
    auto* focus = processor.parameters.getParameter ("focus");

    // Indexed by the focus choice: only 0, 6 and 7 use the reference.
    const bool expected[] = { true, false, false, false, false, false, true, true };

    for (int index = 0; index < 8; ++index)
    {
        // The host-facing setter takes a normalised value, so the choice index is converted first.
        focus->setValueNotifyingHost (focus->convertTo0to1 ((float) index));
        EXPECT_EQ (processor.focusUsesReference(), expected[index]) << index;
    }
}

TEST (Processor, LoadableReferenceFiles)
{
    struct Case
    {
        const char* path;
        bool loadable;
    };

    // The extension counts in either case, and only in the last path component: a folder named
    // folder.wav or music.wav does not make the file song loadable, with forward or backward
    // slashes.
    const Case cases[] = {
        { "/music/song.M4P", true },
        { "/music/song.wav", true },
        { "/music/song.FLAC", true },
        { "/music/song.ogg", true },
        { "/music/song.aiff", true },
        { "/music/song.mp3", true },
        { "/music/notes.txt", false },
        { "/music/folder.wav/song", false },
        { "C:\\music.wav\\song", false },
        { "song", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Vk05AudioProcessor::isLoadableReferenceFile (c.path), c.loadable) << c.path;

    const auto wildcards = Vk05AudioProcessor::getAudioFileWildcards();
    EXPECT_TRUE (wildcards.contains ("*.wav"));
    EXPECT_FALSE (wildcards.contains (""));
}
