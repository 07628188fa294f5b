/*
 * Feeds synthetic listens, built segment by segment from band shapes, to velk::findPeakCandidates
 * and checks which peaks come back, in what order, and with what cut and confidence. Scorers with
 * fixed outputs or hand-built trees make the expected scores known in advance; the built-in one is
 * used where count and order are what matter. Calls go through candidates(), which returns the
 * list that the tests inspect directly or through hasCandidateAt(). Positions are band numbers, 24
 * to the octave. A test at another sample rate must give it to both the listen and the search.
 */
#include "analysis/PeakCandidates.h"
#include "support/SyntheticListen.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vk05test;

namespace
{
// Narrow candidates score 1, wide ones -1: the scan and the thinning, not the trained trees.
const SearchScorer& narrowFirst()
{
    static const SearchScorer s (1.0f, -1.0f);
    return s;
}

std::vector<velk::PeakCandidate> candidates (const velk::SpectrumAccumulator& listen,
                                             int ruleSet = 1,
                                             double sampleRate = 48000.0,
                                             const velk::PeakScorer* scorer = nullptr)
{
    return velk::findPeakCandidates (listen, ruleSet, sampleRate, scorer != nullptr ? *scorer : *narrowFirst().scorer);
}

// The tolerance is a hundredth of a band, the neighbouring band being 1.0 away, so a match means
// the peak sits on this band's centre.
bool hasCandidateAt (const std::vector<velk::PeakCandidate>& found, int band)
{
    for (const auto& c : found)
        if (std::abs (24.0 * std::log2 (c.frequencyHz / bandHz (band))) < 0.01)
            return true;

    return false;
}
} // namespace

// The same 8 dB ring is used throughout, so length alone decides the outcome. At the end a single
// frame, added to the unfinished third segment, turns an empty result into a find.
TEST (PeakCandidates, TooShortAListenGivesNothing)
{
    const std::vector<BandShape> ring { bump (140, 8.0f) };

    velk::SpectrumAccumulator sevenFrames;
    addSegment (sevenFrames, ring, 48000.0, 7);
    EXPECT_TRUE (candidates (sevenFrames).empty());

    velk::SpectrumAccumulator twoSegments;
    addSegment (twoSegments, ring);
    addSegment (twoSegments, ring);
    EXPECT_TRUE (candidates (twoSegments).empty());

    velk::SpectrumAccumulator thirdTooShort; // a segment needs more than 15 frames to count
    addSegment (thirdTooShort, ring);
    addSegment (thirdTooShort, ring);
    addSegment (thirdTooShort, ring, 48000.0, 15);
    EXPECT_TRUE (candidates (thirdTooShort).empty());

    addSegment (thirdTooShort, ring, 48000.0, 1); // 16 frames now
    EXPECT_TRUE (hasCandidateAt (candidates (thirdTooShort), 140));
}

// One segment may miss the peak, and the reported height comes from the rest: 6, 6, 0, 6 gives 6
// dB, not the mean of 4.5. With 6, 0, 0, 6 a zero remains after one is forgiven, and nothing is
// reported.
TEST (PeakCandidates, APeakMustBeThereInAllSegmentsButOne)
{
    const std::vector<BandShape> ring { bump (150, 6.0f) }, flat;

    const auto missingOnce = makeListen ({ ring, ring, flat, ring });
    const auto found = candidates (*missingOnce);
    ASSERT_EQ (found.size(), 1u);
    EXPECT_NEAR (found[0].frequencyHz, bandHz (150), 0.01);
    EXPECT_NEAR (found[0].prominenceDb, 6.0f, 1e-3f);
    EXPECT_FALSE (found[0].wide);
    EXPECT_EQ (found[0].q, 6.0f);

    EXPECT_TRUE (candidates (*makeListen ({ flat, flat, ring, flat })).empty());
    EXPECT_TRUE (candidates (*makeListen ({ ring, flat, flat, ring })).empty());
}

// At 24 bands to the octave a third is 8 bands. The limit is strict: 7 bands apart leaves one
// candidate, exactly 8 keeps both.
TEST (PeakCandidates, PeaksCloserThanAThirdOfAnOctaveGiveOneCandidate)
{
    struct Case
    {
        int apartBands;
        size_t expected;
    };

    for (const auto& c : { Case { 6, 1u }, Case { 7, 1u }, Case { 8, 2u }, Case { 12, 2u } })
    {
        const auto listen = makeSteadyListen ({ bump (140, 6.0f), bump (140 + c.apartBands, 6.0f) });
        EXPECT_EQ (candidates (*listen).size(), c.expected) << c.apartBands << " bands apart";
    }
}

