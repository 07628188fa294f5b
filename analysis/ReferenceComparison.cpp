/*
 * Compares a listen with a target curve and answers with at most one main move for each of three
 * areas: low, mid and top. compareWithReference picks the target, measures the level offset
 * between listen and target, and has Comparison work out its per-band arrays, which the searches
 * then only read. In each area a search for narrow peaks and one for broad deviations compete by
 * score for a single Move, which is then put into words. Neighbouring cuts are merged before the
 * air check, because that check may take over a top record the merge has just silenced. Audition
 * gains come last, when the filters no longer change.
 */
#include "analysis/ReferenceComparison.h"

#include "analysis/AuditionFilter.h"
#include "analysis/BalanceCurve.h"
#include "analysis/BandMaths.h"
#include "analysis/Focus.h"
#include "analysis/InsightText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velk
{
namespace
{
    // The values are the focus indices that the tuning and wording functions take, so they can't
    // be renumbered here alone.
    enum FocusIndex
    {
        mixFocus = 0,
        guitarFocus = 2,
        reverbFocus = 4,
        bassFocus = 5,
        drumBusFocus = 6,
        keysFocus = 7
    };

    // The values index the result, areaNames and the outsideRange flags, and loops run from
    // lowArea to topArea, so they must stay consecutive and in order of frequency.
    enum Area
    {
        lowArea = 0,
        midArea = 1,
        topArea = 2
    };

    constexpr int minFrames = 8;
    // Two thirds of an octave at 24 bands per octave; with fewer bands no offset is taken and
    // nothing is judged.
    constexpr int minOffsetBands = 16;
    constexpr float offsetFromHz = 100.0f;
    constexpr float offsetToHz = 8000.0f;
    constexpr float quietBelowOffsetDb = 30.0f;
    constexpr float quietLevelDb = -95.0f;
    // Stands for "not measured"; it is low enough to fail the persistence test in findNarrowPeak.
    constexpr float noProminence = -100.0f;
    constexpr float airFromHz = 9000.0f;
    constexpr float airToHz = 13000.0f;
    constexpr float presenceFromHz = 3000.0f;
    constexpr float presenceToHz = 6000.0f;
    constexpr float airShelfHz = 10000.0f;

    const char* const areaNames[] = { "Low", "Mid", "Top" };

    /** One candidate move of an area. */
    struct Move
    {
        bool found = false;
        bool narrow = false;
        InsightKind kind = InsightKind::bell;
        float frequencyHz = 0.0f;
        float gainDb = 0.0f; // before rounding
        float q = 1.0f;
        // The size of the problem in dB as quoted in the text; the gain answers only part of it.
        float amount = 0.0f;
        // Starts at 0, so the first candidate must score above 0 to be taken.
        float score = 0.0f;
    };

    // The Q of a bell of this bandwidth: one octave gives about 1.41. A width of 0 would divide by
    // zero; the callers pass at least 1/24.
    float qFromBandwidth (double octaves) noexcept
    {
        return (float) (1.0 / (2.0 * std::sinh (std::log (2.0) * 0.5 * octaves)));
    }

    bool isPassFilter (InsightKind kind) noexcept
    {
        return kind == InsightKind::highPass || kind == InsightKind::lowPass;
    }

    // A pass filter is stored with a gain of 0 yet removes level, so the sign of the gain alone
    // would miss it.
    bool isLiveCut (const Insight& r) noexcept
    {
        return r.valid && ! r.suppressed && (r.gainDb < 0.0f || isPassFilter (r.kind));
    }

    /** Everything one comparison works from; built once, then read by the area searches. */
    struct Comparison
    {
        // Held by reference, so the options must outlive the comparison.
        const InsightOptions& options;
        int focus = mixFocus;
        FocusTuning tuning {};
        const ReferenceProfile* reference = nullptr; // only when it is used
        TargetCurve target;
        juce::String targetName;
        BandProfile profile;
        int bands = 0;
        float offset = 0.0f;

        // Holds the target without the offset; deviation is the listen minus both.
        std::vector<float> targetDb;
        std::vector<float> deviation;
        std::vector<float> smoothed;
        std::vector<float> localProminence;
        std::vector<float> persistentProminence;
        // Points into this object's own profile, so a copied Comparison would still read the
        // original's. Null until computeArrays has run, and meanSteadiness doesn't check.
        const std::vector<float>* steadiness = nullptr;

        explicit Comparison (const InsightOptions& o) : options (o) {}

        bool isMix() const noexcept { return focus == mixFocus; }
        bool usesReference() const noexcept { return reference != nullptr; }

        float meanSteadiness (int centre, int radius) const noexcept
        {
            // The window is cut off at the ends of the profile and the mean covers only the bands
            // that are left.
            const int lo = std::max (0, centre - radius), hi = std::min (bands - 1, centre + radius);
            double sum = 0.0;

            for (int j = lo; j <= hi; ++j)
                sum += (*steadiness)[(size_t) j];

            return hi >= lo ? (float) (sum / (hi - lo + 1)) : 0.0f;
        }

        // Needs bands, profile, targetDb and offset to be set, and must run before any area is
        // judged.
        void computeArrays()
        {
            const auto n = (size_t) bands;
            deviation.resize (n);
            smoothed.resize (n);
            localProminence.resize (n);
            persistentProminence.assign (n, noProminence);

            for (size_t i = 0; i < n; ++i)
                deviation[i] = profile.meanDb[i] - (targetDb[i] + offset);

            // Averages 13 bands, about half an octave, so that broad moves follow the trend and
            // not single peaks.
            for (int i = 0; i < bands; ++i)
            {
                const int lo = std::max (0, i - 6), hi = std::min (bands - 1, i + 6);
                double sum = 0.0;

                for (int j = lo; j <= hi; ++j)
                    sum += deviation[(size_t) j];

                smoothed[(size_t) i] = (float) (sum / (hi - lo + 1));
                localProminence[(size_t) i] = neighbourProminence (profile.meanDb.data(), bands, i, 0.0f);
            }

            // More than two segments make index 1 below a real second-lowest value, and the size
            // test keeps the row pointers inside segmentDb. If the rows are too short the array
            // stays at noProminence and no narrow peak gets through.
            if (profile.segmentCount > 2 && profile.segmentDb.size() >= (size_t) profile.segmentCount * n)
            {
                std::vector<float> perSegment ((size_t) profile.segmentCount);

                for (int i = 0; i < bands; ++i)
                {
                    for (int k = 0; k < profile.segmentCount; ++k)
                        perSegment[(size_t) k] = neighbourProminence (profile.segmentDb.data() + (size_t) k * n, bands, i, noProminence);

                    std::sort (perSegment.begin(), perSegment.end());
                    persistentProminence[(size_t) i] = perSegment[1]; // second-lowest: one odd segment can't make a peak steady
                }
            }

            steadiness = isMix() ? &profile.steadiness : &profile.consistency;
        }

        // Replaces best only with a higher score, so it can share one Move with the broad search.
        void findNarrowPeak (int first, int last, Move& best) const
        {
            const bool persistent = profile.segmentCount > 2;

            // Two bands at each end of the profile are left out because the maximum test reads two
            // bands either side.
            for (int i = std::max (first, 2); i <= std::min (last, bands - 3); ++i)
            {
                const auto centre = profile.centreHz[(size_t) i];
                const auto lp = localProminence[(size_t) i];
                // A peak the reference has too is allowed for: 9 dB here against 4 dB there leaves
                // an excess of 5. A negative reference value counts as 0, so it can't enlarge the
                // excess.
                const float allowance = usesReference() ? std::max (reference->interpolate (reference->peakDb, centre), 0.0f) : 0.0f;
                const float excess = lp - allowance;
                // In a mix a peak below 400 Hz has to stand out 3 dB further.
                const float threshold = tuning.peakMarginDb + (isMix() && centre < 400.0f ? 3.0f : 0.0f);

                if (! (excess > threshold))
                    continue;

                bool isMaximum = true;

                // Equal neighbours don't disqualify a band, so a flat-topped peak is still found.
                for (int j = i - 2; j <= i + 2 && isMaximum; ++j)
                    isMaximum = localProminence[(size_t) j] <= lp;

                if (! isMaximum)
                    continue;

                const float pp = persistentProminence[(size_t) i];
                const float steady = meanSteadiness (i, 1);

                // With enough segments the second-lowest prominence must reach 60% of the
                // threshold, 3 dB for a threshold of 5. With fewer, steadiness over three bands
                // has to stand in for it.
                if (persistent ? pp < 0.6f * threshold : steady < 0.45f)
                    continue;

                // A matching peak an octave away is a harmonic series, not a resonance.
                if (isMix())
                {
                    const float limit = 0.75f * tuning.peakMarginDb;

                    if ((i >= 24 && localProminence[(size_t) (i - 24)] > limit)
                        || (i + 24 < bands && localProminence[(size_t) (i + 24)] > limit))
                        continue;
                }

                // The weight is the share of the excess that lasts. An excess of 8 over a
                // threshold of 5 with a persistent 4 dB scores 3 * 0.5 * 1.15 = 1.725. The 1.15
                // gives narrow peaks a slight lead over broad moves, whose factor is 1 or 0.8.
                const float weight = persistent ? juce::jlimit (0.0f, 1.0f, pp / excess) : steady;
                const float score = (excess - threshold) * weight * 1.15f;

                if (! (score > best.score))
                    continue;

                // The width is measured where the prominence falls to half its dB value, walking
                // outwards from the centre.
                const float half = lp * 0.5f;
                int lo = i, hi = i;

                while (lo > 0 && localProminence[(size_t) (lo - 1)] > half)
                    --lo;

                while (hi + 1 < bands && localProminence[(size_t) (hi + 1)] > half)
                    ++hi;

                // Five bands are 0.21 octaves and a Q of about 6.9. A single band would give about
                // 35, which the limit below brings down to 8.
                const double octaves = std::max (1, hi - lo + 1) / 24.0;

                best.found = true;
                best.narrow = true;
                best.kind = InsightKind::bell;
                best.frequencyHz = centre;
                // Takes off 60% of the excess, so 5 dB over gives a 3 dB cut unless the focus
                // allows less.
                best.gainDb = -std::min (0.6f * excess, tuning.maxCutDb);
                best.q = juce::jlimit (2.0f, 8.0f, qFromBandwidth (octaves));
                best.amount = excess;
                best.score = score;
            }
        }

        /** How far band i's smoothed deviation may lie beyond the target before a broad move is
            suggested: the reference's spread, the balance curve's, or the focus's margin. */
        float broadMargin (int i, bool excess) const
        {
            const float centre = profile.centreHz[(size_t) i];
            // Below 60 Hz the margins taken from a reference grow by a quarter: a spread of 2
            // gives 3.5, then 4.375. The other margins are not scaled.
            const float lowEndScale = centre < 60.0f ? 1.25f : 1.0f;

            if (excess)
            {
                if (usesReference())
                    return std::max (reference->interpolate (reference->spreadAboveDb, centre) + 1.5f, 2.5f) * lowEndScale;

                // The balance curve's spread is used for an excess only; a dip without a reference
                // falls through to the focus's margin.
                if (target.addBalanceCurve)
                    return std::max (lookupBalanceCurve (centre).spreadAboveDb + 1.0f, tuning.broadMarginDb);
            }
            else if (usesReference())
            {
                return std::max (reference->interpolate (reference->spreadBelowDb, centre) + 1.5f, 2.5f) * lowEndScale;
            }

            return tuning.broadMarginDb;
        }

        /** True when a band of first..last lies outside the reference's normal range. */
        bool liesBeyondNormalRange (int first, int last) const
        {
            // Uses the margins of the broad search but none of its tests for steadiness, extremum
            // or boost floor, so it also sees deviations that search had to pass over.
            for (int i = first; i <= last; ++i)
            {
                const float d = smoothed[(size_t) i];

                if (d >= 0.0f && options.ignoreExcess)
                    continue;

                if (std::abs (d) > broadMargin (i, d >= 0.0f))
                    return true;
            }

            return false;
        }

        void findBroadDeviation (int area, int first, int last, Move& best) const
        {
            const bool withReference = usesReference();

            for (int i = first; i <= last; ++i)
            {
                const float d = smoothed[(size_t) i];
                const bool excess = d >= 0.0f;
                // Multiplying by the sign lets one set of comparisons serve both directions: for a
                // dip of -5, a neighbour at -6 gives 6 > 5 and is the stronger one.
                const float s = excess ? 1.0f : -1.0f;
                const float centre = profile.centreHz[(size_t) i];

                if (excess && options.ignoreExcess)
                    continue;

                // No boost goes below the floor, so a deeper dip down there must not hide the one
                // above it: a low end that falls away towards 30 Hz is still answered.
                const float boostFloorHz = withReference ? 40.0f : 70.0f;
                bool isExtremum = true;

                for (int j = std::max (0, i - 8); j <= std::min (bands - 1, i + 8) && isExtremum; ++j)
                    if (excess || profile.centreHz[(size_t) j] >= boostFloorHz)
                        isExtremum = ! (s * smoothed[(size_t) j] > s * d);

                if (! isExtremum)
                    continue;

                const float m = broadMargin (i, excess);

                // With a reference a dip must lie beyond the margin. Without one, 1 dB under the
                // target is enough to go on, because the comparison with the octaves either side
                // decides further down.
                if (excess ? d <= m : (withReference ? d >= -m : d > -1.0f))
                    continue;

                const float steady = meanSteadiness (i, 6);
                // An excess needs more steadiness than a dip, and a finding without a reference
                // needs more than one with it.
                const float minSteady = excess ? (withReference ? 0.1f : 0.3f) : (withReference ? 0.0f : 0.1f);

                if (steady < minSteady)
                    continue;

                float amount = std::abs (d), beyond = std::abs (d) - m, factor = 1.0f;

                if (! excess)
                {
                    if (! tuning.suggestBoosts || centre < boostFloorHz)
                        continue;

                    if (! withReference)
                    {
                        // Without a reference a dip only counts against the levels an octave either side.
                        if (i < 24 || i + 24 >= bands)
                            continue;

                        // The lower of the two neighbours counts: smoothed levels of 1 and 3
                        // around a dip of -5 give 6. With a margin of 3 that passes the limit of 4
                        // and leaves 3 beyond.
                        amount = std::min (smoothed[(size_t) (i - 24)], smoothed[(size_t) (i + 24)]) - d;

                        if (amount <= tuning.broadMarginDb + 1.0f)
                            continue;

                        beyond = amount - tuning.broadMarginDb;
                    }

                    // A boost scores a fifth less, so a cut with the same steadiness and overshoot
                    // wins.
                    factor = 0.8f;
                }

                const float score = steady * beyond * factor;

                if (! (score > best.score))
                    continue;

                // The width runs to where the deviation has halved and may extend past the edges
                // of the area.
                const float half = std::abs (d) * 0.5f;
                int lo = i, hi = i;

                while (lo > 0 && s * smoothed[(size_t) (lo - 1)] > half)
                    --lo;

                while (hi + 1 < bands && s * smoothed[(size_t) (hi + 1)] > half)
                    ++hi;

                const double octaves = std::max (1, hi - lo + 1) / 24.0;
                // Takes half an octave off in quadrature, roughly what the 13-band smoothing adds:
                // one octave becomes 0.87. The floor of 0.0625 keeps the result at a quarter
                // octave or more, so the root stays real and the Q finite.
                const double effective = std::sqrt (std::max (octaves * octaves - 0.25, 0.0625));

                auto kind = InsightKind::bell;
                float v = centre;

                // The shelf starts below the band that stands out: 10 kHz gives 8 kHz, and 8 kHz
                // is raised from 6.4 to 7 kHz.
                if (area == topArea && v > 7000.0f)
                {
                    kind = InsightKind::highShelf;
                    v = juce::jlimit (7000.0f, 12000.0f, 0.8f * v);
                }

                if (area == lowArea && excess && v < 70.0f)
                {
                    kind = InsightKind::lowShelf;
                    v = 80.0f;
                }

                // Runs after the shelf rules and overrides them, working on the frequency they
                // left: an excess at 10 kHz is first moved to 8 kHz, then becomes a low-pass at
                // 9.6 kHz.
                if (focus == reverbFocus && excess)
                {
                    if (area == topArea)
                    {
                        kind = InsightKind::lowPass;
                        v = juce::jlimit (4000.0f, 14000.0f, 1.2f * v);
                    }
                    else if (area == lowArea)
                    {
                        kind = InsightKind::highPass;
                        v = juce::jlimit (80.0f, 400.0f, 0.9f * v);
                    }
                }

                // With a reference the gain is a share of the whole gap, so 6 dB over gives 3.6
                // dB. Without one it grows from the margin: 3 dB beyond gives 2.6 dB.
                const float cut = withReference ? 0.6f * amount : 0.7f * beyond + 0.5f;
                const float boost = withReference ? 0.5f * amount : 0.6f * beyond + 0.5f;

                best.found = true;
                best.narrow = false;
                best.kind = kind;
                best.frequencyHz = v;
                // A pass filter gets a gain here too. It is never applied, but judgeArea uses it
                // to drop moves that are too small.
                best.gainDb = excess ? -std::min (cut, tuning.maxCutDb) : std::min (boost, tuning.maxBoostDb);
                best.q = juce::jlimit (0.5f, 2.8f, qFromBandwidth (effective));
                best.amount = amount;
                best.score = score;
            }
        }

        // Leaves valid to judgeArea, which has set it by then.
        void describe (Insight& r, const Move& move) const
        {
            const bool passFilter = isPassFilter (move.kind);

            r.suppressed = false;
            r.score = move.score;
            r.kind = move.kind;
            r.frequencyHz = move.frequencyHz;
            r.q = move.q;
            r.gainDb = passFilter ? 0.0f : roundToHalf (move.gainDb);

            const bool excess = move.gainDb < 0.0f || passFilter;
            // Never reads "0 dB": an amount that rounds to 0 is shown as 1.
            const auto amountText = juce::String (std::max (1, juce::roundToInt (move.amount))) + " dB";
            const auto cause = ". Often " + describeCause (focus, move.frequencyHz, excess, move.narrow) + ".";
            const auto frequencyText = formatFrequency (move.frequencyHz);
            const auto problem = nameProblem (focus, move.frequencyHz, excess, move.narrow);

            if (move.kind == InsightKind::highPass)
            {
                r.title = problem;
                r.move = "High-pass at " + frequencyText;
                r.detail = amountText + " of low end over " + targetName + cause;
                return;
            }

            if (move.kind == InsightKind::lowPass)
            {
                r.title = problem;
                r.move = "Low-pass at " + frequencyText;
                r.detail = amountText + " of top end over " + targetName + cause;
                return;
            }

            const bool shelf = move.kind == InsightKind::lowShelf || move.kind == InsightKind::highShelf;
            r.title = problem + (move.narrow ? " at " : " around ") + frequencyText;
            // Quotes the rounded gain from the record, so the text and the filter agree.
            r.move = "Try " + formatGain (r.gainDb) + (shelf ? juce::String (" shelf") : ", Q " + juce::String (move.q, 1));

            if (move.narrow)
                r.detail = "A steady " + amountText + " peak" + cause;
            else if (excess)
                r.detail = amountText + " over " + targetName + cause;
            else if (! usesReference())
                r.detail = "A " + amountText + " dip" + cause;
            else
                r.detail = amountText + " under your reference" + cause;

            // Replaces the cause when the move leaves more than 3 dB of the gap open, as with a 12
            // dB gap and a 6 dB cut. Pass filters have returned by now.
            if (usesReference() && ! move.narrow && move.amount > std::abs (r.gainDb) + 3.0f)
                r.detail = amountText + (excess ? " over" : " under") + " your reference. A big gap, so go in steps.";
        }

        /** Fills the area's record. Returns true when it reads "Close to your reference" while a
            band of the area lies outside the reference's normal range: a move the rules could not
            answer (too unsteady, or below the boost floor), not a close match. */
        bool judgeArea (int area, Insight& r) const
        {
            const float from = area == lowArea ? tuning.lowFromHz : (area == midArea ? tuning.midFromHz : tuning.topFromHz);
            const float to = area == lowArea ? tuning.lowToHz : (area == midArea ? tuning.midToHz : tuning.topToHz);

            int first = -1, last = -1;

            for (int i = 0; i < bands; ++i)
            {
                const auto f = profile.centreHz[(size_t) i];

                // The upper limit is excluded, so where two areas share a limit a band on it falls
                // into the upper one only.
                if (f >= from && f < to)
                {
                    if (first < 0)
                        first = i;

                    last = i;
                }
            }

            // No band of the profile lies in this area; the record is left untouched.
            if (first < 0)
                return false;

            r.valid = true;

            float largestAboveTarget = -std::numeric_limits<float>::infinity();
            float loudest = -std::numeric_limits<float>::infinity();

            for (int i = first; i <= last; ++i)
            {
                largestAboveTarget = std::max (largestAboveTarget, profile.meanDb[(size_t) i] - targetDb[(size_t) i]);
                loudest = std::max (loudest, profile.meanDb[(size_t) i]);
            }

            // With an offset of -20, an area whose best band lies more than 50 dB under the target
            // counts as silent, as does one with no band at -95 dB or above. The record stays
            // valid but suppressed, so there is a line to show and no filter.
            if (largestAboveTarget < offset - quietBelowOffsetDb || loudest < quietLevelDb)
            {
                r.suppressed = true;
                r.title = "Not much here";
                r.detail = "Too little level in this range to judge.";
                return false;
            }

            // Both searches write to the same Move and replace it only with a strictly higher
            // score, so on a tie the narrow peak stays.
            Move best;
            findNarrowPeak (first, last, best);
            findBroadDeviation (area, first, last, best);

            // Outside a mix, a move of less than 1 dB before rounding is not worth suggesting.
            if (best.found && ! isMix() && std::abs (best.gainDb) < 1.0f)
                best.found = false;

            if (! best.found)
            {
                r.suppressed = true;
                r.title = usesReference() ? "Close to your reference" : "Looks balanced";
                r.detail = usesReference() ? "Within your reference's normal range." : "Nothing here stands out enough to change.";
                return usesReference() && liesBeyondNormalRange (first, last);
            }

            describe (r, best);
            return false;
        }

        void suggestAir (InsightSet& result, double sampleRate) const
        {
            // The whole air range has to lie below 0.45 of the sample rate: 32 kHz gives 14.4 kHz
            // and passes, 24 kHz gives 10.8 kHz and does not.
            if (! usesReference() || ! tuning.suggestBoosts || focus == guitarFocus || focus == bassFocus || ! (0.45 * sampleRate > 13000.0))
                return;

            // Air is judged against presence, not against the overall level, so the offset cancels
            // out: -4 in the air range and +1 in the presence range give -5.
            const float tilt = bandAverage (deviation, profile, airFromHz, airToHz) - bandAverage (deviation, profile, presenceFromHz, presenceToHz);

            double steadySum = 0.0;
            int steadyBands = 0;

            for (int i = 0; i < bands; ++i)
            {
                const auto f = profile.centreHz[(size_t) i];

                if (f >= airFromHz && f < airToHz)
                {
                    steadySum += (*steadiness)[(size_t) i];
                    ++steadyBands;
                }
            }

            // Without a band in the range this is 0, which fails the 0.15 needed below.
            const float airSteadiness = steadyBands > 0 ? (float) (steadySum / steadyBands) : 0.0f;
            const auto airAmountText = juce::String (juce::roundToInt (std::abs (tilt))) + " dB";
            const float dullLimit = std::max (reference->airSpreadBelowDb + 1.5f, 2.5f);
            const float brightLimit = std::max (reference->airSpreadAboveDb + 1.5f, 2.5f);

            auto& top = result[topArea];

            if (tilt < -dullLimit && top.valid && airSteadiness >= 0.15f)
            {
                // A tilt of -6 with a limit of 2.5 lacks 3.5 dB, which asks for 0.3 * 3.5 + 1 =
                // 2.05 dB before rounding and the focus's cap.
                const float lack = -tilt - dullLimit;
                const float boost = roundToHalf (std::min (0.3f * lack + 1.0f, tuning.maxBoostDb));
                const auto boostText = "+" + juce::String (boost, 1);

                if (top.suppressed)
                {
                    // Every field of the move is overwritten, since the record may be one that
                    // mergeCuts has just silenced.
                    top.suppressed = false;
                    top.kind = InsightKind::highShelf;
                    top.frequencyHz = airShelfHz;
                    top.q = 1.0f;
                    top.gainDb = boost;
                    top.score = lack;
                    top.title = "Dull top";
                    top.move = "Try " + boostText + " dB shelf at 10 kHz";
                    top.detail = airAmountText + " less air than " + targetName + ". Often " + describeCause (focus, airShelfHz, false, false) + ".";
                }
                else if (top.kind == InsightKind::bell && top.gainDb < 0.0f && top.frequencyHz < 7000.0f)
                {
                    // A bell cut below 7 kHz keeps its own move and carries the shelf as a second
                    // one. Other live top moves are left as they are.
                    top.hasAirShelf = true;
                    top.airKind = InsightKind::highShelf;
                    top.airFrequencyHz = airShelfHz;
                    top.airQ = 1.0f;
                    top.airGainDb = boost;
                    top.title += ", dull top";
                    top.move += ", " + boostText + " dB air";

                    // Cuts off the cause and puts the air amount in its place: "A steady 5 dB
                    // peak" goes on with ", and 4 dB less air." The marker has to match the
                    // wording in describe.
                    const int cause = top.detail.indexOf (". Often");
                    top.detail = (cause >= 0 ? top.detail.substring (0, cause) : top.detail) + ", and " + airAmountText + " less air.";
                }

                return;
            }

            // Only a suppressed record is taken over; a top area with a live move keeps it.
            if (tilt > brightLimit && top.valid && top.suppressed && airSteadiness >= 0.15f)
            {
                const float surplus = tilt - brightLimit;
                const float cut = roundToHalf (-std::min (0.3f * surplus + 1.0f, tuning.maxCutDb));

                top.suppressed = false;
                top.kind = InsightKind::highShelf;
                top.frequencyHz = airShelfHz;
                top.q = 1.0f;
                top.gainDb = cut;
                top.score = surplus;
                top.title = "Bright top";
                top.move = "Try " + formatGain (cut) + " shelf at 10 kHz";
                top.detail = airAmountText + " more air than your reference. Often " + describeCause (focus, airShelfHz, true, false) + ".";
            }
        }
    };

    /** Two neighbouring areas cutting within an octave of each other: one move does both. */
    void mergeCuts (InsightSet& result, int lower, int upper)
    {
        auto& a = result[(size_t) lower];
        auto& b = result[(size_t) upper];

        if (! isLiveCut (a) || ! isLiveCut (b))
            return;

        // Less than an octave apart: 200 and 350 Hz are 0.81 octaves apart and merge, 200 and 400
        // Hz don't.
        if (! (std::abs (std::log2 ((double) a.frequencyHz / b.frequencyHz)) < 1.0))
            return;

        // Goes by shape, not by which search found it: narrow peaks have a Q of at least 2, but a
        // broad bell can reach 2.8 and then counts as narrow too.
        const bool narrowA = a.kind == InsightKind::bell && a.q >= 2.0f;
        const bool narrowB = b.kind == InsightKind::bell && b.q >= 2.0f;
        // If just one is narrow it stays, as a broad cut can't replace it. Otherwise the higher
        // score stays, and the lower area on a tie.
        const bool lowerStays = narrowA != narrowB ? narrowA : a.score >= b.score;

        auto& covered = lowerStays ? b : a;
        // Once suppressed it is no longer a live cut, so a mid move covered by the low one can't
        // go on to cover the top.
        covered.suppressed = true;
        covered.score = 0.0f;
        covered.move = {};
        covered.title = juce::String ("Covered by the ") + areaNames[lowerStays ? lower : upper] + " move";
        covered.detail = "Same area, so one move does both.";
    }
} // namespace

float TargetCurve::valueAt (float hz) const noexcept
{
    if (useReference && reference != nullptr)
        return reference->interpolate (reference->medianDb, hz);

    const double f = hz;
    // The tilt turns around 1 kHz, where it adds nothing; -3 dB per octave gives -6 at 4 kHz. The
    // frequency must be above 0.
    double value = tiltDbPerOctave * std::log2 (f / 1000.0);

    if (f > 8000.0)
        value -= 3.0 * std::log2 (f / 8000.0); // finished records fall away faster in the top octave

    if (addBalanceCurve)
        value += lookupBalanceCurve (hz).meanDb;

    return (float) value;
}

float bandAverage (const std::vector<float>& values, const BandProfile& profile, float fromHz, float toHz) noexcept
{
    // The shortest of the three lengths keeps every index inside both arrays, and a negative band
    // count is treated as 0.
    const auto n = std::min ({ values.size(), profile.centreHz.size(), (size_t) std::max (profile.bandCount, 0) });
    double sum = 0.0;
    int count = 0;

    for (size_t i = 0; i < n; ++i)
    {
        const auto f = profile.centreHz[i];

        if (f >= fromHz && f < toHz)
        {
            sum += values[i];
            ++count;
        }
    }

    // A range without bands gives 0, which looks the same as a true average of 0; callers that
    // care must count the bands themselves.
    return count > 0 ? (float) (sum / count) : 0.0f;
}

InsightSet compareWithReference (const InsightOptions& options,
                                 const SpectrumAccumulator& accumulator,
                                 int focusIndex,
                                 double sampleRate,
                                 const ReferenceProfile* reference)
{
    InsightSet result;

    // Too short a listen returns the records as constructed, with nothing judged.
    if (accumulator.frameCount < minFrames)
        return result;

    Comparison c (options);
    // An index outside 0 to 7 is treated as a mix.
    c.focus = focusIndex >= 0 && focusIndex <= 7 ? focusIndex : mixFocus;
    c.tuning = getFocusTuning (c.focus);
    c.profile.build (accumulator, sampleRate);
    c.bands = c.profile.bandCount;

    // The single place that decides whether the reference counts. A profile with too few bands, or
    // a focus that doesn't use one, leaves the pointer null, and the rest asks usesReference.
    if (reference != nullptr && reference->bandCount >= ReferenceProfile::minUsableBands && focusUsesReference (c.focus))
        c.reference = reference;

    c.target.useReference = c.usesReference();
    c.target.reference = c.reference;
    c.target.tiltDbPerOctave = c.tuning.tiltDbPerOctave;
    // The balance curve stands in for a reference in a mix only; other focuses are held against
    // the plain tilt.
    c.target.addBalanceCurve = ! c.usesReference() && c.isMix();

    if (c.usesReference())
        c.targetName = "your reference";
    else if (c.isMix())
        c.targetName = "finished records";
    else
        c.targetName = "a balanced " + getFocusNames()[c.focus].toLowerCase();

    c.targetDb.resize ((size_t) c.bands);
    std::vector<float> differences;

    for (int i = 0; i < c.bands; ++i)
    {
        const auto f = c.profile.centreHz[(size_t) i];
        c.targetDb[(size_t) i] = c.target.valueAt (f);

        // Only bands from 100 Hz to 8 kHz set the offset, so the extremes of the spectrum can't
        // shift the level everything is judged by.
        if (f >= offsetFromHz && f <= offsetToHz)
            differences.push_back (c.profile.meanDb[(size_t) i] - c.targetDb[(size_t) i]);
    }

    if ((int) differences.size() < minOffsetBands)
        return result;

    // The upper median: the listen's own level, whatever the loudness of either recording.
    const auto middle = differences.begin() + (std::ptrdiff_t) (differences.size() / 2);
    // Puts just the middle value in its place, which is enough here. It reorders the differences,
    // so they no longer match the bands.
    std::nth_element (differences.begin(), middle, differences.end());
    c.offset = *middle;

    // Has to wait for both targetDb and the offset, since every deviation is taken from their sum.
    c.computeArrays();

    bool outsideRange[3] = {};

    for (int area = lowArea; area <= topArea; ++area)
        outsideRange[area] = c.judgeArea (area, result[(size_t) area]);

    // Low and mid go first; a mid move silenced here takes no part in the second merge.
    mergeCuts (result, lowArea, midArea);
    mergeCuts (result, midArea, topArea);

    // Comes before the clearing below, so an area the air shelf has answered is live again and
    // keeps its record.
    c.suggestAir (result, sampleRate);

    // An area outside the reference's range that nothing answered is not close to it: say nothing.
    for (int area = lowArea; area <= topArea; ++area)
        if (outsideRange[area] && result[(size_t) area].suppressed)
            result[(size_t) area] = Insight {};

    int live = 0;
    int firstIndex = -1;

    for (size_t i = 0; i < result.size(); ++i)
    {
        auto& r = result[i];

        if (! r.valid || r.suppressed)
            continue;

        r.auditionGainDb = estimateAuditionGain (designAuditionFilter (r, sampleRate), c.profile, sampleRate);
        ++live;

        // Strictly higher, so on a tie the lower area stays first.
        if (firstIndex < 0 || r.score > result[(size_t) firstIndex].score)
            firstIndex = (int) i;
    }

    // A single live move isn't marked, as there is nothing to do it before.
    if (live >= 2)
        result[(size_t) firstIndex].first = true;

    return result;
}
} // namespace velk
