#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace vk05
{

/** What the user did with the findings of one Insights generation: the target
    USE put each area's move on, with the values it wrote, and the area SKIP
    moved on to. They live beside the findings, so a window that is closed and
    opened again shows them as they were; marks of an older generation read as
    none. Session state only: never saved with the state.

    Message thread in practice; the lock keeps any other caller safe.
*/
class InsightMarks
{
public:
    /** One parameter as USE left it (normalised value). */
    struct Setting
    {
        juce::AudioProcessorParameter* parameter = nullptr;
        float value = 0.0f;
    };

    static constexpr int maxSettings = 6;

    /** The target an area's move went on (-1 none) and what it wrote there. */
    struct Applied
    {
        int target = -1;
        std::array<Setting, maxSettings> settings {};
        int numSettings = 0;

        /** The parameters still hold what USE wrote (an undo or a turned knob says no). */
        bool stillHeld() const;
    };

    /** Forgets everything; the marks now belong to this generation. */
    void clear (int generation);

    void setApplied (int generation, int area, const Applied& applied);
    Applied getApplied (int generation, int area) const;

    /** New area i takes the mark of old area from[i] (-1: none), as a dismiss reorders the list. */
    void moveApplied (int generation, const std::array<int, 3>& from);

    void setSkippedTo (int generation, int area);
    int getSkippedTo (int generation) const;

private:
    void adoptGeneration (int generation); // under lock

    mutable juce::SpinLock lock;
    int markedGeneration = -1;
    std::array<Applied, 3> applied {};
    int skippedTo = -1;
};

} // namespace vk05
