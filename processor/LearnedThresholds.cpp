#include "processor/Vk05AudioProcessor.h"

#include "processor/Parameters.h"
#include "processor/State.h"

#include <cstring>

juce::uint64 Vk05AudioProcessor::packLearned (juce::uint32 epoch, float db) noexcept
{
    juce::uint32 bits = 0;
    std::memcpy (&bits, &db, sizeof (bits));
    return ((juce::uint64) epoch << 32) | bits;
}

float Vk05AudioProcessor::learnedDbOf (juce::uint64 packed) noexcept
{
    const auto bits = (juce::uint32) (packed & 0xffffffffu);
    float db = 0.0f;
    std::memcpy (&db, &bits, sizeof (db));
    return db;
}

void Vk05AudioProcessor::startNewStateEpoch() noexcept
{
    auto next = stateEpoch.load() + 1;

    if (next == 0) // 0 means "no request"
        next = 1;

    stateEpoch.store (next);
}

// Worker thread: a learned value waits in its slot until the message thread takes it.
void Vk05AudioProcessor::handOverLearnedThresholds()
{
    for (const auto& slot : learnedThreshold)
    {
        if (slot.load() != 0)
        {
            learnedHandOff.triggerAsyncUpdate();
            return;
        }
    }
}

std::array<float, vk05::numBands> Vk05AudioProcessor::deliverLearnedThresholds()
{
    std::array<float, vk05::numBands> written {};
    written.fill (-1000.0f);

    const auto epoch = stateEpoch.load();

    for (int band = 0; band < vk05::numBands; ++band)
    {
        const auto packed = learnedThreshold[(size_t) band].exchange (0);

        // Learned before the last state load: the loaded threshold stands.
        if (packed == 0 || learnedEpochOf (packed) != epoch)
            continue;

        auto* p = parameters.getParameter (vk05::bandParamId (band, "dthr"));

        if (p == nullptr)
            continue;

        const auto learned = learnedDbOf (packed);
        const auto normalised = p->convertTo0to1 (learned);

        // The detector measured this, the user did not set it: the USE or DYN
        // menu step that asked for it stays one undo step.
        if (undo != nullptr)
        {
            undo->setValueOutsideHistory (*p, normalised);
        }
        else
        {
            p->beginChangeGesture();
            p->setValueNotifyingHost (normalised);
            p->endChangeGesture();
        }

        written[(size_t) band] = learned;
    }

    return written;
}

void Vk05AudioProcessor::writeLearnedThresholds (juce::ValueTree& state) const
{
    const auto epoch = stateEpoch.load();

    for (int band = 0; band < vk05::numBands; ++band)
    {
        const auto packed = learnedThreshold[(size_t) band].load();

        if (packed == 0 || learnedEpochOf (packed) != epoch)
            continue;

        if (auto* p = parameters.getParameter (vk05::bandParamId (band, "dthr")))
            vk05::writeParamValue (state, p->getParameterID(), p->convertFrom0to1 (p->convertTo0to1 (learnedDbOf (packed))));
    }
}
