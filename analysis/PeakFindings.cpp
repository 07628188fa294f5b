/*
 * Turns the spectrum of a finished listen into worded findings: peaks to cut, holes to fill, and
 * one merged list of both. The peak path takes ranked candidates, words each one in
 * makePeakFinding and pads the list with placeholders. The hole path compares each band with the
 * levels either side of it in every segment. Both paths build their own BandProfile from the
 * accumulator, so they can run in either order. The merge works on their two results and needs the
 * peaks' frequencies and suppressed flags to be filled in already.
 */
#include "analysis/PeakFindings.h"

#include "analysis/AuditionFilter.h"
#include "analysis/BandMaths.h"
#include "analysis/BandProfile.h"
#include "analysis/InsightText.h"
#include "analysis/PeakCandidates.h"

#include <algorithm>
#include <cmath>

namespace velk
{
namespace
{
    constexpr int peakRecords = 6;
    constexpr int maxHoles = 2;

    // Rounds an exact half away from zero, so 2.5 reads "3".
    juce::String wholeDb (float db)
    {
        return juce::String ((int) std::lround (db));
    }

    /** One decimal below 2 ("1.0"), else the shortest plain form ("6"). */
    juce::String qText (float q)
    {
        if (q < 2.0f)
            return juce::String (q, 1);

        if (q == std::floor (q))
            return juce::String ((int) q);

        return juce::String (q);
    }

    // Both ends are included, so from 4 to 6 averages three bands. The caller keeps from <= to and
    // both inside the row; nothing is checked here.
    double meanOfBands (const float* levels, int from, int to) noexcept
    {
        double sum = 0.0;

        for (int band = from; band <= to; ++band)
            sum += levels[band];

        return sum / (to - from + 1);
    }

    /** How much a peak's prominence varies across the segments: the second-largest of the
        per-segment prominences minus the second-lowest. */
    float measureSwing (const BandProfile& profile, float frequencyHz, bool wide)
    {
        // At 24 bands per octave the wide window compares the centre 9 bands with those 1 to 1.5
        // octaves away, the narrow one the centre 3 with those 1/3 to 2/3 of an octave away. Bands
        // in between count for neither side, so the slopes of the peak don't blur the difference.
        const int halfWidth = wide ? 36 : 16;
        const int inner = wide ? 4 : 1;
        const int outer = wide ? 24 : 8;
        const int bands = profile.bandCount;

        // Turns the frequency into a band index, 24 per octave above the lowest band, then shifts
        // it so that the window fits. The upper limit is applied last: with 30 bands and a half
        // width of 16 the centre becomes 13 and the window starts at -3, which the loop skips.
        int c = (int) std::lround (24.0 * std::log2 (frequencyHz / BandProfile::lowestBandHz));
        c = std::min (std::max (c, halfWidth), bands - halfWidth - 1);

        std::vector<float> values;
        values.reserve ((size_t) profile.segmentCount);

        for (int g = 0; g < profile.segmentCount; ++g)
        {
            // The levels lie segment after segment, one row of bands each.
            const float* levels = profile.segmentDb.data() + (size_t) g * (size_t) bands;
            double innerSum = 0.0, outerSum = 0.0;
            int innerCount = 0, outerCount = 0;

            for (int k = -halfWidth; k <= halfWidth; ++k)
            {
                const int band = c + k;

                if (band < 0 || band >= bands) // only on a profile too short for the window
                    continue;

                if (std::abs (k) <= inner)
                {
                    innerSum += levels[band];
                    ++innerCount;
                }
                else if (std::abs (k) >= outer)
                {
                    outerSum += levels[band];
                    ++outerCount;
                }
            }

            values.push_back ((float) (innerSum / std::max (innerCount, 1) - outerSum / std::max (outerCount, 1)));
        }

        // Leaving out one value at each end keeps a single odd segment from making a steady peak
        // look dynamic: 1, 4, 5, 5, 6, 12 gives 6 - 4 = 2, not 11. At least two values are needed,
        // which the caller's segment test ensures.
        std::sort (values.begin(), values.end());
        return values[values.size() - 2] - values[1];
    }

