/*
 * Builds the plug-in's complete parameter layout and the texts that show parameter values.
 * createParameterLayout adds the parameters through the small addFloat, addSwitch and addChoice
 * helpers, and the range helpers supply the scale between a host's 0..1 proportion and the plain
 * value. Band frequency, band gain and high-pass frequency take their curves from conversion
 * functions outside this code, so the ranges here only pass the band along. State loading finds
 * parameters by the same IDs, built by bandParamId, so an ID that changes here no longer matches
 * saved states.
 */
#include "processor/Parameters.h"

#include "analysis/Focus.h"
#include "processor/BandTable.h"
#include "processor/Vk05AudioProcessor.h"

#include <cmath>

namespace vk05
{
juce::String bandParamId (int band, const juce::String& name)
{
    return "b" + juce::String (band + 1) + "_" + name;
}

juce::String gainToText (float value, int)
{
    // Negative numbers bring their own minus sign. The limit above zero keeps the plus away from
    // values that round to nothing: 0.03 reads "0.0 dB", 3 reads "+3.0 dB".
    return (value > 0.04f ? "+" : "") + juce::String (value, 1) + " dB";
}

juce::String hzToText (float value, int)
{
    // The number of decimals falls as the value grows: 440 gives "440 Hz", 1500 gives "1.50 kHz"
    // and 12000 gives "12.0 kHz".
    if (value < 1000.0f)
        return juce::String (juce::roundToInt (value)) + " Hz";

    if (value < 10000.0f)
        return juce::String (value / 1000.0f, 2) + " kHz";

    return juce::String (value / 1000.0f, 1) + " kHz";
}

juce::String twoDecimalsText (float value, int)
{
    return juce::String (value, 2);
}

juce::String percentToText (float value, int)
{
    return juce::String (juce::roundToInt (value * 100.0f)) + "%";
}

juce::String widthToText (float value, int)
{
    // The control is an exponent of two, so -1 reads "x0.50" and 1 reads "x2.00". With the
    // parameter's step of 0.01, only the centre position falls inside this limit and shows the
    // word.
    if (std::abs (value) < 0.005f)
        return "Vorlo";

    return "x" + juce::String (std::pow (2.0f, value), 2);
}

float snapToTenth (float value) noexcept
{
    return std::round (value * 10.0f) / 10.0f;
}
} // namespace vk05

namespace
{
/** A two-state switch whose value is always exactly 0 or 1, whatever a host sends. */
class SnappedBool final : public juce::RangedAudioParameter
{
public:
    SnappedBool (const juce::ParameterID& parameterId, const juce::String& parameterName, bool on)
        : juce::RangedAudioParameter (parameterId, parameterName),
          defaultValue (on ? 1.0f : 0.0f),
          value (defaultValue)
    {
    }

    ~SnappedBool() override = default;

    float getValue() const override { return value.load(); }
    // Snapping on the way in means that getValue can return nothing but 0 or 1: a host sending 0.7
    // reads back 1. The value is atomic because setValue and getValue may be called from different
    // threads.
    void setValue (float newValue) override { value.store (newValue >= 0.5f ? 1.0f : 0.0f); }
    float getDefaultValue() const override { return defaultValue; }
    int getNumSteps() const override { return 2; }
    bool isDiscrete() const override { return true; }
    bool isBoolean() const override { return true; }

    juce::String getText (float v, int) const override { return v >= 0.5f ? "On" : "Off"; }

    float getValueForText (const juce::String& text) const override
    {
        const auto trimmed = text.trim();
        // Accepts "on" in any letter case or text that starts with a positive whole number.
        // Everything else is off, including "0.7", whose integer part is 0.
        return trimmed.equalsIgnoreCase ("on") || trimmed.getIntValue() > 0 ? 1.0f : 0.0f;
    }

    juce::StringArray getAllValueStrings() const override { return { "Off", "On" }; }

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

private:
    const juce::NormalisableRange<float> range { 0.0f, 1.0f, 1.0f };
    // Must stay declared before `value`, which the constructor initialises from it; members are
    // initialised in order of declaration.
    const float defaultValue;
    std::atomic<float> value;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnappedBool)
};

