/*
 * Pins down what a host and a saved project see of the parameters: texts, ids, order, names,
 * defaults, version hints, ranges and the on/off switches. The first test calls free functions and
 * needs no processor. The others share a fixture that holds a fresh processor for each test, so a
 * value set in one can't leak into the next. Expected names, texts and scale points are literals,
 * while the ordered id list is built with bandParamId, which the first test checks against
 * literals.
 */
#include "processor/Parameters.h"
#include "processor/Vk05AudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
struct ProcessorFixture : ::testing::Test
{
    Vk05AudioProcessor processor;

    // Looks the parameter up by id, and puts the id in the failure message because tests call this
    // in loops over many ids.
    juce::RangedAudioParameter& param (const juce::String& id)
    {
        auto* p = processor.parameters.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }
};
} // namespace

TEST (ParameterTexts, Formats)
{
    struct Case
    {
        // Has the shape of JUCE's value-to-text callbacks, where the int is a maximum length; the
        // loop passes 0 and still expects the full text.
        juce::String (*fn) (float, int);
        float value;
        const char* text;
    };

    // The rows sit where the format changes. 0.03 dB shows no sign, while 0.045 gets a plus
    // although it also prints as 0.0. The unit is picked before rounding, so 999.6 stays in Hz as
    // "1000 Hz" and 9999 keeps two decimals as "10.00 kHz". Widths print as two to the power of
    // the value: 0.5 gives 1.41 and -1 gives 0.50, with a word in place of the number very close
    // to zero.
    const Case cases[] = {
        { vk05::gainToText, 3.46f, "+3.5 dB" },
        { vk05::gainToText, 0.03f, "0.0 dB" },
        { vk05::gainToText, 0.045f, "+0.0 dB" },
        { vk05::gainToText, -6.0f, "-6.0 dB" },
        { vk05::hzToText, 104.0f, "104 Hz" },
        { vk05::hzToText, 999.6f, "1000 Hz" },
        { vk05::hzToText, 1000.0f, "1.00 kHz" },
        { vk05::hzToText, 5200.0f, "5.20 kHz" },
        { vk05::hzToText, 9999.0f, "10.00 kHz" },
        { vk05::hzToText, 10000.0f, "10.0 kHz" },
        { vk05::hzToText, 18000.0f, "18.0 kHz" },
        { vk05::twoDecimalsText, 1.0f, "1.00" },
        { vk05::percentToText, 0.126f, "13%" },
        { vk05::percentToText, 0.5f, "50%" },
        { vk05::widthToText, 0.004f, "Vorlo" },
        { vk05::widthToText, -0.005f, "x1.00" },
        { vk05::widthToText, 1.0f, "x2.00" },
        { vk05::widthToText, -1.0f, "x0.50" },
        { vk05::widthToText, 0.5f, "x1.41" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.fn (c.value, 0), juce::String (c.text)) << c.value;

    // Code counts bands from 0 and ids count from 1, so index 5 becomes b6.
    EXPECT_EQ (vk05::bandParamId (0, "freq"), "b1_freq");
    EXPECT_EQ (vk05::bandParamId (2, "gain"), "b3_gain");
    EXPECT_EQ (vk05::bandParamId (5, "dthr"), "b6_dthr");
    // A value midway between two tenths goes away from zero on either side.
    EXPECT_FLOAT_EQ (vk05::snapToTenth (3.45f), 3.5f);
    EXPECT_FLOAT_EQ (vk05::snapToTenth (-3.45f), -3.5f);
}

// Compares ids position by position, not just as a set, because a host may address a parameter by
// its index.
TEST_F (ProcessorFixture, LayoutHoldsEveryParameterInOrder)
{
    juce::StringArray expected;
    // Adds one name for all bands in a row: b1_width, b2_width and so on.
    auto band = [&expected] (const char* name)
    {
        for (int b = 0; b < vk05::numBands; ++b)
            expected.add (vk05::bandParamId (b, name));
    };

    // These five are grouped by band, b1_freq to b1_shape before b2_freq, unlike the groups that
    // the band lambda adds below.
    for (int b = 0; b < vk05::numBands; ++b)
        for (auto* name : { "freq", "gain", "q", "on", "shape" })
            expected.add (vk05::bandParamId (b, name));

    expected.addArray ({ "hp_on", "hp_freq", "hp_slope", "lp_on", "lp_freq", "lp_slope", "voicing", "focus", "input", "output", "link", "bypass" });

    for (int b = 0; b < vk05::numBands; ++b)
    {
        expected.add (vk05::bandParamId (b, "dyn"));
        expected.add (vk05::bandParamId (b, "dthr"));
    }

    band ("dsens");
    band ("dspeed");
    band ("width");

    const auto& params = processor.getParameters();
    // Both counts are asserted before the loop, so each index stands for a parameter on both
    // sides.
    ASSERT_EQ (params.size(), vk05::numParameters);
    ASSERT_EQ (expected.size(), vk05::numParameters);

    for (int i = 0; i < params.size(); ++i)
    {
        // getParameters hands out base class pointers that carry no id, hence the cast.
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), expected[i]) << i;
    }
}

