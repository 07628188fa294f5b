#pragma once

#include "analysis/ReferenceProfile.h"
#include "analysis/SpectrumAccumulator.h"

#include <cstdint>
#include <vector>

namespace velk
{
/** One closed 7.5-second segment of a reference song. */
struct SegmentProfile
{
    std::vector<float> bandDb; // band levels of the segment (dB)
    int32_t frames = 0;        // accepted frames
    double energy = 0.0;       // sum of the accepted frames' squared RMS
};

/** Two neighbouring segments merged (or a lone segment). */
struct ReferenceWindow
{
    std::vector<float> bandDb;
    double energy = 0.0; // mean squared RMS per frame
};

/** The running measurement of one reference song: spectra go in hop by hop,
    and finish turns the closed segments into a profile.
*/
struct ReferenceMeasurement
{
    static constexpr int hopSize = 2048;
    static constexpr double segmentSeconds = 7.5;
    static constexpr float silenceRms = 0.001f;
    static constexpr double minimumSeconds = 30.0;

    explicit ReferenceMeasurement (double fileSampleRate);

    /** Hops per 7.5-second segment at a rate: rounded, at least 1. */
    static int getHopsPerSegment (double rate) noexcept;

    /** One analysed hop: its spectrum (4,096 dB values) and the RMS of the
        samples behind it. Frames above silence are accumulated.
    */
    void addHop (const float* spectrumDb, float rms);

    /** Appends the current segment when it holds frames, then starts a new one. */
    void closeSegment();

    /** Closes the last segment and measures the song into profile (name
        untouched). False when there is not enough music.
    */
    bool finish (ReferenceProfile& profile);

    double sampleRate;
    int32_t hopsPerSegment;
    int32_t hopsInSegment = 0;
    int32_t bandCount = 0;
    int32_t acceptedFrames = 0;
    double energy = 0.0;
    SpectrumAccumulator accumulator;
    std::vector<SegmentProfile> segments;

private:
    JUCE_DECLARE_NON_COPYABLE (ReferenceMeasurement)
};
} // namespace velk
