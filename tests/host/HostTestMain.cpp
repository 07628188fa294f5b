#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "tests/support/WindowDisplay.h"

// JUCE objects need the message manager; the tests run on its thread.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const vk05test::WindowDisplay display; // before the host's JUCE or the plug-in's opens the display
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
