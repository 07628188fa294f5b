#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "tests/support/WindowDisplay.h"

#include <dlfcn.h>

// JUCE objects need the message manager; the tests run on its thread.
int main (int argc, char** argv)
{
    // JUCE loads libX11 at run time and unloads it at exit; what Xlib keeps
    // for the whole process (a display's buffers, its caches) then looks
    // leaked to the leak checker. Kept loaded, it stays reachable.
    dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);

    ::testing::InitGoogleTest (&argc, argv);
    const vk05test::WindowDisplay display; // before JUCE opens the display
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
