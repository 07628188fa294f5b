#pragma once

#include <algorithm>
#include <cmath>

/** Second-order sections and their designs.

    Every filter of the plug-in is one biquad. The cookbook designs serve the
    side chains and the Insights audition; the magnitude-matched designs serve
    the equaliser's bands and its cut filters. All design functions are pure,
    allocate nothing and may run on any thread, the audio thread included.
    Any non-finite or unusable argument gives the identity section.
*/
namespace vk05
{
/** H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2). */
struct BiquadCoeffs
{
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
};

/** Transposed direct form II, run in double. */
struct Biquad
{
    BiquadCoeffs coeffs;
    double s1 = 0.0;
    double s2 = 0.0;

    /** Keeps the states, so a redesign does not click. */
    void setCoefficients (const BiquadCoeffs& newCoeffs) noexcept { coeffs = newCoeffs; }

    /** Clears the states and leaves the coefficients. */
    void reset() noexcept { s1 = s2 = 0.0; }

    /** Zeroes states too small to matter, so a decaying tail never turns denormal. */
    void flushTinyStates() noexcept
    {
        if (std::abs (s1) < 1e-20)
            s1 = 0.0;

        if (std::abs (s2) < 1e-20)
            s2 = 0.0;
    }

    double process (double x) noexcept
    {
        const double out = coeffs.b0 * x + s1;
        s1 = coeffs.b1 * x - coeffs.a1 * out + s2;
        s2 = coeffs.b2 * x - coeffs.a2 * out;
        return out;
    }

    /** The sample is widened to double and the result rounded back to float. */
    float processSample (float x) noexcept { return (float) process ((double) x); }
};

/** current = target + (current - target) x coeff per sample. */
struct OnePoleSmoother
{
    double current = 0.0;
    double target = 0.0;
    double coeff = 0.0;

    /** Moves by the given number of samples; returns whether the value moved. */
    bool advance (int samples) noexcept
    {
        return advanceBy (current == target ? 1.0 : std::pow (coeff, (double) samples));
    }

    /** As advance, given coeff to the power of the number of samples. */
    bool advanceBy (double factor) noexcept
    {
        if (current == target)
            return false;

        current = target + (current - target) * factor;

        // Within 1e-5 it is done; a value that went non-finite must not stay stuck.
        if (std::abs (current - target) < 1e-5 || ! std::isfinite (current))
            current = target;

        return true;
    }
};

/** Pole quality of the high-pass and low-pass filters (12 dB per octave). */
constexpr double cutFilterQ = 0.637;

/** Damping ratio of the cut filters' poles, 1 / (2 x cutFilterQ). */
constexpr double cutFilterDamping = 0.7849293563579278;

/** The low-pass is matched no lower than this fraction of its frequency. */
constexpr double lowPassMinMatchRatio = 0.55;

/** Third matching frequency of the low-pass as a multiple of its frequency:
    a quarter of the sample rate, kept within 0.55..1 of the frequency, so that
    a low-pass near the Nyquist frequency is not forced to meet the prototype there.
*/
inline double lowPassMatchRatio (double sampleRate, double hz) noexcept
{
    const double ratio = sampleRate / 4.0 / std::max (hz, 1.0);
    return std::isnan (ratio) ? 1.0 : std::clamp (ratio, lowPassMinMatchRatio, 1.0);
}

/** Cookbook types of designRbjBiquad. */
enum RbjType
{
    rbjPeaking = 0,
    rbjLowShelf = 1,
    rbjHighShelf = 2,
    rbjHighPass = 3,
    rbjLowPass = 4
};

/** Cookbook design; any other type gives identity. */
BiquadCoeffs designRbjBiquad (int type, double sampleRate, double hz, double q, double gainDb) noexcept;

/** Cookbook band-pass with 0 dB peak gain. */
BiquadCoeffs designBandPass (double sampleRate, double hz, double q) noexcept;

/** Magnitude-matched sections: poles at poleRatio x hz with the given damping,
    zeros matching the analog prototype at DC, at Nyquist and at matchRatio x hz.
*/
BiquadCoeffs designMatchedPeak (double sampleRate, double hz, double poleRatio, double damping, double a, double q, double matchRatio) noexcept;
BiquadCoeffs designMatchedLowShelf (double sampleRate, double hz, double poleRatio, double damping, double a, double sqrtA, double q, double matchRatio) noexcept;
BiquadCoeffs designMatchedHighShelf (double sampleRate, double hz, double poleRatio, double damping, double a, double sqrtA, double q, double matchRatio) noexcept;
BiquadCoeffs designMatchedHighPass (double sampleRate, double hz, double poleRatio, double damping, double matchRatio) noexcept;
BiquadCoeffs designMatchedLowPass (double sampleRate, double hz, double poleRatio, double damping, double matchRatio) noexcept;

/** Bell of the given bandwidth in octaves; a cut is the exact inverse of the boost. */
BiquadCoeffs designMatchedBell (double sampleRate, double hz, double gainDb, double bandwidthOctaves) noexcept;

/** Low or high shelf; a cut is the exact inverse of the boost. */
BiquadCoeffs designMatchedShelf (bool lowShelf, double sampleRate, double hz, double q, double gainDb) noexcept;

/** Bandwidth in octaves of a band's bell at a gain: small moves broad, big moves focused. */
double proportionalBandwidth (int band, double gainDb) noexcept;

/** The coefficients of a band (zero-based) at a frequency, gain and width control (-1..1). */
BiquadCoeffs designBandFilter (int band, double sampleRate, double hz, double gainDb, double width) noexcept;

/** What a band's design takes from its gain and width alone, worked out once
    for a frequency that moves: designBandFilter (makeBandShape (band, gainDb,
    width), sampleRate, hz) is designBandFilter (band, sampleRate, hz, gainDb,
    width), to the last bit.
*/
struct BandShape
{
    int band = 0;
    double gainDb = 0.0, width = 0.0; // what it was made from
    bool identity = true;             // a flat band, or an unusable gain or width
    bool cut = false;                 // designed as a boost and inverted
    double widthFactor = 1.0;         // 2^width
    double a = 1.0, sqrtA = 1.0, q = 1.0;
    double cornerFactor = 1.0; // shelves: the corner is hz x cornerFactor, then x or / widthFactor
};

BandShape makeBandShape (int band, double gainDb, double width) noexcept;
BiquadCoeffs designBandFilter (const BandShape& shape, double sampleRate, double hz) noexcept;

/** The width control whose bell has the bandwidth of a cookbook peak of that q. */
double widthFromQ (int band, double gainDb, double q) noexcept;
} // namespace vk05
