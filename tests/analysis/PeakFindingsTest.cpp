/*
 * Checks how peaks and holes in the spectrum become findings with titles, suggested moves, gains
 * and numbers, and how placeholders fill the list. Synthetic listens of known height go into
 * findPeakInsights and findHoleInsights, and the records that come back are compared with the
 * expected values and texts. SearchScorer fixes the narrow and wide scores, so a test decides
 * which kind leads. One test merges hand-made peak and hole records, and the last drives the whole
 * processor, from audio fed to its worker to the findings it shows.
 */
#include "analysis/PeakFindings.h"
#include "analysis/AuditionFilter.h"
#include "analysis/BandProfile.h"
#include "processor/FilterDesign.h"
#include "support/PinkNoise.h"
#include "support/SyntheticListen.h"
#include "support/WorkerDriver.h"

#include <gtest/gtest.h>

using namespace vk05test;

namespace
{
// The Unicode minus sign, built from its code point so that it does not depend on the source
// file's encoding. The moves use this character, and a plain hyphen would not compare equal.
const juce::String minus = juce::String::charToString (juce::juce_wchar (0x2212));

// Rule set 1 is the default because 0 brings in the mix limits: an 8 dB ring at 4 kHz would then
// get a cut of 2 dB instead of 4.8.
std::vector<velk::Insight> peaks (const velk::SpectrumAccumulator& listen,
                                  const SearchScorer& scorer,
                                  int ruleSet = 1,
                                  velk::InsightOptions options = {})
{
    return velk::findPeakInsights (options, listen, ruleSet, 48000.0, *scorer.scorer);
}

// The index e counts from 0 and the record's number from 1. Just the first place has the advice to
// play longer; a later placeholder has an empty detail.
void expectPlaceholder (const velk::Insight& r, int e)
{
    EXPECT_TRUE (r.valid);
    EXPECT_TRUE (r.suppressed);
    EXPECT_EQ (r.number, e + 1);
    EXPECT_EQ (r.title, e == 0 ? "Nothing stands out yet" : "Nothing else stands out");
    EXPECT_EQ (r.detail, e == 0 ? "Play a longer, fuller part, then Listen again." : "");
    EXPECT_TRUE (r.move.isEmpty());
    EXPECT_EQ (r.confidence, -1);
    EXPECT_EQ (r.gainDb, 0.0f);
    EXPECT_FALSE (r.first);
}
} // namespace

TEST (PeakFindings, WithNothingToShowSixPlaceholders)
{
    velk::SpectrumAccumulator empty;
    const auto records = velk::findPeakInsights ({}, empty, 0, 48000.0);
    ASSERT_EQ (records.size(), 6u);

    for (int e = 0; e < 6; ++e)
        expectPlaceholder (records[(size_t) e], e);

    // Long enough to analyse, unlike the empty listen, yet without a peak: both lead to the same
    // placeholder.
    const auto flat = makeSteadyListen ({});
    const auto flatRecords = velk::findPeakInsights ({}, *flat, 0, 48000.0);
    ASSERT_EQ (flatRecords.size(), 6u);
    expectPlaceholder (flatRecords[0], 0);
}

