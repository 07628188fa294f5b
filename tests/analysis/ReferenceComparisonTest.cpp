/*
 * Builds synthetic spectra whose right answer is known in advance and checks what the comparison
 * says about their low, middle and top areas. A level curve over frequency is sampled into the
 * bins of a listen, compared with a made-up reference or a built-in target, and the three
 * resulting records are read by slot: 0 Low, 1 Mid, 2 Top. Most listens follow the target exactly
 * plus one chosen deviation, so whatever a record reports must come from that deviation. The
 * table, target curve and band average that the comparison rests on get tests of their own. The
 * last fixture sends real audio through the processor instead, which needs a strict order: start,
 * wait, feed, wait, then read the records.
 */
#include "analysis/ReferenceComparison.h"

#include "analysis/AuditionFilter.h"
#include "analysis/BalanceCurve.h"
#include "analysis/ReferenceLoader.h"
#include "processor/FilterDesign.h"
#include "support/TestAudioFiles.h"
#include "support/WorkerDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

using velk::Insight;
using velk::InsightKind;
using velk::InsightSet;

namespace
{
constexpr double rate = 48000.0;
constexpr double pi = 3.14159265358979323846;
// Added to the listens that follow a target but not to the reference values. A matching listen
// therefore sits 30 dB below its reference and must still read as close, which holds only if the
// comparison ignores overall level.
constexpr float baseDb = -30.0f;
// The texts under test use the Unicode minus sign, not the ASCII hyphen, so expected strings for
// cuts must be put together with this.
const juce::String minus = juce::String::charToString ((juce::juce_wchar) 0x2212);

using Shape = std::function<double (double hz)>;

// Signed distance: positive when hz lies above fromHz and negative below it. Both arguments must
// be above 0, since the logarithm has no finite value there.
double octaves (double hz, double fromHz) { return std::log2 (hz / fromHz); }

/** height from loHz to hiHz, falling to 0 over rampOctaves either side along a raised cosine. */
Shape plateau (double loHz, double hiHz, double rampOctaves, double height)
{
    // Captures by value, because the returned function outlives this call and its arguments.
    return [=] (double hz)
    {
        // Distance from the nearer edge in octaves. It stays 0 between the edges, which gives the
        // full height there.
        double distance = 0.0;

        if (hz < loHz)
            distance = octaves (loHz, hz);
        else if (hz > hiHz)
            distance = octaves (hz, hiHz);

        // Beyond the ramp the squared cosine would rise again, so the shape has to be cut to 0
        // here. This also returns early for a ramp of 0 outside the edges, before the division
        // below.
        if (distance >= rampOctaves)
            return 0.0;

        // Squaring the cosine makes both ends of the ramp level. Halfway down, the angle is a
        // quarter of pi, the cosine squared is 0.5, and a 6 dB plateau reads 3 dB.
        const double c = std::cos (0.5 * pi * distance / rampOctaves);
        return height * c * c;
    };
}

Shape bump (double centreHz, double halfWidthOctaves, double height)
{
    // With both edges at the centre the flat part shrinks to one point, and the shape reaches 0 at
    // halfWidthOctaves to either side.
    return plateau (centreHz, centreHz, halfWidthOctaves, height);
}

/** A narrow peak, Gaussian in bands. */
Shape spike (double centreHz, double sigmaBands, double height)
{
    return [=] (double hz)
    {
        // There are 24 bands to the octave, so this turns octaves into band steps. With a sigma of
        // 1.5 bands, a 10 dB spike still reads about 8 dB one band away and about 1.4 dB three
        // bands away.
        const double bands = 24.0 * octaves (hz, centreHz);
        return height * std::exp (-0.5 * bands * bands / (sigmaBands * sigmaBands));
    };
}

Shape operator+ (Shape a, Shape b)
{
    // Keeps copies of both shapes. The operands are often temporaries that are gone by the time
    // the sum is called.
    return [a, b] (double hz)
    { return a (hz) + b (hz); };
}

const Shape flat = [] (double)
{ return 0.0; };

/** A reference's shape unlike any built-in target, so matching it proves the reference was used. */
double referenceShape (double hz)
{
    // A fall of 3 dB per octave with a slow ripple of 2 dB on top. The ripple is what a plain tilt
    // cannot imitate.
    return -3.0 * octaves (hz, 1000.0) + 2.0 * std::sin (1.3 * octaves (hz, 30.0));
}

/** The built-in target of a focus without a reference. */
double builtInShape (double hz, double tilt, bool balanceCurve)
{
    // The tilt turns around 1 kHz, where it adds 0. A negative tilt therefore lifts everything
    // below: at -1.5 dB per octave, 500 Hz reads +1.5 dB.
    double v = tilt * octaves (hz, 1000.0);

    if (hz > 8000.0)
        v -= 3.0 * octaves (hz, 8000.0);

    // Read from the production table, so listens built on this shape keep matching the target when
    // a row of the table is edited.
    if (balanceCurve)
        v += velk::lookupBalanceCurve ((float) hz).meanDb;

    return v;
}

/** A listen whose bins hold level (Hz) on average, varying from frame to frame by varianceDb (Hz,
    in dB squared): by default every band is perfectly steady. */
std::unique_ptr<velk::SpectrumAccumulator> makeListen (const Shape& level, double sampleRate = rate, int frames = 100, const Shape& varianceDb = flat)
{
    // The averages are written straight into the accumulator and no frame is ever added, so such a
    // listen carries no segments. The segment test further down adds real frames for that reason.
    auto acc = std::make_unique<velk::SpectrumAccumulator>();
    acc->frameCount = frames;

    for (int bin = 0; bin < velk::SpectrumAccumulator::numBins; ++bin)
    {
        // Bins are 1/8192 of the sample rate apart, about 5.9 Hz at 48 kHz. Bin 0 is given the
        // frequency of bin 1, since 0 Hz has no logarithm and the shapes would return no usable
        // number.
        const double hz = std::max (bin, 1) * sampleRate / 8192.0;
        acc->binMeanDb[bin] = (float) level (hz);
        acc->binVarianceDb[bin] = (float) varianceDb (hz);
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

    // Fills the arrays to their full length even for a shorter reference. Entries past the band
    // count repeat the value of the last counted band, so they hold defined numbers.
    for (int i = 0; i < velk::ReferenceProfile::maxBands; ++i)
    {
        const double f = velk::BandProfile::getBandCentreHz (std::min (i, bands - 1));
        ref->medianDb[(size_t) i] = (float) referenceShape (f);
        // Two dB of spread on each side lets a deviation reach 3.5 dB before it counts, which the
        // deviations chosen in the tests are measured against.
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

        // The upper edge is left out, so neighbouring ranges can be set one after the other
        // without sharing a band.
        if (f >= fromHz && f < toHz)
            values[(size_t) i] = value;
    }
}

/** The listen level that follows the reference with a deviation on top. */
Shape overReference (const Shape& deviation)
{
    // The deviation is copied into the result, so callers may pass a temporary sum of shapes.
    return [deviation] (double hz)
    { return baseDb + referenceShape (hz) + deviation (hz); };
}

Shape overBuiltIn (const Shape& deviation, double tilt, bool balanceCurve)
{
    // The tilt and the balance curve flag have to match the focus under test, for example -4.5
    // with the curve for Mix or -1.5 without it for Vocal. With other values the listen itself is
    // off target and the deviation is no longer the only difference.
    return [=] (double hz)
    { return baseDb + builtInShape (hz, tilt, balanceCurve) + deviation (hz); };
}

InsightSet compare (const Shape& level, int focus, const velk::ReferenceProfile* ref, double sampleRate = rate, velk::InsightOptions options = {})
{
    // A steady listen of 100 frames with no variance. It lives only for this call, so tests that
    // need the listen afterwards build it themselves.
    const auto listen = makeListen (level, sampleRate);
    return velk::compareWithReference (options, *listen, focus, sampleRate, ref);
}

juce::String describe (const InsightSet& set)
{
    juce::String s;

    // One line per record, passed to SCOPED_TRACE so that a failing check prints all three records
    // and not just the field that differed.
    for (const auto& r : set)
        s << (r.valid ? "valid " : "invalid ") << (r.suppressed ? "suppressed " : "live ") << (int) r.kind << " "
          << r.frequencyHz << " Hz " << r.gainDb << " dB Q " << r.q << " score " << r.score << " | " << r.title << " | "
          << r.detail << " | " << r.move << "\n";

    return s;
}

/** What one area's record must read; an empty text is not checked. */
struct Expect
{
    // The tables fill these fields by position, so a new field belongs at the end. An empty pair
    // of braces in a row leaves that optional unset and thus unchecked, as for a bell whose exact
    // frequency does not matter.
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
    // Checked even when nothing else is given, so an expectation with all fields empty still
    // demands a valid record.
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
        // Half a hertz of tolerance absorbs float rounding. It is far less than the distance
        // between bands, about 1.2 Hz even at 40 Hz, so landing on a neighbouring band still
        // fails.
        EXPECT_NEAR (r.frequencyHz, *e.frequencyHz, 0.5f);
    }

    if (e.gainDb)
    {
        // Compared exactly. The expected gains are multiples of 0.5 dB, which a float holds
        // without rounding.
        EXPECT_EQ (r.gainDb, *e.gainDb);
    }
}

// The empty third text means the move is not checked here, not that it must be empty. Tests that
// need an empty move ask for it separately.
const Expect closeToReference { "Close to your reference", "Within your reference's normal range.", "" };
const Expect looksBalanced { "Looks balanced", "Nothing here stands out enough to change.", "" };
const Expect notMuchHere { "Not much here", "Too little level in this range to judge.", "" };

float bandCentre (int band) { return (float) velk::BandProfile::getBandCentreHz (band); }
} // namespace

