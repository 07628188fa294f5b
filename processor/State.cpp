/*
 * Saves the parameters as XML in a binary block and loads them back. Saving adds the version, the
 * editor width and the reference profile to a copy of the parameter tree. Loading cleans the XML,
 * builds a tree, checks its version, migrates it, takes the added properties out again and only
 * then hands it to the parameters. Each early return comes before that last step, so a refused
 * block leaves the parameter values as they were.
 */
#include "processor/State.h"

#include "analysis/ReferenceProfile.h"
#include "processor/FilterDesign.h"
#include "processor/Parameters.h"
#include "processor/Vk05AudioProcessor.h"

#include <cmath>

namespace vk05
{
namespace
{
    // AudioProcessorValueTreeState uses these same three names for its own parameter children, so
    // the spelling must stay.
    const juce::Identifier paramType ("PARAM");
    const juce::Identifier idKey ("id");
    const juce::Identifier valueKey ("value");
    const juce::Identifier versionKey ("stateVersion");
    const juce::Identifier widthKey ("uiWidth37");
    const juce::Identifier oldWidthKey ("uiWidth");
    const juce::Identifier referenceKey ("reference");
    const juce::Identifier referenceNameKey ("refName");

    // A ValueTree is a handle to a shared node, so a property set on the returned child changes
    // the tree that was passed in. The result is invalid when no child has the id.
    juce::ValueTree findParam (const juce::ValueTree& tree, const juce::String& id)
    {
        for (const auto& child : tree)
            if (child.hasType (paramType) && child[idKey].toString() == id)
                return child;

        return {};
    }

    // Plain-number check of a "value" text; anything else would reach the scale functions.
    bool isFiniteNumberText (const juce::String& text)
    {
        const auto trimmed = text.trim();

        // The character set shuts out words such as "nan" and "inf". A text like "1e12" passes
        // here and fails the magnitude limit below.
        if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789+-.eE"))
            return false;

        const auto value = trimmed.getDoubleValue();
        return std::isfinite (value) && std::abs (value) < 1.0e9;
    }
} // namespace

void writeParamValue (juce::ValueTree& tree, const juce::String& id, float value)
{
    auto child = findParam (tree, id);

    if (! child.isValid())
    {
        child = juce::ValueTree (paramType);
        child.setProperty (idKey, id, nullptr);
        tree.appendChild (child, nullptr);
    }

    child.setProperty (valueKey, (double) value, nullptr);
}

// The fallback covers both a missing child and a child whose value sanitiseStateXml removed.
float readParamValue (const juce::ValueTree& tree, const juce::String& id, float fallback)
{
    const auto child = findParam (tree, id);

    if (! child.isValid() || ! child.hasProperty (valueKey))
        return fallback;

    return (float) child[valueKey];
}

// Edits the tree in place, and the steps add up: version 4 runs both blocks, version 6 only the
// first, version 7 only the final loop.
void migrateState (Vk05AudioProcessor& processor, juce::ValueTree& tree, int version)
{
    if (version < 7)
    {
        for (int b = 0; b < numBands; ++b)
        {
            // Bands that are not bells keep this 0; a bell's width is worked out from its stored q
            // and gain, read as 1 and 0 if absent.
            float width = 0.0f;

            if (getBandSpec (b).kind == bellKind)
            {
                const double q = readParamValue (tree, bandParamId (b, "q"), 1.0f);
                const double gain = readParamValue (tree, bandParamId (b, "gain"), 0.0f);
                width = (float) widthFromQ (b, gain, q);
            }

            writeParamValue (tree, bandParamId (b, "width"), width);
        }

        writeParamValue (tree, "hp_slope", 0.0f);
        writeParamValue (tree, "lp_slope", 0.0f);
    }

    if (version == 4)
    {
        for (int b = 0; b < numBands; ++b)
        {
            auto threshold = findParam (tree, bandParamId (b, "dthr"));

            // A missing threshold is not created here; the loop at the end adds it with its
            // default.
            if (threshold.isValid())
                threshold.setProperty (valueKey, -100.0, nullptr);

            if (readParamValue (tree, bandParamId (b, "dyn"), 0.0f) > 0.5f)
                processor.requestLearn (b);
        }
    }

    // Gives parameters the saved state does not know an explicit default. Only the child's
    // presence counts, so one without a value is left alone.
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr || findParam (tree, ranged->getParameterID()).isValid())
            continue;

