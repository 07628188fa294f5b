/*
 * Checks the biquad that designAuditionFilter builds from a finding and the lift in dB that
 * estimateAuditionGain derives for it. Expected responses come from analog prototypes evaluated at
 * bilinear-warped frequencies, so the design is compared with separate arithmetic instead of
 * stored coefficients. The lift tests work out the share of power the filter passes, turn it into
 * decibels, take off 3 dB and expect the result held between 0 and 24 dB.
 */
#include "analysis/AuditionFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using namespace velk;

namespace
{
constexpr double rate = 48000.0;
constexpr double pi = 3.14159265358979323846;

// Evaluates the transfer function on the unit circle, with z1 as one sample of delay. The
// denominator starts at 1.0, so the coefficients must already be divided by a0. sampleRate has to
// be the rate the filter was designed for.
double magnitudeAt (const vk05::BiquadCoeffs& c, double hz, double sampleRate = rate)
{
    const auto z1 = std::polar (1.0, -2.0 * pi * hz / sampleRate);
    const auto num = c.b0 + c.b1 * z1 + c.b2 * z1 * z1;
    const auto den = 1.0 + c.a1 * z1 + c.a2 * z1 * z1;
    return std::abs (num / den);
}

enum class Prototype
{
    lowPass,
    highPass,
    bandPass
};

/** The analog second-order prototype at the frequency the bilinear transform maps hz to. */
double prototypeAt (Prototype type, double cornerHz, double q, double hz, double sampleRate = rate)
{
    // The ratio is 1 at the corner, which makes s equal to j and den equal to j / q. The low- and
    // high-pass then read q and the band-pass reads 1.
    const double warped = std::tan (pi * hz / sampleRate) / std::tan (pi * cornerHz / sampleRate);
    const std::complex<double> s (0.0, warped);
    const auto den = s * s + s / q + 1.0;

    switch (type)
    {
        case Prototype::lowPass:
            return std::abs (1.0 / den);
        case Prototype::highPass:
            return std::abs (s * s / den);
        case Prototype::bandPass:
        default:
            return std::abs ((s / q) / den);
    }
}

Insight finding (InsightKind kind, float hz, float q = 1.0f)
{
    Insight insight;
    insight.valid = true;
    insight.suppressed = false;
    insight.kind = kind;
    insight.frequencyHz = hz;
    insight.q = q;
    return insight;
}

BandProfile profileOf (const std::vector<float>& centres, const std::vector<float>& powers)
{
    BandProfile profile;
    profile.bandCount = (int) centres.size();
    profile.centreHz = centres;
    profile.power = powers;
    return profile;
}
} // namespace

TEST (AuditionFilter, EachKindIsolatesItsPart)
{
    struct Case
    {
        InsightKind kind;
        float hz;
        Prototype prototype;
        double cornerHz;
        double q;
    };

    // The filter keeps the part of the spectrum the move would change: a low shelf or high-pass is
    // heard through a low-pass, a high shelf or low-pass through a high-pass. The high-pass row
    // puts its corner at 1.5 times the finding, 100 Hz to 150 Hz, and the bell row turns Q 1 into
    // 0.65.
    const Case cases[] = {
        { InsightKind::bell, 1000.0f, Prototype::bandPass, 1000.0, 0.65 },
        { InsightKind::lowShelf, 200.0f, Prototype::lowPass, 200.0, 0.7071 },
        { InsightKind::highShelf, 2000.0f, Prototype::highPass, 2000.0, 0.7071 },
        { InsightKind::highPass, 100.0f, Prototype::lowPass, 150.0, 0.7071 },
        { InsightKind::lowPass, 2000.0f, Prototype::highPass, 2000.0, 0.7071 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.kind);
        const auto filter = designAuditionFilter (finding (c.kind, c.hz), rate);

        for (double ratio : { 0.1, 1.0, 10.0 })
        {
            const double hz = ratio * c.hz;
            const double expected = prototypeAt (c.prototype, c.cornerHz, c.q, hz);
            EXPECT_NEAR (magnitudeAt (filter, hz), expected, 1.0e-6 + 1.0e-6 * expected) << hz;
        }

        const double low = magnitudeAt (filter, 0.1 * c.hz);
        const double high = magnitudeAt (filter, 10.0 * c.hz);

        switch (c.prototype)
        {
            case Prototype::lowPass:
                EXPECT_NEAR (low, 1.0, 0.01);
                // The 150 Hz corner sets this limit: its probe at 1000 Hz lies only 6.7 corners up
                // and reads about 1 / 6.7^2 = 0.022.
                EXPECT_LT (high, 0.05);
                break;
            case Prototype::highPass:
                EXPECT_LT (low, 0.02);
                EXPECT_NEAR (high, 1.0, 0.01);
                break;
            case Prototype::bandPass:
                EXPECT_NEAR (magnitudeAt (filter, c.hz), 1.0, 1.0e-9);
                EXPECT_LT (low, 0.2);
                EXPECT_LT (high, 0.2);
                break;
        }
    }
}

