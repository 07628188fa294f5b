/*
 * Tests the functions that turn frequency, gain and width into biquad coefficients, plus the
 * biquad and the smoother. Helpers evaluate a section's response and its pole and zero radii
 * straight from the coefficients, so the designs are judged by independent arithmetic and not by
 * their own formulas. Wide grids of sample rate, frequency, gain and width look for breaks in
 * gain, symmetry or stability, while small tables pin exact values and limits. Flat, unknown or
 * unusable requests are expected to give a pass-through section.
 */
#include "processor/FilterDesign.h"
#include "processor/BandTable.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <vector>

using namespace vk05;

namespace
{
constexpr double pi = 3.14159265358979323846;

// The section's frequency response, evaluated straight from its coefficients.
std::complex<double> response (const BiquadCoeffs& c, double sampleRate, double hz)
{
    // This is z^-1 on the unit circle at the given frequency. Both polynomials are then evaluated
    // by nested multiplication; the leading 1.0 below the fraction stands for a0, so coefficients
    // must already be normalised.
    const auto zInv = std::polar (1.0, -2.0 * pi * hz / sampleRate);
    return (c.b0 + zInv * (c.b1 + zInv * c.b2)) / (1.0 + zInv * (c.a1 + zInv * c.a2));
}

double magnitudeDb (const BiquadCoeffs& c, double sampleRate, double hz)
{
    return 20.0 * std::log10 (std::abs (response (c, sampleRate, hz)));
}

// Largest root magnitude of c2 z^2 + c1 z + c0, computed without cancellation.
double largestRootMagnitude (double c2, double c1, double c0)
{
    const std::complex<double> disc = std::sqrt (std::complex<double> (c1 * c1 - 4.0 * c2 * c0));
    // The square root is given the sign of c1, so two like-signed numbers are added and no digits
    // cancel. One root is q / c2 and the other c0 / q. For z^2 - 3z + 2: q = -0.5 * (-3 - 1) = 2,
    // and the roots are 2 and 1. c2 must not be zero.
    const std::complex<double> q = -0.5 * (c1 >= 0.0 ? c1 + disc : c1 - disc);

    // q is zero only when c1 and c0 both are, as for the zeros of a pass-through section; both
    // roots are then 0, and c0 / q would be 0 / 0.
    if (std::abs (q) == 0.0)
        return 0.0;

    return std::max (std::abs (q / c2), std::abs (c0 / q));
}

// A value below 1 means the section is stable.
double poleRadius (const BiquadCoeffs& c) { return largestRootMagnitude (1.0, c.a1, c.a2); }
// A value below 1 means the section is minimum phase, so its inverse is stable as well.
double zeroRadius (const BiquadCoeffs& c) { return largestRootMagnitude (c.b0, c.b1, c.b2); }

// The comparison is exact on purpose: a nearly flat design must not count as identity, and a NaN
// coefficient never does.
bool isIdentity (const BiquadCoeffs& c)
{
    return c.b0 == 1.0 && c.b1 == 0.0 && c.b2 == 0.0 && c.a1 == 0.0 && c.a2 == 0.0;
}

bool sameCoeffs (const BiquadCoeffs& x, const BiquadCoeffs& y)
{
    return x.b0 == y.b0 && x.b1 == y.b1 && x.b2 == y.b2 && x.a1 == y.a1 && x.a2 == y.a2;
}

// Returns count values with a constant ratio between neighbours, both ends included. Five values
// from 40 to 330 have sqrt(40 * 330) = 114.9 in the middle. count must be at least 2, because
// count - 1 is the divisor.
std::vector<double> logSpaced (double from, double to, int count)
{
    std::vector<double> values;

    for (int i = 0; i < count; ++i)
        values.push_back (from * std::pow (to / from, i / double (count - 1)));

    return values;
}

// Spans a band from full cut to full boost. The steps at 0.01 dB probe designs that are almost
// flat; zero itself is left out because it yields a pass-through section with nothing to measure.
std::vector<double> gainGrid (int band)
{
    const auto& spec = getBandSpec (band);
    return { -spec.cutLimitDb, -0.7 * spec.cutLimitDb, -0.3 * spec.cutLimitDb, -0.01, 0.01, 1.0, 0.3 * spec.boostLimitDb, 0.7 * spec.boostLimitDb, spec.boostLimitDb };
}

// The lowest rates push the upper bands against their frequency ceiling; the highest make the low
// corners a tiny fraction of the rate, which strains numerical precision.
const double sampleRates[] = { 8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0, 768000.0 };
const double widths[] = { -1.0, -0.5, 0.0, 0.5, 1.0 };
} // namespace

