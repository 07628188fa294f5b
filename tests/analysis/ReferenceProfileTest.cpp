/*
 * Checks the text form of a velk::ReferenceProfile in both directions, then its interpolation and
 * its empty state. HandBuiltBlock lays down the saved bytes itself from the offsets and
 * valueFor(), so toBase64() and fromBase64() are held against an outside reference and not only
 * against each other. The refusal tests alter the bytes through putInt() and putFloat(), or alter
 * the finished text, and hand the result to parses(). A change to the saved layout has to change
 * the offsets, the accepted version and the expected sizes here together.
 */
#include "analysis/ReferenceProfile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
// Twenty bytes of header plus four arrays of 218 four-byte floats: 20 + 4 * 872 = 3508.
constexpr int blockBytes = 3508;
constexpr int bands = 218;

// Byte offsets of the saved block.
constexpr int versionAt = 0, bandCountAt = 4, secondsAt = 8, airAboveAt = 12, airBelowAt = 16;
// Each array starts 872 bytes after the one before it. Band b of the peaks sits at 2636 + 4 * b,
// so the last one, band 217, is at 3504, the final four bytes of the block.
constexpr int medianAt = 20, aboveAt = 892, belowAt = 1764, peakAt = 2636;

// Quarter steps are exact in a float, so the tests can compare for equality. The arrays cover
// separate ranges, array 0 from -17.5 to 36.75 and array 1 from 82.5 up, so a swapped array or a
// shifted band shows as a wrong value.
float valueFor (int array, int band)
{
    return (float) array * 100.0f + (float) band * 0.25f - 17.5f;
}

/** A block built byte by byte, independently of the profile's writer. */
struct HandBuiltBlock
{
    unsigned char bytes[blockBytes] {};

    // The defaults give a block that is accepted; a test passes another version or band count to
    // change just that field.
    HandBuiltBlock (int version = 2, int bandCount = 218)
    {
        putInt (versionAt, version);
        putInt (bandCountAt, bandCount);
        putFloat (secondsAt, 187.25f);
        putFloat (airAboveAt, 1.5f);
        putFloat (airBelowAt, 2.75f);

        const int starts[] = { medianAt, aboveAt, belowAt, peakAt };

        for (int array = 0; array < 4; ++array)
            for (int band = 0; band < bands; ++band)
                putFloat (starts[array] + 4 * band, valueFor (array, band));
    }

    void putInt (int offset, int value)
    {
        const auto bits = (unsigned int) value;

        // Lowest byte first, whatever the host's own order: 218 is stored as da 00 00 00. Shifting
        // the unsigned copy keeps this well defined for a negative value such as -5.
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = (unsigned char) ((bits >> (8 * i)) & 0xff);
    }

    void putFloat (int offset, float value)
    {
        unsigned int bits;
        // Copies the bit pattern instead of converting the number, so a NaN or an infinity reaches
        // the block as such.
        std::memcpy (&bits, &value, 4);
        putInt (offset, (int) bits);
    }

    juce::String text() const
    {
        return juce::MemoryBlock (bytes, blockBytes).toBase64Encoding();
    }
};

bool parses (const juce::String& text)
{
    // A fresh profile for each text, so that nothing from an earlier parse carries over.
    velk::ReferenceProfile profile;
    return profile.fromBase64 (text);
}
} // namespace

TEST (ReferenceProfileText, WritesTheHandBuiltBlockExactly)
{
    velk::ReferenceProfile profile;
    profile.bandCount = 218;
    profile.seconds = 187.25f;
    profile.airSpreadAboveDb = 1.5f;
    profile.airSpreadBelowDb = 2.75f;

    for (int band = 0; band < bands; ++band)
    {
        profile.medianDb[(size_t) band] = valueFor (0, band);
        profile.spreadAboveDb[(size_t) band] = valueFor (1, band);
        profile.spreadBelowDb[(size_t) band] = valueFor (2, band);
        profile.peakDb[(size_t) band] = valueFor (3, band);
    }

    // Set so that a writer which also saved the name would fail the comparison below.
    profile.name = "Not in the block";

    const auto text = profile.toBase64();
    EXPECT_EQ (text, HandBuiltBlock().text());
    EXPECT_TRUE (text.startsWith ("3508."));
    // Five characters are the size and its point. The rest is 3508 * 8 = 28064 bits at six bits a
    // character, 4677.3, rounded up to 4678.
    EXPECT_EQ (text.length() - 5, 4678);

    juce::MemoryBlock decoded;
    ASSERT_TRUE (decoded.fromBase64Encoding (text));
    ASSERT_EQ (decoded.getSize(), (size_t) blockBytes);
    EXPECT_EQ (std::memcmp (decoded.getData(), HandBuiltBlock().bytes, blockBytes), 0);
}

