/*
 * Saves, damages, hand-writes and reloads processor states, then checks parameters, editor width,
 * reference profile and undo history. Most tests follow one path: XML text or a live processor
 * becomes a memory block, the block is loaded into a processor, and the plain parameter values are
 * read back at once, so a load has to take effect before it returns. Versions 4 to 6 exercise
 * migration, and two seeded fuzz tests feed in altered bytes and texts while watching the largest
 * heap request.
 */
#include "processor/State.h"
#include "analysis/ReferenceProfile.h"
#include "processor/Parameters.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorHarness.h"
#include "support/ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <random>

using namespace vk05test;

namespace
{
// JUCE's binary form puts a four-byte magic and a four-byte length before the text, which the
// tests with damaged headers rely on. The text must be well-formed XML, because the parse result
// is dereferenced.
juce::MemoryBlock wrap (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    auto xml = juce::parseXML (xmlText);
    jassert (xml != nullptr);
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

juce::MemoryBlock save (Vk05AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void load (Vk05AudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// Gives the plain value in the parameter's own units, not the 0 to 1 form a host sees. The id must
// exist, since the pointer is dereferenced.
float value (Vk05AudioProcessor& p, const juce::String& id)
{
    return p.parameters.getRawParameterValue (id)->load();
}

// The id goes into the XML unescaped, so it must not contain quotes or angle brackets.
juce::String param (const char* id, double v)
{
    return "<PARAM id=\"" + juce::String (id) + "\" value=\"" + juce::String (v) + "\"/>";
}

// Fills every band up to maxBands, so no slot is left at whatever a new profile holds. The median
// falls with the index: band 10 gets -0.5 dB.
std::shared_ptr<velk::ReferenceProfile> someReference (const char* name)
{
    auto profile = velk::makeReferenceProfile();
    profile->bandCount = velk::ReferenceProfile::maxBands;
    profile->seconds = 180.0f;

    for (int i = 0; i < velk::ReferenceProfile::maxBands; ++i)
    {
        profile->medianDb[(size_t) i] = -0.05f * (float) i;
        profile->spreadAboveDb[(size_t) i] = 3.0f;
        profile->spreadBelowDb[(size_t) i] = 4.0f;
        profile->peakDb[(size_t) i] = 2.5f;
    }

    profile->name = name;
    return profile;
}
} // namespace

// The second save must equal the first byte for byte, so a load may neither lose a setting nor add
// anything of its own to the state.
TEST (SavedState, RoundTripGivesIdenticalBytes)
{
    Vk05AudioProcessor a;
    setParam (a, "b2_gain", -7.3f);
    setParam (a, "b4_freq", 2500.0f);
    setParam (a, "hp_on", 1.0f);
    setParam (a, "focus", 6.0f);
    setParam (a, "bypass", 1.0f);
    a.setEditorWidth (1100);
    a.setInsightsEnabled (true);
    const auto first = save (a);

    Vk05AudioProcessor b;
    load (b, first);
    // Values pass through the normalised 0 to 1 form on the way in, so they are compared with a
    // tolerance; at 2500 the float error is larger than at -7.3.
    EXPECT_NEAR (value (b, "b2_gain"), -7.3f, 1e-5f);
    EXPECT_NEAR (value (b, "b4_freq"), 2500.0f, 0.01f);
    EXPECT_EQ (value (b, "bypass"), 1.0f);
    EXPECT_EQ (b.getEditorWidth(), 1100);
    EXPECT_TRUE (b.isInsightsEnabled());

    EXPECT_EQ (save (b), first);

    // These keys belong to the saved form only. After a load they must not linger in the live
    // parameter tree.
    for (auto* key : { "stateVersion", "uiWidth37", "uiWidth", "reference", "refName" })
        EXPECT_FALSE (b.parameters.state.hasProperty (key)) << key;
}

TEST (SavedState, UnusableDataIsIgnored)
{
    Vk05AudioProcessor p;
    setParam (p, "b1_gain", 3.0f);
    const auto good = save (p);

    // Overwrites bytes 4 to 7, the length field behind the magic, and leaves the text itself
    // intact. The swap keeps the field little-endian on any machine.
    auto withLength = [&good] (juce::uint32 length)
    {
        auto copy = good;
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian (length);
        std::memcpy (static_cast<char*> (copy.getData()) + 4, &littleEndian, sizeof (littleEndian));
        return copy;
    };

    auto wrongMagic = good;
    static_cast<char*> (wrongMagic.getData())[0] = 'X';

    // In order: a header with no text, a bad magic, a zero length, a length whose top bit makes it
    // negative as a signed int, and sound XML under a foreign root tag.
    const juce::MemoryBlock cases[] = {
        juce::MemoryBlock (good.getData(), 8),
        wrongMagic,
        withLength (0),
        withLength (0x80000100u),
        wrap ("<Other stateVersion=\"7\">" + param ("b1_gain", -5.0) + "</Other>"),
    };

    Vk05AudioProcessor target;
    // 9 differs from both the 3 in the good block and the -5 in the foreign one, so a load that
    // wrongly took effect would show.
    setParam (target, "b1_gain", 9.0f);

    for (const auto& data : cases)
    {
        load (target, data);
        EXPECT_FLOAT_EQ (value (target, "b1_gain"), 9.0f);
        // Data that is refused outright must not even mark the undo history to be dropped, unlike
        // a recognised state that is too old.
        EXPECT_FALSE (Vk05ProcessorTestAccess::isForgetSet (target.getUndo()));
    }

    // The root tag is accepted in other letter case, but the live tree must keep the type name
    // Vk05.
    load (target, wrap ("<VK05 stateVersion=\"7\">" + param ("b1_gain", -5.0) + "</VK05>"));
    EXPECT_FLOAT_EQ (value (target, "b1_gain"), -5.0f);
    EXPECT_EQ (target.parameters.state.getType().toString(), "Vk05");
}

TEST (SavedState, TooOldStatesOnlyDropTheUndoHistory)
{
    // A missing version counts as too old, just as version 2 does. Each round uses a new
    // processor, so the forget flag cannot carry over from the round before.
    for (const juce::String version : { " stateVersion=\"2\"", "" })
    {
        Vk05AudioProcessor p;
        setParam (p, "b1_gain", 4.0f);
        p.setEditorWidth (900);
        p.setReferenceProfile (someReference ("keep.wav"));

        load (p, wrap ("<Vk05" + version + " uiWidth37=\"1200\">" + param ("b1_gain", -2.0) + "</Vk05>"));
        EXPECT_FLOAT_EQ (value (p, "b1_gain"), 4.0f);
        EXPECT_EQ (p.getEditorWidth(), 900);
        EXPECT_NE (p.getReferenceProfile(), nullptr);
        EXPECT_TRUE (Vk05ProcessorTestAccess::isForgetSet (p.getUndo()));
    }
}

// Widths are derived for bands 2 and 3 from their Q and gain. Band 1 keeps width 0 although its Q
// is 3, band 6 has no saved values at all, and both slopes go from 1 to 0.
TEST (SavedState, VersionFiveGetsWidthsFromQAndGain)
{
    Vk05AudioProcessor p;
    load (p,
          wrap ("<Vk05 stateVersion=\"5\">" + param ("b2_q", 1.0) + param ("b2_gain", 0.0) + param ("b3_q", 2.0) + param ("b3_gain", 6.0)
                + param ("b1_q", 3.0) + param ("hp_slope", 1.0) + param ("lp_slope", 1.0) + "</Vk05>"));

    EXPECT_FLOAT_EQ (value (p, "b2_width"), -0.49f); // the range's 0.01 step snaps -0.48779
    EXPECT_FLOAT_EQ (value (p, "b3_width"), -1.0f);
    EXPECT_FLOAT_EQ (value (p, "b1_width"), 0.0f);
    EXPECT_FLOAT_EQ (value (p, "b6_width"), 0.0f);
    EXPECT_FLOAT_EQ (value (p, "hp_slope"), 0.0f);
    EXPECT_FLOAT_EQ (value (p, "lp_slope"), 0.0f);
}

// Calls the migration directly on a tree, so the width is seen before the parameter range rounds
// it to its step.
TEST (SavedState, MigrationWritesExactWidths)
{
    Vk05AudioProcessor p;
    auto tree = juce::ValueTree::fromXml ("<Vk05>" + param ("b2_q", 1.0) + param ("b2_gain", 0.0) + "</Vk05>");
    vk05::migrateState (p, tree, 6);
    // The fallback 9 is returned only when an entry is missing, so reading 0 for b1_width proves
    // that the migration wrote it.
    EXPECT_NEAR (vk05::readParamValue (tree, "b2_width", 9.0f), -0.48779f, 1e-5f);
    EXPECT_EQ (vk05::readParamValue (tree, "b1_width", 9.0f), 0.0f); // shelves keep the console width
    EXPECT_EQ (vk05::readParamValue (tree, "nothing", 9.0f), 9.0f);
    // The tree began with two entries; migration must leave one child for each parameter.
    EXPECT_EQ (tree.getNumChildren(), vk05::numParameters);
}

// Both old thresholds are replaced by -100, but only band 3, whose dynamics are on, asks for a new
// learn. Band indices count from 0, so 2 is band 3 and 3 is band 4.
TEST (SavedState, VersionFourLearnsNewThresholds)
{
    Vk05AudioProcessor p;
    load (p, wrap ("<Vk05 stateVersion=\"4\">" + param ("b3_dyn", 1.0) + param ("b3_dthr", -30.0) + param ("b4_dyn", 0.0) + param ("b4_dthr", -20.0) + "</Vk05>"));

    EXPECT_FLOAT_EQ (value (p, "b3_dthr"), -100.0f);
    EXPECT_FLOAT_EQ (value (p, "b4_dthr"), -100.0f);
    EXPECT_TRUE (Vk05ProcessorTestAccess::isLearnRequested (p, 2));
    EXPECT_FALSE (Vk05ProcessorTestAccess::isLearnRequested (p, 3));
}

TEST (SavedState, MissingParametersTakeTheirDefaults)
{
    Vk05AudioProcessor p;
    setParam (p, "b4_width", 0.7f);
    // Width 0 means none was chosen: the attribute is then left out of the tree and of the saved
    // XML.
    p.setEditorWidth (0);
    EXPECT_FALSE (p.parameters.copyState().hasProperty ("uiWidth37"));

    auto saved = save (p);
    EXPECT_FALSE (juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize())->hasAttribute ("uiWidth37"));

    p.setEditorWidth (777);
    // The state names one parameter and no width. Other parameters go back to their defaults, so
    // b4_width drops from 0.7 to 0, while the editor width stays at 777.
    load (p, wrap ("<Vk05 stateVersion=\"7\">" + param ("b1_gain", 1.0) + "</Vk05>"));
    EXPECT_FLOAT_EQ (value (p, "b4_width"), 0.0f);
    EXPECT_FLOAT_EQ (value (p, "b1_freq"), 104.0f);
    EXPECT_EQ (p.getEditorWidth(), 777);
}

TEST (SavedState, TheReferenceTravelsWithTheState)
{
    Vk05AudioProcessor a;
    auto reference = someReference ("Song.wav");
    a.setReferenceProfile (reference);
    const auto withReference = save (a);

    auto xml = juce::AudioProcessor::getXmlFromBinary (withReference.getData(), (int) withReference.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->getStringAttribute ("reference").startsWith ("3508."));
    EXPECT_EQ (xml->getStringAttribute ("refName"), "Song.wav");

    Vk05AudioProcessor b;
    load (b, withReference);
    ASSERT_NE (b.getReferenceProfile(), nullptr);
    EXPECT_EQ (b.getReferenceProfile()->name, "Song.wav");
    EXPECT_EQ (b.getReferenceProfile()->toBase64(), reference->toBase64());
    EXPECT_EQ (save (b), withReference);

    Vk05AudioProcessor none;
    const auto withoutReference = save (none);
    auto plain = juce::AudioProcessor::getXmlFromBinary (withoutReference.getData(), (int) withoutReference.getSize());
    EXPECT_FALSE (plain->hasAttribute ("reference"));
    EXPECT_FALSE (plain->hasAttribute ("refName"));

    // A state without a reference clears the one already loaded; it does not leave it in place.
    load (b, withoutReference);
    EXPECT_EQ (b.getReferenceProfile(), nullptr);
}

TEST (SavedState, HostileValuesAndEncodedAttributesAreRefused)
{
    Vk05AudioProcessor p;
    setParam (p, "b2_gain", 5.0f);

    // The counter starts before the load, so a buffer sized from the claimed 2000000000 bytes
    // would show up as its largest request. The limit checked below is 4 MiB.
    vk05test::ScopedAllocationCounter counter;
    load (p,
          wrap ("<Vk05 stateVersion=\"7\" base64:evil=\"2000000000.AAAA\" reference=\"2000000000.x\">"
                "<PARAM id=\"b2_gain\" value=\"nan\"/><PARAM id=\"b3_gain\" value=\"inf\"/>"
                "<PARAM id=\"b4_gain\" value=\"1e300\"/><PARAM id=\"b5_gain\" value=\"-3.5\" base64:x=\"-1.A\"/>"
                "</Vk05>"));

    EXPECT_LT (counter.largest(), (size_t) 4 << 20);
    // Unusable numbers give the default 0, not the earlier 5 and not the end of the range. The
    // valid -3.5 is still read despite the bad attribute beside it.
    EXPECT_FLOAT_EQ (value (p, "b2_gain"), 0.0f);
    EXPECT_FLOAT_EQ (value (p, "b3_gain"), 0.0f);
    EXPECT_FLOAT_EQ (value (p, "b4_gain"), 0.0f);
    EXPECT_FLOAT_EQ (value (p, "b5_gain"), -3.5f);
    EXPECT_EQ (p.getReferenceProfile(), nullptr);
}

TEST (SavedState, MutatedStatesNeverBreakTheProcessor)
{
    Vk05AudioProcessor source;
    setParam (source, "b3_gain", 4.0f);
    setParam (source, "b5_dyn", 1.0f);
    source.setReferenceProfile (someReference ("ref.flac"));
    const auto seed = save (source);

    // One processor takes all the rounds, so the effects of earlier loads stay in place for later
    // ones. The fixed seed makes a failure repeatable.
    Vk05AudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    std::mt19937 rng (1234);
    size_t largest = 0;

    for (int round = 0; round < 3000; ++round)
    {
        auto data = seed;
        auto* bytes = static_cast<juce::uint8*> (data.getData());
        const int edits = 1 + (int) (rng() % 8);

        for (int e = 0; e < edits; ++e)
        {
            const auto at = rng() % data.getSize();

            switch (rng() % 4)
            {
                case 0:
                    bytes[at] = (juce::uint8) rng();
                    break;
                case 1:
                    bytes[at] ^= (juce::uint8) (1u << (rng() % 8));
                    break;
                case 2:
                    // The characters are ones that numbers and XML are built from, so some edits
                    // get past the parser. The 19 leaves out the literal's terminating zero.
                    bytes[at] = (juce::uint8) "0123456789.-e<>=\"/ "[rng() % 19];
                    break;
                default:
                    // Cuts the block at the chosen position but keeps at least one byte, so the
                    // modulo above never divides by zero. Resizing may move the memory, hence the
                    // new pointer.
                    data.setSize (juce::jmax ((size_t) 1, (size_t) at));
                    bytes = static_cast<juce::uint8*> (data.getData());
                    break;
            }

            if (data.getSize() <= 1)
                break;
        }

        vk05test::ScopedAllocationCounter counter;
        load (p, data);
        largest = juce::jmax (largest, counter.largest());
    }

    EXPECT_LT (largest, (size_t) 4 << 20);

    // After all the loads the processor must still give finite audio: 4096 samples in 16 blocks of
    // 256.
    juce::AudioBuffer<float> buffer (2, 4096);
    fillNoise (buffer, 1);
    processInBlocks (p, buffer, 256);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
}

// A load drops the undo history, and that must not swallow the first gesture made after it. The
// pump lets posted messages and timers run before the undo is asked for.
TEST (SavedState, AGestureAfterALoadIsRecorded)
{
    Vk05AudioProcessor p;
    const auto saved = save (p);
    load (p, saved);

    auto* gain = p.parameters.getParameter ("b2_gain");
    gain->beginChangeGesture();
    gain->setValueNotifyingHost (gain->convertTo0to1 (5.0f));
    gain->endChangeGesture();
    vk05test::pumpMessages (50);

    ASSERT_TRUE (p.getUndo().undo());
    EXPECT_FLOAT_EQ (value (p, "b2_gain"), 0.0f);
}

TEST (SavedState, MutatedReferenceTextsAreRefusedOrRead)
{
    const auto good = someReference ("r")->toBase64();
    std::mt19937 rng (99);
    const juce::String alphabet ("./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+-=~");
    size_t largest = 0;

    for (int round = 0; round < 3000; ++round)
    {
        auto text = good;

        // The bound is drawn again before each pass, giving at least one edit and at most six.
        for (int e = 0; e < 1 + (int) (rng() % 6); ++e)
        {
            const int at = (int) (rng() % (unsigned) text.length());

            switch (rng() % 3)
            {
                case 0:
                    text = text.replaceSection (at, 1, juce::String::charToString (alphabet[(int) (rng() % (unsigned) alphabet.length())]));
                    break;
                case 1:
                    // Position 0 leaves an empty text, which ends the edits below before the next
                    // modulo by its length.
                    text = text.substring (0, at);
                    break;
                default:
                    text = text.replaceSection (at, 0, juce::String (rng() % 100000));
                    break;
            }

            if (text.isEmpty())
                break;
        }

        auto profile = velk::makeReferenceProfile();
        vk05test::ScopedAllocationCounter counter;
        const bool read = profile->fromBase64 (text);
        largest = juce::jmax (largest, counter.largest());

        // Either outcome is allowed, but a text that is accepted must give enough bands and a
        // finite duration.
        if (read)
        {
            EXPECT_GE (profile->bandCount, velk::ReferenceProfile::minUsableBands);
            EXPECT_TRUE (std::isfinite (profile->seconds));
        }
    }

    EXPECT_LT (largest, (size_t) 1 << 20);
}
