#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

/** The six console bands and the control scales of the parameter set.

    Everything here is pure and may run on any thread, the audio thread included.
*/
namespace vk05
{
/** The band table's filter kinds. */
enum BandKind : int32_t
{
    lowShelfKind = 0,
    bellKind = 1,
    highShelfKind = 2
};

struct BandSpec
{
    int32_t kind;
    double markHz[7]; // printed at the knob's seven marks
    double knobHz[7]; // reached at those seven positions
    double boostLimitDb;
    double cutLimitDb;  // positive
    double shapeAtZero; // bell bandwidth factor at 0 dB
    double shapeAtFull; // ... at full boost or cut
    const char* name;
};

constexpr int numBands = 6;

extern const BandSpec bandTable[numBands];

const BandSpec& getBandSpec (int band) noexcept;
double getFirstKnobHz (int band) noexcept;
double getLastKnobHz (int band) noexcept;

double gainToKnobPosition (int band, double gainDb) noexcept;
float gainToNormalised (int band, float gainDb) noexcept;
float normalisedToGain (int band, float normalised) noexcept;

float bandHzToNormalised (int band, float hz) noexcept;
float normalisedToBandHz (int band, float normalised) noexcept;

float cutHzToNormalised (float hz) noexcept;
float normalisedToCutHz (float normalised) noexcept;

float logRangeTo0to1 (float start, float end, float value) noexcept;
float logRangeFrom0to1 (float start, float end, float proportion) noexcept;
juce::NormalisableRange<float> makeLogRange (float start, float end);
} // namespace vk05
