/*
 * Finds the bands that stand above their surroundings for most of a listen, scores them and
 * returns the best few. scanPeakCandidates builds a band profile and runs a narrow and a wide
 * search over it. In each, measureBands sums up how far every band stands out across the segments,
 * and scanSearch keeps the local maxima and has them scored. findPeakCandidates then sorts by
 * score, drops close neighbours and grades the rest. A listen that is too short gives an empty
 * result.
 */
#include "analysis/PeakCandidates.h"

#include "analysis/BandProfile.h"

#include <algorithm>
#include <cmath>

namespace velk
{
namespace
{
    // Widths are in bands of 1/24 octave. The narrow search fits its line over half an octave
    // either side and the wide one over one and a half. The exclusion keeps a peak from lifting
    // the line it is measured against.
    struct Search
    {
        int halfWidth;       // neighbourhood of the line fit
        int exclusion;       // bands next to the centre left out of the fit
        int centreHalfWidth; // the centre is averaged over this many bands either side
        int maximumWindow;   // no greater persist within this many bands
        float q;
        float cutFactor;
        float maxCutDb;
    };

    // The order matters: the index is itself a feature for the scorer, and index 1 is reported as
    // wide.
    constexpr Search searches[peakSearches] = {
        { 12, 3, 0, 2, 6.0f, 0.6f, 6.0f }, // narrow
        { 36, 11, 4, 6, 1.0f, 0.7f, 4.0f } // wide
    };

    // Far below the 1 dB a peak needs, so a band without a usable fit can't be picked. It also
    // stands for an octave neighbour beyond the ends.
    constexpr float noProminence = -100.0f;
    constexpr int maxCandidates = 6;
    constexpr int thinningBands = 8; // a third of an octave
    constexpr double lowestHz = 50.0, highestHz = 12000.0;

    /** How far band c stands above a line fitted through its neighbourhood. */
    float prominence (const float* levels, int bands, int c, const Search& search) noexcept
    {
        // Sums for a least-squares line, with x counted as the offset in bands from the centre.
        double n = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;

        for (int k = -search.halfWidth; k <= search.halfWidth; ++k)
        {
            const int band = c + k;

            // Near the ends the fit becomes one-sided: at band 0 the narrow search uses only bands
            // 4 to 12.
            if (std::abs (k) <= search.exclusion || band < 0 || band >= bands)
                continue;

            const double y = levels[band];
            n += 1.0;
            sx += k;
            sy += y;
            sxx += (double) k * k;
            sxy += k * y;
        }

        // With at least four different offsets the divisor below can't be zero.
        if (n < 4.0)
            return noProminence;

        const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
        // The centre lies at x = 0, so the line's height there is simply its intercept.
        const double lineAtCentre = (sy - slope * sx) / n;

        double centre = 0.0;
        int centreBands = 0;

        for (int band = std::max (c - search.centreHalfWidth, 0); band <= std::min (c + search.centreHalfWidth, bands - 1); ++band)
        {
            centre += levels[band];
            ++centreBands;
        }

        return (float) (centre / centreBands - lineAtCentre);
    }

    // Every vector holds one value per band, under the same index as the profile.
    struct BandStatistics
    {
        std::vector<float> persist, median, largest, deviation, longTerm;
    };

    // Needs at least two segments, because persist reads the second entry; scanPeakCandidates lets
    // through no fewer than three.
    BandStatistics measureBands (const BandProfile& profile, const Search& search)
    {
        const int bands = profile.bandCount;
        const int segments = profile.segmentCount;
        BandStatistics stats;

        for (auto* v : { &stats.persist, &stats.median, &stats.largest, &stats.deviation, &stats.longTerm })
            v->assign ((size_t) bands, 0.0f);

        std::vector<float> perSegment ((size_t) segments);

        for (int c = 0; c < bands; ++c)
        {
            // segmentDb holds the segments one after another, so segment g starts at g times the
            // number of bands.
            for (int g = 0; g < segments; ++g)
                perSegment[(size_t) g] = prominence (profile.segmentDb.data() + (size_t) g * (size_t) bands, bands, c, search);

            // Sorting makes the picks below simple lookups: for 1, 4, 5, 6, 7 persist is 4, the
            // median 5 and the largest 7. With an even count the median is the upper of the middle
            // two.
            std::sort (perSegment.begin(), perSegment.end());

            double sum = 0.0;

            for (auto p : perSegment)
                sum += p;

            const double mean = sum / segments;
            double squares = 0.0;

            for (auto p : perSegment)
                squares += (p - mean) * (p - mean);

            // The second-lowest: a peak missing from one segment still counts as there.
            stats.persist[(size_t) c] = perSegment[1];
            stats.median[(size_t) c] = perSegment[(size_t) segments / 2];
            stats.largest[(size_t) c] = perSegment.back();
            stats.deviation[(size_t) c] = (float) std::sqrt (squares / segments);
            // Measured on the averaged levels, which is not the same as averaging the prominences.
            stats.longTerm[(size_t) c] = prominence (profile.meanDb.data(), bands, c, search);
        }

        return stats;
    }

