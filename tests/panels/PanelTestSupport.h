#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "panels/FocusDisplay.h"
#include "panels/KeyPanels.h"
#include "panels/LevelMeters.h"
#include "tests/ui_kit/UiTestHelpers.h"

/** What the panels' tests reach inside the panels, and the small pieces they share. */
namespace vk05test
{
struct PanelAccess
{
    static int current (const vorloui::FocusSelect& s) { return s.current; }
    static int hovered (const vorloui::FocusSelect& s) { return s.hovered; }
    static int hovered (const vorloui::ReferenceBar& b) { return b.hovered; }

    static float shownDb (const velkui::LevelBar& m) { return m.shownDb; }
    static float heldDb (const velkui::LevelBar& m) { return m.heldDb; }
    static int holdTicks (const velkui::LevelBar& m) { return m.holdTicks; }
    static int clipTicks (const velkui::LevelBar& m) { return m.clipTicks; }

    static void setMeter (velkui::LevelBar& m, float shown, float held, int clip)
    {
        m.shownDb = shown;
        m.heldDb = held;
        m.clipTicks = clip;
    }

    static int hoveredKey (const velkui::BandKeys& k) { return k.hoveredKey; }
    static int hoveredRow (const velkui::ShapeKeys& k) { return k.hoveredRow; }
    static int hoveredRow (const velkui::DynKeys& k) { return k.hoveredRow; }
    static bool dragging (const velkui::DynKeys& k) { return k.dragging; }
};

/** A mouse event on the component with the given modifiers and click count. */
inline juce::MouseEvent panelMouse (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods = {}, int clicks = 1, juce::Point<float> downPosition = { -1.0f, -1.0f })
{
    return vk05uitest::mouseEventAt (component, position, downPosition.x < 0.0f ? position : downPosition, mods, clicks);
}

inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
inline const juce::ModifierKeys shiftLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };

/** Counts a parameter's gesture begins and ends. */
struct GestureCount : public juce::AudioProcessorParameter::Listener
{
    explicit GestureCount (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureCount() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter& parameter;
    int begins = 0, ends = 0, changes = 0;
};

/** The component painted over an opaque background, as it sits in the window. */
inline juce::Image renderOver (juce::Component& component, juce::Colour background = vk05uitest::windowBackground)
{
    return vk05uitest::flattenOver (component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f), background);
}

/** Whether two colours are within the tolerance on every channel, alpha included. */
inline bool near (juce::Colour a, juce::Colour b, int tolerance = 12)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}
} // namespace vk05test
