#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace velk
{
/** Long-term statistics of a stream of 4,096-bin dB spectra.

    Per bin it keeps the running mean and population variance of every frame added, and the mean
    of each run of 48 frames (a segment), up to 16 segments; the last segment takes every frame
    after the 768th. The segment block is allocated once, so adding frames never allocates.
    Should that allocation fail, the accumulator still keeps the whole-stream statistics but
    opens no segments, which the rules read as too little material to judge.
*/
class SpectrumAccumulator
{
public:
    static constexpr int numBins = 4096;
    static constexpr int maxSegments = 16;
    static constexpr int framesPerSegment = 48;

    SpectrumAccumulator();
    ~SpectrumAccumulator();

    /** Forgets every frame. Segment means are cleared as each segment opens again. */
    void reset() noexcept;

    /** Adds one frame of numBins dB values. */
    void addFrame (const float* frameDb) noexcept;

    float* getSegmentMean (int segment) noexcept { return segmentMeanDb + (size_t) segment * numBins; }
    const float* getSegmentMean (int segment) const noexcept { return segmentMeanDb + (size_t) segment * numBins; }

    float binMeanDb[numBins];
    float binVarianceDb[numBins]; // dB squared
    int32_t frameCount = 0;
    float* segmentMeanDb = nullptr; // maxSegments x numBins, segment after segment, 32-byte aligned
    int32_t segmentFrames[maxSegments];
    int32_t segmentCount = 0;

private:
    using AlignedAllocator = void* (*) (size_t alignment, size_t size);
    explicit SpectrumAccumulator (AlignedAllocator);
    friend struct SpectrumAccumulatorTestAccess;

    JUCE_DECLARE_NON_COPYABLE (SpectrumAccumulator)
};
} // namespace velk
