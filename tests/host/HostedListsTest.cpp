#include "HostWindow.h"

#include <gtest/gtest.h>

// The bundle's lists in a host's window, opened and picked with the real
// pointer (xdotool on the display): the rows at the bottom of each list are
// inside the window and take a click.

namespace
{
juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;

    return nullptr;
}

/** The centre of row `row` of a list of `heights` opened over an anchor that has no room under it. */
float rowCentreAbove (juce::Rectangle<int> anchor, std::initializer_list<float> heights, int row)
{
    auto height = 8.0f;

    for (const auto h : heights)
        height += h;

    auto y = (float) anchor.getY() - 4.0f - height + 4.0f;
    int i = 0;

    for (const auto h : heights)
    {
        if (i++ == row)
            return y + 13.0f;

        y += h;
    }

    return y;
}
} // namespace

TEST (HostedEditor, TheLastRowsOfTheListsTakeARealClick)
{
    if (! vk05test::canUseThePointer())
        GTEST_SKIP() << "no X display and pointer to work the window with";

    auto plugin = vk05test::loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);
    auto* focus = parameterNamed (*plugin, "Focus");
    auto* sensitivity = parameterNamed (*plugin, "Band 1 Dynamic Sensitivity");
    ASSERT_NE (focus, nullptr);
    ASSERT_NE (sensitivity, nullptr);

    auto window = std::make_unique<vk05test::HostWindow> (*plugin, juce::Point<int> (20, 600), "Vorlo EQ lists");
    vk05test::pumpMessages (1500);
    ASSERT_EQ (window->getContentComponent()->getWidth(), 780);

    // The focus list from the display's screen: its last row, "Keys".
    window->click (vk05layout::focusSelect.toFloat().getCentre());
    window->click ({ 410.0f, rowCentreAbove (vk05layout::focusSelect, { 28, 28, 28, 28, 28, 28, 28, 28 }, 7) });
    vk05test::pumpMessages (200);
    EXPECT_FLOAT_EQ (focus->getValue(), 1.0f) << "Keys was not picked";

    // The DYN list of the lowest band, from a right-click on its key: "Eager".
    const auto dynKey = vk05layout::dynButton (0);
    window->click (dynKey.toFloat().getCentre(), 3);
    window->click ({ 930.0f, rowCentreAbove (dynKey, { 28, 28, 28, 28, 9, 28 }, 3) });
    vk05test::pumpMessages (200);
    EXPECT_NEAR (sensitivity->getValue(), 0.8f, 0.011f) << "Eager was not picked";

    window.reset();
    vk05test::pumpMessages (100);
}
