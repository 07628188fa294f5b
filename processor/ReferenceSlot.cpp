/*
 * Holds the current reference profile in one slot that is swapped under a spin lock, and signals
 * each change after the lock is released. A profile set directly raises supersedeCount, so a
 * measurement begun earlier is refused when it tries to install its result. The error text and
 * load name come straight from the loader.
 */
#include "processor/Vk05AudioProcessor.h"

#include <utility>

void Vk05AudioProcessor::setReferenceProfile (std::shared_ptr<velk::ReferenceProfile> profile)
{
    installReference (std::move (profile), true);
}

void Vk05AudioProcessor::installReference (std::shared_ptr<velk::ReferenceProfile> profile, bool supersedesMeasurement)
{
    std::shared_ptr<velk::ReferenceProfile> previous;

    {
        const juce::SpinLock::ScopedLockType sl (referenceLock);
        previous = std::exchange (currentReference, std::move (profile));

        if (supersedesMeasurement)
            ++supersedeCount;
    }

    // previous is released here, outside the lock.
    referenceChanged.exchange (true);
    notify();
}

bool Vk05AudioProcessor::installMeasuredReference (std::shared_ptr<velk::ReferenceProfile> profile,
                                                   juce::uint32 supersedeCountAtStart)
{
    std::shared_ptr<velk::ReferenceProfile> previous;

    {
        const juce::SpinLock::ScopedLockType sl (referenceLock);

        // A measurement that started at count 3 is dropped once a profile set meanwhile has made
        // it 4. The test shares the lock with the swap, so no newer profile can slip in between.
        if (supersedeCount != supersedeCountAtStart)
            return false;

        previous = std::exchange (currentReference, std::move (profile));
    }

    referenceChanged.exchange (true);
    notify();
    return true;
}

std::shared_ptr<velk::ReferenceProfile> Vk05AudioProcessor::getReferenceProfile() const
{
    const juce::SpinLock::ScopedLockType sl (referenceLock);
    // The copied pointer keeps the profile alive for the caller even if the slot is refilled right
    // after.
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