//==============================================================================
TEST (FilterDesign, BellBandsMeetTheirGainAtTheCentre)
{
    int checked = 0;

    for (int band = 1; band <= 4; ++band)
    {
        const auto& spec = getBandSpec (band);

        // Frequencies start an octave below the first mark and end an octave above the last, so
        // the limiting of the frequency is covered too.
        for (double sampleRate : sampleRates)
            for (double hz : logSpaced (spec.knobHz[0] * 0.5, spec.knobHz[6] * 2.0, 9))
                for (double gainDb : gainGrid (band))
                    for (double width : widths)
                    {
                        const auto c = designBandFilter (band, sampleRate, hz, gainDb, width);
                        // The frequency where the bell really sits: first held to the knob's
                        // range, then to 0.45 of the sample rate. A request for 30 kHz on the top
                        // bell at 8 kHz becomes 15 kHz and then 3.6 kHz.
                        const double centre = std::min (std::clamp (hz, spec.knobHz[0], spec.knobHz[6]), 0.45 * sampleRate);
                        ASSERT_NEAR (magnitudeDb (c, sampleRate, centre), gainDb, 0.01)
                            << "band " << band << " rate " << sampleRate << " hz " << hz << " gain " << gainDb << " width " << width;
                        ++checked;
                    }
    }

    // Guards against a grid that becomes empty and would let the test pass without checking
    // anything.
    EXPECT_GT (checked, 1000);

    // Band 3 at 1 kHz, +6 dB, 48 kHz.
    const auto c = designBandFilter (2, 48000.0, 1000.0, 6.0, 0.0);
    // 10^(6 / 20) = 1.99526.
    EXPECT_NEAR (std::abs (response (c, 48000.0, 1000.0)), 1.99526, 1e-5);
}

