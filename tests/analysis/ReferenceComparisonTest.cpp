#include "analysis/ReferenceComparison.h"

#include "analysis/AuditionFilter.h"
#include "analysis/BalanceCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using velk::Insight;
using velk::InsightKind;
using velk::InsightSet;

namespace
{
constexpr double rate = 48000.0;
constexpr double pi = 3.14159265358979323846;
constexpr float baseDb = -30.0f;
const juce::String minus = juce::String::charToString ((juce::juce_wchar) 0x2212);

using Shape = std::function<double (double hz)>;

double octaves (double hz, double fromHz) { return std::log2 (hz / fromHz); }

/** height from loHz to hiHz, falling to 0 over rampOctaves either side along a raised cosine. */
Shape plateau (double loHz, double hiHz, double rampOctaves, double height)
{
    return [=] (double hz)
    {
        double distance = 0.0;

        if (hz < loHz)
            distance = octaves (loHz, hz);
        else if (hz > hiHz)
            distance = octaves (hz, hiHz);

        if (distance >= rampOctaves)
            return 0.0;

        const double c = std::cos (0.5 * pi * distance / rampOctaves);
        return height * c * c;
    };
}

Shape bump (double centreHz, double halfWidthOctaves, double height)
{
    return plateau (centreHz, centreHz, halfWidthOctaves, height);
}

/** A narrow peak, Gaussian in bands. */
Shape spike (double centreHz, double sigmaBands, double height)
{
    return [=] (double hz)
    {
        const double bands = 24.0 * octaves (hz, centreHz);
        return height * std::exp (-0.5 * bands * bands / (sigmaBands * sigmaBands));
    };
}

Shape operator+ (Shape a, Shape b)
{
    return [a, b] (double hz)
    { return a (hz) + b (hz); };
}

const Shape flat = [] (double)
{ return 0.0; };

/** A reference's shape unlike any built-in target, so matching it proves the reference was used. */
double referenceShape (double hz)
{
    return -3.0 * octaves (hz, 1000.0) + 2.0 * std::sin (1.3 * octaves (hz, 30.0));
}

/** The built-in target of a focus without a reference. */
double builtInShape (double hz, double tilt, bool balanceCurve)
{
    double v = tilt * octaves (hz, 1000.0);

    if (hz > 8000.0)
        v -= 3.0 * octaves (hz, 8000.0);

    if (balanceCurve)
        v += velk::lookupBalanceCurve ((float) hz).meanDb;

    return v;
}

/** A listen whose bins hold level (Hz) in every frame: every band is perfectly steady. */
std::unique_ptr<velk::SpectrumAccumulator> makeListen (const Shape& level, double sampleRate = rate, int frames = 100)
{
    auto acc = std::make_unique<velk::SpectrumAccumulator>();
    acc->frameCount = frames;

    for (int bin = 0; bin < velk::SpectrumAccumulator::numBins; ++bin)
    {
        acc->binMeanDb[bin] = (float) level (std::max (bin, 1) * sampleRate / 8192.0);
        acc->binVarianceDb[bin] = 0.0f;
    }

    return acc;
}

using Profile = std::shared_ptr<velk::ReferenceProfile>;

Profile makeReference (int bands = velk::ReferenceProfile::maxBands)
{
    auto ref = velk::makeReferenceProfile();
    ref->bandCount = bands;
    ref->seconds = 120.0f;
    ref->airSpreadAboveDb = 4.0f; // air limits of 5.5 dB keep the air shelf out of the way
    ref->airSpreadBelowDb = 4.0f;

    for (int i = 0; i < velk::ReferenceProfile::maxBands; ++i)
    {
        const double f = velk::BandProfile::getBandCentreHz (std::min (i, bands - 1));
        ref->medianDb[(size_t) i] = (float) referenceShape (f);
        ref->spreadAboveDb[(size_t) i] = 2.0f;
        ref->spreadBelowDb[(size_t) i] = 2.0f;
    }

    return ref;
}

/** Sets one array of the reference over the bands whose centre lies in [fromHz, toHz). */
void setBands (velk::ReferenceProfile::BandArray& values, double fromHz, double toHz, float value)
{
    for (int i = 0; i < velk::ReferenceProfile::maxBands; ++i)
    {
        const double f = velk::BandProfile::getBandCentreHz (i);

        if (f >= fromHz && f < toHz)
            values[(size_t) i] = value;
    }
}

/** The listen level that follows the reference with a deviation on top. */
Shape overReference (const Shape& deviation)
{
    return [deviation] (double hz)
    { return baseDb + referenceShape (hz) + deviation (hz); };
}

Shape overBuiltIn (const Shape& deviation, double tilt, bool balanceCurve)
{
    return [=] (double hz)
    { return baseDb + builtInShape (hz, tilt, balanceCurve) + deviation (hz); };
}

InsightSet compare (const Shape& level, int focus, const velk::ReferenceProfile* ref, double sampleRate = rate, velk::InsightOptions options = {})
{
    const auto listen = makeListen (level, sampleRate);
    return velk::compareWithReference (options, *listen, focus, sampleRate, ref);
}

juce::String describe (const InsightSet& set)
{
    juce::String s;

    for (const auto& r : set)
        s << (r.valid ? "valid " : "invalid ") << (r.suppressed ? "suppressed " : "live ") << (int) r.kind << " "
          << r.frequencyHz << " Hz " << r.gainDb << " dB Q " << r.q << " score " << r.score << " | " << r.title << " | "
          << r.detail << " | " << r.move << "\n";

    return s;
}

/** What one area's record must read; an empty text is not checked. */
struct Expect
{
    juce::String title, detail, move;
    std::optional<InsightKind> kind {};
    std::optional<float> frequencyHz {};
    std::optional<float> gainDb {};
    juce::String detailStart {};
    juce::String titleStart {};
};

void expectRecord (const Insight& r, const Expect& e, const juce::String& where)
{
    SCOPED_TRACE (where.toStdString());
    EXPECT_TRUE (r.valid);

    if (e.title.isNotEmpty())
    {
        EXPECT_EQ (r.title, e.title);
    }

    if (e.detail.isNotEmpty())
    {
        EXPECT_EQ (r.detail, e.detail);
    }

    if (e.move.isNotEmpty())
    {
        EXPECT_EQ (r.move, e.move);
    }

    if (e.detailStart.isNotEmpty())
    {
        EXPECT_TRUE (r.detail.startsWith (e.detailStart)) << r.detail;
    }

    if (e.titleStart.isNotEmpty())
    {
        EXPECT_TRUE (r.title.startsWith (e.titleStart)) << r.title;
    }

    if (e.kind)
    {
        EXPECT_EQ (r.kind, *e.kind);
    }

    if (e.frequencyHz)
    {
        EXPECT_NEAR (r.frequencyHz, *e.frequencyHz, 0.5f);
    }

    if (e.gainDb)
    {
        EXPECT_EQ (r.gainDb, *e.gainDb);
    }
}

const Expect closeToReference { "Close to your reference", "Within your reference's normal range.", "" };
const Expect looksBalanced { "Looks balanced", "Nothing here stands out enough to change.", "" };
const Expect notMuchHere { "Not much here", "Too little level in this range to judge.", "" };

float bandCentre (int band) { return (float) velk::BandProfile::getBandCentreHz (band); }
} // namespace

