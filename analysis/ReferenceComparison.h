#pragma once

#include "analysis/BandProfile.h"
#include "analysis/Insight.h"
#include "analysis/ReferenceProfile.h"
#include "analysis/SpectrumAccumulator.h"

#include <vector>

namespace velk
{
/** The level a comparison aims at: the reference's measured spectrum, or a straight tilt
    around 1 kHz that falls faster above 8 kHz, optionally with the balance curve on top.
*/
struct TargetCurve
{
    bool useReference = false;
    const ReferenceProfile* reference = nullptr; // read only when useReference is set; null means none
    float tiltDbPerOctave = 0.0f;
    bool addBalanceCurve = false;

    float valueAt (float hz) const noexcept;
};

/** Mean of the values of the bands whose centre lies in [fromHz, toHz); 0 when there is none. */
float bandAverage (const std::vector<float>& values, const BandProfile& profile, float fromHz, float toHz) noexcept;

/** Judges a finished listen against the reference (when it is usable for the focus) or the
    built-in target, and writes one record per area: slot 0 Low, 1 Mid, 2 Top.

    A null reference means there is none. Fewer than 8 frames, or too few bands between
    100 Hz and 8 kHz, give three default records.
*/
InsightSet compareWithReference (const InsightOptions& options,
                                 const SpectrumAccumulator& accumulator,
                                 int focusIndex,
                                 double sampleRate,
                                 const ReferenceProfile* reference);
} // namespace velk
