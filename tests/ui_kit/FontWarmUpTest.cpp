#include <gtest/gtest.h>

#include "processor/Vk05AudioProcessor.h"
#include "tests/ui_kit/UiTestHelpers.h"
#include "ui_kit/Fonts.h"

namespace
{
using quorvelui::Fonts;
using vk05uitest::waitFor;
using vk05uitest::waitUntilFontsReleased;

// The note is a string that a warm-up may write from its own thread, so it is replaced under the
// same lock.
void setNote (const juce::String& text)
{
    const juce::SpinLock::ScopedLockType lock (Fonts::warmUpNoteLock);
    Fonts::warmUpNote = text;
}

/** Runs one warm-up on a fresh shared object, so the note is written by now. */
void runOneWarmUp()
{
    // A failed ASSERT leaves just this helper, not the test that called it, so callers check the
    // outcome for themselves.
    ASSERT_TRUE (waitUntilFontsReleased());
    const juce::SharedResourcePointer<Fonts> holder;
    Fonts::startWarmUp();
    ASSERT_TRUE (waitFor ([]
                          { return Fonts::isWarm(); }));
}

TEST (FontWarmUpTest, StateGoesFromNotStartedToRunningToDoneAndBackWithFreshFonts)
{
    ASSERT_TRUE (waitUntilFontsReleased());

    {
        const juce::SharedResourcePointer<Fonts> holder;
        EXPECT_EQ (Fonts::warmUpState.load(), 0);
        EXPECT_FALSE (Fonts::isWarmingUp());
        EXPECT_FALSE (Fonts::isWarm());

        Fonts::startWarmUp();
        EXPECT_NE (Fonts::warmUpState.load(), 0);

        ASSERT_TRUE (waitFor ([]
                              { return Fonts::isWarm(); }));
        EXPECT_FALSE (Fonts::isWarmingUp());
        EXPECT_TRUE (Fonts::noteWritten.load());
        EXPECT_EQ (Fonts::getWarmUpNote(), "not macOS");

        // Done stays done for as long as these fonts live.
        Fonts::startWarmUp();
        EXPECT_EQ (Fonts::warmUpState.load(), 2);
        vk05test::pumpMessages (20);
        EXPECT_EQ (Fonts::warmUpState.load(), 2);
    }

    // Once every holder has gone, the next one makes the fonts afresh.
    ASSERT_TRUE (waitUntilFontsReleased());
    const juce::SharedResourcePointer<Fonts> fresh;
    EXPECT_EQ (Fonts::warmUpState.load(), 0);
}

TEST (FontWarmUpTest, StartingWhileRunningLaunchesNothing)
{
    ASSERT_TRUE (waitUntilFontsReleased());
    const juce::SharedResourcePointer<Fonts> holder;

    // A running state that no job will finish: a second launch would end it.
    Fonts::warmUpState.store (1);
    Fonts::startWarmUp();
    vk05test::pumpMessages (100);
    EXPECT_EQ (Fonts::warmUpState.load(), 1);

    Fonts::warmUpState.store (2);
}

TEST (FontWarmUpTest, TheNoteIsWrittenOncePerProcess)
{
    runOneWarmUp();
    ASSERT_TRUE (Fonts::noteWritten.load());
    EXPECT_EQ (Fonts::getWarmUpNote(), "not macOS");

    // A later run on fresh fonts leaves whatever the note holds alone.
    setNote ("left alone");
    runOneWarmUp();
    EXPECT_EQ (Fonts::getWarmUpNote(), "left alone");

    // The text must be put back by hand: no later warm-up in this process writes it again, and
    // other tests expect "not macOS".
    setNote ("not macOS");
}

TEST (FontWarmUpTest, ARunningWarmUpKeepsTheFontsAliveAfterTheLastOtherHolder)
{
    ASSERT_TRUE (waitUntilFontsReleased());

    {
        const juce::SharedResourcePointer<Fonts> holder;
        // The holder goes at the end of this scope, while the job may still be running. From then
        // on the job's own reference has to keep the fonts alive.
        Fonts::startWarmUp();
    }

    // Fonts made afresh would read "not started"; these are still the warm-up's.
    const juce::SharedResourcePointer<Fonts> later;
    EXPECT_NE (Fonts::warmUpState.load(), 0);

    ASSERT_TRUE (waitFor ([]
                          { return Fonts::isWarm(); }));
    EXPECT_GT (quorvelui::font (12.0f, 2).getStringWidthFloat ("WARM"), 0.0f);
}

TEST (FontWarmUpTest, EachFreshProcessorLaunchesAWarmUpAndItsDestructorWaitsForIt)
{
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        ASSERT_TRUE (waitUntilFontsReleased());

        auto processor = std::make_unique<Vk05AudioProcessor>();
        ASSERT_NE (processor->fontsHolder, nullptr);
        EXPECT_NE (Fonts::warmUpState.load(), 0) << "no warm-up was launched";

        processor.reset();
        // There is deliberately no waitFor before this line: once the destructor has returned, the
        // job must already be over.
        EXPECT_FALSE (Fonts::isWarmingUp());
        EXPECT_EQ (Fonts::getWarmUpNote(), "not macOS");
    }
}

TEST (FontWarmUpTest, WarmUpRunsWhileTheMessageThreadDrawsText)
{
    // Built with the thread sanitizer, this is the check that the two threads
    // share nothing unguarded.
    const auto fallbackText = juce::String::charToString ((juce::juce_wchar) 0x25be) + " "
                              + juce::String::charToString ((juce::juce_wchar) 0x2713);

    for (int round = 0; round < 4; ++round)
    {
        ASSERT_TRUE (waitUntilFontsReleased());
        const juce::SharedResourcePointer<Fonts> holder;
        juce::Image image (juce::Image::ARGB, 320, 40, true, juce::NativeImageType());

        Fonts::startWarmUp();

        // Draws at least 40 times and carries on while the job runs, so the two overlap even when
        // the job is slow. Sizes cycle through 9 to 20 and weights through 0 to 2, which varies
        // the fonts being looked up.
        for (int draw = 0; draw < 40 || Fonts::isWarmingUp(); ++draw)
        {
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            g.setFont (quorvelui::font (9.0f + (float) (draw % 12), draw % 3));
            g.drawText ("Listening... 0123456789 ABC abc " + fallbackText, image.getBounds(), juce::Justification::centredLeft, false);
            g.setFont (quorvelui::numberFont (13.0f, draw % 2 == 0));
            g.drawText ("-12.5 dB", image.getBounds(), juce::Justification::centredRight, false);
            g.setFont (juce::Font (14.0f));
            g.drawText ("system text", image.getBounds(), juce::Justification::centred, false);

            // Keeps a job that never ends from hanging the test; the wait after the loop then
            // reports it.
            if (draw > 100000)
                break;
        }

        ASSERT_TRUE (waitFor ([]
                              { return Fonts::isWarm(); }));
    }
}
} // namespace
