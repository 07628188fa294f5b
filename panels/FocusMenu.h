#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velkui
{
/** The focus key's tooltip. */
extern const juce::String focusTooltip;

/** Fills the small list arrow: (x, y), (x + width, y), (x + width / 2, y + 0.58 width). */
void fillDownTriangle (juce::Graphics& g, float x, float y, float width, juce::Colour colour);

/** A tick mark as a stroked path, centred in the box and sized by its height,
    so it shows whatever the fonts cover. */
void drawTick (juce::Graphics& g, juce::Rectangle<float> box, float size, juce::Colour colour);

/** The in-window popup list every menu of the editor opens.

    Items: "-" is a separator, a text starting with "#" a header caption, anything
    else a pickable row. While shown the list holds the keyboard focus, so Escape
    reaches it; closing gives the focus back to where it was.
*/
class FocusMenu : public juce::Component, public juce::Timer
{
public:
    FocusMenu();
    ~FocusMenu() override;

    /** Opens the list at the anchor (in this component's coordinates), replacing
        any list that is open: under it where it fits, else over it, else shifted
        up to fit; always inside this component. */
    void show (juce::Rectangle<int> anchor, juce::StringArray newItems, juce::Array<bool> newTicks, std::function<void (int index)> newOnPick);

    /** The item under the point, -1 for none, a separator or a header. */
    int rowAt (juce::Point<float> p) const;

    juce::Rectangle<float> listArea;
    juce::StringArray items;
    juce::Array<bool> ticks;
    std::function<void (int index)> onPick;
    int hoveredRow = -1;
    double openedAtMs = 0.0;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void timerCallback() override;

    static constexpr float separatorHeight = 9.0f;
    static constexpr float rowHeight = 28.0f;
    static constexpr float padding = 4.0f;
    static constexpr float minimumWidth = 170.0f;
    static constexpr double fadeMs = 180.0;
    static constexpr double timerRunMs = 220.0;
    static constexpr float tickColumn = 24.0f;        // kept free for the tick on the right of every row
    static constexpr float edgeMargin = 8.0f;         // the list keeps this far inside the component's sides
    static constexpr float edgeMarginVertical = 4.0f; // and this far inside its top and bottom, as far as from its anchor

    static juce::Font headerFont();
    static juce::Font itemFont();

    /** The width the widest item needs, tick column included. */
    float widestItem() const;

private:
    void close();
    juce::Rectangle<float> placeList (juce::Rectangle<int> anchor, float width, float height) const;
    float itemHeight (int index) const;
    bool isPickable (int index) const;

    juce::Component::SafePointer<juce::Component> focusBeforeShow;
    int showCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FocusMenu)
};

/** The key that shows the current focus and asks for the focus list under itself. */
class FocusKeys : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit FocusKeys (juce::RangedAudioParameter& focus);
    ~FocusKeys() override;

    std::function<void (juce::Rectangle<int> area)> onShowList;
    juce::RangedAudioParameter& focusParameter;
    juce::ParameterAttachment attachment;
    int currentIndex = 0;
    bool hovered = false;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FocusKeys)
};
} // namespace velkui
