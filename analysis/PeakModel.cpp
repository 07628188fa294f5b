/*
 * Decodes a packed table of regression trees, checks it and walks it to score a peak candidate,
 * and looks up the prominence expected at a frequency. Nodes stay in their raw bytes and are
 * decoded one at a time, by the check as well as by the scoring walk. PeakScorer runs the check
 * once in its constructor and keeps the verdict; score() relies on it and does no bounds tests of
 * its own. The baseline lookup is separate and shares no state with the trees.
 */
#include "analysis/PeakModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velk
{
namespace
{
    // Built byte by byte, so the result is the same on a big-endian host and p needs no alignment.
    uint16_t readUint16 (const uint8_t* p) noexcept
    {
        return (uint16_t) (p[0] | (p[1] << 8));
    }

    uint32_t readUint32 (const uint8_t* p) noexcept
    {
        return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
    }

    float readFloat32 (const uint8_t* p) noexcept
    {
        const uint32_t bits = readUint32 (p);
        float value;
        // Copying the bits is the well-defined way to reinterpret them; a pointer cast would break
        // the aliasing rules.
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

    int16_t readInt16 (const uint8_t* p) noexcept
    {
        const uint16_t bits = readUint16 (p);
        int16_t value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

    /** Nodes in tree t: from its root up to the next root, or to the end of the table. */
    int32_t treeSize (const PeakTreeTable& table, int tree) noexcept
    {
        const int32_t end = tree + 1 < table.rootCount ? table.roots[tree + 1] : table.nodeCount;
        return end - table.roots[tree];
    }
} // namespace

PeakTreeNode readPeakTreeNode (const uint8_t* bytes) noexcept
{
    PeakTreeNode node;
    node.feature = readInt16 (bytes);
    node.left = readInt16 (bytes + 2);
    node.right = readInt16 (bytes + 4);
    node.leaf = bytes[6] != 0;
    node.threshold = readFloat32 (bytes + 8);
    node.value = readFloat32 (bytes + 12);
    return node;
}

bool isValidPeakTreeTable (const PeakTreeTable& table) noexcept
{
    if (table.nodeBytes == nullptr || table.roots == nullptr)
        return false;

    if (table.nodeCount <= 0 || table.rootCount != peakTreeCount)
        return false;

    if (table.nodeByteCount != (size_t) table.nodeCount * (size_t) peakTreeNodeBytes)
        return false;

    for (int t = 0; t < table.rootCount; ++t)
    {
        // Starting from -1 lets the first root be 0 but not negative. Strictly increasing roots
        // also give each tree at least one node, which treeSize relies on.
        const int32_t root = table.roots[t];
        const int32_t previous = t > 0 ? table.roots[t - 1] : -1;

        if (root <= previous || root >= table.nodeCount)
            return false;
    }

    for (int t = 0; t < table.rootCount; ++t)
    {
        const int32_t root = table.roots[t];
        const int32_t size = treeSize (table, t);

        for (int32_t i = 0; i < size; ++i)
        {
            const auto node = readPeakTreeNode (table.nodeBytes + (size_t) (root + i) * peakTreeNodeBytes);

            if (node.leaf)
            {
                if (! std::isfinite (node.value))
                    return false;

                continue;
            }

            if (node.feature < 0 || node.feature >= PeakFeatures::count)
                return false;

            // Children after their parent rule out cycles; inside the tree rules out strays.
            if (node.left <= i || node.left >= size || node.right <= i || node.right >= size)
                return false;
        }
    }

    return true;
}

// The copied table still points at the caller's arrays, so these must outlive the scorer and stay
// unchanged after the check.
PeakScorer::PeakScorer (const PeakTreeTable& tableToUse) noexcept
    : table (tableToUse),
      valid (isValidPeakTreeTable (tableToUse))
{
}

float PeakScorer::score (const PeakFeatures& features) const noexcept
{
    float sum = peakBaseScore;

    if (! valid)
        return sum;

    for (int t = 0; t < table.rootCount; ++t)
    {
        const uint8_t* tree = table.nodeBytes + (size_t) table.roots[t] * peakTreeNodeBytes;
        const int32_t size = treeSize (table, t);
        int32_t index = 0;

        // Every step moves further into the tree, so a walk never takes more steps than it has nodes.
        for (int32_t step = 0; step < size; ++step)
        {
            const auto node = readPeakTreeNode (tree + (size_t) index * peakTreeNodeBytes);

            if (node.leaf)
            {
                sum += node.value;
                break;
            }

            // Unchecked indexing: the table check has already limited split features to 0 to 19.
            const float x = features[node.feature];
            index = x <= node.threshold ? node.left : node.right; // NaN compares false: right
        }
    }

    return sum;
}

const PeakScorer& PeakScorer::getBuiltIn() noexcept
{
    static const PeakScorer builtIn (peakTrees);
    return builtIn;
}

float getPeakBaselineDb (int ruleSet, int search, double frequencyHz) noexcept
{
    ruleSet = std::clamp (ruleSet, 0, peakRuleSets - 1);
    search = std::clamp (search, 0, peakSearches - 1);

    // Three points per octave: 100 Hz gives 3.0 and 12.8 kHz gives 24.0, the last point. Zero
    // gives minus infinity and a negative frequency NaN; both fall back to point 0.
    const double position = 3.0 * std::log2 (frequencyHz / 50.0);
    const double v = std::isfinite (position) ? std::clamp (position, 0.0, (double) peakBaselinePoints - 1) : 0.0;
    const int x = (int) std::floor (v);
    const int next = std::min (x + 1, peakBaselinePoints - 1);
    // Rows lie by rule set, then search: rule set 1 with the wide search starts at (1 * 2 + 1) *
    // 25 = 75.
    const float* row = peakBaselineDb + (ruleSet * peakSearches + search) * peakBaselinePoints;

    return (float) (row[x] + (row[next] - (double) row[x]) * (v - x));
}
} // namespace velk
