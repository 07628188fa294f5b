#pragma once

#include "processor/FilterDesign.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vk05test
{
/** Pink-ish noise at 48 kHz, a sample at a time: white (a fixed seed) through
    three one-pole lows, with a +9 dB resonance of Q 8 when resonanceHz is above 0.
*/
class PinkNoiseSource
{
public:
    explicit PinkNoiseSource (double resonanceHz)
        : ring (resonanceHz > 0.0 ? vk05::designRbjBiquad (vk05::rbjPeaking, 48000.0, resonanceHz, 8.0, 9.0)
                                  : vk05::BiquadCoeffs { 1.0, 0.0, 0.0, 0.0, 0.0 })
    {
    }

    float next() noexcept
    {
        const double white = random.nextFloat() * 2.0 - 1.0;
        p0 = 0.99765 * p0 + white * 0.0990460;
        p1 = 0.96300 * p1 + white * 0.2965164;
        p2 = 0.57000 * p2 + white * 1.0526913;
        const double pink = 0.2 * (p0 + p1 + p2 + white * 0.1848);
        const double y = ring.b0 * pink + ring.b1 * x1 + ring.b2 * x2 - ring.a1 * y1 - ring.a2 * y2;
        x2 = x1;
        x1 = pink;
        y2 = y1;
        y1 = y;
        return (float) y;
    }

private:
    juce::Random random { 1234 };
    vk05::BiquadCoeffs ring;
    double p0 = 0, p1 = 0, p2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

/** Seconds of that noise, the same on both channels. */
inline juce::AudioBuffer<float> pinkNoise (double seconds, double resonanceHz)
{
    const int total = (int) (48000.0 * seconds);
    juce::AudioBuffer<float> signal (2, total);
    PinkNoiseSource noise (resonanceHz);

    for (int i = 0; i < total; ++i)
    {
        const float y = noise.next();
        signal.setSample (0, i, y);
        signal.setSample (1, i, y);
    }

    return signal;
}
} // namespace vk05test
