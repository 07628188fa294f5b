/*
 * Condenses a song's hop spectra into the level, spread and peak figures of a reference profile.
 * Hops louder than the silence limit build up in one accumulator, and each full segment is reduced
 * to band levels, after which the accumulator starts afresh. The closing step merges neighbouring
 * segments into overlapping windows, ranks them by energy and takes quantiles across them band by
 * band. Hops must arrive in song order and the closing step comes last, since it also closes the
 * segment still open.
 */
#include "analysis/ReferenceMeasurement.h"

#include "analysis/BandMaths.h"
#include "analysis/BandProfile.h"

#include <algorithm>
#include <cmath>

namespace velk
{
namespace
{
    // Mean over bands max(k - 4, 0)..min(k + 4, count - 1), written to every
    // entry of dest; entries from count on repeat the last band.
    void smoothInto (const std::vector<float>& values, int count, ReferenceProfile::BandArray& dest)
    {
        for (int k = 0; k < count; ++k)
        {
            const auto from = std::max (k - 4, 0);
            const auto to = std::min (k + 4, count - 1);
            double sum = 0.0;

            for (int j = from; j <= to; ++j)
                sum += values[(size_t) j];

            dest[(size_t) k] = (float) (sum / (double) (to - from + 1));
        }

        for (int k = std::max (count, 1); k < ReferenceProfile::maxBands; ++k)
            dest[(size_t) k] = count > 0 ? dest[(size_t) count - 1] : 0.0f;
    }
} // namespace

ReferenceMeasurement::ReferenceMeasurement (double fileSampleRate)
    : sampleRate (fileSampleRate),
      hopsPerSegment (getHopsPerSegment (fileSampleRate))
{
}

int ReferenceMeasurement::getHopsPerSegment (double rate) noexcept
{
    // At 48 kHz, 48000 * 7.5 / 2048 = 175.8, so a segment is 176 hops. The floor of 1 keeps very
    // low rates from giving a segment of no hops.
    return std::max (1, (int) std::round (rate * segmentSeconds / (double) hopSize));
}

void ReferenceMeasurement::addHop (const float* spectrumDb, float rms)
{
    if (rms > silenceRms)
    {
        accumulator.addFrame (spectrumDb);
        energy += (double) rms * (double) rms;
        ++acceptedFrames;
    }

    // Silent hops count here too, so a segment spans a fixed stretch of the song and may hold far
    // fewer accepted frames than hops.
    if (++hopsInSegment >= hopsPerSegment)
        closeSegment();
}

void ReferenceMeasurement::closeSegment()
{
    // A wholly silent segment is not stored, so neighbours in the list can lie on either side of a
    // silent gap.
    if (accumulator.frameCount > 0)
    {
        BandProfile bands;
        bands.build (accumulator, sampleRate);
        // finish reads every stored segment up to the latest bandCount, so it relies on each build
        // at this sample rate giving the same count.
        bandCount = std::min (bands.bandCount, (int32_t) ReferenceProfile::maxBands);

        SegmentProfile segment;
        segment.bandDb.assign (bands.meanDb.begin(), bands.meanDb.begin() + bandCount);
        segment.frames = accumulator.frameCount;
        segment.energy = energy;
        segments.push_back (std::move (segment));
    }

    accumulator.reset();
    energy = 0.0;
    hopsInSegment = 0;
}

bool ReferenceMeasurement::finish (ReferenceProfile& profile)
{
    closeSegment();

    const auto seconds = (double) acceptedFrames * (double) hopSize / sampleRate;

    // Only accepted frames count towards the 30 seconds: at 48 kHz that takes 704 of them, however
    // long the file is. Both false returns come before the first write to profile, so a rejected
    // song leaves it as it was.
    if (seconds < minimumSeconds || segments.empty() || bandCount < 1)
        return false;

    const auto n = (int) bandCount;

    // Windows: neighbouring pairs of segments, or the one segment there is.
    const auto threshold = hopsPerSegment / 2;
    std::vector<ReferenceWindow> windows;

    auto addWindow = [&] (const SegmentProfile* a, const SegmentProfile* b)
    {
        const auto frames = a->frames + (b != nullptr ? b->frames : 0);

        // Drops pairs that are mostly silence, below 88 frames at 48 kHz. The second test matters
        // when hopsPerSegment is 1 and the threshold becomes 0.
        if (frames < threshold || frames <= 0)
            return;

        ReferenceWindow window;
        window.bandDb.resize ((size_t) n);

        for (size_t m = 0; m < (size_t) n; ++m)
        {
            // Weighted by frames, so a sparse segment pulls less: 100 frames at -20 dB and 50 at
            // -26 dB give -22 dB.
            auto sum = (double) a->bandDb[m] * a->frames;

            if (b != nullptr)
                sum += (double) b->bandDb[m] * b->frames;

            window.bandDb[m] = (float) (sum / (double) frames);
        }

        window.energy = (a->energy + (b != nullptr ? b->energy : 0.0)) / (double) frames;
        windows.push_back (std::move (window));
    };

    if (segments.size() == 1)
        addWindow (&segments[0], nullptr);
    else
        for (size_t s = 0; s + 1 < segments.size(); ++s)
            addWindow (&segments[s], &segments[s + 1]);

    if (windows.empty())
        return false;

    // Loudest first. The loops that stop at loudest depend on this order, and normalised keeps the
    // same indices.
    std::stable_sort (windows.begin(), windows.end(), [] (const ReferenceWindow& x, const ReferenceWindow& y)
                      { return x.energy > y.energy; });

    const auto windowCount = windows.size();
    // Rounds up, so 4 windows give 3.
    const auto loudest = std::max ((size_t) 1, (size_t) std::ceil (0.6 * (double) windowCount));

    // Each window relative to the median of its bands from 100 Hz to 8 kHz.
    std::vector<std::vector<float>> normalised (windowCount);
    std::vector<float> scratch;
    scratch.reserve (std::max ((size_t) n, windowCount));

    for (size_t w = 0; w < windowCount; ++w)
    {
        scratch.clear();

        for (int m = 0; m < n; ++m)
        {
            const auto f = BandProfile::getBandCentreHz (m);

            if (f >= 100.0 && f <= 8000.0)
                scratch.push_back (windows[w].bandDb[(size_t) m]);
        }

        float reference = 0.0f;

        if (! scratch.empty())
        {
            std::sort (scratch.begin(), scratch.end());
            reference = scratch[scratch.size() / 2];
        }

        normalised[w] = windows[w].bandDb;

        // Removes the window's overall level, so quiet and loud passages compare by spectral shape
        // alone.
        for (auto& v : normalised[w])
            v -= reference;
    }

    std::vector<float> median ((size_t) n), above ((size_t) n), below ((size_t) n);

    for (int m = 0; m < n; ++m)
    {
        scratch.clear();

        for (size_t w = 0; w < loudest; ++w)
            scratch.push_back (normalised[w][(size_t) m]);

        std::sort (scratch.begin(), scratch.end());
        const auto med = quantileOfSorted (scratch, 0.5);

        scratch.clear();

        for (size_t w = 0; w < windowCount; ++w)
            scratch.push_back (normalised[w][(size_t) m]);

        std::sort (scratch.begin(), scratch.end());

        median[(size_t) m] = med;
        // The median comes from the loudest windows but the quantiles from all of them, so either
        // difference can turn negative and is held at 0.
        above[(size_t) m] = std::max (quantileOfSorted (scratch, 0.9) - med, 0.0f);
        below[(size_t) m] = std::max (med - quantileOfSorted (scratch, 0.1), 0.0f);
    }

    smoothInto (median, n, profile.medianDb);
    smoothInto (above, n, profile.spreadAboveDb);
    smoothInto (below, n, profile.spreadBelowDb);

    // How far each band stands above its neighbourhood (4 to 12 bands away).
    for (int m = 0; m < ReferenceProfile::maxBands; ++m)
    {
        if (m >= n)
        {
            profile.peakDb[(size_t) m] = 0.0f;
            continue;
        }

        scratch.clear();

        for (size_t w = 0; w < loudest; ++w)
            scratch.push_back (neighbourProminence (windows[w].bandDb.data(), n, m, 0.0f));

        std::sort (scratch.begin(), scratch.end());
        profile.peakDb[(size_t) m] = std::max (quantileOfSorted (scratch, 0.75), 0.0f);
    }

    // How the top octave moves against the presence range.
    profile.airSpreadAboveDb = 0.0f;
    profile.airSpreadBelowDb = 0.0f;

    // With bands centred at 30 * 2^(i / 24) Hz this needs at least 212 bands; otherwise both air
    // spreads stay 0.
    if (BandProfile::getBandCentreHz (n - 1) > 13000.0)
    {
        auto meanOffset = [&] (const std::vector<float>& levels, double fromHz, double toHz)
        {
            double sum = 0.0;
            int count = 0;

            for (int m = 0; m < n; ++m)
            {
                const auto f = BandProfile::getBandCentreHz (m);

                if (f >= fromHz && f < toHz)
                {
                    // Reads the smoothed median, so profile.medianDb must already be filled.
                    sum += levels[(size_t) m] - profile.medianDb[(size_t) m];
                    ++count;
                }
            }

            return count > 0 ? sum / count : 0.0;
        };

        scratch.clear();

        for (size_t w = 0; w < windowCount; ++w)
            scratch.push_back ((float) (meanOffset (normalised[w], 9000.0, 13000.0)
                                        - meanOffset (normalised[w], 3000.0, 6000.0)));

        std::sort (scratch.begin(), scratch.end());
        const auto mid = quantileOfSorted (scratch, 0.5);
        profile.airSpreadAboveDb = std::max (quantileOfSorted (scratch, 0.9) - mid, 0.0f);
        profile.airSpreadBelowDb = std::max (mid - quantileOfSorted (scratch, 0.1), 0.0f);
    }

    profile.bandCount = bandCount;
    profile.seconds = (float) seconds;
    return true;
}
} // namespace velk