using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using StringFromValue = std::function<juce::String (float, int)>;

// The version goes into the juce::ParameterID as its version hint, which JUCE uses to order Audio
// Unit parameters. Raising or lowering the hint of an existing parameter can therefore move it in
// that format's list.
void addFloat (Layout& layout,
               const juce::String& id,
               int version,
               const juce::String& name,
               juce::NormalisableRange<float> range,
               float defaultValue,
               StringFromValue text,
               const juce::String& label)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, version },
                                                             name,
                                                             std::move (range),
                                                             defaultValue,
                                                             juce::AudioParameterFloatAttributes()
                                                                 .withLabel (label)
                                                                 .withStringFromValueFunction (std::move (text))));
}

void addSwitch (Layout& layout, const juce::String& id, int version, const juce::String& name, bool on)
{
    layout.add (std::make_unique<SnappedBool> (juce::ParameterID { id, version }, name, on));
}

void addChoice (Layout& layout,
                const juce::String& id,
                int version,
                const juce::String& name,
                const juce::StringArray& choices,
                int defaultIndex)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, version }, name, choices, defaultIndex));
}

juce::NormalisableRange<float> bandFrequencyRange (int band)
{
    // The three functions convert from 0..1, convert to 0..1 and snap. They ignore the start and
    // end they are handed, because the band alone selects the curve. The snap returns its input,
    // so the frequency has no step.
    return { static_cast<float> (vk05::getFirstKnobHz (band)),
             static_cast<float> (vk05::getLastKnobHz (band)),
             [band] (float, float, float proportion)
             { return vk05::normalisedToBandHz (band, proportion); },
             [band] (float, float, float hz)
             { return vk05::bandHzToNormalised (band, hz); },
             [] (float, float, float hz)
             { return hz; } };
}

juce::NormalisableRange<float> bandGainRange (int band)
{
    const auto& spec = vk05::getBandSpec (band);
    // cutLimitDb is a positive amount and is negated to form the lower end. Values snap to 0.1 dB,
    // the same resolution that gainToText shows.
    return { static_cast<float> (-spec.cutLimitDb),
             static_cast<float> (spec.boostLimitDb),
             [band] (float, float, float proportion)
             { return vk05::normalisedToGain (band, proportion); },
             [band] (float, float, float gainDb)
             { return vk05::gainToNormalised (band, gainDb); },
             [] (float, float, float gainDb)
             { return vk05::snapToTenth (gainDb); } };
}

juce::NormalisableRange<float> cutFrequencyRange()
{
    return { 20.0f,
             300.0f,
             [] (float, float, float proportion)
             { return vk05::normalisedToCutHz (proportion); },
             [] (float, float, float hz)
             { return vk05::cutHzToNormalised (hz); },
             [] (float, float, float hz)
             { return hz; } };
}

juce::String bandName (int band, const juce::String& word)
{
    return "Band " + juce::String (band + 1) + " " + word;
}