//==============================================================================
TEST (BalanceCurve, TableRunsInSixthOctavesFrom31HzTo16kHz)
{
    // From 31 Hz to 16 kHz is about 9 octaves, or 54 steps of a sixth, which makes 55 rows. ASSERT
    // is used because front and back below need a table that is not empty.
    ASSERT_EQ (velk::balanceCurve.size(), 55u);
    EXPECT_EQ (velk::balanceCurve.front().hz, 31.0f);
    EXPECT_EQ (velk::balanceCurve.back().hz, 16000.0f);

    // The tolerance is there because the rows hold rounded frequencies: 31 to 35 Hz is 0.175
    // octaves, not 0.167.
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

    // The geometric mean, about 32.9 Hz. Its expected values lie midway between the two rows;
    // interpolating in plain hertz would put the midpoint at 33 Hz and miss them slightly.
    const float between31And35 = std::sqrt (31.0f * 35.0f); // halfway in log frequency

    // Outside the table the lookup returns the end row together with that row's own frequency: 20
    // Hz comes back as 31 Hz and 20 kHz as 16 kHz. Within the table it returns the frequency asked
    // for.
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
    // Every ordered comparison with NaN is false, so a range check alone might let it through to
    // the interpolation. It must end at the first row, as 0 Hz does.
    EXPECT_EQ (velk::lookupBalanceCurve (std::nanf ("")).hz, 31.0f);
}

