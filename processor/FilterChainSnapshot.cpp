/*
 * Copies the live parameters into a plain FilterChainSpec and turns such a spec into biquad
 * coefficients. The design step needs only the spec and a sample rate, so it does not touch the
 * processor. Each parameter is loaded separately, so a snapshot taken during a change can mix old
 * and new values.
 */
#include "processor/FilterChainSnapshot.h"

#include "processor/Vk05AudioProcessor.h"

namespace vk05
{
ChainCoeffs designFilterChain (const FilterChainSpec& spec, double sampleRate) noexcept
{
    ChainCoeffs result;

    for (int i = 0; i < FilterChainSpec::numSections; ++i)
    {
        const auto& f = spec.filters[(size_t) i];

        // A disabled entry keeps its default coefficients.
        if (! f.enabled)
            continue;

        auto& out = result.sections[(size_t) i];

        // The index picks the design: 0 to 5 are bands, 6 and 7 high-pass, the rest low-pass. The
        // entry's kind and q are not consulted here, so changing them does not alter the result.
        if (i < numBands)
            out = designBandFilter (i, sampleRate, f.hz, f.gainDb, f.width);
        else if (i == 6 || i == 7)
            out = designMatchedHighPass (sampleRate, f.hz, 1.0, cutFilterDamping, 1.0);
        else
            out = designMatchedLowPass (sampleRate, f.hz, 1.0, cutFilterDamping, lowPassMatchRatio (sampleRate, f.hz));
    }

    return result;
}
} // namespace vk05

vk05::FilterChainSpec Vk05AudioProcessor::getFilterChainSpec() const
{
    vk05::FilterChainSpec spec;
    spec.voicing = juce::jlimit (0, 1, (int) voicing->load());

    for (int k = 0; k < vk05::numBands; ++k)
    {
        const auto& p = bandParams[(size_t) k];
        auto& f = spec.filters[(size_t) k];

        f.enabled = p.on->load() > 0.5f;
        f.hz = p.freq->load();
        f.gainDb = getBandGainWithDynamics (k);
        f.q = p.q->load();
        // Without a width parameter the width is 0, which leaves the band's natural shape, since
        // the design scales by 2 to the power of width.
        f.width = p.width != nullptr ? p.width->load() : 0.0f;
        f.kind = k == 0 ? vk05::FilterSpec::lowShelf
                        : (k == vk05::numBands - 1 ? vk05::FilterSpec::highShelf : vk05::FilterSpec::bell);
    }

    auto& hp = spec.filters[vk05::FilterChainSpec::highPassEntry];
    hp.kind = vk05::FilterSpec::highPass;
    hp.hz = hpFreq->load();
    hp.q = vk05::cutFilterQ;
    hp.gainDb = 0.0;
    hp.enabled = hpOn->load() > 0.5f;

    auto& lp = spec.filters[vk05::FilterChainSpec::lowPassEntry];
    lp.kind = vk05::FilterSpec::lowPass;
    lp.hz = lpFreq->load();
    lp.q = vk05::cutFilterQ;
    lp.gainDb = 0.0;
    lp.enabled = lpOn->load() > 0.5f;

    return spec;
}

bool Vk05AudioProcessor::isBandDynamic (int band) const
{
    const auto& p = bandParams[(size_t) juce::jlimit (0, vk05::numBands - 1, band)];
    return isDynamicAndOn (p);
}

// A gain of 4 dB with an offset of -3 dB yields 1 dB. The offset counts only while the band is
// dynamic, and an out-of-range band falls to the nearest valid one.
float Vk05AudioProcessor::getBandGainWithDynamics (int band) const
{
    band = juce::jlimit (0, vk05::numBands - 1, band);
    const float gain = bandParams[(size_t) band].gain->load();
    return isBandDynamic (band) ? gain + dynamicOffsetDb[(size_t) band].load() : gain;
}
