#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace vk05test
{
/** Polls the condition from a thread other than the one it waits for; the
    timeout only ends a hung test.
*/
inline bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 60000)
{
    for (int waited = 0; waited < timeoutMs; waited += 2)
    {
        if (condition())
            return true;

        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    return condition();
}
} // namespace vk05test