    bool inRange (double value, double from, double to) noexcept
    {
        return value >= from && value <= to;
    }

    void scanSearch (const BandProfile& profile,
                     int searchIndex,
                     int ruleSet,
                     const PeakScorer& scorer,
                     std::vector<ScannedPeak>& found)
    {
        const auto& search = searches[searchIndex];
        const int bands = profile.bandCount;
        const auto stats = measureBands (profile, search);
        const auto& persist = stats.persist;
        const float s = (float) searchIndex;

        for (int b = 2; b <= bands - 3; ++b)
        {
            const double f = profile.centreHz[(size_t) b];
            const float peak = persist[(size_t) b];

            // Written as "not above 1" so that a NaN is turned away too.
            if (! inRange (f, lowestHz, highestHz) || ! (peak > 1.0f))
                continue;

            bool isMaximum = true;

            // Only a greater value rules a band out. Equal neighbours can all pass, and the
            // thinning in findPeakCandidates deals with them later.
            for (int i = std::max (b - search.maximumWindow, 0); i <= std::min (b + search.maximumWindow, bands - 1); ++i)
                if (persist[(size_t) i] > peak)
                    isMaximum = false;

            if (! isMaximum)
                continue;

            // Counts the unbroken run of bands above half the peak, centre included: 2, 4, 6, 4, 2
            // gives 3. A second peak beyond a gap adds nothing.
            int width = 1;

            for (int i = b - 1; i >= 0 && persist[(size_t) i] > 0.5f * peak; --i)
                ++width;

            for (int i = b + 1; i < bands && persist[(size_t) i] > 0.5f * peak; ++i)
                ++width;

            // 24 bands are one octave. The higher neighbour becomes the feature, so a missing side
            // loses to one that exists.
            const float above = b + 24 < bands ? persist[(size_t) b + 24] : noProminence;
            const float below = b - 24 >= 0 ? persist[(size_t) b - 24] : noProminence;
            const float baseline = getPeakBaselineDb (ruleSet, searchIndex, f);

            // The trees look features up by index, so a change to what an entry means also needs
            // trees trained on the new meaning.
            PeakFeatures x;
            x[PeakFeatures::persist] = peak;
            x[PeakFeatures::median] = stats.median[(size_t) b];
            x[PeakFeatures::largest] = stats.largest[(size_t) b];
            x[PeakFeatures::deviation] = stats.deviation[(size_t) b];
            x[PeakFeatures::longTerm] = stats.longTerm[(size_t) b];
            x[PeakFeatures::width] = (float) width;
            x[PeakFeatures::octaveNeighbour] = std::max (above, below);
            x[PeakFeatures::baseline] = baseline;
            x[PeakFeatures::aboveBaseline] = peak - baseline;
            // Counts thirds of an octave above 50 Hz: 100 Hz gives 3 and 400 Hz gives 9.
            x[PeakFeatures::position] = (float) (3.0 * std::log2 (f / lowestHz));
            x[PeakFeatures::search] = s;
            x[PeakFeatures::firstRuleSet + ruleSet] = 1.0f;
            // s is 0 in the narrow search and 1 in the wide one, so these four products are 0 for
            // narrow peaks and repeat the plain value for wide ones.
            x[PeakFeatures::searchTimesPersist] = s * peak;
            x[PeakFeatures::searchTimesLongTerm] = s * stats.longTerm[(size_t) b];
            x[PeakFeatures::searchTimesAboveBaseline] = s * (peak - baseline);
            x[PeakFeatures::searchTimesWidth] = s * (float) width;

            // A narrow peak of 5 dB gets a cut of -3 dB; one of 12 dB would get -7.2 and is held
            // at -6. The peak is above 1 here, so the result is negative.
            float cut = -std::min (search.cutFactor * peak, search.maxCutDb);

            // On a whole mix, presence and low-mid cuts are kept gentle.
            if (ruleSet == 0)
            {
                // Cuts are negative, so max picks the gentler one: -3 dB at 3 kHz becomes -2.
                if (inRange (f, 2000.0, 6000.0))
                    cut = std::max (cut, -2.0f);
                else if (inRange (f, 200.0, 400.0))
                    cut = std::max (cut, -3.0f);
            }

            ScannedPeak entry;
            entry.band = b;
            entry.features = x;
            entry.candidate.frequencyHz = (float) f;
            entry.candidate.q = search.q;
            entry.candidate.cutDb = cut;
            entry.candidate.prominenceDb = peak;
            entry.candidate.score = scorer.score (x);
            entry.candidate.wide = searchIndex == 1;
            found.push_back (entry);
        }
    }
} // namespace

std::vector<PeakCandidate> findPeakCandidates (const SpectrumAccumulator& accumulator, int ruleSet, double sampleRate)
{
    return findPeakCandidates (accumulator, ruleSet, sampleRate, PeakScorer::getBuiltIn());
}

std::vector<ScannedPeak> scanPeakCandidates (const SpectrumAccumulator& accumulator,
                                             int ruleSet,
                                             double sampleRate,
                                             const PeakScorer& scorer)
{
    std::vector<ScannedPeak> found;

    if (accumulator.frameCount <= 7)
        return found;

    BandProfile profile;
    profile.build (accumulator, sampleRate);

    // With only two segments the second-lowest prominence would be the highest, and one loud
    // moment would pass as persistent.
    if (profile.segmentCount <= 2)
        return found;

    // Clamped before it selects a feature slot and a baseline.
    ruleSet = std::clamp (ruleSet, 0, peakRuleSets - 1);

    for (int searchIndex = 0; searchIndex < peakSearches; ++searchIndex)
        scanSearch (profile, searchIndex, ruleSet, scorer, found);

    return found;
}

std::vector<PeakCandidate> findPeakCandidates (const SpectrumAccumulator& accumulator,
                                               int ruleSet,
                                               double sampleRate,
                                               const PeakScorer& scorer)
{
    std::vector<PeakCandidate> result;
    auto found = scanPeakCandidates (accumulator, ruleSet, sampleRate, scorer);
    // The scan clamps its own copy, so this one has to be clamped again before it indexes the
    // thresholds.
    ruleSet = std::clamp (ruleSet, 0, peakRuleSets - 1);

    // Stable, so equal scores keep the scan's order: narrow before wide, and low before high
    // within a search.
    std::stable_sort (found.begin(), found.end(), [] (const ScannedPeak& a, const ScannedPeak& b)
                      { return a.candidate.score > b.candidate.score; });

    // Best first, and each kept band blocks its neighbours from both searches. If 105 scores above
    // 100 and 110, it removes both, although those two are 10 apart.
    std::vector<int> keptBands;

    for (const auto& entry : found)
    {
        // Candidates are band centres: fewer than 8 bands apart is closer than a third of an octave.
        const bool tooClose = std::any_of (keptBands.begin(), keptBands.end(), [&entry] (int kept)
                                           { return std::abs (entry.band - kept) < thinningBands; });

        if (tooClose)
            continue;

        auto candidate = entry.candidate;
        candidate.confidence = candidate.score >= peakHighThreshold[ruleSet]  ? 2
                               : candidate.score >= peakLowThreshold[ruleSet] ? 1
                                                                              : 0;

        // On rule set 0 a peak in this range never reaches the top grade, however high its score.
        if (ruleSet == 0 && inRange (candidate.frequencyHz, 2000.0, 6000.0))
            candidate.confidence = std::min (candidate.confidence, 1);

        result.push_back (candidate);
        keptBands.push_back (entry.band);

        // Checked after the thinning, so dropped neighbours don't use up places.
        if ((int) result.size() == maxCandidates)
            break;
    }

    return result;
}
} // namespace velk
