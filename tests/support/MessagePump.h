#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// JUCE's own loop step on Linux (juce_linux_Messaging.cpp); the public
// MessageManager::runDispatchLoopUntil exists only in builds that allow modal
// loops, which the shipped plug-in does not.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace vk05test
{
/** Delivers every message already posted, however long that takes, then keeps
    the loop running until about the given time has passed, so timers and
    messages posted meanwhile arrive too. Message thread only.
*/
inline void pumpMessages (int milliseconds = 20)
{
    jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());

    const auto drain = []
    {
        // Bounded, in case a callback keeps posting itself.
        for (int i = 0; i < 100000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
        {
        }
    };

    const auto end = juce::Time::getMillisecondCounterHiRes() + (double) milliseconds;
    drain();

    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        juce::Thread::sleep (1);
        drain();
    }
}
} // namespace vk05test