//==============================================================================
TEST (BalanceCurve, TableRunsInSixthOctavesFrom31HzTo16kHz)
{
    ASSERT_EQ (velk::balanceCurve.size(), 55u);
    EXPECT_EQ (velk::balanceCurve.front().hz, 31.0f);
    EXPECT_EQ (velk::balanceCurve.back().hz, 16000.0f);

    for (size_t i = 1; i < velk::balanceCurve.size(); ++i)
        EXPECT_NEAR (octaves (velk::balanceCurve[i].hz, velk::balanceCurve[i - 1].hz), 1.0 / 6.0, 0.02) << i;
}

TEST (BalanceCurve, LookupHoldsTheEndRowsAndInterpolatesInLogFrequency)
{
    struct Case
    {
        float hz;
        velk::BalancePoint expected;
    };

    const float between31And35 = std::sqrt (31.0f * 35.0f); // halfway in log frequency

    const Case cases[] = {
        { 20.0f, { 31.0f, -20.6f, 4.2f, 4.5f } },
        { 0.0f, { 31.0f, -20.6f, 4.2f, 4.5f } },
        { 31.0f, { 31.0f, -20.6f, 4.2f, 4.5f } },
        { between31And35, { between31And35, -19.5f, 4.4f, 4.25f } },
        { 1000.0f, { 1000.0f, -0.1f, 2.0f, 2.2f } },
        { 16000.0f, { 16000.0f, -10.4f, 3.0f, 6.8f } },
        { 20000.0f, { 16000.0f, -10.4f, 3.0f, 6.8f } },
    };

    for (const auto& c : cases)
    {
        const auto p = velk::lookupBalanceCurve (c.hz);
        SCOPED_TRACE (c.hz);
        EXPECT_FLOAT_EQ (p.hz, c.expected.hz);
        EXPECT_NEAR (p.meanDb, c.expected.meanDb, 1e-4f);
        EXPECT_NEAR (p.spreadBelowDb, c.expected.spreadBelowDb, 1e-4f);
        EXPECT_NEAR (p.spreadAboveDb, c.expected.spreadAboveDb, 1e-4f);
    }

    // Exact rows come back exactly.
    EXPECT_EQ (velk::lookupBalanceCurve (1000.0f).meanDb, -0.1f);
    EXPECT_EQ (velk::lookupBalanceCurve (std::nanf ("")).hz, 31.0f);
}

