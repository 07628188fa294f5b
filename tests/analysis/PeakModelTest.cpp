/*
 * Checks the tree-based peak scorer and the baseline table it is used with. Most tests build a
 * small table with the builder, hand it to a scorer and compare the score with the base score plus
 * the leaves that should be reached. Damaged tables must be rejected as a whole and leave just the
 * base score. The remaining tests look at the built-in table and at how baseline values are read
 * between their stored points.
 */
#include "analysis/PeakModel.h"
#include "support/SyntheticListen.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace vk05test;
using Builder = TreeTableBuilder;

namespace
{
// Sets one feature and leaves the others at their defaults. The tests rely on those defaults being
// low enough to take the left branch of a split on a feature they did not set.
velk::PeakFeatures featuresWith (int index, float value)
{
    velk::PeakFeatures f;
    f[index] = value;
    return f;
}
} // namespace

TEST (PeakModel, TheBuiltInTableIsValidAndHoldsTwoHundredTrees)
{
    EXPECT_TRUE (velk::isValidPeakTreeTable (velk::peakTrees));
    EXPECT_TRUE (velk::PeakScorer::getBuiltIn().isValid());
    EXPECT_EQ (velk::peakTrees.rootCount, 200);
    EXPECT_EQ (velk::peakTrees.roots[0], 0);

    for (float v : velk::peakBaselineDb)
        EXPECT_GE (v, 2.0f);
}

TEST (PeakModel, ASplitGoesRightOnGreaterOrOnAValueThatCannotBeCompared)
{
    Builder b;
    // A table needs 200 trees to be valid, so fill() makes up the number after the trees under
    // test. The expected scores show that the added trees contribute nothing.
    b.tree ({ Builder::split (4, 1.5f, 1, 2), Builder::leaf (10.0f), Builder::leaf (20.0f) }).fill();
    const velk::PeakScorer scorer (b.table());
    ASSERT_TRUE (scorer.isValid());

    const float left = velk::peakBaseScore + 10.0f, right = velk::peakBaseScore + 20.0f;
    EXPECT_EQ (scorer.score (featuresWith (4, 1.0f)), left);
    EXPECT_EQ (scorer.score (featuresWith (4, 1.5f)), left); // equal is not greater
    EXPECT_EQ (scorer.score (featuresWith (4, 1.5001f)), right);
    // A NaN compares false with the threshold in either direction, so going right means the scorer
    // has to ask whether the value is at most the threshold, not whether it is greater.
    EXPECT_EQ (scorer.score (featuresWith (4, std::numeric_limits<float>::quiet_NaN())), right);
    EXPECT_EQ (scorer.score (featuresWith (3, 100.0f)), left); // another feature is not read
}

TEST (PeakModel, ChildIndicesCountFromEachTreesOwnRoot)
{
    // The second tree's children are 1..4 from its root, not from the table's start.
    Builder b;
    // The first tree takes table node 0, so the second tree's root is node 1 and its child 3 is
    // node 4. Feature 0 at 1 goes right to child 2; there feature 19 at its default goes to the
    // leaf 200, and at 6 to the leaf 300. The first tree adds 1 each time.
    b.tree ({ Builder::leaf (1.0f) })
        .tree ({ Builder::split (0, 0.0f, 1, 2),
                 Builder::leaf (100.0f),
                 Builder::split (19, 5.0f, 3, 4),
                 Builder::leaf (200.0f),
                 Builder::leaf (300.0f) })
        .fill();
    const velk::PeakScorer scorer (b.table());
    ASSERT_TRUE (scorer.isValid());

    auto f = featuresWith (0, 1.0f);
    EXPECT_EQ (scorer.score (f), velk::peakBaseScore + 1.0f + 200.0f);
    f[19] = 6.0f;
    EXPECT_EQ (scorer.score (f), velk::peakBaseScore + 1.0f + 300.0f);
    EXPECT_EQ (scorer.score (featuresWith (0, -1.0f)), velk::peakBaseScore + 1.0f + 100.0f);
}

TEST (PeakModel, LeavesAreSummedInSinglePrecisionInTreeOrder)
{
    // Near 2^24 a float's step is 1 below and 2 above: the order and the precision both show.
    const auto scoreOf = [] (std::vector<float> leaves)
    {
        Builder b;

        for (float v : leaves)
            b.tree ({ Builder::leaf (v) });

        b.fill();
        return velk::PeakScorer (b.table()).score ({});
    };

    // In double precision both rows would come to the base score plus 2. Two different results for
    // the same leaves show that each addition is rounded to a float, so neither the order nor the
    // type of the sum may change.
    EXPECT_EQ (scoreOf ({ 16777216.0f, 1.0f, 1.0f, -16777216.0f }), -1.0f);
    EXPECT_EQ (scoreOf ({ -16777216.0f, 1.0f, 1.0f, 16777216.0f }), 1.0f);
    EXPECT_EQ (scoreOf ({}), velk::peakBaseScore);
}