TEST (TargetCurve, BuiltInTargetsAreATiltThatFallsFasterAbove8kHz)
{
    velk::TargetCurve mix;
    mix.tiltDbPerOctave = -4.5f;
    mix.addBalanceCurve = true;

    velk::TargetCurve vocal;
    vocal.tiltDbPerOctave = -1.5f;

    // Each expected value is written as its parts. For Mix at 16 kHz that is 4 octaves of -4.5 dB,
    // another -3 dB for the octave above 8 kHz, and -10.4 dB from the table. At 8 kHz itself the
    // extra fall has not begun.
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
    // A plain pointer that does not keep the profile alive, so ref has to stay in scope while the
    // curve is evaluated.
    withReference.reference = ref.get();
    EXPECT_NEAR (withReference.valueAt (bandCentre (100)), referenceShape (bandCentre (100)), 1e-4);

    // The flag stays on and only the pointer is cleared: the value must return to the built-in
    // +1.5 dB.
    withReference.reference = nullptr;
    EXPECT_NEAR (withReference.valueAt (500.0f), 1.5f, 1e-4f);
}

TEST (BandAverage, MeansTheBandsWhoseCentreLiesInTheRange)
{
    velk::BandProfile profile;
    const auto listen = makeListen (flat);
    // Only the band layout for this rate is needed, so the level of the listen does not matter.
    profile.build (*listen, rate);

    std::vector<float> index ((size_t) profile.bandCount);

    // Each band holds its own index, so the average tells exactly which bands were taken. One band
    // too many at the upper edge would give 36 instead of 35.5.
    for (size_t i = 0; i < index.size(); ++i)
        index[i] = (float) i;

    // Bands 24 (60 Hz) to 47 (just below 120 Hz): the upper edge is left out.
    EXPECT_FLOAT_EQ (velk::bandAverage (index, profile, 60.0f, 120.0f), (24.0f + 47.0f) / 2.0f);
    // Bands 25 and 26 lie near 61.7 and 63.6 Hz, so no centre falls in this range. Such a range
    // must give 0, not a division by zero bands.
    EXPECT_FLOAT_EQ (velk::bandAverage (index, profile, 62.0f, 63.5f), 0.0f);
    EXPECT_FLOAT_EQ (velk::bandAverage (index, profile, 20000.0f, 30000.0f), 0.0f);
}

//==============================================================================
TEST (ReferenceComparison, ShortListensAndTooFewBandsGiveThreeDefaultRecords)
{
    const auto ref = makeReference();

    // A listen that cannot be judged gives records that are neither valid nor titled, unlike the
    // placeholder lines, which are valid but suppressed.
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

    // Only the count changes and the spectrum stays the same, so the frame count alone decides: 7
    // frames are too few and 8 are enough.
    listen->frameCount = 8;
    EXPECT_TRUE (velk::compareWithReference ({}, *listen, 0, rate, ref.get())[0].valid);

    // At 300 Hz only 11 bands lie between 100 Hz and 8 kHz.
    checkDefaults (compare (overReference (flat), 0, ref.get(), 300.0), "300 Hz rate");
}

TEST (ReferenceComparison, AnAreaWithoutBandsStaysEmpty)
{
    // At 5 kHz the bands end at 2,250 Hz, below the Top area.
    const auto set = compare (overBuiltIn (flat, -4.5, true), 0, nullptr, 5000.0);
    // The two areas that still have bands are judged as usual, so a low sample rate costs a listen
    // only the areas it no longer reaches.
    expectRecord (set[0], looksBalanced, "Low");
    expectRecord (set[1], looksBalanced, "Mid");
    EXPECT_FALSE (set[2].valid);
}

TEST (ReferenceComparison, AnAreaOutsideTheReferencesRangeIsNeverCalledClose)
{
    const auto ref = makeReference();

    // Bins that swing by 12 dB from frame to frame leave the Mix focus's steadiness at 0 there,
    // so no broad move is offered for those bands.
    const Shape unsteadyLow = plateau (20.0, 200.0, 0.3, 144.0);
    // Variance is in dB squared, so a swing of 12 dB is entered as 144.
    const Shape unsteadyTop = plateau (4000.0, 40000.0, 0.3, 144.0);

    struct Case
    {
        const char* name;
        Shape deviation, variance;
        bool lowClose, topClose;
    };

    // The first row shows that unsteadiness alone does not empty a record. In the others the
    // unsteady area also leaves the allowed range, by 8 dB under or 6 dB over, so "close" would be
    // wrong while no move can be offered either.
    const Case cases[] = {
        { "unsteady but within range", flat, unsteadyLow + unsteadyTop, true, true },
        { "an unsteady low end 8 dB under", plateau (20.0, 120.0, 0.25, -8.0), unsteadyLow, false, true },
        { "an unsteady top 6 dB over", plateau (5000.0, 40000.0, 0.25, 6.0), unsteadyTop, true, false },
    };

    for (const auto& c : cases)
    {
        const auto listen = makeListen (overReference (c.deviation), rate, 100, c.variance);
        const auto set = velk::compareWithReference ({}, *listen, 0, rate, ref.get());
        SCOPED_TRACE (juce::String (c.name) + "\n" + describe (set));

        // What cannot be judged says nothing: the record is left empty, never "close".
        for (const auto& [r, close] : { std::pair (&set[0], c.lowClose), std::pair (&set[2], c.topClose) })
        {
            if (close)
                expectRecord (*r, closeToReference, "area");
            else
                EXPECT_FALSE (r->valid);
        }

        // Neither the deviations nor the variance reach far enough into the middle to change its
        // verdict.
        expectRecord (set[1], closeToReference, "Mid");
    }
}

