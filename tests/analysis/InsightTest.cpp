/*
 * Pins down the default state of a finding record, the numbers behind its kinds, and how records
 * and sets of them behave when copied. The tests build the values directly and read their fields
 * back, with no analysis run in between. They share no state, so each can run alone.
 */
#include "analysis/Insight.h"
#include "processor/BandTable.h"

#include <gtest/gtest.h>

#include <type_traits>

using namespace velk;

static_assert (std::is_same<std::underlying_type_t<InsightKind>, int32_t>::value, "findings store their kind as a 32-bit int");
static_assert (! std::is_same<InsightKind, vk05::BandKind>::value, "finding kinds and band kinds are different enums");

TEST (Insight, DefaultRecordIsAnInvisiblePlaceholder)
{
    const Insight insight;

    EXPECT_FALSE (insight.valid);
    EXPECT_TRUE (insight.suppressed);
    EXPECT_EQ (insight.kind, InsightKind::bell);
    EXPECT_EQ ((int) insight.kind, 0);
    // Exact float comparison works for these defaults, as each is a whole number that a float
    // holds exactly.
    EXPECT_EQ (insight.frequencyHz, 1000.0f);
    EXPECT_EQ (insight.gainDb, 0.0f);
    EXPECT_EQ (insight.q, 1.0f);
    EXPECT_FALSE (insight.hasAirShelf);
    EXPECT_EQ (insight.airKind, InsightKind::highShelf);
    EXPECT_EQ (insight.airFrequencyHz, 10000.0f);
    EXPECT_EQ (insight.airGainDb, 0.0f);
    EXPECT_EQ (insight.airQ, 1.0f);
    EXPECT_EQ (insight.score, 0.0f);
    EXPECT_EQ (insight.auditionGainDb, 0.0f);
    EXPECT_FALSE (insight.first);
    EXPECT_EQ (insight.number, 0);
    EXPECT_EQ (insight.confidence, -1);
    EXPECT_FALSE (insight.dynamic);
    EXPECT_EQ (insight.swingDb, 0.0f);
    EXPECT_TRUE (insight.title.isEmpty());
    EXPECT_TRUE (insight.detail.isEmpty());
    EXPECT_TRUE (insight.move.isEmpty());
}

TEST (Insight, KindValuesAreTheFindingOnes)
{
    EXPECT_EQ ((int) InsightKind::bell, 0);
    EXPECT_EQ ((int) InsightKind::lowShelf, 1);
    EXPECT_EQ ((int) InsightKind::highShelf, 2);
    EXPECT_EQ ((int) InsightKind::highPass, 3);
    EXPECT_EQ ((int) InsightKind::lowPass, 4);
    // The two enums do not line up: bell is 0 here but another number in vk05, so a plain cast
    // from one to the other would change the filter shape.
    EXPECT_NE ((int) InsightKind::bell, (int) vk05::bellKind);
}

TEST (Insight, CopiesAreIndependentValues)
{
    Insight original;
    original.valid = true;
    original.suppressed = false;
    original.kind = InsightKind::lowPass;
    original.frequencyHz = 8000.0f;
    original.confidence = 2;
    original.title = "Ring around 2.5 kHz";

    Insight copy = original;
    // Appending edits the string in place, so text shared by both records would show up in the
    // original.
    copy.title << ", on and off";
    copy.frequencyHz = 100.0f;

    EXPECT_EQ (original.title, "Ring around 2.5 kHz");
    EXPECT_EQ (original.frequencyHz, 8000.0f);
    EXPECT_EQ (copy.kind, InsightKind::lowPass);
    EXPECT_EQ (copy.confidence, 2);

    // The copy is not read again after this, since a moved-from record has no promised content.
    Insight moved = std::move (copy);
    EXPECT_EQ (moved.title, "Ring around 2.5 kHz, on and off");
}

TEST (Insight, SetHoldsThreeDefaultRecords)
{
    InsightSet set;
    EXPECT_EQ (set.size(), 3u);

    int count = 0;

    for (const auto& insight : set)
    {
        EXPECT_FALSE (insight.valid);
        EXPECT_TRUE (insight.suppressed);
        EXPECT_EQ (insight.confidence, -1);
        ++count;
    }

    EXPECT_EQ (count, 3);

    set[2].title = "Top";
    // Taken between the two writes, so it must keep "Top" while the set moves on to "Changed".
    const InsightSet copy = set;
    set[2].title = "Changed";
    EXPECT_EQ (copy[2].title, "Top");
    EXPECT_TRUE (copy[0].title.isEmpty());
}

TEST (Insight, OptionsDefaultToWhatTheWorkerPasses)
{
    const InsightOptions options;
    EXPECT_FALSE (options.ignoreExcess);
    EXPECT_EQ (options.dynamicSwingDb, 3.0f);
}