// The detail shows the height in whole dB, while the move and the gain round the cut to the
// nearest half dB. For 26/3 dB, 8.67 is shown as 9, and 0.6 x 8.67 = 5.2 becomes 5.0.
TEST (PeakFindings, ANarrowPeaksTexts)
{
    const SearchScorer narrowFirst (1.0f, -1.0f);

    struct Case
    {
        int band;
        float db;
        int ruleSet;
        const char* title;
        juce::String move;
        const char* detail;
        float gain;
    };

    // Cuts of 4.8, 0.8, 5.2 and 2 dB (the mix limit at 4 kHz).
    const Case cases[] = {
        { 122, 8.0f, 1, "Ring around 1.0 kHz", "Try " + minus + "5.0 dB, Q 6", "Sticks out about 8 dB above its surroundings, in a narrow spot, all the way through.", -5.0f },
        { 122, 4.0f / 3.0f, 1, "Ring around 1.0 kHz", "Try " + minus + "1.0 dB, Q 6", "Sticks out about 1 dB above its surroundings, in a narrow spot, all the way through.", -1.0f },
        { 150, 26.0f / 3.0f, 1, "Ring around 2.3 kHz", "Try " + minus + "5.0 dB, Q 6", "Sticks out about 9 dB above its surroundings, in a narrow spot, all the way through.", -5.0f },
        { 170, 8.0f, 0, "Ring around 4.1 kHz", "Try " + minus + "2.0 dB, Q 6", "Sticks out about 8 dB above its surroundings, in a narrow spot, all the way through.", -2.0f },
    };

    for (const auto& c : cases)
    {
        const auto listen = makeSteadyListen ({ bump (c.band, c.db) });
        const auto records = peaks (*listen, narrowFirst, c.ruleSet);
        ASSERT_EQ (records.size(), 6u);

        const auto& r = records[0];
        EXPECT_TRUE (r.valid);
        EXPECT_FALSE (r.suppressed);
        EXPECT_EQ (r.kind, velk::InsightKind::bell);
        EXPECT_NEAR (r.frequencyHz, bandHz (c.band), 0.01);
        EXPECT_EQ (r.q, 6.0f);
        EXPECT_EQ (r.gainDb, c.gain);
        EXPECT_EQ (r.number, 1);
        EXPECT_TRUE (r.first);
        EXPECT_NEAR (r.score, 1.0f, 1e-5f);
        EXPECT_EQ (r.title, c.title);
        EXPECT_EQ (r.move, c.move);
        EXPECT_EQ (r.detail, c.detail);
        EXPECT_FALSE (r.dynamic);
        EXPECT_EQ (r.swingDb, 0.0f);
        EXPECT_FALSE (r.hasAirShelf);

        // Built again from the same listen, so that the expected audition gain comes from this
        // record's own filter laid over the same profile.
        velk::BandProfile profile;
        profile.build (*listen, 48000.0);
        EXPECT_FLOAT_EQ (r.auditionGainDb, velk::estimateAuditionGain (velk::designAuditionFilter (r, 48000.0), profile, 48000.0));
        EXPECT_GT (r.auditionGainDb, 0.0f);

        // Later records are other candidates or placeholders, numbered on.
        for (int e = 1; e < 6; ++e)
        {
            EXPECT_EQ (records[(size_t) e].number, e + 1);
            EXPECT_FALSE (records[(size_t) e].first);

            // Other candidates may follow the ring, such as wide ones at score -1, so just the
            // suppressed records are held to the placeholder form.
            if (records[(size_t) e].suppressed)
                expectPlaceholder (records[(size_t) e], e);
        }
    }
}

TEST (PeakFindings, AWidePeaksTexts)
{
    const SearchScorer wideFirst (-1.0f, 1.0f);
    const auto listen = makeSteadyListen ({ bump (122, 3.0f, 4) });
    const auto records = peaks (*listen, wideFirst);

    const auto& r = records[0];
    EXPECT_EQ (r.title, "Build-up around 1.0 kHz");
    EXPECT_EQ (r.move, "Try " + minus + "2.0 dB, Q 1.0");
    EXPECT_EQ (r.detail, "Sticks out about 3 dB above its surroundings, across a wide area, all the way through.");
    EXPECT_EQ (r.q, 1.0f);
    EXPECT_EQ (r.gainDb, -2.0f);
    EXPECT_FALSE (r.suppressed);
    // The one broad bump gives one finding, so the list is already suppressed from the second
    // record on.
    EXPECT_TRUE (records[1].suppressed);
}