TEST (TargetCurve, BuiltInTargetsAreATiltThatFallsFasterAbove8kHz)
{
    velk::TargetCurve mix;
    mix.tiltDbPerOctave = -4.5f;
    mix.addBalanceCurve = true;

    velk::TargetCurve vocal;
    vocal.tiltDbPerOctave = -1.5f;

    EXPECT_NEAR (mix.valueAt (1000.0f), -0.1f, 1e-4f);
    EXPECT_NEAR (mix.valueAt (2000.0f), -4.5f + 2.8f, 1e-4f);
    EXPECT_NEAR (mix.valueAt (8000.0f), -13.5f - 2.6f, 1e-4f);
    EXPECT_NEAR (mix.valueAt (16000.0f), -18.0f - 3.0f - 10.4f, 1e-4f);
    EXPECT_NEAR (vocal.valueAt (500.0f), 1.5f, 1e-4f);
    EXPECT_NEAR (vocal.valueAt (16000.0f), -6.0f - 3.0f, 1e-4f);

    // A reference replaces the whole built-in shape; a missing one does not.
    auto ref = makeReference();
    velk::TargetCurve withReference = vocal;
    withReference.useReference = true;
    withReference.reference = ref.get();
    EXPECT_NEAR (withReference.valueAt (bandCentre (100)), referenceShape (bandCentre (100)), 1e-4);

    withReference.reference = nullptr;
    EXPECT_NEAR (withReference.valueAt (500.0f), 1.5f, 1e-4f);
}

