#pragma once

#include "analysis/PeakModel.h"
#include "analysis/SpectrumAccumulator.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

/** Listens made up in the band domain, and tree tables written byte by byte. */
namespace vk05test
{
/** A level change over a run of 1/24-octave bands: bands first..last are raised (or lowered) by
    db throughout, with a margin so that the bins touching their edges change too. */
struct BandShape
{
    int first = 0;
    int last = 0;
    float db = 0.0f;
};

inline BandShape bump (int band, float db, int halfWidth = 0)
{
    return { band - halfWidth, band + halfWidth, db };
}

/** Frequency of band i: 30 * 2^(i/24). */
inline double bandHz (int band)
{
    return 30.0 * std::pow (2.0, band / 24.0);
}

/** Adds one segment (48 equal frames) of a flat -40 dB spectrum with the shapes applied. */
inline void addSegment (velk::SpectrumAccumulator& accumulator,
                        const std::vector<BandShape>& shapes,
                        double sampleRate = 48000.0,
                        int frames = velk::SpectrumAccumulator::framesPerSegment)
{
    std::vector<float> frame ((size_t) velk::SpectrumAccumulator::numBins, -40.0f);
    constexpr double margin = 0.3; // in bands: wider than a bin above about 1 kHz at 48 kHz

    for (int bin = 1; bin < velk::SpectrumAccumulator::numBins; ++bin)
    {
        const double position = 24.0 * std::log2 (bin * sampleRate / 8192.0 / 30.0);

        for (const auto& s : shapes)
            if (position >= s.first - 0.5 - margin && position <= s.last + 0.5 + margin)
                frame[(size_t) bin] += s.db;
    }

    for (int i = 0; i < frames; ++i)
        accumulator.addFrame (frame.data());
}

/** A listen of one entry per segment. */
inline std::unique_ptr<velk::SpectrumAccumulator> makeListen (const std::vector<std::vector<BandShape>>& segments,
                                                              double sampleRate = 48000.0)
{
    auto accumulator = std::make_unique<velk::SpectrumAccumulator>();

    for (const auto& shapes : segments)
        addSegment (*accumulator, shapes, sampleRate);

    return accumulator;
}

/** The same shapes in every one of the given number of segments. */
inline std::unique_ptr<velk::SpectrumAccumulator> makeSteadyListen (const std::vector<BandShape>& shapes,
                                                                    int segments = 4,
                                                                    double sampleRate = 48000.0)
{
    return makeListen (std::vector<std::vector<BandShape>> ((size_t) segments, shapes), sampleRate);
}

/** A tree table built node by node, in the 16-byte little-endian layout. */
class TreeTableBuilder
{
public:
    struct Node
    {
        int feature;
        int left;
        int right;
        bool leaf;
        float threshold;
        float value;
    };

    static Node split (int feature, float threshold, int left, int right) { return { feature, left, right, false, threshold, 0.0f }; }
    static Node leaf (float value) { return { 0, 0, 0, true, 0.0f, value }; }

    TreeTableBuilder& tree (const std::vector<Node>& nodes)
    {
        roots.push_back (nodeCount);

        for (const auto& n : nodes)
        {
            put16 (n.feature);
            put16 (n.left);
            put16 (n.right);
            bytes.push_back (n.leaf ? 1 : 0);
            bytes.push_back (0);
            put32 (n.threshold);
            put32 (n.value);
            ++nodeCount;
        }

        return *this;
    }

    /** Pads with single leaves of 0 up to the 200 trees a table holds. */
    TreeTableBuilder& fill()
    {
        while ((int) roots.size() < velk::peakTreeCount)
            tree ({ leaf (0.0f) });

        return *this;
    }

    velk::PeakTreeTable table() const
    {
        velk::PeakTreeTable t;
        t.nodeBytes = bytes.data();
        t.nodeByteCount = bytes.size();
        t.nodeCount = nodeCount;
        t.roots = roots.data();
        t.rootCount = (int32_t) roots.size();
        return t;
    }

    std::vector<uint8_t> bytes;
    std::vector<int32_t> roots;
    int32_t nodeCount = 0;

private:
    void put16 (int v)
    {
        const auto u = (uint16_t) (int16_t) v;
        bytes.push_back ((uint8_t) (u & 0xff));
        bytes.push_back ((uint8_t) (u >> 8));
    }

    void put32 (float f)
    {
        uint32_t u;
        std::memcpy (&u, &f, 4);

        for (int i = 0; i < 4; ++i)
            bytes.push_back ((uint8_t) (u >> (8 * i)));
    }
};

/** A scorer with one tree: narrow candidates (search 0) score narrowScore, wide ones wideScore. */
struct SearchScorer
{
    SearchScorer (float narrowScore, float wideScore)
    {
        builder.tree ({ TreeTableBuilder::split (velk::PeakFeatures::search, 0.5f, 1, 2),
                        TreeTableBuilder::leaf (narrowScore - velk::peakBaseScore),
                        TreeTableBuilder::leaf (wideScore - velk::peakBaseScore) })
            .fill();
        scorer = std::make_unique<velk::PeakScorer> (builder.table());
    }

    TreeTableBuilder builder;
    std::unique_ptr<velk::PeakScorer> scorer;
};
} // namespace vk05test
