/*
 * Opens and closes the editor repeatedly on one processor while audio is fed to it, checking that
 * the processor tracks whether an editor is open. The feeder refers to the processor, so its block
 * must end before the processor is destroyed.
 */
#include "tests/editor/EditorTestAccess.h"

#include "tests/editor/ListenDriver.h"

using namespace vk05edtest;

TEST (EditorLifecycle, TwentyOpensAndClosesWhileAudioPlays)
{
    auto processor = std::make_unique<Vk05AudioProcessor>();
    processor->prepareToPlay (48000.0, 512);
    waitForWarmFonts();

    {
        AudioFeeder audio (*processor, AudioFeeder::noise());

        for (int cycle = 0; cycle < 20; ++cycle)
        {
            SCOPED_TRACE (cycle);
            std::unique_ptr<Editor> editor (dynamic_cast<Editor*> (processor->createEditor()));
            ASSERT_NE (editor, nullptr);
            EXPECT_TRUE (processor->isEditorOpen());

            // Some cycles close at once, some after the window and part of the start-up.
            for (int tick = 0; tick < cycle % 7 * 3; ++tick)
            {
                // The count runs from 0 to 18 in threes: cycles 0, 7 and 14 close without a tick,
                // cycle 6 after 18.
                Access::tick (*editor);
                vk05test::pumpMessages (1);
            }

            // Cycles 1, 5, 9, 13 and 17 close with compare on, and closing must switch it off.
            if (cycle % 4 == 1)
                processor->setCompareOn (true);

            editor.reset();
            EXPECT_FALSE (processor->isEditorOpen());
            EXPECT_FALSE (processor->isCompareOn());
            vk05test::pumpMessages (1);
        }
    }

    processor.reset();
}

TEST (EditorLifecycle, TheProcessorMakesTheConsoleEditor)
{
    Vk05AudioProcessor processor;
    EXPECT_TRUE (processor.hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    EXPECT_NE (dynamic_cast<Vk05AudioProcessorEditor*> (editor.get()), nullptr);
}