TEST (PeakModel, ABadTableScoresWithTheBaseScoreOnly)
{
    struct Case
    {
        const char* what;
        std::function<void (Builder&, velk::PeakTreeTable&)> spoil;
    };

    // Writes a 16-bit value, low byte first, into a 16-byte node. Offset 0 holds the feature and
    // offsets 2 and 4 the two child indices; a value of -1 is stored as 0xffff and has to be read
    // back as signed.
    const auto setNode16 = [] (Builder& b, int node, int offset, int value)
    {
        b.bytes[(size_t) node * 16 + (size_t) offset] = (uint8_t) (value & 0xff);
        b.bytes[(size_t) node * 16 + (size_t) offset + 1] = (uint8_t) ((value >> 8) & 0xff);
    };

    const std::vector<Case> cases = {
        { "a child pointing at its parent", [&] (Builder& b, velk::PeakTreeTable&)
          { setNode16 (b, 0, 2, 0); } },
        { "a child before its parent", [&] (Builder& b, velk::PeakTreeTable&)
          { setNode16 (b, 2, 4, 1); } },
        { "a child in the next tree", [&] (Builder& b, velk::PeakTreeTable&)
          { setNode16 (b, 2, 4, 5); } },
        { "a negative child", [&] (Builder& b, velk::PeakTreeTable&)
          { setNode16 (b, 0, 4, -1); } },
        { "feature 20", [&] (Builder& b, velk::PeakTreeTable&)
          { setNode16 (b, 0, 0, 20); } },
        { "feature -1", [&] (Builder& b, velk::PeakTreeTable&)
          { setNode16 (b, 0, 0, -1); } },
        { "a leaf that is not a number", [&] (Builder& b, velk::PeakTreeTable&)
          { b.bytes[1 * 16 + 15] = 0x7f; b.bytes[1 * 16 + 14] = 0xc0; } },
        { "more nodes declared than stored", [] (Builder&, velk::PeakTreeTable& t)
          { t.nodeCount += 1; } },
        { "fewer nodes declared than stored", [] (Builder&, velk::PeakTreeTable& t)
          { t.nodeCount -= 1; } },
        { "199 trees", [] (Builder&, velk::PeakTreeTable& t)
          { t.rootCount = 199; } },
        { "roots out of order", [] (Builder& b, velk::PeakTreeTable&)
          { std::swap (b.roots[3], b.roots[4]); } },
        { "a root past the end", [] (Builder& b, velk::PeakTreeTable&)
          { b.roots.back() = b.nodeCount; } },
        { "no nodes", [] (Builder&, velk::PeakTreeTable& t)
          { t.nodeBytes = nullptr; } },
    };

    for (const auto& c : cases)
    {
        // Tree 0 has splits at nodes 0 and 2; tree 1 starts at node 5.
        Builder b;
        b.tree ({ Builder::split (0, 0.0f, 1, 2),
                  Builder::leaf (1.0f),
                  Builder::split (1, 0.0f, 3, 4),
                  Builder::leaf (2.0f),
                  Builder::leaf (3.0f) })
            .tree ({ Builder::leaf (4.0f) })
            .fill();
        // Proves the table is good before it is spoiled, so a rejection below can be blamed on the
        // one change.
        ASSERT_TRUE (velk::PeakScorer (b.table()).isValid());

        // The table refers to the builder's storage, so the builder must outlive the scorer. A new
        // builder per case keeps one case's damage out of the next.
        auto table = b.table();
        c.spoil (b, table); // edits the bytes and roots the table points at

        const velk::PeakScorer scorer (table);
        EXPECT_FALSE (scorer.isValid()) << c.what;
        EXPECT_EQ (scorer.score (featuresWith (0, 1.0f)), velk::peakBaseScore) << c.what;
    }
}

TEST (PeakModel, TheBaselineInterpolatesBetweenThirdOctavePoints)
{
    // Rows of 25 points are stored by rule set and then by search: rule set 2, search 1 starts at
    // (2 x 2 + 1) x 25 = 125.
    const auto row = [] (int ruleSet, int search)
    { return velk::peakBaselineDb + (ruleSet * 2 + search) * 25; };

    EXPECT_FLOAT_EQ (velk::getPeakBaselineDb (0, 0, 50.0), row (0, 0)[0]);
    EXPECT_FLOAT_EQ (velk::getPeakBaselineDb (0, 0, 50.0 * std::pow (2.0, 1.0 / 3.0)), row (0, 0)[1]);
    EXPECT_FLOAT_EQ (velk::getPeakBaselineDb (0, 0, 50.0 * std::pow (2.0, 0.5 / 3.0)), 0.5f * (row (0, 0)[0] + row (0, 0)[1]));
    EXPECT_FLOAT_EQ (velk::getPeakBaselineDb (2, 1, 50.0 * std::pow (2.0, 17.25 / 3.0)), 0.75f * row (2, 1)[17] + 0.25f * row (2, 1)[18]);

    // Outside 50 Hz..12.8 kHz the end points hold; out-of-range rule sets are clamped.
    EXPECT_FLOAT_EQ (velk::getPeakBaselineDb (3, 1, 20.0), row (3, 1)[0]);
    EXPECT_FLOAT_EQ (velk::getPeakBaselineDb (3, 1, 15000.0), row (3, 1)[24]);
    EXPECT_FLOAT_EQ (velk::getPeakBaselineDb (9, 0, 1000.0), velk::getPeakBaselineDb (4, 0, 1000.0));
}