TEST_F (ProcessorFixture, NamesDefaultsAndTexts)
{
    struct Case
    {
        const char* id;
        const char* name;
        const char* defaultText;
        int version;
    };

    // Names and version hints belong to single parameters, not to whole groups: b3_shape has hint
    // 5 where b1_shape has 3, and b1_dspeed is named differently from b2_dspeed.
    const Case cases[] = {
        { "b1_freq", "Band 1 Freq", "104 Hz", 3 },
        { "b6_freq", "Band 6 Freq", "5.20 kHz", 3 },
        { "b3_gain", "Band 3 Gain", "0.0 dB", 3 },
        { "b2_q", "Band 2 Q", "1.00", 3 },
        { "b4_on", "Band 4 On", "On", 3 },
        { "b1_shape", "Band 1 Shape", "Bell", 3 },
        { "b3_shape", "Band 3 Shape", "Bell", 5 },
        { "b6_shape", "Band 6 Shape", "High Shelf", 3 },
        { "hp_on", "High-pass On", "Off", 3 },
        { "hp_freq", "High-pass Freq", "75 Hz", 3 },
        { "hp_slope", "High-pass Slope", "12 dB/oct", 3 },
        { "lp_freq", "Low-pass Freq", "18.0 kHz", 3 },
        { "voicing", "Voicing", "Clean", 3 },
        { "focus", "Focus", "Mix", 3 },
        { "input", "Input", "0.0 dB", 3 },
        { "link", "Link Input/Output", "On", 3 },
        { "b2_dyn", "Band 2 Dynamic", "Off", 4 },
        { "b5_dthr", "Band 5 Dynamic Threshold", "-40.0 dB", 4 },
        { "b1_dsens", "Band 1 Dynamic Sensitivity", "50%", 4 },
        { "b1_dspeed", "DYN Speed", "50%", 4 },
        { "b2_dspeed", "Band 2 Dynamic Speed (unused)", "50%", 4 },
        { "b3_width", "Band 3 Width", "Vorlo", 6 },
    };

    for (const auto& c : cases)
    {
        auto& p = param (c.id);
        EXPECT_EQ (p.getName (100), juce::String (c.name)) << c.id;
        // The default and getText both use the 0 to 1 scale, so one line checks the default value
        // and its text together. The 100 is a maximum length, well above the longest name here.
        EXPECT_EQ (p.getText (p.getDefaultValue(), 100), juce::String (c.defaultText)) << c.id;
        EXPECT_EQ (p.getVersionHint(), c.version) << c.id;
    }

    // Order counts in these lists: ProcessorTest.cpp picks a focus by its index.
    EXPECT_EQ (param ("b1_shape").getAllValueStrings(), juce::StringArray ({ "Bell", "Low Shelf" }));
    EXPECT_EQ (param ("b6_shape").getAllValueStrings(), juce::StringArray ({ "Bell", "High Shelf" }));
    EXPECT_EQ (param ("focus").getAllValueStrings(),
               juce::StringArray ({ "Mix", "Vocal", "Guitar", "Snare", "Reverb", "Bass", "Drum Bus", "Keys" }));
    EXPECT_EQ (param ("b1_freq").getLabel(), "Hz");
    EXPECT_EQ (param ("b1_gain").getLabel(), "dB");
    EXPECT_EQ (param ("b1_q").getLabel(), "");
}

TEST_F (ProcessorFixture, RangesFollowTheConsoleScales)
{
    auto& gain = param ("b3_gain");
    // 1.0 is the top of the range, and the 0.0 used for band 2 below is the bottom; the limits are
    // not round numbers.
    EXPECT_FLOAT_EQ (gain.convertFrom0to1 (1.0f), 16.3f);
    EXPECT_FLOAT_EQ (gain.getNormalisableRange().snapToLegalValue (3.45f), 3.5f);
    EXPECT_NEAR (gain.convertTo0to1 (6.0f), 0.70265f, 1e-4);

    auto& gain2 = param ("b2_gain");
    EXPECT_FLOAT_EQ (gain2.convertFrom0to1 (0.0f), -21.4f);

    auto& freq = param ("b2_freq");
    // The scale is far from linear: 48 Hz already lies a sixth of the way up, where a straight
    // line to 1000 Hz would put it below 0.05.
    EXPECT_NEAR (freq.convertTo0to1 (48.0f), 1.0f / 6.0f, 1e-5);
    EXPECT_FLOAT_EQ (freq.convertFrom0to1 (1.0f), 1000.0f);

    EXPECT_NEAR (param ("hp_freq").convertFrom0to1 (0.75f), 150.0f, 0.01f);
    EXPECT_NEAR (param ("lp_freq").convertTo0to1 (18000.0f), 0.95424f, 1e-5);
    EXPECT_NEAR (param ("b1_q").convertTo0to1 (1.0f), 0.36668f, 1e-5);
    EXPECT_FLOAT_EQ (param ("input").getNormalisableRange().snapToLegalValue (3.04f), 3.0f);
}

TEST_F (ProcessorFixture, SwitchesSnapToTheirTwoStates)
{
    auto& on = param ("b1_on");
    EXPECT_EQ (on.getNumSteps(), 2);
    EXPECT_TRUE (on.isBoolean());
    EXPECT_TRUE (on.isDiscrete());
    EXPECT_EQ (on.getAllValueStrings(), juce::StringArray ({ "Off", "On" }));

    // Halfway counts as on. The stored value must be exactly 0 or 1, so the checks use plain
    // equality and no tolerance.
    on.setValue (0.49f);
    EXPECT_EQ (on.getValue(), 0.0f);
    on.setValue (0.5f);
    EXPECT_EQ (on.getValue(), 1.0f);

    // Spaces and letter case don't matter for "on", and text that starts with a number is judged
    // by that number, so "2 units" is on.
    for (auto* text : { " ON ", "1", "on", "2 units" })
        EXPECT_EQ (on.getValueForText (text), 1.0f) << text;

    // Text that is not understood means off, which covers "yes" and the empty text; a negative
    // number is off too.
    for (auto* text : { "off", "0", "-3", "yes", "" })
        EXPECT_EQ (on.getValueForText (text), 0.0f) << text;
}
