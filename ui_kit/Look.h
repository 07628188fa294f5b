/*
 * Declares the overrides through which JUCE asks for fonts, sizes and painting when a component
 * uses this look. The class adds no data members, so one object can serve many components; what
 * differs between them is read from the component passed in.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvelui
{
/** The UI kit's look-and-feel: a dark scheme with its own buttons, switch,
    menus, combo boxes, slider texts, tooltips, alerts, bubbles, resize corner
    and the modern rotary knob. Message thread only.
*/
class Look : public juce::LookAndFeel_V4
{
public:
    Look();
    // JUCE expects that no component still uses a look when it is destroyed, so owners must detach
    // it first with setLookAndFeel (nullptr).
    ~Look() override;

    //==============================================================================
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip, const juce::Rectangle<float>& body) override;

    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour) override;
    // Also used to measure rows in getIdealPopupMenuItemSize, so a new font changes the menu width
    // too.
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth, int& idealHeight) override;
    int getPopupMenuBorderSize() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    // Treats labels inside a slider specially and passes others on to JUCE.
    void drawLabel (juce::Graphics&, juce::Label&) override;

    // Reads the optional properties "dia", "bipolar" and "accent", so it works for any rotary
    // slider, not just a Knob. KnobLook replaces this method and inherits the others.
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    // Returns a new label that the calling slider owns.
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Font getSliderPopupFont (juce::Slider&) override;
    int getSliderPopupPlacement (juce::Slider&) override;

    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    // Must stay in step with drawTooltip: the size returned here includes the margins used there.
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Look)
};
} // namespace quorvelui
