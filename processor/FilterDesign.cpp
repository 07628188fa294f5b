/*
 * Turns equaliser settings into biquad coefficients, scaled so that the leading denominator
 * coefficient is 1. The bilinear designs compute theirs from closed formulas; the matched designs
 * take their poles from an analog prototype and then fit the zeros to its magnitude at DC, Nyquist
 * and one further frequency. Matched cuts are built as a boost and then inverted. A band filter is
 * made in two steps, a shape that depends on gain and width and then the coefficients for a
 * frequency, so a shape can be reused while the frequency moves. Non-finite input gives a default
 * section instead of coefficients.
 */
#include "processor/FilterDesign.h"

#include "processor/BandTable.h"

#include <initializer_list>

namespace vk05
{
namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double ln2 = 0.69314718055994530942;

    bool allFinite (std::initializer_list<double> values) noexcept
    {
        for (auto v : values)
            if (! std::isfinite (v))
                return false;

        return true;
    }

    // The last line of defence: a section with any non-finite coefficient is
    // never handed to a filter.
    BiquadCoeffs finiteOrIdentity (const BiquadCoeffs& c) noexcept
    {
        return allFinite ({ c.b0, c.b1, c.b2, c.a1, c.a2 }) ? c : BiquadCoeffs {};
    }

    // The inverse section (zeros and poles swapped), normalised to a leading 1.
    BiquadCoeffs invert (const BiquadCoeffs& c) noexcept
    {
        // The negated test also catches a NaN, which a plain comparison with zero would let
        // through.
        if (! (std::abs (c.b0) > 0.0))
            return {};

        // The old zeros become the poles here, so the result is stable only if the section passed
        // in has its zeros inside the unit circle.
        return finiteOrIdentity ({ 1.0 / c.b0, c.a1 / c.b0, c.a2 / c.b0, c.b1 / c.b0, c.b2 / c.b0 });
    }

    // Clamps hz to lowest .. fraction x sampleRate; a sample rate too low for
    // that range gets its upper end.
    double clampDesignHz (double hz, double sampleRate, double fraction) noexcept
    {
        const double upper = fraction * sampleRate;
        // std::clamp needs its lower bound not to exceed its upper one, hence the min. At 48 kHz
        // and a fraction of 0.45 the range is 10 to 21600 Hz.
        return std::clamp (hz, std::min (10.0, upper), upper);
    }

    // Squared magnitude of b0 + b1 z^-1 + b2 z^-2 as m0 (1 - x) + m1 x + 4 m2 x (1 - x),
    // with x = sin^2 (w / 2) running from 0 at DC to 1 at Nyquist.
    struct SquaredMagnitude
    {
        // m0 and m1 are the squared magnitudes at DC and Nyquist; m2 shapes the curve between them
        // and drops out at both ends.
        double m0, m1, m2;

        SquaredMagnitude (double c0, double c1, double c2) noexcept
            : m0 ((c0 + c1 + c2) * (c0 + c1 + c2)),
              m1 ((c0 - c1 + c2) * (c0 - c1 + c2)),
              m2 (-4.0 * c0 * c2)
        {
        }
    };

    // A boost section fit to be inverted: its zeros lie strictly inside the
    // unit circle and it never cuts (by more than 0.01 dB) at any frequency.
    bool isCleanBoost (const BiquadCoeffs& c) noexcept
    {
        // With b0 positive, these are the conditions for both roots of the numerator to lie inside
        // the unit circle: the product of the roots is below 1 in size, and the polynomial is
        // positive at z = 1 and z = -1.
        const bool minimumPhase = c.b0 > 0.0 && std::abs (c.b2) < c.b0
                                  && c.b0 + c.b1 + c.b2 > 0.0 && c.b0 - c.b1 + c.b2 > 0.0;

        if (! minimumPhase)
            return false;

        // |N|^2 - k |D|^2 is a quadratic p0 + p1 x + p2 x^2 on 0 <= x <= 1.
        constexpr double k = 0.99770006382255331; // -0.01 dB in power
        // Comparing |N|^2 with k |D|^2 instead of dividing them leaves a polynomial whose minimum
        // can be found exactly, with no scan over frequencies.
        const SquaredMagnitude n (c.b0, c.b1, c.b2);
        const SquaredMagnitude d (1.0, c.a1, c.a2);

        // Multiplying out the form of SquaredMagnitude gives m0 + (m1 - m0 + 4 m2) x - 4 m2 x^2;
        // these are its terms for N minus k times those for D.
        const double p0 = n.m0 - k * d.m0;
        const double p1 = (n.m1 - n.m0 + 4.0 * n.m2) - k * (d.m1 - d.m0 + 4.0 * d.m2);
        const double p2 = -4.0 * (n.m2 - k * d.m2);

        // The values at x = 0 and x = 1. An interior minimum is possible only when the parabola
        // opens upwards, which the next test checks.
        double lowest = std::min (p0, p0 + p1 + p2);

        if (p2 > 0.0)
        {
            const double x = -p1 / (2.0 * p2);

            if (x > 0.0 && x < 1.0)
                lowest = std::min (lowest, p0 + x * (p1 + x * p2));
        }

        return lowest >= 0.0;
    }