    // Fills everything but valid and number, which findPeakInsights sets. The audition filter is
    // designed from the record itself, so kind, frequency, Q and gain have to be in place before
    // that call.
    Insight makePeakFinding (const PeakCandidate& candidate,
                             bool first,
                             const InsightOptions& options,
                             const BandProfile& profile,
                             double sampleRate)
    {
        Insight r;
        r.suppressed = false;
        r.kind = InsightKind::bell;
        r.frequencyHz = candidate.frequencyHz;
        r.q = candidate.wide ? 1.0f : 6.0f;
        r.score = candidate.score;
        r.confidence = candidate.confidence;
        r.first = first;
        // The limits apply before rounding: a suggested cut of -8.3 becomes -6, and -0.4 becomes
        // -1.
        r.gainDb = roundToHalf (juce::jlimit (-6.0f, -1.0f, candidate.cutDb));

        const auto frequencyText = formatFrequency (r.frequencyHz);
        const auto gainText = formatGain (r.gainDb);

        r.title = (candidate.wide ? "Build-up around " : "Ring around ") + frequencyText;
        r.move = "Try " + gainText + ", Q " + qText (r.q);
        r.detail = "Sticks out about " + wholeDb (candidate.prominenceDb) + " dB above its surroundings, "
                   + (candidate.wide ? "across a wide area, " : "in a narrow spot, ") + "all the way through.";

        // With no bands there is nothing to estimate from, so a fixed 12 dB is used.
        r.auditionGainDb = profile.bandCount > 0
                               ? estimateAuditionGain (designAuditionFilter (r, sampleRate), profile, sampleRate)
                               : 12.0f;

        // With three segments the second-largest and second-lowest values are the same one and the
        // swing would be 0, so four is the fewest that can show any.
        if (profile.segmentCount > 3)
        {
            r.swingDb = measureSwing (profile, r.frequencyHz, candidate.wide);

            if (r.swingDb >= options.dynamicSwingDb)
            {
                // Only the wording and the flag change; the gain and Q in the record stay as they
                // were for a static cut.
                r.dynamic = true;
                r.title += ", on and off";
                r.move = "Try " + gainText + ", dynamic";
                r.detail = "Sticks out in some moments and much less in others (" + wholeDb (r.swingDb)
                           + " dB swing): a dynamic band only cuts when it's there.";
            }
        }

        return r;
    }
} // namespace

std::vector<Insight> findPeakInsights (const InsightOptions& options,
                                       const SpectrumAccumulator& accumulator,
                                       int ruleSet,
                                       double sampleRate)
{
    return findPeakInsights (options, accumulator, ruleSet, sampleRate, PeakScorer::getBuiltIn());
}

std::vector<Insight> findPeakInsights (const InsightOptions& options,
                                       const SpectrumAccumulator& accumulator,
                                       int ruleSet,
                                       double sampleRate,
                                       const PeakScorer& scorer)
{
    const auto candidates = findPeakCandidates (accumulator, ruleSet, sampleRate, scorer);

    BandProfile profile;

    // The same minimum of eight frames as in findHoleInsights. One profile serves all the records.
    if (accumulator.frameCount > 7)
        profile.build (accumulator, sampleRate);

    std::vector<Insight> records;
    records.reserve ((size_t) peakRecords);

    // Two candidates give findings 1 and 2 and placeholders 3 to 6, so the length never depends on
    // the listen.
    for (int e = 0; e < peakRecords; ++e)
    {
        Insight r;

        if (e < (int) candidates.size())
        {
            r = makePeakFinding (candidates[(size_t) e], e == 0, options, profile, sampleRate);
        }
        else
        {
            r.title = e == 0 ? "Nothing stands out yet" : "Nothing else stands out";
            r.detail = e == 0 ? "Play a longer, fuller part, then Listen again." : "";
        }

        r.valid = true;
        r.number = e + 1;
        records.push_back (r);
    }

    return records;
}

std::vector<Insight> findHoleInsights (const SpectrumAccumulator& accumulator, double sampleRate)
{
    std::vector<Insight> holes;

    if (accumulator.frameCount <= 7)
        return holes;

    BandProfile profile;
    profile.build (accumulator, sampleRate);

    if (profile.segmentCount <= 3)
        return holes;

    const int bands = profile.bandCount;
    const int segments = profile.segmentCount;
    std::vector<float> depth ((size_t) bands, 0.0f);
    std::vector<float> perSegment ((size_t) segments);

    // The side windows reach 32 bands out, so t starts at 32 and stops at bands - 33 to stay
    // inside the row.
    for (int t = 32; t <= bands - 33; ++t)
    {
        const double f = profile.centreHz[(size_t) t];

        // Bands skipped here keep a depth of 0 and so can't pass the 3 dB test below. The negated
        // form also skips a frequency that is not a number.
        if (! (f >= 100.0 && f <= 8000.0))
            continue;

        for (int g = 0; g < segments; ++g)
        {
            const float* levels = profile.segmentDb.data() + (size_t) g * (size_t) bands;
            // The hole is the mean of 7 bands, each side the mean of 17 bands 2/3 to 4/3 of an
            // octave away. The smaller difference counts: a hole at -20 between -14 and -17 is 3
            // deep, while a plain slope has a side below it and comes out negative.
            const double hole = meanOfBands (levels, t - 3, t + 3);
            const double upper = meanOfBands (levels, t + 16, t + 32);
            const double lower = meanOfBands (levels, t - 32, t - 16);
            perSegment[(size_t) g] = (float) std::min (upper - hole, lower - hole);
        }

        std::sort (perSegment.begin(), perSegment.end());
        depth[(size_t) t] = perSegment[1]; // the second-lowest: missing from one segment still counts
    }

    for (int t = 33; t <= bands - 34; ++t)
    {
        const float d = depth[(size_t) t];

        if (! (d >= 3.0f))
            continue;

        // Only a strictly deeper band within a third of an octave rules this one out.
        bool deepest = true;

        for (int i = t - 8; i <= t + 8; ++i)
            if (depth[(size_t) i] > d)
                deepest = false;

        if (! deepest)
            continue;

        Insight r;
        r.valid = true;
        r.suppressed = false;
        r.kind = InsightKind::bell;
        r.frequencyHz = profile.centreHz[(size_t) t];
        r.q = 1.5f;
        r.score = d;
        r.auditionGainDb = 12.0f;
        r.confidence = 0;
        r.number = 0;
        // Half the depth, at most 2 dB: a depth of 3 gives 1.5, and 4 or more gives 2.
        r.gainDb = roundToHalf (std::min (0.5f * d, 2.0f));
        r.title = "Hole around " + formatFrequency (r.frequencyHz);
        r.move = "Try +" + juce::String (r.gainDb, 1) + " dB, Q 1.5";
        r.detail = "Sits about " + wholeDb (d) + " dB under the area either side of it, all the way through.";
        holes.push_back (r);
    }

    // Equal depths keep their band order. The sort has to come before the trim, which drops the
    // shallowest.
    std::stable_sort (holes.begin(), holes.end(), [] (const Insight& a, const Insight& b)
                      { return a.score > b.score; });

    if ((int) holes.size() > maxHoles)
        holes.resize ((size_t) maxHoles);

    return holes;
}

std::vector<Insight> mergePeakAndHoleFindings (std::vector<Insight> peaks, const std::vector<Insight>& holes)
{
    if (holes.empty())
        return peaks;

    for (const auto& hole : holes)
    {
        for (auto& peak : peaks)
        {
            // The distance is in octaves, so a hole at 1000 Hz silences peaks between about 707
            // and 1414 Hz.
            if (! peak.suppressed && std::abs (std::log2 ((double) peak.frequencyHz / hole.frequencyHz)) < 0.5)
            {
                peak.suppressed = true;
                peak.title = {};
            }
        }
    }

    std::vector<Insight> list;
    list.reserve (peaks.size() + holes.size());

    for (const auto& peak : peaks)
        if (! peak.suppressed)
            list.push_back (peak);

    list.insert (list.end(), holes.begin(), holes.end());

    // Silenced peaks only fill up what is left. With six peaks, three of them silenced, and two
    // holes, one returns to make six; with one silenced, the list already holds seven and none
    // returns.
    for (const auto& peak : peaks)
        if (peak.suppressed && list.size() < peaks.size())
            list.push_back (peak);

    return list;
}
} // namespace velk
