#include "HostWindow.h"

#include <gtest/gtest.h>

namespace
{
using vk05test::HostWindow;

const juce::Point<int> topLeftCorner { 10, 10 };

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

// The host resizes the view as a user dragging its window's corner would: the
// plug-in's size constraint answers, the view takes the size, and the state
// the host saves carries the width into the next open.
TEST (HostedEditor, ResizesInAHostWindowAndReopensAtTheSavedWidth)
{
    if (! vk05test::displayCanHostWindows())
        GTEST_SKIP() << "no X display to make a window on";

    auto plugin = vk05test::loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);

    struct Case
    {
        int askedWidth, askedHeight, width, height;
    };

    const Case cases[] = {
        { 1200, 720, 1000, 720 },   // too wide for its height: the shape holds
        { 2400, 1728, 2000, 1440 }, // above the largest
        { 500, 360, 600, 433 },     // below the smallest; the wrapper rounds 600 / (float) ratio up
        { 1000, 720, 1000, 720 },
    };

    {
        auto window = std::make_unique<HostWindow> (*plugin, topLeftCorner);
        auto* editor = window->editor();
        ASSERT_NE (editor, nullptr);
        vk05test::pumpMessages (200); // the view is attached and shown

        ASSERT_NE (window->getPeer(), nullptr);
        EXPECT_EQ (editor->getWidth(), 780);
        EXPECT_EQ (editor->getHeight(), 562);
        EXPECT_EQ (savedEditorWidth (*plugin), 780);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.askedWidth);
            editor->setSize (c.askedWidth, c.askedHeight);
            vk05test::pumpMessages (50);

            EXPECT_EQ (editor->getWidth(), c.width);
            EXPECT_EQ (editor->getHeight(), c.height);
            EXPECT_EQ (window->getContentComponent()->getBounds().getBottomRight(), window->getLocalBounds().getBottomRight() - juce::Point<int> (window->getBorderThickness().getRight(), window->getBorderThickness().getBottom()));
            EXPECT_EQ (savedEditorWidth (*plugin), c.width);
        }

        window.reset(); // the host closes its window, and the editor with it
        vk05test::pumpMessages (50);
    }

    EXPECT_EQ (plugin->getActiveEditor(), nullptr);
    EXPECT_EQ (savedEditorWidth (*plugin), 1000);

    // A fresh instance restored from the host's saved state opens at that width.
    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    plugin.reset();

    auto restored = vk05test::loadBuiltPlugin();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (saved.getData(), (int) saved.getSize());
    restored->prepareToPlay (48000.0, 512);
    vk05test::pumpMessages (50);

    HostWindow window (*restored, topLeftCorner);
    ASSERT_NE (window.editor(), nullptr);
    vk05test::pumpMessages (200);
    EXPECT_EQ (window.editor()->getWidth(), 1000);
    EXPECT_EQ (window.editor()->getHeight(), 720);
}
