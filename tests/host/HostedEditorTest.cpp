#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace
{
/** The editor width inside the plug-in's own state, which the host keeps as its component state. */
int savedEditorWidth (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    const auto outer = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

    if (outer == nullptr || outer->getChildByName ("IComponent") == nullptr)
        return -1;

    juce::MemoryBlock component;
    component.fromBase64Encoding (outer->getChildByName ("IComponent")->getAllSubText());
    const auto xml = juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
    return xml != nullptr ? xml->getIntAttribute ("uiWidth37", 0) : -1;
}
} // namespace

// The console host has no window of its own to embed the view in, so the
// resize through a host window is checked with the standalone program.
TEST (HostedEditor, OpensAtItsSizeAndSavesItsWidth)
{
    auto plugin = vk05test::loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);
    EXPECT_EQ (savedEditorWidth (*plugin), 0); // no editor yet: nothing stored

    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (i);
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        vk05test::pumpMessages (100);

        // The host's window takes the plug-in view's size: the console's, not a list of sliders.
        EXPECT_EQ (editor->getWidth(), 780);
        EXPECT_EQ (editor->getHeight(), 562);
        EXPECT_EQ (savedEditorWidth (*plugin), 780);

        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);

        editor.reset();
        vk05test::pumpMessages (50);
    }

    EXPECT_EQ (savedEditorWidth (*plugin), 780);
}