        const auto& range = ranged->getNormalisableRange();
        // getDefaultValue is normalised while the tree holds plain values: on a linear range of
        // -24 to 24, a default of 0.5 is stored as 0.
        const auto plain = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, ranged->getDefaultValue())));

        juce::ValueTree child (paramType);
        child.setProperty (idKey, ranged->getParameterID(), nullptr);
        child.setProperty (valueKey, (double) plain, nullptr);
        tree.appendChild (child, nullptr);
    }
}

void sanitiseStateXml (juce::XmlElement& xml)
{
    // A lambda can only call itself through a named object, hence the std::function captured by
    // reference.
    std::function<void (juce::XmlElement&)> clean = [&clean] (juce::XmlElement& element)
    {
        // Counts down so that a removal does not shift attributes still to be visited.
        // ValueTree::fromXml would decode names with this prefix into binary data.
        for (int i = element.getNumAttributes(); --i >= 0;)
            if (element.getAttributeName (i).startsWith ("base64:"))
                element.removeAttribute (element.getAttributeName (i));

        if (element.hasTagName (paramType.toString()) && element.hasAttribute (valueKey.toString())
            && ! isFiniteNumberText (element.getStringAttribute (valueKey.toString())))
            element.removeAttribute (valueKey.toString()); // the parameter falls back to its default

        for (auto* child : element.getChildIterator())
            clean (*child);
    };

    clean (xml);
}
} // namespace vk05

//==============================================================================
void Vk05AudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto copy = parameters.copyState();
    copy.setProperty ("stateVersion", vk05::currentStateVersion, nullptr);

    if (const auto width = editorWidth.load(); width > 0)
        copy.setProperty ("uiWidth37", width, nullptr);

    if (const auto reference = getReferenceProfile())
    {
        copy.setProperty ("reference", reference->toBase64(), nullptr);
        copy.setProperty ("refName", reference->name, nullptr);
    }

    // A threshold learned a moment ago belongs in the saved state, although
    // the hand-off may not have written its parameter yet.
    writeLearnedThresholds (copy);

    if (auto xml = copy.createXml())
        copyXmlToBinary (*xml, destData);
}

void Vk05AudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // copyXmlToBinary puts an eight-byte header before the text, so a block this short holds no
    // XML.
    if (data == nullptr || sizeInBytes <= 8)
        return;

    auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
        return;

    vk05::sanitiseStateXml (*xml);
    auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid())
        return;

    // fromXml keeps the saved spelling of the tag; the tree must carry our own type.
    if (tree.getType() != parameters.state.getType())
    {
        juce::ValueTree renamed (parameters.state.getType());
        renamed.copyPropertiesAndChildrenFrom (tree, nullptr);
        tree = renamed;
    }

    if (undo != nullptr)
        undo->forgetHistory();

    // A state without a version counts as 0.
    const int version = tree.hasProperty ("stateVersion") ? (int) tree["stateVersion"] : 0;

    if (version < vk05::oldestLoadableStateVersion)
        return;

    // Thresholds learned from before the load are stale; the migration may ask for new ones.
    startNewStateEpoch();

    vk05::migrateState (*this, tree, version);

    if (tree.hasProperty ("uiWidth37"))
        editorWidth.exchange ((int) tree["uiWidth37"]);

    tree.removeProperty ("uiWidth37", nullptr);
    tree.removeProperty ("uiWidth", nullptr);
    tree.removeProperty ("stateVersion", nullptr);

    std::shared_ptr<velk::ReferenceProfile> reference;

    if (tree.hasProperty ("reference"))
    {
        auto profile = velk::makeReferenceProfile();

        if (profile->fromBase64 (tree["reference"].toString()))
        {
            profile->name = tree["refName"].toString();
            reference = std::move (profile);
        }
    }

    // The live tree must not keep these: getStateInformation writes them only while a profile
    // exists, so a leftover would be saved again after the profile is gone.
    tree.removeProperty ("reference", nullptr);
    tree.removeProperty ("refName", nullptr);

    // Only a state that carries a reference overtakes a measurement in progress:
    // a host re-sending a state without one must not drop the user's new file.
    const bool carriesReference = reference != nullptr;
    // The flag is taken before the move, which may leave the pointer empty.
    installReference (std::move (reference), carriesReference);
    parameters.replaceState (tree);
}
