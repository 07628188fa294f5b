/*
 * Holds the current reference profile behind a spin lock and lets callers replace or fetch it as a
 * shared pointer. Each replacement raises a generation number, so a measurement that took a while
 * can tell whether another profile was installed meanwhile. After a swap, referenceChanged is set
 * and notify is called, both outside the lock.
 */
#include "processor/Vk05AudioProcessor.h"

#include <utility>

void Vk05AudioProcessor::setReferenceProfile (std::shared_ptr<velk::ReferenceProfile> profile)
{
    std::shared_ptr<velk::ReferenceProfile> previous;

    {
        const juce::SpinLock::ScopedLockType sl (referenceLock);
        previous = std::exchange (currentReference, std::move (profile));
        ++referenceGeneration;
    }

    // previous is released here, outside the lock.
    referenceChanged.exchange (true);
    notify();
}

bool Vk05AudioProcessor::installMeasuredReference (std::shared_ptr<velk::ReferenceProfile> profile,
                                                   juce::uint32 generationAtStart)
{
    std::shared_ptr<velk::ReferenceProfile> previous;

    {
        const juce::SpinLock::ScopedLockType sl (referenceLock);

        // A measurement begun at generation 4 is dropped if the number has since become 5, so the
        // newer choice stays.
        if (referenceGeneration != generationAtStart)
            return false;

        previous = std::exchange (currentReference, std::move (profile));
        ++referenceGeneration;
    }

    referenceChanged.exchange (true);
    notify();
    return true;
}

std::shared_ptr<velk::ReferenceProfile> Vk05AudioProcessor::getReferenceProfile() const
{
    const juce::SpinLock::ScopedLockType sl (referenceLock);
    return currentReference;
}

juce::String Vk05AudioProcessor::getReferenceError() const
{
    return referenceLoader.getErrorText();
}

juce::String Vk05AudioProcessor::getReferenceLoadName() const
{
    return referenceLoader.getDisplayName();
}
