#pragma once

#include <cstddef>
#include <cstdint>

/** The tree ensemble that scores peak candidates, and the baseline prominence it is judged by. */
namespace velk
{
/** The twenty numbers that describe one peak candidate, in the order the trees index them. */
struct PeakFeatures
{
    static constexpr int count = 20;

    enum Index
    {
        persist = 0,
        median = 1,
        largest = 2,
        deviation = 3,
        longTerm = 4,
        width = 5,
        octaveNeighbour = 6,
        baseline = 7,
        aboveBaseline = 8,
        position = 9,
        search = 10,
        firstRuleSet = 11, // 11 + rule set is 1, the other four 0
        searchTimesPersist = 16,
        searchTimesLongTerm = 17,
        searchTimesAboveBaseline = 18,
        searchTimesWidth = 19
    };

    float& operator[] (int index) noexcept { return values[index]; }
    float operator[] (int index) const noexcept { return values[index]; }

    float values[count] = {};
};

constexpr int peakRuleSets = 5;
constexpr int peakSearches = 2;        // 0 narrow, 1 wide
constexpr int peakBaselinePoints = 25; // third octaves from 50 Hz
constexpr int peakTreeCount = 200;
constexpr int peakTreeNodeBytes = 16;
constexpr float peakBaseScore = -2.634907f;

/** A table of regression trees as raw data.

    Each node is 16 bytes, little-endian: int16 feature, int16 left child, int16 right child,
    uint8 leaf flag (non-zero for a leaf), a pad byte, float32 threshold, float32 value. Child
    indices count from the tree's own root. Trees lie one after another in root order.
*/
struct PeakTreeTable
{
    const uint8_t* nodeBytes = nullptr;
    size_t nodeByteCount = 0; // size of the array behind nodeBytes
    int32_t nodeCount = 0;    // as the table declares it
    const int32_t* roots = nullptr;
    int32_t rootCount = 0;
};

/** The built-in scorer, its baseline (rule set, then search, then frequency point) and the
    scores from which a finding gets confidence 2 (high) and 1 (low), per rule set. The
    thresholds are derived with the trees, so that a confidence means the same in every rule set. */
extern const PeakTreeTable peakTrees;
extern const float peakBaselineDb[peakRuleSets * peakSearches * peakBaselinePoints];
extern const float peakHighThreshold[peakRuleSets];
extern const float peakLowThreshold[peakRuleSets];

/** One node as read from its 16 bytes. */
struct PeakTreeNode
{
    int16_t feature = 0;
    int16_t left = 0;
    int16_t right = 0;
    bool leaf = true;
    float threshold = 0.0f;
    float value = 0.0f;
};

PeakTreeNode readPeakTreeNode (const uint8_t* bytes) noexcept;

/** True when every walk through the table ends at a leaf inside its own tree: 200 strictly
    increasing roots, the byte count matching the declared node count, split features 0 to 19,
    every child after its parent and inside its tree, and finite leaf values. */
bool isValidPeakTreeTable (const PeakTreeTable& table) noexcept;

/** Scores features with a table checked once, when the scorer is made. A table that fails the
    check scores everything with the base score alone, so bad data can never hang or crash. */
class PeakScorer
{
public:
    explicit PeakScorer (const PeakTreeTable& table) noexcept;

    bool isValid() const noexcept { return valid; }

    /** The base score plus one leaf per tree, summed in single precision in tree order. A split
        sends the walk right when the feature exceeds its threshold or cannot be compared. */
    float score (const PeakFeatures& features) const noexcept;

    /** The scorer of the built-in table, checked on first use. */
    static const PeakScorer& getBuiltIn() noexcept;

private:
    PeakTreeTable table;
    bool valid = false;
};

/** Expected prominence for a rule set and search at a frequency, interpolated between the
    third-octave points of the baseline table (clamped to 50 Hz..12.8 kHz). */
float getPeakBaselineDb (int ruleSet, int search, double frequencyHz) noexcept;
} // namespace velk