TEST (AuditionFilter, CornersSitWhereTheMoveActs)
{
    // A cookbook low- or high-pass passes exactly its Q at its corner.
    EXPECT_NEAR (magnitudeAt (designAuditionFilter (finding (InsightKind::highPass, 100.0f), rate), 150.0), 0.7071, 1.0e-9);
    EXPECT_NEAR (magnitudeAt (designAuditionFilter (finding (InsightKind::lowShelf, 200.0f), rate), 200.0), 0.7071, 1.0e-9);
    EXPECT_NEAR (magnitudeAt (designAuditionFilter (finding (InsightKind::lowPass, 2000.0f), rate), 2000.0), 0.7071, 1.0e-9);
    EXPECT_NEAR (magnitudeAt (designAuditionFilter (finding (InsightKind::highShelf, 3000.0f), 44100.0), 3000.0, 44100.0), 0.7071, 1.0e-9);
}

TEST (AuditionFilter, BellQIsScaledAndClamped)
{
    struct Case
    {
        float findingQ;
        double bandPassQ;
    };

    // The band-pass Q is 0.65 times the finding's, held to 0.5..3: 4 gives 2.6, 6 would give 3.9
    // and stops at 3, 0.5 would give 0.325 and stops at 0.5.
    const Case cases[] = { { 6.0f, 3.0 }, { 10.0f, 3.0 }, { 4.0f, 2.6 }, { 1.0f, 0.65 }, { 0.5f, 0.5 }, { 0.1f, 0.5 } };

    for (const auto& c : cases)
    {
        const auto filter = designAuditionFilter (finding (InsightKind::bell, 1500.0f, c.findingQ), rate);

        for (double hz : { 500.0, 1200.0, 1500.0, 2000.0, 6000.0 })
            EXPECT_NEAR (magnitudeAt (filter, hz), prototypeAt (Prototype::bandPass, 1500.0, c.bandPassQ, hz), 1.0e-7) << c.findingQ << " at " << hz;
    }
}

TEST (AuditionFilter, UnknownKindsAuditionAsABellAndTheAirShelfIsIgnored)
{
    const auto bell = designAuditionFilter (finding (InsightKind::bell, 800.0f, 2.0f), rate);
    const auto unknown = designAuditionFilter (finding ((InsightKind) 17, 800.0f, 2.0f), rate);

    auto withAir = finding (InsightKind::bell, 800.0f, 2.0f);
    withAir.hasAirShelf = true;
    withAir.airGainDb = 2.0f;
    const auto air = designAuditionFilter (withAir, rate);

    // Exact equality holds only if both run the same arithmetic as the plain bell; coming close is
    // not enough.
    for (const auto* other : { &unknown, &air })
    {
        EXPECT_EQ (other->b0, bell.b0);
        EXPECT_EQ (other->b1, bell.b1);
        EXPECT_EQ (other->b2, bell.b2);
        EXPECT_EQ (other->a1, bell.a1);
        EXPECT_EQ (other->a2, bell.a2);
    }
}

TEST (AuditionFilter, LiftWithNothingToMeasureIsTwelve)
{
    const auto filter = designAuditionFilter (finding (InsightKind::bell, 1000.0f), rate);

    // Here there is no share to compute: no bands, then bands whose total power is zero, then a
    // rate of zero. Without a fixed answer the first two would divide zero by zero.
    EXPECT_EQ (estimateAuditionGain (filter, BandProfile {}, rate), 12.0f);
    EXPECT_EQ (estimateAuditionGain (filter, profileOf ({ 100.0f, 1000.0f, 5000.0f }, { 0.0f, 0.0f, 0.0f }), rate), 12.0f);
    EXPECT_EQ (estimateAuditionGain (filter, profileOf ({ 1000.0f }, { 1.0f }), 0.0), 12.0f);
}