TEST (ReferenceComparison, PlaceholderLines)
{
    const auto ref = makeReference();
    // Fifteen bands end near 45 Hz, too little to judge a whole listen. Its row uses the built-in
    // shape as level, so it reads as balanced only if the reference is passed over.
    auto shortReference = makeReference (15);

    struct Case
    {
        const char* name;
        Shape level;
        int focus;
        const velk::ReferenceProfile* reference;
        Expect low, mid, top;
    };

    // The 3 dB deviations in the spread row stay under the 3.5 dB a deviation needs. In the quiet
    // row even the loudest band, near 30 Hz, is only at about -125 dB, so no area can be judged.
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
        // 40 dB down is still above -95 dB, but more than 30 dB under the rest of the listen.
        { "an empty top", overReference (plateau (2500.0, 40000.0, 0.5, -40.0)), 0, ref.get(), closeToReference, {}, notMuchHere },
    };

    for (const auto& c : cases)
    {
        const auto set = compare (c.level, c.focus, c.reference);
        SCOPED_TRACE (juce::String (c.name) + "\n" + describe (set));
        expectRecord (set[0], c.low, "Low");

        // An empty title means the row leaves Mid open. The drop of the empty top begins to ramp
        // at about 1.8 kHz, which is still inside Mid, so nothing definite is expected there.
        if (c.mid.title.isNotEmpty())
            expectRecord (set[1], c.mid, "Mid");

        expectRecord (set[2], c.top, "Top");

        for (const auto& r : set)
        {
            // Comparing addresses finds the Mid slot. That works because the loop binds each
            // record by reference; with copies the test would never match.
            if (&r == &set[1] && c.mid.title.isEmpty())
                continue;

            // A placeholder is valid text with nothing to act on, so it carries no number, no
            // first mark, no audition lift and no move.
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
    // Allows 8 dB of peak around 1.9 kHz. The same 10 dB peak that reads as a resonance against
    // the plain reference must then read as close.
    setBands (allowingPeaks->peakDb, 1500.0, 2800.0, 8.0f);

    const auto shelf = InsightKind::highShelf;
    const auto bell = InsightKind::bell;
    // The shelf corner is expected at 0.8 times the centre of the excess: 0.8 x 9,133 Hz is about
    // 7.3 kHz. The reverb low-pass in the same table sits at 1.2 times that corner, about 8.8 kHz.
    const float topShelfHz = 0.8f * bandCentre (198); // a broad excess centred on 9.1 kHz
    const auto cut3 = minus + "3.0 dB";

    struct Case
    {
        const char* name;
        Shape level;
        int focus;
        const velk::ReferenceProfile* reference;
        // The area whose record is checked in full. The other two must come out suppressed.
        int slot;
        Expect expect;
        velk::InsightOptions options {};
    };

    // Several rows work in pairs, where one input changes and the verdict flips. The 5 dB low
    // excess gives a shelf until the options ignore excesses. Peaks at 960 Hz and 1.92 kHz,
    // exactly an octave apart, are a harmonic series for Mix but a resonance for the drum bus.
    // Vocal drops a 0.8 dB move, while Mix still takes one that ends up at 0.5 dB. Reverb rows
    // expect a gain of 0 because they ask for a pass filter.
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
          { "Brittle top around 12 kHz", "4 dB over your reference. Often cymbals and hi-hats.", "Try " + minus + "2.5 dB shelf", shelf, 12000.0f, -2.5f } },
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
        { "a low end falling away below the boost floor",
          overReference (plateau (1.0, 40.0, 1.3, -6.0)),
          0,
          ref.get(),
          0,
          { "Thin low end around 40 Hz", "6 dB under your reference. A big gap, so go in steps.", "Try +2.0 dB, Q 1.5", bell, bandCentre (10), 2.0f } },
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
          { "Bright, splashy tail", "", "Low-pass at 8.8 kHz", InsightKind::lowPass, 1.2f * topShelfHz, 0.0f } },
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
          { "Harsh around 930 Hz", "6 dB over a balanced drum bus. Often snare crack or cymbals.", "", bell } },
        { "a steady narrow peak",
          overReference (spike (bandCentre (144), 1.5, 10.0)),
          0,
          ref.get(),
          1,
          { "Resonance at 1.9 kHz", "A steady 10 dB peak. Often a room mode or one ringing note.", "Try " + cut3 + ", Q 8.0", bell, bandCentre (144), -3.0f } },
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
        { "Vocal takes a 1.3 dB move",
          overBuiltIn (plateau (800.0, 1200.0, 0.7, 5.7), -1.5, false),
          1,
          nullptr,
          1,
          { "Nasal around 960 Hz", "6 dB over a balanced vocal. Often the mic or the singer's tone.", "", bell, {}, -1.5f } },
        { "Mix takes a move of under 1 dB",
          overBuiltIn (plateau (1300.0, 1550.0, 0.7, 2.91), -4.5, true),
          0,
          nullptr,
          1,
          { "", "3 dB over finished records. Often guitars or keys poking out.", "", bell, {}, -0.5f } },
    };

    for (const auto& c : cases)
    {
        const auto set = compare (c.level, c.focus, c.reference, rate, c.options);
        SCOPED_TRACE (juce::String (c.name) + "\n" + describe (set));
        expectRecord (set[(size_t) c.slot], c.expect, "slot " + juce::String (c.slot));

        // A row counts as live when it names a move or a kind, so a new row for a live record has
        // to give at least one of them, or the test will expect it to be suppressed.
        const bool live = c.expect.move.isNotEmpty() || c.expect.kind.has_value();
        EXPECT_EQ (set[(size_t) c.slot].suppressed, ! live);

        // The other areas match their target.
        for (int slot = 0; slot < 3; ++slot)
        {
            if (slot != c.slot)
            {
                // A deviation must fade out before it pushes a neighbouring area past its own
                // threshold. Keep this in mind when widening a shape in the table.
                EXPECT_TRUE (set[(size_t) slot].suppressed) << slot;
            }
        }
    }
}

