#pragma once

#include "HostedPlugin.h"

#include "editor/Layout.h"
#include "tests/support/WindowDisplay.h"

#include <cstdlib>

namespace vk05test
{
/** True where a test can open windows and work them with the display's real pointer (xdotool). */
inline bool canUseThePointer()
{
    return displayCanHostWindows() && std::system ("command -v xdotool >/dev/null 2>&1") == 0;
}

/** Works the display's pointer: xdotool with these arguments. */
inline void pointer (const juce::String& arguments)
{
    [[maybe_unused]] const int result = std::system (("xdotool " + arguments + " >/dev/null 2>&1").toRawUTF8());
}

/** A host's plug-in window: the hosted editor (the plug-in's view embedded in
    it) as the content, which the window owns and deletes as it closes.
*/
class HostWindow : public juce::DocumentWindow
{
public:
    HostWindow (juce::AudioPluginInstance& plugin, juce::Point<int> topLeft, const juce::String& title = "Vorlo EQ")
        : juce::DocumentWindow (title, juce::Colours::black, 0)
    {
        setUsingNativeTitleBar (false);

        if (auto* editor = plugin.createEditorIfNeeded())
            setContentOwned (editor, true);

        setTopLeftPosition (topLeft);
        setVisible (true);
    }

    juce::Component* editor() const { return getContentComponent(); }

    /** The screen pixel of a canvas point of the plug-in's view, at the view's width. */
    juce::Point<int> screenPoint (juce::Point<float> canvas) const
    {
        const auto scale = vk05layout::scaleForWidth (editor()->getWidth());
        return editor()->getScreenPosition() + (canvas * scale).roundToInt();
    }

    void moveTo (juce::Point<float> canvas, int settleMs = 20) const
    {
        const auto p = screenPoint (canvas);
        pointer ("mousemove " + juce::String (p.x) + " " + juce::String (p.y));
        pumpMessages (settleMs);
    }

    /** A real click at a canvas point, with the given mouse button (3 is the right one). */
    void click (juce::Point<float> canvas, int button = 1) const
    {
        moveTo (canvas, 30);
        pointer ("click " + juce::String (button));
        pumpMessages (60);
    }
};
} // namespace vk05test
