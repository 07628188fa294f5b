#pragma once

#include "analysis/Insight.h"
#include "analysis/PeakModel.h"
#include "analysis/SpectrumAccumulator.h"

#include <vector>

/** The findings for a listen that is not compared with a reference: peaks to cut, holes to fill. */
namespace velk
{
/** Exactly six records numbered 1 to 6: a "Ring around" or "Build-up around" finding per peak
    candidate, best first, then placeholder lines. A peak whose prominence swings by at least the
    options' dynamicSwingDb across the segments is offered as a dynamic cut. */
std::vector<Insight> findPeakInsights (const InsightOptions& options,
                                       const SpectrumAccumulator& accumulator,
                                       int ruleSet,
                                       double sampleRate);

/** The same with another scorer, so that tests can supply their own trees. */
std::vector<Insight> findPeakInsights (const InsightOptions& options,
                                       const SpectrumAccumulator& accumulator,
                                       int ruleSet,
                                       double sampleRate,
                                       const PeakScorer& scorer);

/** At most two narrow holes of at least 3 dB, deepest first, each offered a small boost. */
std::vector<Insight> findHoleInsights (const SpectrumAccumulator& accumulator, double sampleRate);

/** The full list of a peak-and-hole evaluation. A hole silences every peak within half an octave
    of it (suppressed, title emptied); with holes, the list holds the live peaks, then the holes,
    then suppressed peaks up to the number of peaks. */
std::vector<Insight> mergePeakAndHoleFindings (std::vector<Insight> peaks, const std::vector<Insight>& holes);
} // namespace velk