//==============================================================================
TEST (ReferenceComparison, OverlappingCutsOfNeighbouringAreasMerge)
{
    const auto ref = makeReference();
    const float lowPeakHz = bandCentre (60); // 168 Hz

    struct Case
    {
        const char* name;
        Shape deviation;
        int covered; // slot that gives way, -1 for none
        int staying;
    };

    // The first pair of centres is about 0.7 octaves apart and the third about 0.8, so they
    // overlap; the second is about 2.6 apart. In the first row the narrow cut in Low stays. In the
    // third both are wide, so strength decides and the 10 dB excess in Top beats the 8 dB one in
    // Mid.
    const Case cases[] = {
        { "a narrow Low cut covers a wide Mid cut", spike (lowPeakHz, 1.5, 12.0) + bump (278.0, 1.0, 6.0), 1, 0 },
        { "cuts more than an octave apart both stay", spike (bandCentre (42), 1.5, 12.0) + bump (600.0, 0.6, 6.0), -1, -1 },
        { "of two wide cuts the stronger stays", bump (1600.0, 0.4, 8.0) + bump (2800.0, 0.4, 10.0), 1, 2 },
    };

    for (const auto& c : cases)
    {
        const auto set = compare (overReference (c.deviation), 0, ref.get());
        SCOPED_TRACE (juce::String (c.name) + "\n" + describe (set));

        for (int slot = 0; slot < 3; ++slot)
        {
            const auto& r = set[(size_t) slot];

            if (slot == c.covered)
            {
                EXPECT_TRUE (r.suppressed);
                EXPECT_EQ (r.score, 0.0f);
                EXPECT_TRUE (r.move.isEmpty());
                // The covered record names the area whose move replaces it. It loses its score,
                // move and audition lift, so it cannot be acted on separately.
                EXPECT_EQ (r.title, juce::String ("Covered by the ") + (c.staying == 0 ? "Low" : "Top") + " move");
                EXPECT_EQ (r.detail, "Same area, so one move does both.");
                EXPECT_EQ (r.auditionGainDb, 0.0f);
            }
            else if (r.title != "Close to your reference")
            {
                EXPECT_FALSE (r.suppressed) << slot;
                EXPECT_LT (r.gainDb, 0.0f) << slot;
            }
        }
    }

    // The narrow cut that stayed is the Low peak.
    const auto set = compare (overReference (cases[0].deviation), 0, ref.get());
    // Frequency, Q and title together show that the surviving record is still the resonance, not a
    // blend of the two moves.
    EXPECT_NEAR (set[0].frequencyHz, lowPeakHz, 0.5f);
    EXPECT_GE (set[0].q, 2.0f);
    EXPECT_TRUE (set[0].title.startsWith ("Resonance at"));
}