TEST (PeakFindings, APeakThatSwingsAtLeastTheOptionsSwingIsDynamic)
{
    const SearchScorer narrowFirst (1.0f, -1.0f);
    const auto listenOf = [] (std::vector<float> heights)
    {
        std::vector<std::vector<BandShape>> segments;

        for (float h : heights)
            segments.push_back ({ bump (170, h, 2) });

        return makeListen (segments);
    };

    // Two low segments are needed: with one forgiven, a 6 still remains and counts as the
    // persistent height. The cut follows that 6 and not the 9s: 0.6 x 6 = 3.6 is rounded to 3.5,
    // where 9 would lead to 5.5.
    const auto swingsThree = listenOf ({ 6.0f, 6.0f, 9.0f, 9.0f, 9.0f });
    // This copies the record. The vector returned by peaks() is gone at the end of the statement,
    // and a reference into it would dangle.
    const auto r = peaks (*swingsThree, narrowFirst)[0];
    EXPECT_TRUE (r.dynamic);
    EXPECT_EQ (r.swingDb, 3.0f);
    EXPECT_EQ (r.gainDb, -3.5f); // persist 6: the cut is 3.6
    EXPECT_EQ (r.title, "Ring around 4.1 kHz, on and off");
    EXPECT_EQ (r.move, "Try " + minus + "3.5 dB, dynamic");
    EXPECT_EQ (r.detail, "Sticks out in some moments and much less in others (3 dB swing): a dynamic band only cuts when it's there.");
    EXPECT_FALSE (r.suppressed);

    const auto swingsLess = listenOf ({ 6.0f, 6.0f, 8.9f, 8.9f, 8.9f });
    const auto steady = peaks (*swingsLess, narrowFirst)[0];
    EXPECT_FALSE (steady.dynamic);
    EXPECT_NEAR (steady.swingDb, 2.9f, 1e-4f);
    EXPECT_EQ (steady.title, "Ring around 4.1 kHz");
    EXPECT_EQ (steady.move, "Try " + minus + "3.5 dB, Q 6");

    // The same 2.9 dB swing becomes dynamic once the limit drops to 2.5, which shows that the
    // option decides.
    velk::InsightOptions lower;
    lower.dynamicSwingDb = 2.5f;
    EXPECT_TRUE (peaks (*swingsLess, narrowFirst, 1, lower)[0].dynamic);

    // Three segments are too few to judge a swing.
    const auto threeSegments = listenOf ({ 6.0f, 9.0f, 9.0f });
    const auto short3 = peaks (*threeSegments, narrowFirst)[0];
    EXPECT_FALSE (short3.suppressed);
    EXPECT_FALSE (short3.dynamic);
    EXPECT_EQ (short3.swingDb, 0.0f);
}

// Half of 5 dB is 2.5, capped at 2.0; half of 3 dB is 1.5 and stays. A dip of 2.9 dB is under the
// minimum and gives no finding.
TEST (HoleFindings, AHoleOfAtLeast3dBGetsHalfItsDepthUpTo2dB)
{
    struct Case
    {
        float depth;
        const char* move;
        const char* detail;
        float gain;
    };

    const Case cases[] = {
        { 5.0f, "Try +2.0 dB, Q 1.5", "Sits about 5 dB under the area either side of it, all the way through.", 2.0f },
        { 3.0f, "Try +1.5 dB, Q 1.5", "Sits about 3 dB under the area either side of it, all the way through.", 1.5f },
    };

    for (const auto& c : cases)
    {
        // A shape is given as first band, last band and dB; the minus sign turns it into a dip.
        const auto listen = makeSteadyListen ({ { 145 - 3, 145 + 3, -c.depth } }); // band 145 is 1.98 kHz
        const auto holes = velk::findHoleInsights (*listen, 48000.0);
        ASSERT_EQ (holes.size(), 1u) << c.depth;

        const auto& r = holes[0];
        EXPECT_TRUE (r.valid);
        EXPECT_FALSE (r.suppressed);
        EXPECT_EQ (r.kind, velk::InsightKind::bell);
        EXPECT_NEAR (r.frequencyHz, bandHz (145), 0.01);
        EXPECT_EQ (r.q, 1.5f);
        EXPECT_EQ (r.score, c.depth);
        EXPECT_EQ (r.gainDb, c.gain);
        EXPECT_EQ (r.auditionGainDb, 12.0f);
        EXPECT_EQ (r.confidence, 0);
        // Holes come back unnumbered, whereas peaks count from 1.
        EXPECT_EQ (r.number, 0);
        EXPECT_FALSE (r.first);
        EXPECT_FALSE (r.dynamic);
        EXPECT_EQ (r.title, "Hole around 2.0 kHz");
        EXPECT_EQ (r.move, c.move);
        EXPECT_EQ (r.detail, c.detail);
    }

    EXPECT_TRUE (velk::findHoleInsights (*makeSteadyListen ({ { 142, 148, -2.9f } }), 48000.0).empty());
}

// All three dips pass the 3 dB minimum, so it is the limit of two that drops the 4 dB one at band
// 60. The result runs by depth, 6 then 5, not by frequency.
TEST (HoleFindings, OnlyTheTwoDeepestAndOnlyWithMoreThanThreeSegments)
{
    const std::vector<BandShape> dips { { 57, 63, -4.0f }, { 107, 113, -6.0f }, { 157, 163, -5.0f } };

    const auto holes = velk::findHoleInsights (*makeSteadyListen (dips), 48000.0);
    ASSERT_EQ (holes.size(), 2u);
    EXPECT_NEAR (holes[0].frequencyHz, bandHz (110), 0.01);
    EXPECT_NEAR (holes[1].frequencyHz, bandHz (160), 0.01);
    EXPECT_GT (holes[0].score, holes[1].score);

    EXPECT_TRUE (velk::findHoleInsights (*makeSteadyListen (dips, 3), 48000.0).empty());

    velk::SpectrumAccumulator sevenFrames;
    addSegment (sevenFrames, dips, 48000.0, 7);
    EXPECT_TRUE (velk::findHoleInsights (sevenFrames, 48000.0).empty());
}