TEST (BandAverage, MeansTheBandsWhoseCentreLiesInTheRange)
{
    velk::BandProfile profile;
    const auto listen = makeListen (flat);
    profile.build (*listen, rate);

    std::vector<float> index ((size_t) profile.bandCount);

    for (size_t i = 0; i < index.size(); ++i)
        index[i] = (float) i;

    // Bands 24 (60 Hz) to 47 (just below 120 Hz): the upper edge is left out.
    EXPECT_FLOAT_EQ (velk::bandAverage (index, profile, 60.0f, 120.0f), (24.0f + 47.0f) / 2.0f);
    EXPECT_FLOAT_EQ (velk::bandAverage (index, profile, 62.0f, 63.5f), 0.0f);
    EXPECT_FLOAT_EQ (velk::bandAverage (index, profile, 20000.0f, 30000.0f), 0.0f);
}

//==============================================================================
TEST (ReferenceComparison, ShortListensAndTooFewBandsGiveThreeDefaultRecords)
{
    const auto ref = makeReference();

    const auto checkDefaults = [] (const InsightSet& set, const char* what)
    {
        for (const auto& r : set)
        {
            EXPECT_FALSE (r.valid) << what;
            EXPECT_TRUE (r.suppressed) << what;
            EXPECT_TRUE (r.title.isEmpty()) << what;
        }
    };

    auto listen = makeListen (overReference (flat), rate, 7);
    checkDefaults (velk::compareWithReference ({}, *listen, 0, rate, ref.get()), "7 frames");

    listen->frameCount = 8;
    EXPECT_TRUE (velk::compareWithReference ({}, *listen, 0, rate, ref.get())[0].valid);

    // At 300 Hz only 11 bands lie between 100 Hz and 8 kHz.
    checkDefaults (compare (overReference (flat), 0, ref.get(), 300.0), "300 Hz rate");
}

TEST (ReferenceComparison, AnAreaWithoutBandsStaysEmpty)
{
    // At 5 kHz the bands end at 2,250 Hz, below the Top area.
    const auto set = compare (overBuiltIn (flat, -4.5, true), 0, nullptr, 5000.0);
    expectRecord (set[0], looksBalanced, "Low");
    expectRecord (set[1], looksBalanced, "Mid");
    EXPECT_FALSE (set[2].valid);
}

TEST (ReferenceComparison, PlaceholderLines)
{
    const auto ref = makeReference();
    auto shortReference = makeReference (15);

    struct Case
    {
        const char* name;
        Shape level;
        int focus;
        const velk::ReferenceProfile* reference;
        Expect low, mid, top;
    };

    const Case cases[] = {
        { "matching the reference", overReference (flat), 0, ref.get(), closeToReference, closeToReference, closeToReference },
        { "Drum Bus uses the reference", overReference (flat), 6, ref.get(), closeToReference, closeToReference, closeToReference },
        { "Keys uses the reference", overReference (flat), 7, ref.get(), closeToReference, closeToReference, closeToReference },
        { "within the reference's spread", overReference (bump (600.0, 1.0, 3.0) + bump (100.0, 0.7, -3.0)), 0, ref.get(), closeToReference, closeToReference, closeToReference },
        { "Mix without a reference", overBuiltIn (flat, -4.5, true), 0, nullptr, looksBalanced, looksBalanced, looksBalanced },
        { "Vocal ignores a reference", overBuiltIn (flat, -1.5, false), 1, ref.get(), looksBalanced, looksBalanced, looksBalanced },
        { "a 15-band reference is not used", overBuiltIn (flat, -4.5, true), 0, shortReference.get(), looksBalanced, looksBalanced, looksBalanced },
        { "far too quiet everywhere", [] (double hz)
          { return -140.0 + referenceShape (hz); },
          0,
          ref.get(),
          notMuchHere,
          notMuchHere,
          notMuchHere },
        { "an empty top", overReference (plateau (2500.0, 40000.0, 0.5, -60.0)), 0, ref.get(), closeToReference, {}, notMuchHere },
    };

    for (const auto& c : cases)
    {
        const auto set = compare (c.level, c.focus, c.reference);
        SCOPED_TRACE (juce::String (c.name) + "\n" + describe (set));
        expectRecord (set[0], c.low, "Low");

        if (c.mid.title.isNotEmpty())
            expectRecord (set[1], c.mid, "Mid");

        expectRecord (set[2], c.top, "Top");

        for (const auto& r : set)
        {
            if (&r == &set[1] && c.mid.title.isEmpty())
                continue;

            EXPECT_TRUE (r.suppressed);
            EXPECT_FALSE (r.first);
            EXPECT_EQ (r.number, 0);
            EXPECT_EQ (r.auditionGainDb, 0.0f);
            EXPECT_TRUE (r.move.isEmpty());
        }
    }
}