TEST (ReferenceComparison, AirShelfForADullOrBrightTop)
{
    // The drop starts to ramp at about 6.9 kHz and is complete at 8.5 kHz. The 9 to 13 kHz range
    // is thus fully 6 dB down while 3 to 6 kHz is untouched, which makes the air difference
    // exactly 6 dB.
    const auto dullTop = overReference (plateau (8500.0, 40000.0, 0.3, -6.0));
    const auto brightTop = overReference (plateau (8500.0, 40000.0, 0.3, 6.0));
    // An excess of 5 dB that fades out by about 6.2 kHz, so it calls for a bell in Top without
    // touching the air range.
    const auto topCut = plateau (3200.0, 5000.0, 0.3, 5.0);

    // Wide spreads up top keep the Top area itself within the reference.
    auto wideBelow = makeReference();
    // A spread of 1 dB gives an air limit of 2.5 dB, so a 6 dB deficit counts. The 10 dB band
    // spread set below lets the Top area accept the same deficit, leaving the air shelf as the
    // only finding.
    wideBelow->airSpreadBelowDb = 1.0f;
    wideBelow->airSpreadAboveDb = 1.0f;
    setBands (wideBelow->spreadBelowDb, 5000.0, 30000.0, 10.0f);

    auto wideAbove = makeReference();
    wideAbove->airSpreadBelowDb = 1.0f;
    wideAbove->airSpreadAboveDb = 1.0f;
    setBands (wideAbove->spreadAboveDb, 5000.0, 30000.0, 10.0f);

    // The wide spread starts at 7 kHz here and not at 5 kHz, so a dip between 3.2 and 5 kHz still
    // counts against the Top area and earns a boost of its own.
    auto wideBelowHigh = makeReference();
    wideBelowHigh->airSpreadBelowDb = 1.0f;
    setBands (wideBelowHigh->spreadBelowDb, 7000.0, 30000.0, 10.0f);

    const auto plus2 = juce::String ("+2.0");

    // 6 dB less air: lack 6 - 2.5, boost min (0.3 x 3.5 + 1, 2) = 2.
    {
        const auto set = compare (dullTop, 0, wideBelow.get());
        SCOPED_TRACE (describe (set));
        expectRecord (set[2], { "Dull top", "6 dB less air than your reference. Often a dark recording or a low-pass.", "Try +2.0 dB shelf at 10 kHz", InsightKind::highShelf, 10000.0f, 2.0f }, "dull");
        EXPECT_FALSE (set[2].suppressed);
        EXPECT_EQ (set[2].q, 1.0f);
        // The shelf is the record's main move here. The air fields are used only when it comes as
        // a second move beside a bell.
        EXPECT_FALSE (set[2].hasAirShelf);
        EXPECT_NEAR (set[2].score, 3.5f, 0.1f);
    }

    // Keys gets the same; the air needs 0.45 x the rate above 13 kHz.
    EXPECT_EQ (compare (dullTop, 7, wideBelow.get())[2].title, "Dull top");
    // The limit lies between these two rates: 0.45 x 28,890 is 13,000.5 Hz and 0.45 x 28,888 is
    // 12,999.6 Hz. Below it the air range is not complete, so no shelf is offered and the record
    // stays close.
    EXPECT_EQ (compare (dullTop, 0, wideBelow.get(), 28890.0)[2].title, "Dull top");
    expectRecord (compare (dullTop, 0, wideBelow.get(), 28888.0)[2], closeToReference, "28,888 Hz");
    expectRecord (compare (dullTop, 0, wideBelow.get(), 22050.0)[2], closeToReference, "22,050 Hz");

    // A live bell cut below 7 kHz takes the shelf as a second move.
    {
        const auto level = overReference (plateau (8500.0, 40000.0, 0.3, -6.0) + topCut);
        const auto set = compare (level, 0, wideBelow.get());
        SCOPED_TRACE (describe (set));

        // The air compares 9..13 kHz with 3..6 kHz, where the cut raises the level.
        double presence = 0.0;
        int presenceBands = 0;

        // Averages the added excess over the same bands the comparison uses as its presence range,
        // 3 kHz included and 6 kHz left out. It comes to about 4.4 dB.
        for (int i = 0; i < 218; ++i)
        {
            if (bandCentre (i) >= 3000.0f && bandCentre (i) < 6000.0f)
            {
                presence += topCut (bandCentre (i));
                ++presenceBands;
            }
        }

        // 6 dB of missing air plus about 4.4 dB of extra presence rounds to 10, so the text must
        // say 10 dB less air although the top itself is only 6 dB down.
        const auto lessAir = juce::String (juce::roundToInt (6.0 + presence / presenceBands));

        const auto& top = set[2];
        EXPECT_FALSE (top.suppressed);
        EXPECT_EQ (top.kind, InsightKind::bell);
        EXPECT_EQ (top.gainDb, -3.0f);
        EXPECT_TRUE (top.title.startsWith ("Harsh around ")) << top.title;
        EXPECT_TRUE (top.title.endsWith (" kHz, dull top")) << top.title;
        EXPECT_TRUE (top.move.startsWith ("Try " + minus + "3.0 dB, Q ")) << top.move;
        EXPECT_TRUE (top.move.endsWith (", +2.0 dB air")) << top.move;
        EXPECT_EQ (top.detail, "5 dB over your reference, and " + lessAir + " dB less air.");
        EXPECT_TRUE (top.hasAirShelf);
        EXPECT_EQ (top.airKind, InsightKind::highShelf);
        EXPECT_EQ (top.airFrequencyHz, 10000.0f);
        EXPECT_EQ (top.airQ, 1.0f);
        // The larger lack does not raise the boost: 0.3 x 7.9 + 1 is about 3.4 dB, and the cap
        // holds it at 2.
        EXPECT_EQ (top.airGainDb, 2.0f);
    }

    // A Top record that already boosts keeps to itself.
    {
        // Dull air and a dip in the presence range together. The dip already earns a boost, and a
        // second boost must not be stacked on it.
        const auto level = overReference (plateau (8500.0, 40000.0, 0.3, -6.0) + plateau (3200.0, 5000.0, 0.3, -5.0));
        const auto set = compare (level, 0, wideBelowHigh.get());
        SCOPED_TRACE (describe (set));
        EXPECT_FALSE (set[2].suppressed);
        EXPECT_GT (set[2].gainDb, 0.0f);
        EXPECT_FALSE (set[2].hasAirShelf);
        EXPECT_FALSE (set[2].title.endsWith ("dull top"));
    }

    // 6 dB more air: surplus 3.5, cut -min (0.3 x 3.5 + 1, 3) = -2.
    {
        // The surplus is weighed like the lack, but the cap is 3 dB and not 2, so the 2.05 dB from
        // the formula becomes 2.0 by rounding and not by the cap.
        const auto set = compare (brightTop, 0, wideAbove.get());
        SCOPED_TRACE (describe (set));
        expectRecord (set[2], { "Bright top", "6 dB more air than your reference. Often cymbals and hi-hats.", "Try " + minus + "2.0 dB shelf at 10 kHz", InsightKind::highShelf, 10000.0f, -2.0f }, "bright");
        EXPECT_FALSE (set[2].suppressed);
    }

    // A live Top record never becomes a "Bright top".
    {
        const auto set = compare (overReference (plateau (8500.0, 40000.0, 0.3, 6.0) + topCut), 0, wideAbove.get());
        SCOPED_TRACE (describe (set));
        EXPECT_TRUE (set[2].title.startsWith ("Harsh around "));
    }

    // Without the reference (Vocal ignores it) there is no air shelf.
    {
        // The reference passed in would trigger the shelf, but focus 1 is judged against its
        // built-in target, so the air spreads must have no effect.
        const auto set = compare (overBuiltIn (plateau (8500.0, 40000.0, 0.3, -6.0), -1.5, false), 1, wideBelow.get());
        EXPECT_NE (set[2].title, "Dull top");
        EXPECT_FALSE (set[2].hasAirShelf);
    }
}