juce::StringArray shapeChoices (int band)
{
    // A choice is stored as its index, and the index depends on the band: "High Shelf" is 1 in the
    // last band but 2 in the middle bands. Code that reads a shape must take the band into
    // account.
    if (band == 0)
        return { "Bell", "Low Shelf" };

    if (band == vk05::numBands - 1)
        return { "Bell", "High Shelf" };

    return { "Bell", "Low Shelf", "High Shelf" };
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout Vk05AudioProcessor::createParameterLayout()
{
    using namespace vk05;

    static constexpr float defaultBandHz[numBands] = { 104.0f, 180.0f, 400.0f, 1500.0f, 3000.0f, 5200.0f };
    const StringFromValue gainText = [] (float v, int n)
    { return gainToText (v, n); };
    const StringFromValue hzText = [] (float v, int n)
    { return hzToText (v, n); };
    const StringFromValue twoDecimals = [] (float v, int n)
    { return twoDecimalsText (v, n); };
    const StringFromValue percentText = [] (float v, int n)
    { return percentToText (v, n); };
    const StringFromValue widthText = [] (float v, int n)
    { return widthToText (v, n); };
    const juce::StringArray slopes { "12 dB/oct", "24 dB/oct" };

    Layout layout;

    // JUCE numbers parameters in the order they are added, so inserting one in the middle shifts
    // the index of those after it. Each band adds ten parameters across the loops of this function
    // and twelve are global, which for six bands gives the 72 of numParameters.
    for (int band = 0; band < numBands; ++band)
    {
        addFloat (layout, bandParamId (band, "freq"), 3, bandName (band, "Freq"), bandFrequencyRange (band), defaultBandHz[band], hzText, "Hz");
        addFloat (layout, bandParamId (band, "gain"), 3, bandName (band, "Gain"), bandGainRange (band), 0.0f, gainText, "dB");
        addFloat (layout, bandParamId (band, "q"), 3, bandName (band, "Q"), makeLogRange (0.3f, 8.0f), 1.0f, twoDecimals, {});
        addSwitch (layout, bandParamId (band, "on"), 3, bandName (band, "On"), true);

        const bool outerBand = band == 0 || band == numBands - 1;
        // The last band starts at index 1 of its own list, "High Shelf"; the others start as
        // "Bell".
        addChoice (layout, bandParamId (band, "shape"), outerBand ? 3 : 5, bandName (band, "Shape"), shapeChoices (band), band == numBands - 1 ? 1 : 0);
    }

    addSwitch (layout, "hp_on", 3, "High-pass On", false);
    addFloat (layout, "hp_freq", 3, "High-pass Freq", cutFrequencyRange(), 75.0f, hzText, "Hz");
    addChoice (layout, "hp_slope", 3, "High-pass Slope", slopes, 0);
    addSwitch (layout, "lp_on", 3, "Low-pass On", false);
    addFloat (layout, "lp_freq", 3, "Low-pass Freq", makeLogRange (2000.0f, 20000.0f), 18000.0f, hzText, "Hz");
    addChoice (layout, "lp_slope", 3, "Low-pass Slope", slopes, 0);

    addChoice (layout, "voicing", 3, "Voicing", { "Clean", "Musical" }, 0);
    addChoice (layout, "focus", 3, "Focus", velk::getFocusNames(), 0);
    addFloat (layout, "input", 3, "Input", { -18.0f, 18.0f, 0.1f }, 0.0f, gainText, "dB");
    addFloat (layout, "output", 3, "Output", { -18.0f, 18.0f, 0.1f }, 0.0f, gainText, "dB");
    addSwitch (layout, "link", 3, "Link Input/Output", true);
    // Bypass is a stock AudioParameterBool and not a SnappedBool, so it is added directly.
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "bypass", 3 }, "Bypass", false));

    for (int band = 0; band < numBands; ++band)
    {
        addSwitch (layout, bandParamId (band, "dyn"), 4, bandName (band, "Dynamic"), false);
        // The lowest threshold, -100 dB, is also the value that migrateState writes into version 4
        // states.
        addFloat (layout, bandParamId (band, "dthr"), 4, bandName (band, "Dynamic Threshold"), { -100.0f, 0.0f, 0.1f }, -40.0f, gainText, "dB");
    }

    for (int band = 0; band < numBands; ++band)
        addFloat (layout, bandParamId (band, "dsens"), 4, bandName (band, "Dynamic Sensitivity"), { 0.0f, 1.0f, 0.01f }, 0.5f, percentText, {});

    for (int band = 0; band < numBands; ++band)
        addFloat (layout, bandParamId (band, "dspeed"), 4, band == 0 ? juce::String ("DYN Speed") : bandName (band, "Dynamic Speed (unused)"), { 0.0f, 1.0f, 0.01f }, 0.5f, percentText, {});

    // The centre, 0, is the neutral width. migrateState computes this value from the saved Q and
    // gain for states older than version 7.
    for (int band = 0; band < numBands; ++band)
        addFloat (layout, bandParamId (band, "width"), 6, bandName (band, "Width"), { -1.0f, 1.0f, 0.01f }, 0.0f, widthText, {});

    return layout;
}
