#pragma once

#include "analysis/PeakModel.h"
#include "analysis/SpectrumAccumulator.h"

#include <cstdint>
#include <vector>

namespace velk
{
/** A peak in a finished listen that a cut could tame. */
struct PeakCandidate
{
    float frequencyHz = 0.0f;  // centre of the peak's band
    float q = 6.0f;            // 6 narrow, 1 wide
    float cutDb = 0.0f;        // suggested cut, negative
    float prominenceDb = 0.0f; // persistent prominence
    float score = 0.0f;
    bool wide = false;
    int32_t confidence = 0; // 0, 1 or 2
};

/** Up to six peaks of the listen, best first, at least a third of an octave apart.

    Each 1/24-octave band is measured against a line fitted through its neighbourhood in every
    segment, narrowly and widely; bands that stand out in all but one segment are scored by the
    tree ensemble. The rule set (0 to 4, clamped) comes from the focus.
*/
std::vector<PeakCandidate> findPeakCandidates (const SpectrumAccumulator& accumulator, int ruleSet, double sampleRate);

/** The same with another scorer, so that tests can supply their own trees. */
std::vector<PeakCandidate> findPeakCandidates (const SpectrumAccumulator& accumulator,
                                               int ruleSet,
                                               double sampleRate,
                                               const PeakScorer& scorer);

/** A band that passed the scan, with the features its score came from; confidence is not set. */
struct ScannedPeak
{
    PeakCandidate candidate;
    PeakFeatures features;
    int band = 0;
};

/** Every band of both searches that the scan keeps, narrow first, before the best are chosen:
    what the trees are trained on. Empty when findPeakCandidates would find nothing. */
std::vector<ScannedPeak> scanPeakCandidates (const SpectrumAccumulator& accumulator,
                                             int ruleSet,
                                             double sampleRate,
                                             const PeakScorer& scorer);
} // namespace velk