TEST (ReferenceComparison, LiveRecordsGetAnAuditionLiftAndTheStrongestIsFirst)
{
    const auto ref = makeReference();
    const auto level = overReference (plateau (30.0, 55.0, 1.0, 5.0) + bump (bandCentre (198), 1.0, 6.0));
    const auto listen = makeListen (level);
    const auto set = velk::compareWithReference ({}, *listen, 0, rate, ref.get());
    SCOPED_TRACE (describe (set));

    // The expected lift is worked out from the same listen and rate the comparison saw. A profile
    // built from other data would give another estimate.
    velk::BandProfile profile;
    profile.build (*listen, rate);

    ASSERT_FALSE (set[0].suppressed);
    ASSERT_FALSE (set[2].suppressed);
    EXPECT_TRUE (set[1].suppressed);

    // Low: 5 dB against a threshold of 3.5 x 1.25; Top: about 5.6 dB against 3.5.
    EXPECT_LT (set[0].score, set[2].score);
    // Low passes its threshold of 4.375 dB by about 0.6 dB and Top passes 3.5 dB by about 2.1 dB,
    // so Top has to carry the mark.
    EXPECT_FALSE (set[0].first);
    EXPECT_FALSE (set[1].first);
    EXPECT_TRUE (set[2].first);

    for (int slot : { 0, 2 })
    {
        const auto& r = set[(size_t) slot];
        // Repeats the calculation from the finished record, so the stored lift has to belong to
        // the filter that the record describes.
        EXPECT_FLOAT_EQ (r.auditionGainDb, velk::estimateAuditionGain (velk::designAuditionFilter (r, rate), profile, rate));
        // Even live records leave the comparison with number 0; it does not number them itself.
        EXPECT_EQ (r.number, 0);
    }

    EXPECT_GT (set[2].auditionGainDb, 10.0f); // the top octave alone is far quieter than the whole
    EXPECT_EQ (set[1].auditionGainDb, 0.0f);

    // One live record alone is not marked first.
    const auto single = compare (overReference (bump (bandCentre (198), 1.0, 6.0)), 0, ref.get());
    EXPECT_FALSE (single[2].suppressed);
    EXPECT_FALSE (single[2].first);
}

//==============================================================================
namespace
{
/** A minute of noise written to a file, measured as a reference, and read back for listening. */
struct ReferenceComparisonEndToEnd : ::testing::Test
{
    // Runs once for the whole suite, because writing and measuring a minute of stereo noise is
    // slow. The tests share the results and must not change them.
    static void SetUpTestSuite()
    {
        folder = std::make_unique<vk05test::TemporaryFolder>();
        const auto file = folder->folder.getChildFile ("song.wav");
        ASSERT_TRUE (vk05test::writeAudioFile (file, rate, 2, 60 * (juce::int64) rate, vk05test::makeNoise (0.25f)));

        // Declared before the loader together with the mutex, so both are destroyed after it. The
        // callback refers to them and may run on the loader's thread.
        std::shared_ptr<velk::ReferenceProfile> measured;
        std::mutex mutex;
        velk::ReferenceLoader loader;
        // Has to be set before start, or a quick measurement could finish with nobody to receive
        // it.
        loader.onMeasured = [&] (std::shared_ptr<velk::ReferenceProfile> p)
        {
            const std::lock_guard<std::mutex> guard (mutex);
            measured = std::move (p);
        };

        loader.start (file.getFullPathName());
        ASSERT_TRUE (vk05test::waitUntil ([&loader]
                                          { return ! loader.isThreadRunning(); },
                                          60000));

        // The lock pairs with the one in the callback, so the pointer written there is seen
        // completely here.
        const std::lock_guard<std::mutex> guard (mutex);
        ASSERT_NE (measured, nullptr);
        reference = measured;

        juce::WavAudioFormat wav;
        // The reader takes over the stream, which is why it is released from its own pointer. The
        // true argument deletes the stream if it cannot be opened as WAV, so it does not leak in
        // that case either.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        // Holds the first 16.5 seconds of the file, 792,000 samples per channel at 48 kHz.
        song = std::make_unique<juce::AudioBuffer<float>> (2, (int) (listenSeconds * rate));
        ASSERT_TRUE (reader->read (song.get(), 0, song->getNumSamples(), 0, true, true));
    }

    static void TearDownTestSuite()
    {
        // Clears the shared objects at the end of the suite instead of leaving them to static
        // destruction at process exit, in the reverse order of their creation.
        song.reset();
        reference.reset();
        folder.reset();
    }

    void SetUp() override
    {
        vk05test::skipStartUpSettle();
        processor.prepareToPlay (rate, 512);
    }

    /** One whole listen of the song, with an optional filter before the plug-in. */
    void listen (const vk05::BiquadCoeffs* before)
    {
        // A copy, because the filter below works in place and the song is shared by the other
        // tests.
        juce::AudioBuffer<float> signal (*song);

        if (before != nullptr)
        {
            for (int ch = 0; ch < signal.getNumChannels(); ++ch)
            {
                // A new filter for each channel, so that the state left by one channel does not
                // leak into the start of the next.
                vk05::Biquad filter;
                filter.coeffs = *before;
                auto* data = signal.getWritePointer (ch);

                for (int i = 0; i < signal.getNumSamples(); ++i)
                    data[i] = filter.processSample (data[i]);
            }
        }

        // State 1 has to be reached before any audio is fed, or the start of the signal could pass
        // unheard. State 2 marks the listen as finished, and only then are its records worth
        // reading.
        processor.startListening();
        ASSERT_TRUE (vk05test::waitUntil ([this]
                                          { return processor.getListenState() == 1; }));
        vk05test::feedWorker (processor, signal);
        ASSERT_TRUE (vk05test::waitUntil ([this]
                                          { return processor.getListenState() == 2; }));
    }

    // Has to cover a whole listen, because listen() feeds this much audio and then waits for the
    // finished state. A shorter excerpt could leave that wait to run out.
    static constexpr double listenSeconds = 16.5;
    static std::unique_ptr<vk05test::TemporaryFolder> folder;
    static std::shared_ptr<velk::ReferenceProfile> reference;
    static std::unique_ptr<juce::AudioBuffer<float>> song;