//==============================================================================
TEST (ReferenceComparison, MovesOfOneArea)
{
    const auto ref = makeReference();

    auto allowingPeaks = makeReference();
    setBands (allowingPeaks->peakDb, 1500.0, 2800.0, 8.0f);

    const auto shelf = InsightKind::highShelf;
    const auto bell = InsightKind::bell;
    const float topShelfHz = 0.8f * bandCentre (198); // a broad excess centred on 9.1 kHz
    const auto cut3 = minus + "3.0 dB";

    struct Case
    {
        const char* name;
        Shape level;
        int focus;
        const velk::ReferenceProfile* reference;
        int slot;
        Expect expect;
        velk::InsightOptions options {};
    };

    const Case cases[] = {
        { "Top shelf from a 9 kHz excess",
          overReference (bump (bandCentre (198), 1.0, 6.0)),
          0,
          ref.get(),
          2,
          { "Brittle top around 7.3 kHz", "6 dB over your reference. Often cymbals and hi-hats.", "Try " + cut3 + " shelf", shelf, topShelfHz, -3.0f } },
        { "Top shelf from an excess at the last band",
          overReference ([] (double hz)
                         { return hz > 10000.0 ? 8.0 * octaves (hz, 10000.0) : 0.0; }),
          0,
          ref.get(),
          2,
          { "Brittle top around 12 kHz", "", "Try " + cut3 + " shelf", shelf, 12000.0f, -3.0f } },
        { "Low shelf from a 50 Hz excess",
          overReference (plateau (30.0, 55.0, 1.0, 5.0)),
          0,
          ref.get(),
          0,
          { "Boomy around 80 Hz", "5 dB over your reference. Often kick and bass overlapping.", "Try " + cut3 + " shelf", InsightKind::lowShelf, 80.0f, -3.0f } },
        { "a big gap",
          overReference (plateau (30.0, 55.0, 1.0, 9.0)),
          0,
          ref.get(),
          0,
          { "Boomy around 80 Hz", "9 dB over your reference. A big gap, so go in steps.", "Try " + cut3 + " shelf", InsightKind::lowShelf, 80.0f, -3.0f } },
        { "a big gap under the reference",
          overReference (plateau (800.0, 1200.0, 0.5, -6.0)),
          0,
          ref.get(),
          1,
          { "", "6 dB under your reference. A big gap, so go in steps.", "", bell, {}, 2.0f, "", "Recessed mids around " } },
        { "a dip under the reference",
          overReference (plateau (800.0, 1200.0, 0.5, -4.0)),
          0,
          ref.get(),
          1,
          { "", "4 dB under your reference. Often parts tucked too far back.", "", bell, {}, 2.0f } },
        { "ignoring excesses",
          overReference (plateau (30.0, 55.0, 1.0, 5.0)),
          0,
          ref.get(),
          0,
          closeToReference,
          { true, 3.0f } },
        { "Low shelf against finished records",
          overBuiltIn (plateau (30.0, 55.0, 1.0, 6.0), -4.5, true),
          0,
          nullptr,
          0,
          { "Boomy around 80 Hz", "6 dB over finished records. Often kick and bass overlapping.", "", InsightKind::lowShelf, 80.0f } },
        { "Reverb high-pass",
          overBuiltIn (plateau (30.0, 55.0, 1.0, 10.0), -5.0, false),
          4,
          ref.get(),
          0,
          { "Muddy tail", "10 dB of low end over a balanced reverb. Often low end going into the send.", "High-pass at 80 Hz", InsightKind::highPass, 80.0f, 0.0f } },
        { "Reverb low-pass",
          overBuiltIn (bump (bandCentre (198), 1.0, 8.0), -5.0, false),
          4,
          nullptr,
          2,
          { "Bright, splashy tail", "", "Low-pass at 8.7 kHz", InsightKind::lowPass, 1.2f * topShelfHz, 0.0f } },
        { "Reverb never boosts",
          overBuiltIn (bump (bandCentre (120), 1.0, -8.0), -5.0, false),
          4,
          nullptr,
          1,
          looksBalanced },
        { "a dip against the levels an octave away",
          overBuiltIn (bump (bandCentre (120), 0.6, -6.0), -4.5, true),
          0,
          nullptr,
          1,
          { "Recessed mids around 960 Hz", "", "", bell, bandCentre (120), 2.0f, "A 5 dB dip. Often parts tucked too far back" } },
        { "a balanced drum bus",
          overBuiltIn (plateau (800.0, 1100.0, 0.5, 6.0), -3.5, false),
          6,
          nullptr,
          1,
          { "", "6 dB over a balanced drum bus. Often snare crack or cymbals.", "" } },
        { "a steady narrow peak",
          overReference (spike (bandCentre (144), 1.5, 10.0)),
          0,
          ref.get(),
          1,
          { "Resonance at 2.0 kHz", "A steady 10 dB peak. Often a room mode or one ringing note.", "Try " + cut3 + ", Q 8.0", bell, bandCentre (144), -3.0f } },
        { "a peak the reference allows",
          overReference (spike (bandCentre (144), 1.5, 10.0)),
          0,
          allowingPeaks.get(),
          1,
          closeToReference },
        { "a harmonic series is no resonance in a mix",
          overReference (spike (bandCentre (120), 1.5, 10.0) + spike (bandCentre (144), 1.5, 10.0)),
          0,
          ref.get(),
          1,
          closeToReference },
        { "a drum bus takes the same series as a resonance",
          overReference (spike (bandCentre (120), 1.5, 10.0) + spike (bandCentre (144), 1.5, 10.0)),
          6,
          ref.get(),
          1,
          { "", "A steady 10 dB peak. Often a room mode or one ringing note.", "", bell, {}, -4.0f, "", "Resonance at " } },
        { "Vocal takes a 0.8 dB move as none",
          overBuiltIn (plateau (800.0, 1200.0, 0.7, 4.93), -1.5, false),
          1,
          nullptr,
          1,
          looksBalanced },
        { "Vocal takes a 1.2 dB move",
          overBuiltIn (plateau (800.0, 1200.0, 0.7, 5.5), -1.5, false),
          1,
          nullptr,
          1,
          { "", "6 dB over a balanced vocal. Often the mic or the singer's tone.", "", bell, {}, -1.0f } },
        { "Mix takes a 0.8 dB move",
          overBuiltIn (plateau (1300.0, 1550.0, 0.7, 3.24), -4.5, true),
          0,
          nullptr,
          1,
          { "", "3 dB over finished records. Often guitars or keys poking out.", "", bell, {}, -1.0f } },
    };

    for (const auto& c : cases)
    {
        const auto set = compare (c.level, c.focus, c.reference, rate, c.options);
        SCOPED_TRACE (juce::String (c.name) + "\n" + describe (set));
        expectRecord (set[(size_t) c.slot], c.expect, "slot " + juce::String (c.slot));

        const bool live = c.expect.move.isNotEmpty() || c.expect.kind.has_value();
        EXPECT_EQ (set[(size_t) c.slot].suppressed, ! live);

        // The other areas match their target.
        for (int slot = 0; slot < 3; ++slot)
            if (slot != c.slot)
                EXPECT_TRUE (set[(size_t) slot].suppressed) << slot;
    }
}