    //==============================================================================
    enum class Prototype
    {
        peak,
        lowShelf,
        highShelf,
        highPass,
        lowPass
    };

    // a is the square root of the linear gain, so a^4 is the gain in power. The cut filters leave
    // the three numbers at 1, which passes the checks in designMatched, and take their resonance
    // from cutFilterQ instead.
    struct PrototypeParams
    {
        Prototype type;
        double a = 1.0;
        double sqrtA = 1.0;
        double q = 1.0;
    };

    double square (double x) noexcept { return x * x; }

    // Squared magnitude of the analog prototype at w, the frequency over hz.
    double prototypeMagnitudeSquared (const PrototypeParams& p, double w) noexcept
    {
        const double w2 = w * w;

        switch (p.type)
        {
            case Prototype::peak:
            {
                // At w = 1 this term vanishes and the ratio becomes a^4: for 6 dB, a = 10^(6/40)
                // and a^4 is about 3.98, the full boost. Far from the centre the ratio tends to 1.
                const double d = square (1.0 - w2);
                return (square (p.a * w / p.q) + d) / (square (w / (p.a * p.q)) + d);
            }
            case Prototype::lowShelf:
            {
                // The shelf gives a^4 at DC and 1 far above the corner. At w = 1 the fraction
                // cancels and a^2 is left, half the gain in dB. The high shelf is its mirror
                // image.
                const double mid = square (p.sqrtA * w / p.q);
                return p.a * p.a * (square (p.a - w2) + mid) / (square (1.0 - p.a * w2) + mid);
            }
            case Prototype::highShelf:
            {
                const double mid = square (p.sqrtA * w / p.q);
                return p.a * p.a * (square (1.0 - p.a * w2) + mid) / (square (p.a - w2) + mid);
            }
            case Prototype::highPass:
                return w2 * w2 / (square (1.0 - w2) + square (w / cutFilterQ));
            case Prototype::lowPass:
                return 1.0 / (square (1.0 - w2) + square (w / cutFilterQ));
        }

        return 1.0;
    }