TEST (AuditionFilter, LiftFromThePowerPassed)
{
    // A flat gain k passes k^4 of the power by the fourth-power weighting.
    struct Case
    {
        double passedShare;
        float liftDb;
    };

    const Case cases[] = {
        { 1.0, 0.0f },    // -3 dB clamped up
        { 0.5, 0.0103f }, // 3.0103 - 3
        { 0.1, 7.0f },
        { 0.01, 17.0f },
        { 0.001, 24.0f }, // 27 clamped
        { 1.0e-6, 24.0f },
    };

    // The uneven powers do not matter, since a flat gain scales each band alike and the profile
    // cancels out of the ratio.
    const auto profile = profileOf ({ 100.0f, 1000.0f, 10000.0f }, { 1.0f, 3.0f, 0.5f });

    for (const auto& c : cases)
    {
        vk05::BiquadCoeffs flat;
        // The fourth root undoes the weighting: a share of 0.5 needs k = 0.841, and 0.841^4 = 0.5.
        // Only b0 is set, so the filter is flat only while the other coefficients default to zero.
        flat.b0 = std::pow (c.passedShare, 0.25);
        EXPECT_NEAR (estimateAuditionGain (flat, profile, rate), c.liftDb, 1.0e-3) << c.passedShare;
    }
}

TEST (AuditionFilter, PowerWhollyInsideTheBandNeedsNoLift)
{
    const auto filter = designAuditionFilter (finding (InsightKind::bell, 1000.0f, 1.0f), rate);
    // The single band sits on the centre, where the response is 1, so the lift works out at -3 dB
    // and is clamped to exactly 0.
    EXPECT_EQ (estimateAuditionGain (filter, profileOf ({ 1000.0f }, { 0.02f }), rate), 0.0f);
}

TEST (AuditionFilter, LiftWeighsEachBandByTheFourthPowerOfTheResponse)
{
    // Q 4 becomes a band-pass of Q 2.6, so the bands two octaves away pass almost nothing. About 1
    // of the 10 units of power remains, hence 10 - 3 = 7 dB.
    const auto filter = designAuditionFilter (finding (InsightKind::bell, 1000.0f, 4.0f), rate);
    const std::vector<float> centres { 1000.0f, 250.0f, 4000.0f };
    const std::vector<float> powers { 1.0f, 4.0f, 5.0f };

    double passed = 0.0, total = 0.0;

    for (size_t i = 0; i < centres.size(); ++i)
    {
        total += powers[i];
        // Power follows the squared magnitude, so the fourth power equals the filter applied
        // twice.
        passed += powers[i] * std::pow (magnitudeAt (filter, centres[i]), 4.0);
    }

    const double expected = -10.0 * std::log10 (passed / total) - 3.0; // about 7 dB
    // Keeps the expected value clear of both clamps, where a wrong weighting could go unnoticed.
    ASSERT_GT (expected, 0.0);
    ASSERT_LT (expected, 24.0);
    EXPECT_NEAR (estimateAuditionGain (filter, profileOf (centres, powers), rate), expected, 1.0e-4);
}

TEST (AuditionFilter, LiftReadsABuiltProfile)
{
    // Equal power per 1/24-octave band: a 150 Hz low-pass keeps about a quarter of the bands.
    auto acc = std::make_unique<SpectrumAccumulator>();
    std::vector<float> frame ((size_t) SpectrumAccumulator::numBins, -30.0f);
    acc->addFrame (frame.data());

    BandProfile profile;
    profile.build (*acc, rate);
    ASSERT_EQ (profile.bandCount, 218);

    const auto filter = designAuditionFilter (finding (InsightKind::highPass, 100.0f), rate);

    double passed = 0.0, total = 0.0;

    for (int i = 0; i < profile.bandCount; ++i)
    {
        // Centres are recomputed from 30 Hz and 24 bands per octave, not read from the profile, so
        // a wrong centre in build() shows up as a wrong lift.
        const double hz = 30.0 * std::pow (2.0, i / 24.0);
        total += 0.001;
        passed += 0.001 * std::pow (magnitudeAt (filter, hz), 4.0);
    }

    EXPECT_NEAR (estimateAuditionGain (filter, profile, rate), -10.0 * std::log10 (passed / total) - 3.0, 1.0e-3);
}
