#pragma once

#include <juce_events/juce_events.h>

namespace vk05test
{
/** Runs the message loop for about the given time, so posted messages,
    timers and async updates are delivered. Message thread only.
*/
inline void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace vk05test
