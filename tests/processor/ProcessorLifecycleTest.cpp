/*
 * Takes processors through whole lives and ends them at different moments: never prepared, after
 * playing, after an editor, and with background work started. Most checks look at what remains
 * observable, such as finite output or the lines that the trace wrote while closing. The repeated
 * runs in a loop have few assertions of their own and rely on each destructor returning. The last
 * test instead processes audio without any prepareToPlay call.
 */
#include "processor/Vk05AudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Feeds noise between -0.25 and 0.25 and requires finite output. processBlock works in place, so
// the buffer is refilled for each block. The fixed seed makes every call use the same noise. A
// failed ASSERT leaves only this helper; the calling test carries on.
void runBlocks (Vk05AudioProcessor& processor, int numBlocks, int blockSize)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (1234);

    for (int block = 0; block < numBlocks; ++block)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (channel, i, random.nextFloat() * 0.5f - 0.25f);

        processor.processBlock (buffer, midi);

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i)));
    }
}
} // namespace

TEST (ProcessorLifecycle, ManyLivesWithAndWithoutPlaying)
{
    for (const bool prepared : { true, false })
    {
        for (int cycle = 0; cycle < 20; ++cycle)
        {
            auto processor = std::make_unique<Vk05AudioProcessor>();

            // The trace is silent and its watchdog never runs.
            ASSERT_NE (processor->getTrace(), nullptr);
            EXPECT_FALSE (processor->getTrace()->hasOutputStream());
            EXPECT_FALSE (processor->getTrace()->isThreadRunning());

            if (prepared)
            {
                // Even cycles run at 48 kHz and odd ones at 44.1 kHz.
                const double rate = cycle % 2 == 0 ? 48000.0 : 44100.0;
                processor->setPlayConfigDetails (2, 2, rate, 512);
                processor->prepareToPlay (rate, 512);
                runBlocks (*processor, 8, 512);
                // Blocks much shorter than the 512 announced, which a host is allowed to send.
                runBlocks (*processor, 3, 37);
                processor->releaseResources();
            }

            processor.reset();
        }
    }
}

TEST (ProcessorLifecycle, TracesEditorAndClosingSteps)
{
    // Declared outside the scope because the trace writes into it until the processor is gone.
    juce::MemoryBlock output;

    {
        Vk05AudioProcessor processor;
        // Set before the editor is created, so that "editor: creating" is the first line caught.
        processor.getTrace()->setOutputStream (std::make_unique<juce::MemoryOutputStream> (output, false));

        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        ASSERT_NE (editor, nullptr);
        // The caller owns the editor and has to delete it before its processor.
        editor.reset();
    }

    // Read only now: the stream brings the block to its final size when it is destroyed together
    // with the trace.
    auto lines = juce::StringArray::fromLines (output.toString());
    lines.removeEmptyStrings();

    juce::StringArray texts;

    for (const auto& line : lines)
        texts.add (line.substring (13));

    // Stops here if lines are missing, before the fixed positions below are used.
    ASSERT_GE (texts.size(), 6) << texts.joinIntoString ("\n");
    EXPECT_EQ (texts[0], "editor: creating");

    // The editor traces its own steps; it is gone before the processor starts closing.
    const int closingStarts = texts.indexOf ("closing: processor destructor starts");
    // A missing line gives -1 and fails here, so the index closingStarts - 1 below is valid.
    ASSERT_GT (closingStarts, 1) << texts.joinIntoString ("\n");
    EXPECT_TRUE (texts.contains ("editor: created"));
    EXPECT_EQ (texts[closingStarts - 1], "editor: fully destroyed");

    // Every step line: "closing: <step> <ms with one decimal> ms".
    const int bodyDone = texts.indexOf ("closing: destructor body done (members go next; 'trace end' is the last line)");
    ASSERT_GT (bodyDone, closingStarts + 1);

    juce::StringArray steps;

    for (int i = closingStarts + 1; i < bodyDone; ++i)
    {
        const auto& text = texts[i];

        if (text.startsWith ("worker: ")) // the worker may still trace until its thread stops
            continue;

        ASSERT_TRUE (text.startsWith ("closing: ") && text.endsWith (" ms")) << text;

        // For "closing: analysis thread stop 1.2 ms" the body is "analysis thread stop 1.2" and
        // the number "1.2". Its point is at index 1, which is the length 3 minus 2, so exactly one
        // decimal follows. The text before the number is kept as the step's name.
        const auto body = text.fromFirstOccurrenceOf ("closing: ", false, false).dropLastCharacters (3);
        const auto number = body.fromLastOccurrenceOf (" ", false, false);
        EXPECT_TRUE (number.containsOnly ("0123456789.") && number.indexOfChar ('.') == number.length() - 2) << text;
        steps.add (body.upToLastOccurrenceOf (" ", false, false));
    }

    EXPECT_TRUE (steps.contains ("analysis thread stop")) << steps.joinIntoString (", ");
    EXPECT_EQ (steps[steps.size() - 1], "analysis thread stop");

    // The trace is the last member to go.
    EXPECT_EQ (bodyDone, texts.size() - 2);
    EXPECT_TRUE (texts[texts.size() - 1].startsWith ("trace end (plug-in closed; trace thread took ")) << texts[texts.size() - 1];
}

#include "support/TestAudioFiles.h"
#include "support/WorkerDriver.h"

TEST (ProcessorLifecycle, FiftyInstancesDieMidMeasurementAndMidListen)
{
    // Lives outside the loop, so the song file is there for every processor.
    vk05test::TemporaryFolder temp;
    const auto song = temp.folder.getChildFile ("song.wav");
    ASSERT_TRUE (vk05test::writeAudioFile (song, 44100.0, 2, 44100 * 45, vk05test::makeNoise (0.3f)));
    vk05test::skipStartUpSettle();

    for (int i = 0; i < 50; ++i)
    {
        Vk05AudioProcessor processor;
        processor.prepareToPlay (44100.0, 512);

        // The two remainders mix the cases: i = 0 loads and listens, 2 only loads, 3 only listens,
        // 1 does neither.
        if (i % 2 == 0)
            processor.getReferenceLoader().start (song.getFullPathName());

        if (i % 3 == 0)
        {
            processor.startListening();
            juce::AudioBuffer<float> buffer (2, 4096);
            vk05test::fillNoise (buffer, (unsigned) i);
            vk05test::feedWorker (processor, buffer);
        }

        // Leave mid-way: the destructor stops the loader and the worker.
    }
}

TEST (ProcessorLifecycle, DynamicBandsWorkBeforeTheFirstPrepare)
{
    Vk05AudioProcessor processor; // the host has not prepared it yet: 48 kHz defaults
    vk05test::setParam (processor, "b4_dyn", 1.0f);
    // The tone's peak of 0.5 is about -6 dB, some 24 dB above this threshold, so a working band 4
    // has plenty to turn down.
    vk05test::setParam (processor, "b4_dthr", -30.0f);

    juce::AudioBuffer<float> tone (2, 48000);
    vk05test::fillSine (tone, 1500.0, 48000.0, 0.5f);
    vk05test::processInBlocks (processor, tone, 256);

    // A negative offset is a cut. An idle band would stay near 0 and fail.
    EXPECT_LT (processor.getDynamicOffsetDb (3), -6.0f);
}
