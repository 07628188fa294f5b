/*
 * Keeps the marks of three areas and the skip target for one generation at a time, behind a spin
 * lock. Setters first adopt the caller's generation, which wipes the marks of a different one, and
 * then write; getters only compare, and answer with an empty mark or -1 on a mismatch. getApplied
 * hands out a copy, so stillHeld can query the parameters without holding the lock.
 */
#include "processor/InsightMarks.h"

#include <cmath>

namespace vk05
{
namespace
{
    // Undo and redo put back the very values, so only rounding is allowed for.
    constexpr float sameValue = 1.0e-6f;
} // namespace

bool InsightMarks::Applied::stillHeld() const
{
    // The empty mark that getApplied gives for another generation ends here as not held.
    if (target < 0 || numSettings <= 0)
        return false;

    for (int i = 0; i < numSettings; ++i)
    {
        const auto& s = settings[(size_t) i];

        if (s.parameter == nullptr || std::abs (s.parameter->getValue() - s.value) > sameValue)
            return false;
    }

    return true;
}

void InsightMarks::adoptGeneration (int generation)
{
    // Any difference wipes, not just a higher number: a setter called with 4 while 5 is marked
    // drops the marks of 5.
    if (generation == markedGeneration)
        return;

    markedGeneration = generation;
    applied = {};
    skippedTo = -1;
}

void InsightMarks::clear (int generation)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    markedGeneration = generation;
    applied = {};
    skippedTo = -1;
}

void InsightMarks::setApplied (int generation, int area, const Applied& a)
{
    if (! juce::isPositiveAndBelow (area, 3))
        return;

    const juce::SpinLock::ScopedLockType sl (lock);
    adoptGeneration (generation);
    applied[(size_t) area] = a;
}

InsightMarks::Applied InsightMarks::getApplied (int generation, int area) const
{
    if (! juce::isPositiveAndBelow (area, 3))
        return {};

    const juce::SpinLock::ScopedLockType sl (lock);
    return generation == markedGeneration ? applied[(size_t) area] : Applied {};
}

void InsightMarks::moveApplied (int generation, const std::array<int, 3>& from)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    adoptGeneration (generation);

    // Built aside because areas may trade places: from {1, 0, -1} swaps the first two and empties
    // the third, and in place the second copy would read an overwritten mark.
    std::array<Applied, 3> moved {};

    for (size_t i = 0; i < 3; ++i)
        if (juce::isPositiveAndBelow (from[i], 3))
            moved[i] = applied[(size_t) from[i]];

    applied = moved;
}

void InsightMarks::setSkippedTo (int generation, int area)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    adoptGeneration (generation);
    skippedTo = juce::isPositiveAndBelow (area, 3) ? area : -1;
}

int InsightMarks::getSkippedTo (int generation) const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return generation == markedGeneration ? skippedTo : -1;
}

} // namespace vk05
