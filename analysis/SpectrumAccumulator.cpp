/*
 * Folds a stream of dB spectra into per-bin statistics without storing the frames. Each call
 * updates the whole-stream mean and variance first, then the mean of the segment still open. The
 * constructor obtains the segment block once; if it is null, the segment half is skipped and
 * segmentCount stays 0.
 */
#include "analysis/SpectrumAccumulator.h"

#include <algorithm>
#include <cstdlib>

namespace velk
{
namespace
{
    constexpr size_t segmentBlockBytes = (size_t) SpectrumAccumulator::maxSegments * SpectrumAccumulator::numBins * sizeof (float);
    static_assert (segmentBlockBytes % 32 == 0, "aligned_alloc needs a multiple of the alignment");
} // namespace

SpectrumAccumulator::SpectrumAccumulator()
    : SpectrumAccumulator ([] (size_t alignment, size_t size)
                           { return std::aligned_alloc (alignment, size); })
{
}

SpectrumAccumulator::SpectrumAccumulator (AlignedAllocator allocate)
{
    segmentMeanDb = static_cast<float*> (allocate (32, segmentBlockBytes));

    if (segmentMeanDb != nullptr)
        std::fill_n (segmentMeanDb, (size_t) maxSegments * numBins, 0.0f);

    reset();
}

SpectrumAccumulator::~SpectrumAccumulator()
{
    // Pairs with aligned_alloc, so an injected allocator must return null or memory that free
    // accepts.
    std::free (segmentMeanDb);
}

void SpectrumAccumulator::reset() noexcept
{
    std::fill (std::begin (binMeanDb), std::end (binMeanDb), 0.0f);
    std::fill (std::begin (binVarianceDb), std::end (binVarianceDb), 0.0f);
    std::fill (std::begin (segmentFrames), std::end (segmentFrames), 0);
    frameCount = 0;
    segmentCount = 0;
}

void SpectrumAccumulator::addFrame (const float* frameDb) noexcept
{
    const auto n = frameCount;
    frameCount = n + 1;

    // Running mean and population variance of every frame so far.
    const float b = (float) (1.0 / (double) (n + 1));
    // On the first frame b is 1 and keep is 0, so the mean becomes that frame and the variance 0.
    const float keep = 1.0f - b;

    for (int bin = 0; bin < numBins; ++bin)
    {
        const float d = frameDb[bin] - binMeanDb[bin];
        binMeanDb[bin] += d * b;
        // Adding 6 after 2 gives d = 4 and b = 0.5: mean 4, variance (0 + 16 * 0.5) * 0.5 = 4.
        binVarianceDb[bin] = (binVarianceDb[bin] + d * d * b) * keep;
    }

    if (segmentMeanDb == nullptr)
        return; // no segment block: only the whole-stream statistics are kept

    // A full segment stays current until another frame arrives: frame 49 opens the second one, not
    // frame 48.
    if (segmentCount == 0 || (segmentFrames[segmentCount - 1] >= framesPerSegment && segmentCount < maxSegments))
    {
        std::fill_n (getSegmentMean (segmentCount), numBins, 0.0f);
        segmentFrames[segmentCount] = 0;
        ++segmentCount;
    }

    const int current = segmentCount - 1;
    auto* segmentMean = getSegmentMean (current);
    const float step = (float) (1.0 / (double) (segmentFrames[current] + 1));

    for (int bin = 0; bin < numBins; ++bin)
        segmentMean[bin] += (frameDb[bin] - segmentMean[bin]) * step;

    ++segmentFrames[current];
}
} // namespace velk