    // The ratios are relative to hz: poleRatio places the poles and matchRatio the frequency where
    // the magnitude is fitted. damping shapes the poles alone, so it has to agree with the
    // prototype's q for a good fit.
    BiquadCoeffs designMatched (const PrototypeParams& p, double sampleRate, double hz, double poleRatio, double damping, double matchRatio) noexcept
    {
        // Poles on or outside the unit circle (damping <= 0) or a degenerate
        // prototype would make an unstable or undefined section.
        if (! allFinite ({ sampleRate, hz, poleRatio, damping, matchRatio, p.a, p.sqrtA, p.q })
            || sampleRate <= 0.0 || poleRatio <= 0.0 || damping <= 0.0 || matchRatio <= 0.0
            || p.a <= 0.0 || p.sqrtA <= 0.0 || p.q <= 0.0)
            return {};

        // The limit keeps w0 at or below 0.9 pi. With a matchRatio of 1 the match point then stays
        // strictly between DC and Nyquist, where phi2 is not zero and can be divided by.
        hz = clampDesignHz (hz, sampleRate, 0.45);
        const double w0 = 2.0 * pi * hz / sampleRate;
        const double wp = poleRatio * w0;
        const double z = damping;

        // Impulse-invariant poles of the prototype.
        const double decay = std::exp (-z * wp);
        // Up to a damping of 1 the poles are a conjugate pair and cos applies; above it they are
        // two real poles and cosh gives their sum. The product of the poles, a2, is the same
        // expression in both cases.
        const double a1 = z <= 1.0 ? -2.0 * decay * std::cos (std::sqrt (1.0 - z * z) * wp)
                                   : -2.0 * decay * std::cosh (std::sqrt (z * z - 1.0) * wp);
        const double a2 = std::exp (-2.0 * z * wp);

        // The squared magnitude of the denominator in the same three terms as SquaredMagnitude,
        // with a leading coefficient of 1.
        const double bigA0 = square (1.0 + a1 + a2);
        const double bigA1 = square (1.0 - a1 + a2);
        const double bigA2 = -4.0 * a2;

        // phi1 is sin^2 (w / 2) at the match frequency; phi0 and phi2 are the weights that go with
        // it.
        const double phi1 = square (std::sin (w0 * matchRatio / 2.0));
        const double phi0 = 1.0 - phi1;
        const double phi2 = 4.0 * phi0 * phi1;

        // Zeros from the squared magnitudes at DC, Nyquist and the match frequency.
        const double bigB0 = bigA0 * prototypeMagnitudeSquared (p, 0.0);
        // pi / w0 is Nyquist as a multiple of hz: 24 for 1 kHz at 48 kHz.
        const double bigB1 = bigA1 * prototypeMagnitudeSquared (p, pi / w0);
        // r is the squared magnitude the numerator must have at the match frequency. Taking away
        // the parts already fixed by DC and Nyquist leaves bigB2 as the one unknown.
        const double r = (bigA0 * phi0 + bigA1 * phi1 + bigA2 * phi2) * prototypeMagnitudeSquared (p, matchRatio);
        const double bigB2 = (r - bigB0 * phi0 - bigB1 * phi1) / phi2;

        // These roots stand for b0 + b1 + b2 and b0 - b1 + b2, so h is b0 + b2 and half their
        // difference is b1. The floors at zero keep slightly negative values out of the square
        // root.
        const double r0 = std::sqrt (std::max (bigB0, 0.0));
        const double r1 = std::sqrt (std::max (bigB1, 0.0));
        const double h = (r0 + r1) / 2.0;

        // b0 and b2 have the sum h and the product -bigB2 / 4, which makes them the roots of a
        // quadratic. Taking the larger root as b0 favours zeros inside the unit circle. If no real
        // root exists, the floor gives up the exact match instead of producing a NaN.
        const double b0 = (h + std::sqrt (std::max (h * h + bigB2, 0.0))) / 2.0;
        const double b1 = (r0 - r1) / 2.0;
        const double b2 = -bigB2 / (4.0 * std::max (b0, 1e-30));

        return finiteOrIdentity ({ b0, b1, b2, a1, a2 });
    }

    // A shelf of a positive gain; a high shelf's corner is held where the boost stays clean.
    BiquadCoeffs designBoostShelf (bool lowShelf, double sampleRate, double hz, double q, double a, double s) noexcept
    {
        // The low shelf's poles sit at hz / s and the high shelf's at hz x s, where s is sqrt(a),
        // as the denominators of the prototypes require. The low shelf is returned without the
        // search below.
        if (lowShelf)
            return designMatchedLowShelf (sampleRate, hz, 1.0 / s, 1.0 / (2.0 * q), a, s, q, 1.0);

        const auto design = [=] (double f)
        { return designMatchedHighShelf (sampleRate, f, s, 1.0 / (2.0 * q), a, s, q, 1.0); };

        const auto wanted = design (hz);

        if (isCleanBoost (wanted))
            return wanted;

        // The high shelf's poles sit sqrt(a) above its corner. With the corner
        // near Nyquist they cannot carry the match: the boost dips and, past a
        // point, its zeros leave the unit circle, so its inverse (the cut) would
        // blow up. Use the highest corner below the wanted one that still gives a
        // clean boost; the search is on log frequency so the result moves smoothly.
        double lo = clampDesignHz (10.0, sampleRate, 0.45);
        double hi = clampDesignHz (hz, sampleRate, 0.45);
        auto best = design (lo);

        // The search needs a clean starting point, so without one at the lowest corner the shelf
        // falls back to the default section.
        if (! isCleanBoost (best))
            return {};

        // lo is a corner that passed the test, and best is the design made there. Each round
        // halves the span in octaves: about 11 octaves from 10 to 21600 Hz shrink to less than a
        // millionth of an octave after 24 rounds.
        for (int i = 0; i < 24; ++i)
        {
            const double mid = std::sqrt (lo * hi);
            const auto candidate = design (mid);

            if (isCleanBoost (candidate))
            {
                lo = mid;
                best = candidate;
            }
            else
            {
                hi = mid;
            }
        }

        return best;
    }
} // namespace