// A narrow peak's cut starts at 0.6 of its height, here 0.6 x 8 = 4.8 dB, and a mix limit replaces
// it where that is smaller: 3 dB at 300 Hz, 2 dB at 4 kHz. The 4 kHz limit also holds confidence
// at 1, although the score would earn 2.
TEST (PeakCandidates, CutsFollowTheSearchAndTheMixLimits)
{
    // Scores above every rule set's high threshold: confidence 2 unless a limit caps it.
    const float top = *std::max_element (velk::peakHighThreshold, velk::peakHighThreshold + velk::peakRuleSets) + 1.0f;
    const SearchScorer wideFirst (-top, top), narrowHigh (top, -top);

    struct Case
    {
        const char* what;
        int ruleSet;
        int band;
        int halfWidth;
        // Being a reference, this needs wideFirst and narrowHigh to outlive the table, so both are
        // declared ahead of it.
        const velk::PeakScorer& scorer;
        float cut;
        int confidence;
    };

    // Band 170 is 4.07 kHz, 122 is 1.02 kHz, 80 is 302 Hz.
    const Case cases[] = {
        { "mix, 4 kHz narrow", 0, 170, 0, *narrowHigh.scorer, -2.0f, 1 },
        { "vocal, 4 kHz narrow", 1, 170, 0, *narrowHigh.scorer, -4.8f, 2 },
        { "mix, 1 kHz narrow", 0, 122, 0, *narrowHigh.scorer, -4.8f, 2 },
        { "mix, 300 Hz narrow", 0, 80, 0, *narrowHigh.scorer, -3.0f, 2 },
        { "vocal, 1 kHz wide", 1, 122, 4, *wideFirst.scorer, -4.0f, 2 },
        { "mix, 4 kHz wide", 0, 170, 4, *wideFirst.scorer, -2.0f, 1 },
    };

    for (const auto& c : cases)
    {
        const auto listen = makeSteadyListen ({ bump (c.band, 8.0f, c.halfWidth) });
        const auto found = candidates (*listen, c.ruleSet, 48000.0, &c.scorer);
        ASSERT_FALSE (found.empty()) << c.what;
        // One band is 1/24 octave, so this accepts a peak found one band off centre but not two.
        EXPECT_NEAR (std::log2 (found[0].frequencyHz / bandHz (c.band)), 0.0, 1.1 / 24.0) << c.what;
        EXPECT_EQ (found[0].wide, c.halfWidth > 0) << c.what;
        EXPECT_NEAR (found[0].cutDb, c.cut, 1e-4f) << c.what;
        EXPECT_EQ (found[0].confidence, c.confidence) << c.what;
    }
}

// Scores lie 0.01 either side of each threshold, far more than the 1e-5 allowed for rounding, so
// rounding cannot move a case into another bucket.
TEST (PeakCandidates, ConfidenceFollowsTheRuleSetsThresholds)
{
    const auto listen = makeSteadyListen ({ bump (122, 8.0f) });

    for (int r = 0; r < 5; ++r)
    {
        struct Case
        {
            float score;
            int confidence;
        };

        // A rule set whose thresholds coincide has no confidence-1 bucket.
        const float high = velk::peakHighThreshold[r], low = velk::peakLowThreshold[r];
        // If both thresholds were 2, 1.99 would miss the low one and give 0, while 2.01 would
        // reach the high one and give 2. The conditions also cover thresholds less than 0.01
        // apart.
        const Case cases[] = {
            { high + 0.01f, 2 },
            { high - 0.01f, high - 0.01f >= low ? 1 : 0 },
            { low + 0.01f, low + 0.01f >= high ? 2 : 1 },
            { low - 0.01f, 0 },
        };

        for (const auto& c : cases)
        {
            const SearchScorer s (c.score, -10.0f);
            const auto found = candidates (*listen, r, 48000.0, s.scorer.get());
            ASSERT_FALSE (found.empty());
            EXPECT_NEAR (found[0].score, c.score, 1e-5f);
            EXPECT_EQ (found[0].confidence, c.confidence) << "rule set " << r << ", score " << c.score;
        }
    }
}

