/*
 * Follows the level of a filtered signal sample by sample and maps what exceeds the threshold to
 * gain reduction in dB. The power average drives a fast and a slow envelope that share the
 * reduction, and a transient term deepens it briefly at onsets. setSideChain() and setTiming()
 * derive coefficients from sampleRate, so both must run again after it changes, and before
 * process() is relied on. While learning, process() also fills a histogram, from which
 * learnThreshold() picks a level.
 */
#include "processor/DynamicDetector.h"

#include <algorithm>
#include <cmath>

namespace vk05
{
namespace
{
    // One-pole smoothing step that covers about 63 percent of a jump in the given time. For 1 ms
    // at 48 kHz that is 1 - exp(-1/48), about 0.0206.
    double envelopeCoeff (double sampleRate, double ms) noexcept
    {
        return 1.0 - std::exp (-1.0 / (sampleRate * ms * 0.001));
    }
} // namespace

// Clears only the running signal state; threshold, timing, histogram and the learning flag
// survive. The power starts just above zero, at a very low level.
void DynamicDetector::reset() noexcept
{
    power = 1e-12;
    fastEnvDb = slowEnvDb = 0.0;
    shortAvgDb = longAvgDb = 0.0;
    gainOffsetDb = 0.0;

    for (auto& stage : sideChain)
        stage.reset();
}

void DynamicDetector::setSideChain (int kind, double hz, double bandwidthOctaves) noexcept
{
    sideChainKind = kind;

    if (kind == bandPassPair)
    {
        // Converts octaves to Q: 2 octaves give sinh(ln 2) = 0.75 and so a Q of about 0.667. Both
        // stages get the same band-pass, which doubles the slope.
        const double q = 1.0 / (2.0 * std::sinh (std::log (2.0) / 2.0 * bandwidthOctaves));
        const auto coeffs = designBandPass (sampleRate, hz, q);
        sideChain[0].setCoefficients (coeffs);
        sideChain[1].setCoefficients (coeffs);
        return;
    }

    if (kind == lowPass || kind == highPass)
    {
        const double f = std::clamp (hz, 10.0, 0.49 * sampleRate);
        const double w = 2.0 * juce::MathConstants<double>::pi * f / sampleRate;
        const double cosW = std::cos (w);
        // The divisor is twice 0.7071, the Q of a Butterworth response.
        const double alpha = std::sin (w) / 1.4142;
        const double norm = 1.0 + alpha;

        BiquadCoeffs c;

        if (kind == lowPass)
        {
            c.b0 = c.b2 = (1.0 - cosW) / 2.0 / norm;
            c.b1 = (1.0 - cosW) / norm;
        }
        else
        {
            c.b0 = c.b2 = (1.0 + cosW) / 2.0 / norm;
            c.b1 = -(1.0 + cosW) / norm;
        }

        c.a1 = -2.0 * cosW / norm;
        c.a2 = (1.0 - alpha) / norm;

        sideChain[0].setCoefficients (c);
        // One second-order stage is enough here, so the second gets default coefficients.
        sideChain[1].setCoefficients ({});
        return;
    }

    if (kind == broadband)
    {
        sideChain[0].setCoefficients ({});
        sideChain[1].setCoefficients ({});
    }
}

void DynamicDetector::setTiming (double newSlowness) noexcept
{
    // At slowness 0 the fast envelope carries everything, transients may add 1.3 dB and release
    // runs at 24 dB per second. At 1 the fast share is fastShareAtSlow, the transient term is off
    // and release drops to about 5.2 dB per second.
    slowness = std::clamp (std::isfinite (newSlowness) ? newSlowness : 0.5, 0.0, 1.0);
    fastShare = 1.0 - (1.0 - fastShareAtSlow) * slowness;
    transientLimitDb = 1.3 * (1.0 - slowness);
    releaseDbPerSample = std::pow (0.216667, slowness) * 24.0 / sampleRate;
    attackCoeff = envelopeCoeff (sampleRate, attackMs);
    slowCoeff = envelopeCoeff (sampleRate, slowMs);
    powerCoeff = envelopeCoeff (sampleRate, powerMs);
    shortCoeff = envelopeCoeff (sampleRate, 10.0);
    longCoeff = envelopeCoeff (sampleRate, 60.0);
}

double DynamicDetector::process (const float* left, const float* right, int n) noexcept
{
    const double a = fastShare;
    const double k = transientLimitDb;

    for (int i = 0; i < n; ++i)
    {
        const float mono = (left[i] + right[i]) * 0.5f;
        const float s = sideChain[1].processSample (sideChain[0].processSample (mono));

        // Broadband averages the two channels' powers, so opposite-phase content does not cancel
        // as it does in the mono sum.
        const double p = sideChainKind == broadband
                             ? ((double) left[i] * left[i] + (double) right[i] * right[i]) * 0.5
                             : (double) s * s;

        power += (p - power) * powerCoeff;
        // The 3.0103 makes a full-scale sine, whose mean power is 0.5, read 0 dB; the 1e-20 keeps
        // the logarithm finite in silence.
        const double level = 10.0 * std::log10 (power + 1e-20) + 3.0103;

        if (learning && level > -80.0)
        {
            // Bins are 0.5 dB apart from -100 to +20 dB, so -20 dB lands in bin 160.
            const auto bin = std::clamp ((int) std::lround ((level + 100.0) * 2.0), 0, histogramSize - 1);
            ++histogram[(size_t) bin];
        }

        const double excess = level - thresholdDb;
        // Each dB over the threshold asks for 0.8 dB of reduction: 5 dB over gives -4 dB, limited
        // by maxDepthDb.
        const double g = active && excess > 0.0 ? -std::min (0.8 * excess, maxDepthDb) : 0.0;

        // Attack is exponential; release climbs in equal dB steps and stops at the target.
        if (fastEnvDb > a * g)
            fastEnvDb += (a * g - fastEnvDb) * attackCoeff;
        else
            fastEnvDb = std::min (fastEnvDb + a * releaseDbPerSample, a * g);

        const double slowTarget = (1.0 - a) * g;

        if (slowEnvDb > slowTarget)
            slowEnvDb += (slowTarget - slowEnvDb) * slowCoeff;
        else
            slowEnvDb = std::min (slowEnvDb + (1.0 - a) * releaseDbPerSample, slowTarget);

        const double sum = fastEnvDb + slowEnvDb;
        shortAvgDb += (sum - shortAvgDb) * shortCoeff;
        longAvgDb += (sum - longAvgDb) * longCoeff;

        // The short average drops below the long one while reduction is deepening, and only that
        // negative difference is used.
        double t = (shortAvgDb - longAvgDb) * transientGain;
        t = t > 0.0 ? 0.0 : std::max (t, -k);

        gainOffsetDb = std::max (sum + t, -maxDepthDb - k);
    }

    for (auto& stage : sideChain)
        stage.flushTinyStates();

    return gainOffsetDb;
}

// Ends learning and sets the threshold to the lowest bin at or below which the given fraction of
// counted samples lies. An empty histogram leaves the threshold as it was.
double DynamicDetector::learnThreshold (double offsetDb, double fraction) noexcept
{
    learning = false;

    const auto total = histogramTotal();

    if (total == 0)
        return thresholdDb;

    const double needed = (double) total * fraction;
    int running = 0;
    int bin = histogramSize - 1;

    for (int b = 0; b < histogramSize; ++b)
    {
        running += histogram[(size_t) b];

        if ((double) running >= needed)
        {
            bin = b;
            break;
        }
    }

    // Undoes the bin mapping: bin 160 gives -20 dB.
    thresholdDb = bin * 0.5 - 100.0 + offsetDb;
    return thresholdDb;
}

int DynamicDetector::histogramTotal() const noexcept
{
    int total = 0;

    for (auto count : histogram)
        total += count;

    return total;
}

// These values all feed later samples or the output, so a NaN in the recursive ones would persist
// until reset().
bool DynamicDetector::isStateFinite() const noexcept
{
    return std::isfinite (power) && std::isfinite (fastEnvDb) && std::isfinite (slowEnvDb)
           && std::isfinite (shortAvgDb) && std::isfinite (longAvgDb) && std::isfinite (gainOffsetDb)
           && std::isfinite (sideChain[0].s1) && std::isfinite (sideChain[0].s2)
           && std::isfinite (sideChain[1].s1) && std::isfinite (sideChain[1].s2);
}
} // namespace vk05