TEST (HoleFindings, AHoleSilencesPeaksWithinHalfAnOctave)
{
    const auto peakAt = [] (float hz, int number)
    {
        velk::Insight r;
        r.valid = true;
        r.suppressed = false;
        r.frequencyHz = hz;
        r.number = number;
        r.title = "Ring around " + juce::String (hz);
        return r;
    };

    std::vector<velk::Insight> sixPeaks { peakAt (1200.0f, 1), peakAt (5000.0f, 2) };

    // Fills the list up to six, so that adding a hole must push a record out.
    for (int e = 2; e < 6; ++e)
    {
        velk::Insight placeholder;
        placeholder.valid = true;
        placeholder.number = e + 1;
        placeholder.title = "Nothing else stands out";
        sixPeaks.push_back (placeholder);
    }

    velk::Insight hole;
    hole.valid = true;
    hole.suppressed = false;
    hole.frequencyHz = 1600.0f; // 0.415 octave above the first peak
    hole.title = "Hole around 1.6 kHz";

    // The 1200 Hz peak is within half an octave of the hole and is silenced; 5000 Hz is about 1.64
    // octaves away and stays. The order is then peak 2, the hole, the silenced peak 1 with its
    // title cleared, and placeholders 3, 4 and 5.
    const auto list = velk::mergePeakAndHoleFindings (sixPeaks, { hole });
    ASSERT_EQ (list.size(), 6u);
    EXPECT_EQ (list[0].number, 2);
    EXPECT_EQ (list[1].title, "Hole around 1.6 kHz");
    EXPECT_EQ (list[2].number, 1);
    EXPECT_TRUE (list[2].suppressed);
    EXPECT_TRUE (list[2].title.isEmpty());
    EXPECT_EQ (list[3].number, 3);
    EXPECT_EQ (list[5].number, 5); // the last placeholder no longer fits

    const auto noHoles = velk::mergePeakAndHoleFindings (sixPeaks, {});
    ASSERT_EQ (noHoles.size(), 6u);
    EXPECT_EQ (noHoles[0].title, sixPeaks[0].title);
    EXPECT_FALSE (noHoles[0].suppressed);
}

TEST (PeakFindingsEndToEnd, ARingInPinkNoiseIsFoundAfterAListen)
{
    skipStartUpSettle();
    Vk05AudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.startListening();
    // Waits for state 1 so that no audio is fed before the listen is under way.
    ASSERT_TRUE (waitUntil ([&]
                            { return processor.getListenState() == 1; }));

    auto signal = vk05test::pinkNoise (16.0, 3000.0); // a +9 dB ring of Q 8 at 3 kHz

    // Read before audio is fed. Taken later, the count might already include the new findings, and
    // the wait below would never see it rise.
    const int generation = processor.getInsightsGeneration();
    feedWorker (processor, signal);
    ASSERT_TRUE (waitUntil ([&]
                            { return processor.getInsightsGeneration() > generation; }));
    EXPECT_EQ (processor.getListenState(), 2);

    // The list is copied here, so found can point into it for the rest of the test.
    const auto shown = processor.getCurrentInsights();
    const velk::Insight* found = nullptr;

    // Matching just the start of the title also accepts the "on and off" form, as the ring's
    // height can vary from segment to segment in noise.
    for (const auto& r : shown)
        if (r.title.startsWith ("Ring around 3.0 kHz"))
            found = &r;

    ASSERT_NE (found, nullptr) << shown[0].title << " / " << shown[1].title << " / " << shown[2].title;
    EXPECT_TRUE (found->valid);
    EXPECT_FALSE (found->suppressed);
    EXPECT_NEAR (std::log2 (found->frequencyHz / 3000.0f), 0.0, 1.0 / 24.0);
    EXPECT_LT (found->gainDb, 0.0f);
    // At 0.6 of its height a 9 dB ring would ask for a cut of 5.4 dB, so this bound holds because
    // of the limit.
    EXPECT_GE (found->gainDb, -2.0f); // the mix limit in the presence range
    EXPECT_EQ (found->q, 6.0f);
    EXPECT_TRUE (found->first);
}