TEST (FilterDesign, CutIsTheExactInverseOfTheBoost)
{
    for (double sampleRate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (double hz : { 35.0, 250.0, 1000.0, 6200.0, 15000.0 })
            for (double gainDb : { 0.5, 6.0, 16.3, 21.4 })
                for (double bandwidth : { 0.3, 1.0, 2.238, 4.5 })
                {
                    // The bells take a bandwidth in octaves. The shelves reuse the same list
                    // divided by 5 as their q, which gives values from 0.06 to 0.9.
                    const auto boost = designMatchedBell (sampleRate, hz, gainDb, bandwidth);
                    const auto cut = designMatchedBell (sampleRate, hz, -gainDb, bandwidth);
                    const auto lowBoost = designMatchedShelf (true, sampleRate, hz, bandwidth / 5.0, gainDb);
                    const auto lowCut = designMatchedShelf (true, sampleRate, hz, bandwidth / 5.0, -gainDb);
                    const auto highBoost = designMatchedShelf (false, sampleRate, hz, bandwidth / 5.0, gainDb);
                    const auto highCut = designMatchedShelf (false, sampleRate, hz, bandwidth / 5.0, -gainDb);

                    for (double f : logSpaced (20.0, 20000.0, 61))
                    {
                        // Decibels add where responses multiply, so a sum of zero at each
                        // frequency means that boost and cut cancel.
                        const double bell = magnitudeDb (boost, sampleRate, f) + magnitudeDb (cut, sampleRate, f);
                        const double low = magnitudeDb (lowBoost, sampleRate, f) + magnitudeDb (lowCut, sampleRate, f);
                        const double high = magnitudeDb (highBoost, sampleRate, f) + magnitudeDb (highCut, sampleRate, f);
                        ASSERT_NEAR (bell, 0.0, 1e-6) << sampleRate << " " << hz << " " << gainDb << " " << bandwidth << " at " << f;
                        ASSERT_NEAR (low, 0.0, 1e-6) << sampleRate << " " << hz << " " << gainDb << " " << bandwidth << " at " << f;
                        ASSERT_NEAR (high, 0.0, 1e-6) << sampleRate << " " << hz << " " << gainDb << " " << bandwidth << " at " << f;
                    }
                }
}

TEST (FilterDesign, ShelvesReachTheirPlateau)
{
    // The low shelf is matched at DC; the high shelf's plateau lies far above
    // its corner, so it is looked at where the sample rate leaves room for it.
    for (double sampleRate : sampleRates)
        for (double gainDb : { -18.4, -17.8, -6.0, -1.0, 1.0, 6.0, 12.0, 17.8, 18.4 })
            for (double width : widths)
            {
                for (double hz : logSpaced (40.0, 330.0, 5))
                {
                    const auto low = designBandFilter (0, sampleRate, hz, gainDb, width);
                    EXPECT_NEAR (magnitudeDb (low, sampleRate, 0.0), gainDb, 0.01) << sampleRate << " " << hz;

                    // 20 kHz must lie below half the sample rate to be a meaningful point, which
                    // rules out the lower rates.
                    if (sampleRate >= 44100.0)
                        EXPECT_NEAR (magnitudeDb (low, sampleRate, 20000.0), 0.0, 0.1) << sampleRate << " " << hz;
                }

                for (double hz : logSpaced (1500.0, 12000.0, 5))
                {
                    const auto high = designBandFilter (5, sampleRate, hz, gainDb, width);
                    // The high shelf has to leave DC alone at every rate.
                    EXPECT_NEAR (magnitudeDb (high, sampleRate, 0.0), 0.0, 0.01) << sampleRate << " " << hz;

                    // At 768 kHz the Nyquist frequency is 384 kHz, more than a hundred times a 3.3
                    // kHz corner, so the plateau has been reached there. Narrower widths move the
                    // corner up and are left out.
                    if (sampleRate >= 768000.0 && hz <= 3300.0 && width >= 0.0)
                        EXPECT_NEAR (magnitudeDb (high, sampleRate, sampleRate / 2.0), gainDb, 0.05) << sampleRate << " " << hz;
                }
            }
}

TEST (FilterDesign, BoostsNeverCutAndCutsNeverBoost)
{
    // Held to the high shelf near Nyquist in particular: there the plain
    // matched boost dips and its zeros leave the unit circle.
    int failures = 0;

    for (double sampleRate : { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0 })
        for (int band = 0; band < numBands; ++band)
            for (double hz : logSpaced (getFirstKnobHz (band), getLastKnobHz (band), 12))
                for (double gainDb : { -33.0, -18.4, -9.0, -2.0, 2.0, 9.0, 18.4, 33.0 })
                    for (double width : { -1.0, 0.0, 1.0 })
                    {
                        const auto c = designBandFilter (band, sampleRate, hz, gainDb, width);
                        // Starting from zero makes 0 dB the reference: for a boost only a dip
                        // below it counts, for a cut only a rise above it.
                        double lowest = 0.0, highest = 0.0;

                        // 401 points cover the range from DC to Nyquist, both included.
                        for (int i = 0; i <= 400; ++i)
                        {
                            const double db = magnitudeDb (c, sampleRate, sampleRate / 2.0 * i / 400.0);
                            lowest = std::min (lowest, db);
                            highest = std::max (highest, db);
                        }

                        const bool ok = gainDb > 0.0 ? lowest > -0.011 : highest < 0.011;

                        // Each failure is counted, but only the first ten are printed; the final
                        // check on the count still fails for the rest.
                        if (! ok && ++failures <= 10)
                            ADD_FAILURE() << "band " << band << " rate " << sampleRate << " hz " << hz << " gain " << gainDb
                                          << " width " << width << ": " << lowest << " .. " << highest << " dB";
                    }

    EXPECT_EQ (failures, 0);
}

TEST (FilterDesign, HighShelfKeepsItsDesignWhereItIsClean)
{
    struct Case
    {
        double sampleRate, hz, q, gainDb;
        // True where the finished shelf must be bit for bit the plain matched design, false where
        // the corner is so close to Nyquist that the design has to be altered.
        bool same;
    };

    const Case cases[] = {
        { 96000.0, 12000.0, 0.39, 18.4, true },
        { 48000.0, 7000.0, 0.43, 6.0, true },
        { 44100.0, 1500.0, 0.39, 18.4, true },
        { 48000.0, 21600.0, 0.39, 18.4, false },
        { 44100.0, 16000.0, 0.41, 12.0, false },
    };

    for (const auto& t : cases)
    {
        // The amplitude a is the square root of the linear shelf gain, as 40 in the divisor shows:
        // 18.4 dB gives a = 2.884, and a * a = 8.318 is the full gain.
        const double a = std::pow (10.0, t.gainDb / 40.0);
        // Builds the plain design by hand from the same corner, q and gain, as the reference for
        // designMatchedShelf.
        const auto plain = designMatchedHighShelf (t.sampleRate, t.hz, std::sqrt (a), 1.0 / (2.0 * t.q), a, std::sqrt (a), t.q, 1.0);
        const auto shelf = designMatchedShelf (false, t.sampleRate, t.hz, t.q, t.gainDb);
        EXPECT_EQ (sameCoeffs (plain, shelf), t.same) << t.sampleRate << " " << t.hz;

        // Whatever the corner, the plateau and DC stay matched.
        EXPECT_NEAR (magnitudeDb (shelf, t.sampleRate, 0.0), 0.0, 1e-6);
        // Zeros inside the unit circle are what allow the matching cut to be a stable inverse of
        // this boost.
        EXPECT_LT (zeroRadius (shelf), 1.0);
    }

    // Moving the corner into the held region changes the curve smoothly.
    const auto below = designMatchedShelf (false, 44100.0, 15000.0, 0.39, -18.4);
    const auto above = designMatchedShelf (false, 44100.0, 20000.0, 0.39, -18.4);

    for (double f : logSpaced (1000.0, 22000.0, 12))
        EXPECT_NEAR (magnitudeDb (below, 44100.0, f), magnitudeDb (above, 44100.0, f), 3.0) << f;
}

TEST (FilterDesign, ShelfCornersFollowTheGain)
{
    // The analog shelf is at half its gain at its corner, where the matched
    // design meets it; the corner moves onto the marked frequency by 17.8 dB.
    struct Case
    {
        int band;
        // For the low shelf the corner is 1.49 times the marked frequency up to 6.6 dB and falls
        // linearly to 1.0 at 17.8 dB. Halfway, at 12.2 dB, the factor is 1.245, so 100 Hz gives
        // 124.5 Hz. The high shelf starts at 0.55 instead: 4000 Hz gives 2200 Hz. A width of 1
        // shifts the corner by an octave, up for the low shelf and down for the high one; -1 does
        // the reverse.
        double hz, gainDb, width, cornerHz;
    };

    const Case cases[] = {
        { 0, 100.0, 6.0, 0.0, 149.0 },
        { 0, 100.0, -6.6, 0.0, 149.0 },
        { 0, 100.0, 17.8, 0.0, 100.0 },
        { 0, 100.0, -17.8, 0.0, 100.0 },
        { 0, 100.0, 12.2, 0.0, 124.5 },
        { 0, 100.0, 17.8, 1.0, 200.0 },
        { 0, 100.0, 17.8, -1.0, 50.0 },
        { 5, 4000.0, 6.0, 0.0, 2200.0 },
        { 5, 4000.0, 18.4, 0.0, 4000.0 },
        { 5, 4000.0, -18.4, 0.0, 4000.0 },
        { 5, 4000.0, 17.8, 1.0, 2000.0 },
        { 5, 4000.0, 17.8, -1.0, 8000.0 },
    };

    for (const auto& t : cases)
    {
        const auto c = designBandFilter (t.band, 48000.0, t.hz, t.gainDb, t.width);
        // Half the gain in decibels identifies the corner, for cuts as well as boosts.
        EXPECT_NEAR (magnitudeDb (c, 48000.0, t.cornerHz), t.gainDb / 2.0, 0.01) << t.band << " " << t.gainDb << " " << t.width;
    }
}

TEST (FilterDesign, CutFiltersMeetTheirPrototype)
{
    EXPECT_NEAR (cutFilterDamping, 1.0 / (2.0 * cutFilterQ), 1e-15);

    for (double sampleRate : { 44100.0, 48000.0, 96000.0, 768000.0 })
    {
        const auto hp = designMatchedHighPass (sampleRate, 75.0, 1.0, cutFilterDamping, 1.0);
        // At its corner a second-order cut filter has a magnitude equal to its Q: 20 *
        // log10(0.637) = -3.917 dB.
        EXPECT_NEAR (magnitudeDb (hp, sampleRate, 75.0), -3.917, 0.001) << sampleRate;
        // The response is exactly or nearly zero at DC, where decibels would run towards minus
        // infinity, so the plain magnitude is compared.
        EXPECT_LT (std::abs (response (hp, sampleRate, 0.0)), 1e-6);
        EXPECT_NEAR (magnitudeDb (hp, sampleRate, 5000.0), 0.0, 0.01);

        const auto lp = designMatchedLowPass (sampleRate, 5000.0, 1.0, cutFilterDamping, lowPassMatchRatio (sampleRate, 5000.0));
        EXPECT_NEAR (magnitudeDb (lp, sampleRate, 5000.0), -3.917, 0.001) << sampleRate;
        EXPECT_NEAR (magnitudeDb (lp, sampleRate, 0.0), 0.0, 1e-9);
    }

    // Near Nyquist the low-pass meets its prototype at a quarter of the sample rate.
    const double w = 12000.0 / 18000.0;
    // The analog prototype's level at w = 2/3 of its corner: (1 - 0.4444)^2 + (0.6667 / 0.637)^2 =
    // 0.3086 + 1.0953 = 1.4040, or about -1.47 dB.
    const double analogDb = -10.0 * std::log10 (std::pow (1.0 - w * w, 2.0) + std::pow (w / 0.637, 2.0));
    const auto lp = designMatchedLowPass (48000.0, 18000.0, 1.0, cutFilterDamping, lowPassMatchRatio (48000.0, 18000.0));
    EXPECT_NEAR (magnitudeDb (lp, 48000.0, 12000.0), analogDb, 0.001);

    // The ratio is a quarter of the sample rate over the corner, held between 0.55 and 1: 12000 /
    // 18000 = 2/3, 12000 / 30000 = 0.4 is raised to 0.55, and 12000 / 5000 = 2.4 is lowered to 1.
    // A zero corner or a NaN rate also falls back to 1.
    EXPECT_NEAR (lowPassMatchRatio (48000.0, 18000.0), 2.0 / 3.0, 1e-12);
    EXPECT_DOUBLE_EQ (lowPassMatchRatio (48000.0, 30000.0), 0.55);
    EXPECT_DOUBLE_EQ (lowPassMatchRatio (48000.0, 5000.0), 1.0);
    EXPECT_DOUBLE_EQ (lowPassMatchRatio (48000.0, 0.0), 1.0);
    EXPECT_DOUBLE_EQ (lowPassMatchRatio (std::nan (""), 1000.0), 1.0);
}

TEST (FilterDesign, ProportionalBandwidthNarrowsWithGain)
{
    struct Case
    {
        int band;
        // The bell narrows from its widest value at 0 dB to a fixed one at the band's limit, and a
        // full cut ends at 0.6 times the width of a full boost: 0.6 * 1.56 = 0.936. Gains past the
        // limit change nothing more, so 40 dB gives the same as 16.3 dB. Band indices outside the
        // table still return a usable width.
        double gainDb, octaves;
    };

    const Case cases[] = {
        { 2, 0.0, 2.238 },
        { 2, 16.3, 1.56 },
        { 2, -16.3, 0.936 },
        { 2, 40.0, 1.56 },
        { 1, 0.0, 1.94706 },
        { 1, 20.2, 1.1232 },
        { 1, -21.4, 0.67392 },
        { -3, 0.0, 2.238 },
        { 9, 0.0, 2.238 },
    };

    for (const auto& t : cases)
        EXPECT_NEAR (proportionalBandwidth (t.band, t.gainDb), t.octaves, 1e-5) << t.band << " " << t.gainDb;
}

TEST (FilterDesign, WidthFromQMatchesTheCookbookBandwidth)
{
    // A q of 1 corresponds to 2 / ln 2 * asinh(1 / 2) = 1.38848 octaves. Width counts doublings of
    // the band's own bandwidth, 2.238 octaves at 0 dB, so the result is log2(0.6204) = -0.6887.
    EXPECT_NEAR (widthFromQ (2, 0.0, 1.0), std::log2 (1.38848 / 2.238), 1e-4);
    EXPECT_NEAR (widthFromQ (2, 0.0, 1.0), -0.6887, 1e-4);
    // Very high or very low q values stop at the ends of the width range, and a NaN gives the
    // neutral width.
    EXPECT_DOUBLE_EQ (widthFromQ (2, 0.0, 20.0), -1.0);
    EXPECT_DOUBLE_EQ (widthFromQ (2, 0.0, 0.1), 1.0);
    EXPECT_DOUBLE_EQ (widthFromQ (2, 0.0, std::nan ("")), 0.0);

    // The band's bell at that width follows the cookbook peak of that q.
    const double width = widthFromQ (2, 6.0, 1.0);
    // At the lower limit the width would no longer represent the requested q, and the comparison
    // below would mean nothing.
    ASSERT_GT (width, -1.0);
    const auto matched = designBandFilter (2, 48000.0, 400.0, 6.0, width);
    const auto cookbook = designRbjBiquad (rbjPeaking, 48000.0, 400.0, 1.0, 6.0);

    for (double f : logSpaced (40.0, 4000.0, 25))
        EXPECT_NEAR (magnitudeDb (matched, 48000.0, f), magnitudeDb (cookbook, 48000.0, f), 0.02) << f;
}

TEST (FilterDesign, EverySectionIsStable)
{
    int failures = 0;
    // Shared by all the grids below; it records a section whose poles, or on request zeros, are
    // not strictly inside the unit circle.
    auto check = [&failures] (const BiquadCoeffs& c, bool zerosToo, const char* what, int band, double sampleRate, double hz, double gainDb, double width)
    {
        const double poles = poleRadius (c);
        // Zeros are examined only where the caller asks. A high-pass that blocks DC has a zero on
        // the unit circle by nature and would fail without being unstable.
        const double zeros = zerosToo ? zeroRadius (c) : 0.0;

        // Written as a negated condition so that a NaN radius, which fails both comparisons,
        // counts as a failure.
        if (! (poles < 1.0 && zeros < 1.0) && ++failures <= 10)
            ADD_FAILURE() << what << " band " << band << " rate " << sampleRate << " hz " << hz << " gain " << gainDb
                          << " width " << width << ": poles " << poles << " zeros " << zeros;
    };

    for (double sampleRate : sampleRates)
    {
        for (int band = 0; band < numBands; ++band)
        {
            const auto& spec = getBandSpec (band);

            auto gains = gainGrid (band);
            gains.push_back (-33.0); // a full cut deepened by its dynamic offset, as the graph shows it
            gains.push_back (33.0);

            for (double hz : logSpaced (spec.knobHz[0], spec.knobHz[6], 16))
                for (double gainDb : gains)
                    for (double width : widths)
                    {
                        // A boost and its cut are each other's inverse, so both must be minimum phase.
                        check (designBandFilter (band, sampleRate, hz, gainDb, width), true, "band", band, sampleRate, hz, gainDb, width);
                    }
        }

        for (double hz : logSpaced (20.0, 300.0, 16))
            check (designMatchedHighPass (sampleRate, hz, 1.0, cutFilterDamping, 1.0), false, "high-pass", -1, sampleRate, hz, 0.0, 0.0);

        for (double hz : logSpaced (2000.0, 20000.0, 16))
            check (designMatchedLowPass (sampleRate, hz, 1.0, cutFilterDamping, lowPassMatchRatio (sampleRate, hz)), false, "low-pass", -1, sampleRate, hz, 0.0, 0.0);

        // Stepping through the types relies on their constants being consecutive integers.
        for (int type = rbjPeaking; type <= rbjLowPass; ++type)
            for (double hz : logSpaced (10.0, 20000.0, 12))
                for (double gainDb : { -24.0, -6.0, 6.0, 24.0 })
                    check (designRbjBiquad (type, sampleRate, hz, 0.7, gainDb), false, "cookbook", type, sampleRate, hz, gainDb, 0.0);

        for (double hz : logSpaced (10.0, 20000.0, 12))
            check (designBandPass (sampleRate, hz, 2.0), false, "band-pass", -1, sampleRate, hz, 0.0, 0.0);
    }

    EXPECT_EQ (failures, 0);
}

TEST (FilterDesign, FlatBandsAreIdentity)
{
    for (int band = 0; band < numBands; ++band)
        for (double gainDb : { 0.0, -0.0, 0.00009, -0.00009 })
            for (double width : { -3.0, -1.0, 0.0, 1.0, 3.0 })
                EXPECT_TRUE (isIdentity (designBandFilter (band, 48000.0, 1000.0, gainDb, width))) << band << " " << gainDb;

    // Together with the 0.00009 dB above, this places the threshold for a flat band between
    // 0.00009 and 0.0002 dB.
    EXPECT_FALSE (isIdentity (designBandFilter (2, 48000.0, 1000.0, 0.0002, 0.0)));
    // An unknown cookbook type yields a pass-through section instead of an error.
    EXPECT_TRUE (isIdentity (designRbjBiquad (7, 48000.0, 1000.0, 1.0, 6.0)));
    EXPECT_TRUE (isIdentity (designRbjBiquad (-1, 48000.0, 1000.0, 1.0, 6.0)));
}

TEST (FilterDesign, FrequenciesAreClampedToTheDesignRange)
{
    // Matched designs are held between 10 Hz and 0.45 of the sample rate, 21600 Hz here. Identical
    // coefficients prove that the two calls saw the same frequency.
    EXPECT_TRUE (sameCoeffs (designMatchedBell (48000.0, 30000.0, 6.0, 1.0), designMatchedBell (48000.0, 21600.0, 6.0, 1.0)));
    EXPECT_TRUE (sameCoeffs (designMatchedBell (48000.0, 3.0, 6.0, 1.0), designMatchedBell (48000.0, 10.0, 6.0, 1.0)));
    EXPECT_TRUE (sameCoeffs (designMatchedHighPass (48000.0, 1.0, 1.0, cutFilterDamping, 1.0), designMatchedHighPass (48000.0, 10.0, 1.0, cutFilterDamping, 1.0)));
    // The cookbook designs are allowed closer to Nyquist, up to 0.49 of the sample rate: 0.49 *
    // 48000 = 23520 Hz.
    EXPECT_TRUE (sameCoeffs (designRbjBiquad (rbjPeaking, 48000.0, 30000.0, 1.0, 6.0), designRbjBiquad (rbjPeaking, 48000.0, 23520.0, 1.0, 6.0)));
    EXPECT_TRUE (sameCoeffs (designBandPass (48000.0, 2.0, 1.0), designBandPass (48000.0, 10.0, 1.0)));

    // A band's frequency is held within its knob's range.
    EXPECT_TRUE (sameCoeffs (designBandFilter (1, 48000.0, 5.0, 6.0, 0.0), designBandFilter (1, 48000.0, 35.0, 6.0, 0.0)));
    // The knob's limit of 15 kHz applies before the ceiling of 21.6 kHz could.
    EXPECT_TRUE (sameCoeffs (designBandFilter (4, 48000.0, 19000.0, 6.0, 0.0), designBandFilter (4, 48000.0, 15000.0, 6.0, 0.0)));
}

TEST (FilterDesign, CookbookDesignsMeetTheirDefinitions)
{
    const double rate = 48000.0;
    EXPECT_NEAR (magnitudeDb (designRbjBiquad (rbjPeaking, rate, 1000.0, 2.0, 9.0), rate, 1000.0), 9.0, 1e-9);
    EXPECT_NEAR (magnitudeDb (designRbjBiquad (rbjPeaking, rate, 1000.0, 2.0, -9.0), rate, 1000.0), -9.0, 1e-9);
    EXPECT_NEAR (magnitudeDb (designRbjBiquad (rbjLowShelf, rate, 200.0, 0.7, 6.0), rate, 0.0), 6.0, 1e-9);
    // A cookbook shelf reaches half its gain in decibels at the given frequency.
    EXPECT_NEAR (magnitudeDb (designRbjBiquad (rbjLowShelf, rate, 200.0, 0.7, 6.0), rate, 200.0), 3.0, 1e-9);
    // The high shelf's plateau is exact at Nyquist in the cookbook form, which the matched shelves
    // only approach at high rates.
    EXPECT_NEAR (magnitudeDb (designRbjBiquad (rbjHighShelf, rate, 5000.0, 0.7, -6.0), rate, rate / 2.0), -6.0, 1e-9);
    EXPECT_NEAR (magnitudeDb (designRbjBiquad (rbjHighShelf, rate, 5000.0, 0.7, -6.0), rate, 0.0), 0.0, 1e-9);

    // The cookbook's cut filters have a magnitude of q at their frequency.
    EXPECT_NEAR (std::abs (response (designRbjBiquad (rbjHighPass, rate, 100.0, 0.8, 0.0), rate, 100.0)), 0.8, 1e-9);
    EXPECT_NEAR (std::abs (response (designRbjBiquad (rbjLowPass, rate, 8000.0, 0.8, 0.0), rate, 8000.0)), 0.8, 1e-9);
    EXPECT_LT (std::abs (response (designRbjBiquad (rbjHighPass, rate, 100.0, 0.8, 0.0), rate, 0.0)), 1e-12);
    EXPECT_LT (std::abs (response (designRbjBiquad (rbjLowPass, rate, 8000.0, 0.8, 0.0), rate, rate / 2.0)), 1e-12);

    const auto bp = designBandPass (rate, 1000.0, 4.0);
    EXPECT_NEAR (magnitudeDb (bp, rate, 1000.0), 0.0, 1e-9);
    EXPECT_LT (std::abs (response (bp, rate, 0.0)), 1e-12);
    // A q of 4 is a bandwidth of about 0.36 octaves, so the upper edge lies 0.18 octaves above the
    // centre, near 1133 Hz. There the response is down to sqrt(0.5), or -3 dB.
    EXPECT_NEAR (std::abs (response (bp, rate, 1000.0 * std::pow (2.0, 0.5 * 0.36))), std::sqrt (0.5), 0.01);
}

TEST (FilterDesign, NonFiniteOrUnusableArgumentsGiveIdentity)
{
    using Design = std::function<BiquadCoeffs (const std::array<double, 4>&)>;

    struct Case
    {
        const char* name;
        // Each lambda must use all four entries, since every one is replaced by a bad value in
        // turn. That is why the band-pass multiplies two of them into its q, and the peak uses one
        // entry twice.
        std::array<double, 4> args; // usable arguments
        Design design;
    };

    const std::vector<Case> cases = {
        { "band bell", { 48000, 1000, 6, 0 }, [] (auto& a)
          { return designBandFilter (2, a[0], a[1], a[2], a[3]); } },
        { "band shelf", { 48000, 100, -6, 0 }, [] (auto& a)
          { return designBandFilter (0, a[0], a[1], a[2], a[3]); } },
        { "bell", { 48000, 1000, -6, 1 }, [] (auto& a)
          { return designMatchedBell (a[0], a[1], a[2], a[3]); } },
        { "shelf", { 48000, 1000, 0.7, 6 }, [] (auto& a)
          { return designMatchedShelf (false, a[0], a[1], a[2], a[3]); } },
        { "peak", { 48000, 1000, 2, 0.3 }, [] (auto& a)
          { return designMatchedPeak (a[0], a[1], 1, a[3], a[2], a[2], 1); } },
        { "low shelf", { 48000, 1000, 2, 0.7 }, [] (auto& a)
          { return designMatchedLowShelf (a[0], a[1], 1, a[3], a[2], std::sqrt (a[2]), 0.7, 1); } },
        { "high shelf", { 48000, 1000, 2, 0.7 }, [] (auto& a)
          { return designMatchedHighShelf (a[0], a[1], 1, a[3], a[2], 1.4, a[3], 1); } },
        { "high-pass", { 48000, 75, 1, 0.78 }, [] (auto& a)
          { return designMatchedHighPass (a[0], a[1], a[2], a[3], 1); } },
        { "low-pass", { 48000, 9000, 1, 0.78 }, [] (auto& a)
          { return designMatchedLowPass (a[0], a[1], 1, a[3], a[2]); } },
        { "cookbook", { 48000, 1000, 1, 6 }, [] (auto& a)
          { return designRbjBiquad (rbjLowShelf, a[0], a[1], a[2], a[3]); } },
        { "band-pass", { 48000, 1000, 1, 1 }, [] (auto& a)
          { return designBandPass (a[0], a[1], a[2] * a[3]); } },
    };

    const double nonFinite[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() };

    for (const auto& t : cases)
    {
        // The unspoiled arguments have to give a real filter; otherwise the identity checks below
        // would pass for the wrong reason.
        ASSERT_FALSE (isIdentity (t.design (t.args))) << t.name;

        for (size_t i = 0; i < t.args.size(); ++i)
            for (double bad : nonFinite)
            {
                // Copying the list for each try keeps the other three arguments usable, so the
                // result depends on this one alone: 11 designs, 4 positions and 3 bad values make
                // 132 checks.
                auto args = t.args;
                args[i] = bad;
                EXPECT_TRUE (isIdentity (t.design (args))) << t.name << " argument " << i << " = " << bad;
            }
    }

    // Arguments that would place poles on or outside the unit circle.
    EXPECT_TRUE (isIdentity (designMatchedHighPass (48000.0, 75.0, 1.0, 0.0, 1.0)));
    EXPECT_TRUE (isIdentity (designMatchedHighPass (48000.0, 75.0, 1.0, -0.5, 1.0)));
    EXPECT_TRUE (isIdentity (designMatchedPeak (48000.0, 1000.0, -1.0, 0.3, 2.0, 1.0, 1.0)));
    EXPECT_TRUE (isIdentity (designMatchedPeak (48000.0, 1000.0, 1.0, 0.3, 0.0, 1.0, 1.0)));
    EXPECT_TRUE (isIdentity (designMatchedLowPass (48000.0, 9000.0, 1.0, cutFilterDamping, 0.0)));
    EXPECT_TRUE (isIdentity (designBandFilter (2, 0.0, 1000.0, 6.0, 0.0)));
    EXPECT_TRUE (isIdentity (designRbjBiquad (rbjPeaking, -48000.0, 1000.0, 1.0, 6.0)));
    // A shelf with a zero or negative q is not required to be a pass-through, only to have its
    // poles inside the unit circle.
    EXPECT_LT (poleRadius (designMatchedShelf (true, 48000.0, 100.0, -0.5, 6.0)), 1.0);
    EXPECT_LT (poleRadius (designMatchedShelf (true, 48000.0, 100.0, 0.0, -6.0)), 1.0);

    // Absurd but finite gains never give non-finite coefficients.
    for (double gainDb : { 1.0e4, -1.0e4, 1.0e300 })
    {
        const auto c = designMatchedBell (48000.0, 1000.0, gainDb, 1.0);
        EXPECT_TRUE (std::isfinite (c.b0) && std::isfinite (c.b1) && std::isfinite (c.b2) && std::isfinite (c.a1) && std::isfinite (c.a2)) << gainDb;
    }
}

//==============================================================================
TEST (Biquad, ImpulseResponseFollowsTheCoefficients)
{
    const auto coeffs = designMatchedBell (48000.0, 1000.0, 9.0, 1.0);
    Biquad filter;
    filter.setCoefficients (coeffs);

    // Direct form I in double, rounded to float at the output.
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    for (int n = 0; n < 64; ++n)
    {
        const double x = n == 0 ? 1.0 : 0.0;
        // The reference keeps past inputs and outputs, whereas the filter under test keeps two
        // combined states, so agreement does not rest on shared arithmetic.
        const double y = coeffs.b0 * x + coeffs.b1 * x1 + coeffs.b2 * x2 - coeffs.a1 * y1 - coeffs.a2 * y2;
        // The older value is moved first; the other order would overwrite x1 before it is saved.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;

        EXPECT_NEAR (filter.processSample ((float) x), (float) y, 1e-7) << n;
    }

    // Clearing the states keeps the coefficients and restarts the response.
    filter.reset();
    EXPECT_EQ (filter.s1, 0.0);
    EXPECT_EQ (filter.s2, 0.0);
    EXPECT_TRUE (sameCoeffs (filter.coeffs, coeffs));
    // With empty states the first output is b0 times the input.
    EXPECT_FLOAT_EQ (filter.processSample (1.0f), (float) coeffs.b0);
}

TEST (Biquad, DefaultPassesTheInputAndRedesignKeepsTheStates)
{
    Biquad filter;
    EXPECT_TRUE (isIdentity (filter.coeffs));
    EXPECT_EQ (filter.processSample (0.3f), 0.3f);
    EXPECT_EQ (filter.process (-0.7), -0.7);

    filter.setCoefficients (designMatchedBell (48000.0, 1000.0, 6.0, 1.0));
    filter.processSample (1.0f);
    const double s1 = filter.s1, s2 = filter.s2;
    // Without a nonzero state the comparison after the redesign would prove nothing.
    ASSERT_NE (s1, 0.0);

    // New coefficients may arrive while audio is running, so they must not disturb the states;
    // clearing them would cut the filter's ringing short.
    filter.setCoefficients (designMatchedBell (48000.0, 2000.0, -6.0, 1.0));
    EXPECT_EQ (filter.s1, s1);
    EXPECT_EQ (filter.s2, s2);

    // The float output is the double result rounded once.
    Biquad third;
    third.setCoefficients ({ 1.0 / 3.0, 0.0, 0.0, 0.0, 0.0 });
    // The division is done in double and rounded to float once, so exact equality is expected;
    // rounding the coefficient beforehand could change the last bit.
    EXPECT_EQ (third.processSample (1.0f), (float) (1.0 / 3.0));
}

TEST (OnePoleSmoother, AdvancesGeometricallyAndSnapsToTheTarget)
{
    struct Case
    {
        double current, target, coeff;
        // The distance to the target shrinks by coeff for each sample, so advance has the closed
        // form target + (current - target) * coeff^samples: from 1 towards 0 at 0.5, three samples
        // give 0.125. A coeff of 0 arrives at once.
        int samples;
        // What advance returns: true when the value had to move, also if it snapped, and false
        // when it was already on the target.
        bool moved;
        double expected;
    };

    const Case cases[] = {
        { 1.0, 0.0, 0.5, 3, true, 0.125 },
        { 2.0, 4.0, 0.5, 1, true, 3.0 },
        { 0.25, 0.25, 0.5, 16, false, 0.25 },
        { 1.5e-5, 0.0, 0.5, 1, true, 0.0 },       // lands within 1e-5: snaps
        { 3.0e-5, 1.0e-5, 0.9, 1, true, 2.8e-5 }, // still 1.8e-5 away
        { 10.0, -3.0, 0.0, 1, true, -3.0 },
        { std::numeric_limits<double>::infinity(), 1.0, 0.5, 1, true, 1.0 },
    };

    for (const auto& t : cases)
    {
        OnePoleSmoother s { t.current, t.target, t.coeff };
        EXPECT_EQ (s.advance (t.samples), t.moved) << t.current;
        EXPECT_NEAR (s.current, t.expected, 1e-15) << t.current;
        EXPECT_EQ (s.target, t.target);
    }

    OnePoleSmoother snapped { 1.5e-5, 0.0, 0.5 };
    // 1.5e-5 halves to 7.5e-6, inside the 1e-5 limit, so current becomes exactly the target.
    // Geometric decay alone would approach it by ever smaller steps; the snap is what makes the
    // next call report no movement.
    snapped.advance (1);
    EXPECT_EQ (snapped.current, snapped.target);
    EXPECT_FALSE (snapped.advance (1));
}