TEST (ReferenceProfileText, ReadsTheHandBuiltBlockBackBitForBit)
{
    velk::ReferenceProfile profile;
    ASSERT_TRUE (profile.fromBase64 (HandBuiltBlock().text()));

    EXPECT_EQ (profile.bandCount, 218);
    EXPECT_EQ (profile.seconds, 187.25f);
    EXPECT_EQ (profile.airSpreadAboveDb, 1.5f);
    EXPECT_EQ (profile.airSpreadBelowDb, 2.75f);

    for (int band = 0; band < bands; ++band)
    {
        EXPECT_EQ (profile.medianDb[(size_t) band], valueFor (0, band));
        EXPECT_EQ (profile.spreadAboveDb[(size_t) band], valueFor (1, band));
        EXPECT_EQ (profile.spreadBelowDb[(size_t) band], valueFor (2, band));
        EXPECT_EQ (profile.peakDb[(size_t) band], valueFor (3, band));
    }

    EXPECT_EQ (profile.toBase64(), HandBuiltBlock().text());
}

TEST (ReferenceProfileText, BandCountIsClampedAndNeedsSixteen)
{
    struct Case
    {
        int stored;
        bool accepted;
        int readAs;
    };

    // The stored count is limited to 0..218 and must be at least 16. It stays in the profile even
    // on refusal: 15 is kept but refused, and -5 becomes 0 and is refused.
    const Case cases[] = { { 300, true, 218 }, { 16, true, 16 }, { 15, false, 15 }, { -5, false, 0 } };

    for (const auto& c : cases)
    {
        velk::ReferenceProfile profile;
        EXPECT_EQ (profile.fromBase64 (HandBuiltBlock (2, c.stored).text()), c.accepted) << c.stored;
        EXPECT_EQ (profile.bandCount, c.readAs) << c.stored;
    }
}

TEST (ReferenceProfileText, RefusesDamagedBlocks)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    HandBuiltBlock version3 (3);
    HandBuiltBlock nanAirAbove, nanAirBelow, nanLastPeak, nanFirstMedian, infiniteSpread;
    nanAirAbove.putFloat (airAboveAt, nan);
    nanAirBelow.putFloat (airBelowAt, nan);
    nanLastPeak.putFloat (blockBytes - 4, nan);
    nanFirstMedian.putFloat (medianAt, nan);
    // Forty bytes in is band 10 of the upper spreads. Infinity is refused as well as NaN, so a
    // check for NaN alone would not be enough in the reader.
    infiniteSpread.putFloat (aboveAt + 40, std::numeric_limits<float>::infinity());

    for (const auto* block : { &version3, &nanAirAbove, &nanAirBelow, &nanLastPeak, &nanFirstMedian, &infiniteSpread })
        EXPECT_FALSE (parses (block->text()));

    // seconds may hold anything.
    HandBuiltBlock nanSeconds;
    nanSeconds.putFloat (secondsAt, nan);
    EXPECT_TRUE (parses (nanSeconds.text()));
}

TEST (ReferenceProfileText, RefusesTextsOfAnyOtherShape)
{
    const auto good = HandBuiltBlock().text();
    const auto body = good.fromFirstOccurrenceOf (".", false, false);

    // The size must be spelled exactly: "03508." names the same number and is still refused. The
    // last entry agrees with itself, 3507 bytes under a matching prefix, but is one byte short of
    // a block.
    const juce::String texts[] = {
        {},
        "-1.A",
        "2000000000.A",
        "3508",
        good.dropLastCharacters (1),       // truncated
        good + "A",                        // one character too many
        good.replaceSection (100, 1, "!"), // a character outside the alphabet
        good.replaceSection (100, 1, " "),
        " " + good,
        "03508." + body,
        "3507." + body,
        juce::MemoryBlock (HandBuiltBlock().bytes, blockBytes - 1).toBase64Encoding(),
    };

    for (const auto& text : texts)
        EXPECT_FALSE (parses (text)) << text.substring (0, 40);
}