    // Not static, so each test gets a new processor with no listen or reference left over from the
    // one before.
    Vk05AudioProcessor processor;
};

// Static members that are not inline need one definition outside the class. The constexpr length
// above is implicitly inline and needs none.
std::unique_ptr<vk05test::TemporaryFolder> ReferenceComparisonEndToEnd::folder;
std::shared_ptr<velk::ReferenceProfile> ReferenceComparisonEndToEnd::reference;
std::unique_ptr<juce::AudioBuffer<float>> ReferenceComparisonEndToEnd::song;
} // namespace

TEST_F (ReferenceComparisonEndToEnd, TheSongItselfIsCloseToItsReferenceInEveryArea)
{
    // Set before listening, so the first judgement of this listen already uses the reference. The
    // next test takes the opposite order.
    processor.setReferenceProfile (reference);
    listen (nullptr);

    const auto set = processor.getCurrentInsights();
    SCOPED_TRACE (describe (set));

    for (const auto& r : set)
        expectRecord (r, closeToReference, "area");
}

TEST_F (ReferenceComparisonEndToEnd, ALowShelfCutBeforeThePlugInAsksForALowBoostOnceTheReferenceArrives)
{
    // Takes 6 dB off the lowest frequencies and about 3 dB at 100 Hz, then fades out above. Low
    // ends up under the reference while the other two areas stay within range.
    const auto shelf = vk05::designRbjBiquad (vk05::rbjLowShelf, rate, 100.0, 0.7071, -6.0);
    listen (&shelf);

    // The reference arrives after the listen: the finished listen is judged again at once.
    const int generation = processor.getInsightsGeneration();
    // The generation is read before this call. Read afterwards, it could already include the new
    // judgement, and the wait for a higher number would never end in success.
    processor.setReferenceProfile (reference);
    ASSERT_TRUE (vk05test::waitUntil ([&]
                                      { return processor.getInsightsGeneration() > generation; }));

    // Read only after the generation has moved on; before that these could still be the records
    // judged without a reference.
    const auto set = processor.getCurrentInsights();
    SCOPED_TRACE (describe (set));

    const auto& low = set[0];
    EXPECT_TRUE (low.valid);
    EXPECT_FALSE (low.suppressed);
    EXPECT_GT (low.gainDb, 0.0f);
    EXPECT_LT (low.frequencyHz, 250.0f);
    EXPECT_TRUE (low.detail.contains ("under your reference")) << low.detail;
    EXPECT_EQ (set[1].title, "Close to your reference");
    EXPECT_EQ (set[2].title, "Close to your reference");
}

TEST (ReferenceComparison, WithSegmentsANarrowPeakMustStandOutInMoreThanOneOfThem)
{
    const auto ref = makeReference();
    // Both shapes average 10 dB over the listen: 20 dB in half of the frames, or 40 dB in one
    // segment of four. The average alone cannot tell them apart, so a different verdict must come
    // from the segments.
    const auto peak = spike (bandCentre (144), 1.5, 20.0);
    const auto burst = spike (bandCentre (144), 1.5, 40.0);

    // Four segments of 48 frames, each frame's deviation chosen by (segment, frame).
    const auto segmented = [] (const std::function<Shape (int, int)>& deviationOf)
    {
        // Frames go in one by one through addFrame, so the accumulator builds its own segment
        // data, which a listen with averages written in directly does not have.
        auto acc = std::make_unique<velk::SpectrumAccumulator>();
        std::vector<float> frame (velk::SpectrumAccumulator::numBins);

        for (int segment = 0; segment < 4; ++segment)
        {
            for (int i = 0; i < velk::SpectrumAccumulator::framesPerSegment; ++i)
            {
                // Built once per frame and not once per bin, since the deviation depends only on
                // the segment and the frame.
                const auto level = overReference (deviationOf (segment, i));

                for (int bin = 0; bin < velk::SpectrumAccumulator::numBins; ++bin)
                    frame[(size_t) bin] = (float) level (std::max (bin, 1) * rate / 8192.0);

                acc->addFrame (frame.data());
            }
        }

        return acc;
    };

    // Every other frame: far from steady frame to frame, yet 10 dB up in every segment.
    const auto flicker = segmented ([&] (int, int i)
                                    { return i % 2 == 0 ? peak : flat; });
    // The same 10 dB on average, all of it in one segment.
    const auto once = segmented ([&] (int segment, int)
                                 { return segment == 1 ? burst : flat; });

    // With 48 frames to a segment, the flicker puts 24 frames at 20 dB and 24 at 0 into each one,
    // so every segment shows the 10 dB peak. The burst shows it in segment 1 alone.
    const auto flickerSet = velk::compareWithReference ({}, *flicker, 0, rate, ref.get());
    const auto onceSet = velk::compareWithReference ({}, *once, 0, rate, ref.get());
    SCOPED_TRACE (describe (flickerSet) + describe (onceSet));

    EXPECT_EQ (flickerSet[1].title, "Resonance at 1.9 kHz");
    EXPECT_EQ (onceSet[1].title, "Close to your reference");

    // Without segments the same flicker is too unsteady to count.
    auto unsegmented = makeListen (overReference (spike (bandCentre (144), 1.5, 10.0)));

    // The same figures the flicker would give: values of 0 and 20 dB lie 10 dB either side of
    // their mean, which is a variance of 100.
    for (int bin = 0; bin < velk::SpectrumAccumulator::numBins; ++bin)
        unsegmented->binVarianceDb[bin] = 100.0f; // 10 dB from frame to frame

    EXPECT_EQ (velk::compareWithReference ({}, *unsegmented, 0, rate, ref.get())[1].title, "Close to your reference");
}