TEST (PeakCandidates, NothingAtTheProfilesEdgesOrOutside50HzTo12kHz)
{
    // At 8 kHz the profile ends at band 165 (3.5 kHz): band 164 is next to the end, 163 is not.
    EXPECT_TRUE (candidates (*makeSteadyListen ({ bump (164, 8.0f) }, 4, 8000.0), 1, 8000.0).empty());
    EXPECT_TRUE (hasCandidateAt (candidates (*makeSteadyListen ({ bump (163, 8.0f) }, 4, 8000.0), 1, 8000.0), 163));

    // Band 208 is 12.2 kHz, 207 is 11.8 kHz. The wide search still sees the 12.2 kHz peak from
    // the bands below it, but no candidate lies above 12 kHz.
    for (const auto& c : candidates (*makeSteadyListen ({ bump (208, 8.0f) })))
    {
        EXPECT_TRUE (c.wide);
        EXPECT_LE (c.frequencyHz, 12000.0f);
    }

    EXPECT_TRUE (hasCandidateAt (candidates (*makeSteadyListen ({ bump (207, 8.0f) })), 207));

    // Band 10 is about 40 Hz and band 212 about 13.7 kHz, a strong peak beyond each limit.
    // Whatever the search picks up from them must still lie inside the range.
    for (const auto& c : candidates (*makeSteadyListen ({ bump (10, 12.0f), bump (212, 12.0f) })))
    {
        EXPECT_GE (c.frequencyHz, 50.0f);
        EXPECT_LE (c.frequencyHz, 12000.0f);
    }
}

// Rings 12 bands apart are beyond the 8-band thinning distance, so it is the limit of six that
// drops two of the eight. With narrowFirst the narrow scores tie at 1, hence >= rather than > in
// the order check.
TEST (PeakCandidates, AtMostSixBestFirst)
{
    std::vector<BandShape> rings;

    for (int i = 0; i < 8; ++i)
        rings.push_back (bump (100 + 12 * i, 6.0f)); // half an octave apart, 540 Hz to 6.1 kHz

    const auto listen = makeSteadyListen (rings);

    for (const velk::PeakScorer* scorer : { (const velk::PeakScorer*) narrowFirst().scorer.get(), &velk::PeakScorer::getBuiltIn() })
    {
        const auto found = candidates (*listen, 1, 48000.0, scorer);
        ASSERT_EQ (found.size(), 6u);

        for (size_t i = 1; i < found.size(); ++i)
            EXPECT_GE (found[i - 1].score, found[i].score);
    }
}

TEST (PeakCandidates, OctaveNeighboursOutsideTheProfileReadMinus100)
{
    // The tree adds 10 when feature 6 is -100 (not above -99.5).
    TreeTableBuilder b;
    // A value above the threshold goes to node 2, the rest to node 1, so a reading of -100
    // collects the 10 and an ordinary level adds nothing.
    b.tree ({ TreeTableBuilder::split (velk::PeakFeatures::octaveNeighbour, -99.5f, 1, 2),
              TreeTableBuilder::leaf (10.0f),
              TreeTableBuilder::leaf (0.0f) })
        .fill();
    const velk::PeakScorer scorer (b.table());

    // At 200 Hz the profile has 39 bands: band 20 has no band an octave either side.
    const auto tiny = candidates (*makeSteadyListen ({ bump (20, 8.0f) }, 4, 200.0), 1, 200.0, &scorer);
    // Bands 0 to 38 exist here and an octave is 24 bands, so 20 - 24 and 20 + 24 both fall
    // outside. Band 122 below has both neighbours, 98 and 146.
    ASSERT_FALSE (tiny.empty());
    EXPECT_EQ (tiny[0].score, velk::peakBaseScore + 10.0f);

    const auto full = candidates (*makeSteadyListen ({ bump (122, 8.0f) }), 1, 48000.0, &scorer);
    ASSERT_FALSE (full.empty());
    EXPECT_EQ (full[0].score, velk::peakBaseScore);
}

// Rule set r sets feature 11 + r to 1 and the other indicators to 0. Values out of range go to the
// nearest end: -3 becomes 0 and shows in feature 11, 9 becomes 4 and shows in feature 15. Each
// tree probes one indicator, so the score tells whether it was set.
TEST (PeakCandidates, TheRuleSetIsClampedAndShownByItsIndicator)
{
    const auto listen = makeSteadyListen ({ bump (122, 8.0f) });

    for (const auto& [given, expectedIndicator] : std::vector<std::pair<int, int>> { { -3, 11 }, { 0, 11 }, { 2, 13 }, { 4, 15 }, { 9, 15 } })
    {
        for (int indicator = 11; indicator <= 15; ++indicator)
        {
            TreeTableBuilder b;
            b.tree ({ TreeTableBuilder::split (indicator, 0.5f, 1, 2), TreeTableBuilder::leaf (0.0f), TreeTableBuilder::leaf (10.0f) }).fill();
            const velk::PeakScorer scorer (b.table());

            const auto found = candidates (*listen, given, 48000.0, &scorer);
            ASSERT_FALSE (found.empty());
            const float expected = velk::peakBaseScore + (indicator == expectedIndicator ? 10.0f : 0.0f);
            EXPECT_EQ (found[0].score, expected) << "rule set " << given << ", feature " << indicator;
        }
    }
}