//==============================================================================
BiquadCoeffs designRbjBiquad (int type, double sampleRate, double hz, double q, double gainDb) noexcept
{
    if (type < rbjPeaking || type > rbjLowPass || ! allFinite ({ sampleRate, hz, q, gainDb }) || sampleRate <= 0.0)
        return {};

    // Staying below Nyquist keeps sin (w0), and with it alpha, above zero; the floor on q keeps
    // the division by 2 q finite.
    hz = clampDesignHz (hz, sampleRate, 0.49);
    q = std::max (q, 0.05);

    const double w0 = 2.0 * pi * hz / sampleRate;
    const double cosW = std::cos (w0);
    const double alpha = std::sin (w0) / (2.0 * q);
    // Dividing by 40 makes bigA the square root of the linear gain: 6 dB gives about 1.413, whose
    // square is about 1.995.
    const double bigA = std::pow (10.0, gainDb / 40.0);
    const double shelfTerm = 2.0 * std::sqrt (bigA) * alpha;

    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a0 = 1.0, a1 = 0.0, a2 = 0.0;

    switch (type)
    {
        // At hz the gain is bigA / (1 / bigA) = bigA^2. A negative gain turns bigA into its
        // reciprocal, which swaps numerator and denominator, so a cut mirrors the boost.
        case rbjPeaking:
            b0 = 1.0 + alpha * bigA;
            b1 = -2.0 * cosW;
            b2 = 1.0 - alpha * bigA;
            a0 = 1.0 + alpha / bigA;
            a1 = -2.0 * cosW;
            a2 = 1.0 - alpha / bigA;
            break;
        case rbjLowShelf:
            b0 = bigA * ((bigA + 1.0) - (bigA - 1.0) * cosW + shelfTerm);
            b1 = 2.0 * bigA * ((bigA - 1.0) - (bigA + 1.0) * cosW);
            b2 = bigA * ((bigA + 1.0) - (bigA - 1.0) * cosW - shelfTerm);
            a0 = (bigA + 1.0) + (bigA - 1.0) * cosW + shelfTerm;
            a1 = -2.0 * ((bigA - 1.0) + (bigA + 1.0) * cosW);
            a2 = (bigA + 1.0) + (bigA - 1.0) * cosW - shelfTerm;
            break;
        case rbjHighShelf:
            b0 = bigA * ((bigA + 1.0) + (bigA - 1.0) * cosW + shelfTerm);
            b1 = -2.0 * bigA * ((bigA - 1.0) + (bigA + 1.0) * cosW);
            b2 = bigA * ((bigA + 1.0) + (bigA - 1.0) * cosW - shelfTerm);
            a0 = (bigA + 1.0) - (bigA - 1.0) * cosW + shelfTerm;
            a1 = 2.0 * ((bigA - 1.0) - (bigA + 1.0) * cosW);
            a2 = (bigA + 1.0) - (bigA - 1.0) * cosW - shelfTerm;
            break;
        // The numerator adds up to zero at DC here, and for the low-pass at Nyquist. Neither uses
        // the gain, although it must still be finite.
        case rbjHighPass:
            b0 = (1.0 + cosW) / 2.0;
            b1 = -(1.0 + cosW);
            b2 = (1.0 + cosW) / 2.0;
            a0 = 1.0 + alpha;
            a1 = -2.0 * cosW;
            a2 = 1.0 - alpha;
            break;
        case rbjLowPass:
            b0 = (1.0 - cosW) / 2.0;
            b1 = 1.0 - cosW;
            b2 = (1.0 - cosW) / 2.0;
            a0 = 1.0 + alpha;
            a1 = -2.0 * cosW;
            a2 = 1.0 - alpha;
            break;
        default:
            return {};
    }

    // The filters expect a leading denominator coefficient of 1, so the other five are divided by
    // a0. Values that overflowed at an extreme gain are caught here.
    return finiteOrIdentity ({ b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 });
}

