#include "analysis/PeakCandidates.h"
#include "support/SyntheticListen.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vk05test;

TEST (PeakCandidatesScan, TooShortAListenGivesNothing)
{
    velk::SpectrumAccumulator twoSegments;
    addSegment (twoSegments, { bump (140, 8.0f) });
    addSegment (twoSegments, { bump (140, 8.0f) });

    EXPECT_TRUE (velk::scanPeakCandidates (twoSegments, 0, 48000.0, velk::PeakScorer::getBuiltIn()).empty());
}

TEST (PeakCandidatesScan, FeaturesOfALoneSteadyRingInTreeOrder)
{
    // A 6 dB ring one band wide on a flat spectrum, the same in all four segments.
    const auto listen = makeSteadyListen ({ bump (150, 6.0f) });
    const auto scanned = velk::scanPeakCandidates (*listen, 3, 48000.0, velk::PeakScorer::getBuiltIn());

    const velk::ScannedPeak* narrow = nullptr;

    for (const auto& s : scanned)
        if (! s.candidate.wide && std::abs (s.candidate.frequencyHz - bandHz (150)) < 0.01)
            narrow = &s;

    ASSERT_NE (narrow, nullptr);
    const auto& x = narrow->features;
    const float hz = (float) bandHz (150);

    EXPECT_NEAR (x[0], 6.0f, 1e-3f); // persist
    EXPECT_NEAR (x[1], 6.0f, 1e-3f); // median
    EXPECT_NEAR (x[2], 6.0f, 1e-3f); // largest
    EXPECT_NEAR (x[3], 0.0f, 1e-3f); // deviation: every segment alike
    EXPECT_NEAR (x[4], 6.0f, 1e-3f); // long-term
    EXPECT_GE (x[5], 1.0f);          // width: a count of bands, the ring's and the edge bins' neighbours
    EXPECT_LE (x[5], 3.0f);
    EXPECT_EQ (x[5], std::round (x[5]));
    EXPECT_NEAR (x[6], 0.0f, 1e-3f); // flat an octave away
    EXPECT_FLOAT_EQ (x[7], velk::getPeakBaselineDb (3, 0, hz));
    EXPECT_NEAR (x[8], 6.0f - x[7], 1e-3f);
    EXPECT_NEAR (x[9], 3.0f * std::log2 (hz / 50.0f), 1e-4f);
    EXPECT_EQ (x[10], 0.0f);

    for (int r = 0; r < 5; ++r)
        EXPECT_EQ (x[11 + r], r == 3 ? 1.0f : 0.0f);

    for (int i = 16; i < 20; ++i)
        EXPECT_EQ (x[i], 0.0f); // search 0 zeroes the products

    EXPECT_EQ (narrow->candidate.score, velk::PeakScorer::getBuiltIn().score (x));
}

TEST (PeakCandidatesScan, FindingsAreTheBestOfTheScan)
{
    std::vector<BandShape> rings;

    for (int i = 0; i < 8; ++i)
        rings.push_back (bump (100 + 12 * i, 4.0f + (float) i)); // half an octave apart

    const auto listen = makeSteadyListen (rings);
    const auto& scorer = velk::PeakScorer::getBuiltIn();
    const auto scanned = velk::scanPeakCandidates (*listen, 0, 48000.0, scorer);
    const auto found = velk::findPeakCandidates (*listen, 0, 48000.0, scorer);

    ASSERT_EQ (found.size(), 6u);
    ASSERT_GE (scanned.size(), 8u);

    // Narrow first, then wide; every score is the scorer's on the features given with it.
    bool seenWide = false;

    for (const auto& s : scanned)
    {
        EXPECT_FALSE (seenWide && ! s.candidate.wide);
        seenWide = seenWide || s.candidate.wide;
        EXPECT_EQ (s.candidate.score, scorer.score (s.features));
        EXPECT_EQ (s.features[10], s.candidate.wide ? 1.0f : 0.0f);
    }

    for (const auto& f : found)
    {
        int matches = 0;

        for (const auto& s : scanned)
            if (s.candidate.frequencyHz == f.frequencyHz && s.candidate.wide == f.wide && s.candidate.score == f.score)
                ++matches;

        EXPECT_EQ (matches, 1) << f.frequencyHz;
    }
}