TEST (ReferenceProfileTextDeathTest, AHugeClaimedSizeAllocatesNothing)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    // In a child with little address space left, a decoder that allocated
    // what the text claims would fail or crash instead of refusing cleanly.
    EXPECT_EXIT (
        {
            rlimit limit {};
            getrlimit (RLIMIT_AS, &limit);

            long pages = 0;

            if (auto* statm = std::fopen ("/proc/self/statm", "r"))
            {
                // The first field of statm is the whole address space in pages. The soft limit
                // becomes that size plus 256 MiB, well below the 2000000000 bytes claimed, and it
                // applies only to the child.
                if (std::fscanf (statm, "%ld", &pages) != 1)
                    pages = 0;

                std::fclose (statm);
            }

            limit.rlim_cur = (rlim_t) pages * (rlim_t) sysconf (_SC_PAGESIZE) + (rlim_t) (256 << 20);
            setrlimit (RLIMIT_AS, &limit);

            const auto refused = ! parses ("2000000000.A") && ! parses ("-1.A") && ! parses ("1000000000." + juce::String::repeatedString ("A", 4678));
            std::_Exit (refused ? 0 : 1);
        },
        ::testing::ExitedWithCode (0),
        "");
}

TEST (ReferenceProfileInterpolate, FollowsTheBandsAndHoldsTheEnds)
{
    velk::ReferenceProfile profile;
    profile.bandCount = 218;

    for (int band = 0; band < bands; ++band)
        profile.medianDb[(size_t) band] = std::sin ((float) band * 0.3f) * 10.0f;

    const auto& v = profile.medianDb;

    EXPECT_FLOAT_EQ (profile.interpolate (v, 20.0f), v[0]);
    EXPECT_FLOAT_EQ (profile.interpolate (v, 0.0f), v[0]);
    EXPECT_FLOAT_EQ (profile.interpolate (v, -5.0f), v[0]);
    EXPECT_FLOAT_EQ (profile.interpolate (v, std::numeric_limits<float>::quiet_NaN()), v[0]);
    EXPECT_FLOAT_EQ (profile.interpolate (v, 30.0f), v[0]);

    // Band b is centred on 30 * 2^(b / 24) Hz. Position 10.5 is about 40.6 Hz, halfway between two
    // bands on the logarithmic scale, so the result is the plain mean of both values.
    const auto between10And11 = (float) (30.0 * std::pow (2.0, 10.5 / 24.0));
    EXPECT_NEAR (profile.interpolate (v, between10And11), 0.5f * (v[10] + v[11]), 1.0e-4f);

    const auto atBand100 = (float) (30.0 * std::pow (2.0, 100.0 / 24.0));
    EXPECT_NEAR (profile.interpolate (v, atBand100), v[100], 1.0e-4f);

    // Band 217 lies near 15.8 kHz, so 20 kHz is past the top and the last value is held.
    EXPECT_FLOAT_EQ (profile.interpolate (v, 20000.0f), v[217]);
    EXPECT_FLOAT_EQ (profile.interpolate (v, std::numeric_limits<float>::infinity()), v[217]);

    // With fewer bands the top is the last measured band.
    profile.bandCount = 201;
    EXPECT_FLOAT_EQ (profile.interpolate (v, 20000.0f), v[200]);

    profile.bandCount = 1;
    EXPECT_EQ (profile.interpolate (v, 1000.0f), 0.0f);
}

TEST (ReferenceProfile, MadeEmpty)
{
    const auto profile = velk::makeReferenceProfile();
    ASSERT_NE (profile, nullptr);
    EXPECT_EQ (profile->bandCount, 0);
    EXPECT_EQ (profile->seconds, 0.0f);
    EXPECT_TRUE (profile->name.isEmpty());

    for (int band = 0; band < bands; ++band)
        EXPECT_EQ (profile->medianDb[(size_t) band] + profile->spreadAboveDb[(size_t) band]
                       + profile->spreadBelowDb[(size_t) band] + profile->peakDb[(size_t) band],
                   0.0f);
}