BiquadCoeffs designBandPass (double sampleRate, double hz, double q) noexcept
{
    if (! allFinite ({ sampleRate, hz, q }) || sampleRate <= 0.0)
        return {};

    hz = clampDesignHz (hz, sampleRate, 0.49);
    q = std::max (q, 0.05);

    const double w0 = 2.0 * pi * hz / sampleRate;
    const double alpha = std::sin (w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;

    // The numerator is zero at both DC and Nyquist, and the gain at hz is 1 whatever the q.
    return finiteOrIdentity ({ alpha / a0, 0.0, -alpha / a0, -2.0 * std::cos (w0) / a0, (1.0 - alpha) / a0 });
}

//==============================================================================
BiquadCoeffs designMatchedPeak (double sampleRate, double hz, double poleRatio, double damping, double a, double q, double matchRatio) noexcept
{
    // The peak prototype does not read sqrtA, so 1 merely satisfies the check for positive values.
    return designMatched ({ Prototype::peak, a, 1.0, q }, sampleRate, hz, poleRatio, damping, matchRatio);
}

BiquadCoeffs designMatchedLowShelf (double sampleRate, double hz, double poleRatio, double damping, double a, double sqrtA, double q, double matchRatio) noexcept
{
    return designMatched ({ Prototype::lowShelf, a, sqrtA, q }, sampleRate, hz, poleRatio, damping, matchRatio);
}

BiquadCoeffs designMatchedHighShelf (double sampleRate, double hz, double poleRatio, double damping, double a, double sqrtA, double q, double matchRatio) noexcept
{
    return designMatched ({ Prototype::highShelf, a, sqrtA, q }, sampleRate, hz, poleRatio, damping, matchRatio);
}

BiquadCoeffs designMatchedHighPass (double sampleRate, double hz, double poleRatio, double damping, double matchRatio) noexcept
{
    return designMatched ({ Prototype::highPass }, sampleRate, hz, poleRatio, damping, matchRatio);
}

BiquadCoeffs designMatchedLowPass (double sampleRate, double hz, double poleRatio, double damping, double matchRatio) noexcept
{
    return designMatched ({ Prototype::lowPass }, sampleRate, hz, poleRatio, damping, matchRatio);
}

//==============================================================================
BiquadCoeffs designMatchedBell (double sampleRate, double hz, double gainDb, double bandwidthOctaves) noexcept
{
    if (! allFinite ({ sampleRate, hz, gainDb, bandwidthOctaves }))
        return {};

    // The call goes one level deep, as the negated gain is positive. A cut is thus the exact
    // inverse of the boost with the same bandwidth.
    if (gainDb < 0.0)
        return invert (designMatchedBell (sampleRate, hz, -gainDb, bandwidthOctaves));

    const double a = std::pow (10.0, gainDb / 40.0);
    // Converts octaves to q: one octave gives 1 / (2 sinh (0.3466)), about 1.414. The floor of
    // 0.05 octaves avoids a division by zero.
    const double q = 1.0 / (2.0 * std::sinh (ln2 / 2.0 * std::max (bandwidthOctaves, 0.05)));
    // 1 / (2 a q) is the damping of the peak prototype's own denominator, so the poles and the
    // magnitude fit describe the same curve.
    return designMatchedPeak (sampleRate, hz, 1.0, 1.0 / (2.0 * a * q), a, q, 1.0);
}

BiquadCoeffs designMatchedShelf (bool lowShelf, double sampleRate, double hz, double q, double gainDb) noexcept
{
    if (! allFinite ({ sampleRate, hz, q, gainDb }))
        return {};

    if (gainDb < 0.0)
        return invert (designMatchedShelf (lowShelf, sampleRate, hz, q, -gainDb));

    // A zero or negative q would put the poles on or outside the unit circle.
    q = std::max (q, 0.05);

    const double a = std::pow (10.0, gainDb / 40.0);
    return designBoostShelf (lowShelf, sampleRate, hz, q, a, std::sqrt (a));
}

//==============================================================================
double proportionalBandwidth (int band, double gainDb) noexcept
{
    // The bandwidth is in octaves and narrows as the gain nears the band's limit: the first factor
    // falls from 2.238 at 0 dB to 1.56 at the limit. Gains beyond the limit count as the limit.
    const auto& spec = getBandSpec (band);
    const bool cut = gainDb < 0.0;
    const double limit = cut ? spec.cutLimitDb : spec.boostLimitDb;
    const double ratio = std::abs (gainDb) / limit;
    // std::clamp would pass a NaN on, so that case is treated as 0 dB.
    const double c = std::isnan (ratio) ? 0.0 : std::clamp (ratio, 0.0, 1.0);

    const double bandwidth = (2.238 - 0.172 * c - 0.506 * c * c)
                             * (spec.shapeAtZero + (spec.shapeAtFull - spec.shapeAtZero) * c);

    // Cuts narrow further, down to 0.6 of the boost formula at the full cut, so a cut and a boost
    // of the same size differ in width.
    return cut ? bandwidth * (1.0 - 0.4 * c * c) : bandwidth;
}

BiquadCoeffs designBandFilter (int band, double sampleRate, double hz, double gainDb, double width) noexcept
{
    return designBandFilter (makeBandShape (band, gainDb, width), sampleRate, hz);
}

// The steps of designMatchedBell and designMatchedShelf that do not need the
// frequency, in their order, so that both routes compute the same numbers.
BandShape makeBandShape (int band, double gainDb, double width) noexcept
{
    BandShape shape;
    shape.band = band;
    shape.gainDb = gainDb;
    shape.width = width;

    // A gain this close to 0 dB keeps the flags BandShape starts with; identity is set to false
    // only further down.
    if (! allFinite ({ gainDb, width }) || std::abs (gainDb) < 1e-4)
        return shape;

    const auto& spec = getBandSpec (band);
    const double boostDb = gainDb < 0.0 ? -gainDb : gainDb;
    shape.identity = false;
    shape.cut = gainDb < 0.0;
    // A width of -1 halves and +1 doubles; 0 leaves the band's own width.
    shape.widthFactor = std::pow (2.0, std::clamp (width, -1.0, 1.0));

    if (spec.kind == bellKind)
    {
        // The signed gain goes in here because cuts have their own bandwidth, while a is taken
        // from the boost that is inverted later.
        const double bandwidth = proportionalBandwidth (band, gainDb) * shape.widthFactor;
        shape.a = std::pow (10.0, boostDb / 40.0);
        shape.q = 1.0 / (2.0 * std::sinh (ln2 / 2.0 * std::max (bandwidth, 0.05)));
        return shape;
    }

    // Small shelf moves sit away from the marked frequency and move onto it
    // as the gain approaches 17.8 dB.
    const double b = std::clamp ((std::abs (gainDb) - 6.6) / 11.2, 0.0, 1.0);
    const bool low = spec.kind == lowShelfKind;
    // Up to 6.6 dB b is 0, so a low shelf marked 100 Hz turns at 149 Hz. At 12.2 dB b is 0.5 and
    // the factor is 1.245 for a low shelf or 0.775 for a high one.
    shape.cornerFactor = low ? 1.49 - 0.49 * b : 0.55 + 0.45 * b;
    shape.q = std::max (low ? 0.48 - 0.05 * b : 0.43 - 0.04 * b, 0.05);
    shape.a = std::pow (10.0, boostDb / 40.0);
    shape.sqrtA = std::sqrt (shape.a);
    return shape;
}

BiquadCoeffs designBandFilter (const BandShape& shape, double sampleRate, double hz) noexcept
{
    if (shape.identity || ! allFinite ({ sampleRate, hz }))
        return {};

    const auto& spec = getBandSpec (shape.band);
    // The knob's range limits the frequency before the corner factors apply, so a shelf's corner
    // may still end up outside that range.
    hz = std::clamp (hz, spec.knobHz[0], spec.knobHz[6]);
    BiquadCoeffs boost;

    // For a bell the width is already part of q. For shelves it moves the corner, up for the low
    // shelf and down for the high one, so more width reaches further towards the middle in both.
    if (spec.kind == bellKind)
        boost = designMatchedPeak (sampleRate, hz, 1.0, 1.0 / (2.0 * shape.a * shape.q), shape.a, shape.q, 1.0);
    else if (spec.kind == lowShelfKind)
        boost = designBoostShelf (true, sampleRate, hz * shape.cornerFactor * shape.widthFactor, shape.q, shape.a, shape.sqrtA);
    else
        boost = designBoostShelf (false, sampleRate, hz * shape.cornerFactor / shape.widthFactor, shape.q, shape.a, shape.sqrtA);

    return shape.cut ? invert (boost) : boost;
}

double widthFromQ (int band, double gainDb, double q) noexcept
{
    if (std::isnan (q) || std::isnan (gainDb))
        return 0.0;

    // Undoes the q formula of the bell: a q of 1.414 gives one octave.
    const double bandwidth = (2.0 / ln2) * std::asinh (1.0 / (2.0 * std::max (q, 0.05)));
    // The width is the base-2 logarithm of the wanted bandwidth over the band's own at this gain:
    // one octave against two gives -1. Ratios outside 0.5 to 2 are clamped, so such a q is not
    // reproduced exactly.
    const double width = std::log (bandwidth / std::max (proportionalBandwidth (band, gainDb), 0.05)) / ln2;
    return std::isnan (width) ? 0.0 : std::clamp (width, -1.0, 1.0);
}
} // namespace vk05
