#pragma once

#include "analysis/SpectrumAccumulator.h"

#include <cstdint>
#include <vector>

namespace velk
{
/** An accumulator seen as 1/24-octave bands from 30 Hz up to min(0.45 fs, 16 kHz).

    A band's level is the plain average of the dB means of the bins wholly inside it; the
    segment levels behind `consistency` are power averages over the bins touching the band.
*/
struct BandProfile
{
    static constexpr double lowestBandHz = 30.0;
    static constexpr int bandsPerOctave = 24;
    static constexpr int minFramesPerUsableSegment = 16;
    static constexpr int minUsableSegments = 3;

    /** 1 + floor(24 log2(top / 30)); 0 for a rate with no band in it. */
    static int getBandCount (double sampleRate) noexcept;

    /** 30 * 2^(band / 24). */
    static double getBandCentreHz (int band) noexcept;

    void build (const SpectrumAccumulator& accumulator, double sampleRate);

    /** Fills consistency, segmentDb and segmentCount for the current bandCount. */
    void computeConsistency (const SpectrumAccumulator& accumulator, double sampleRate);

    int32_t bandCount = 0;
    std::vector<float> centreHz;
    std::vector<float> meanDb;
    std::vector<float> steadiness;  // 1 up to 2 dB frame-to-frame deviation, 0 from 10 dB
    std::vector<float> power;       // 10^(meanDb / 10)
    std::vector<float> consistency; // 1 up to 1 dB segment-to-segment deviation, 0 from 6 dB
    std::vector<float> segmentDb;   // segmentCount x bandCount, segment-major
    int32_t segmentCount = 0;       // usable segments, 0 when fewer than 3
};
} // namespace velk
