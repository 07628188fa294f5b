#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** The host gestures that the window's knobs have begun.

    A slider and its attachment never end a drag they are destroyed in, and a
    window that stops showing gets no release either; the host would keep the
    parameter touched. This ends such gestures: when the window closes, and
    when it stops showing, where the knob is also let go of its parameter until
    its drag has ended, so that the late release ends nothing twice.

    Message thread only.
*/
class KnobGestures : private juce::Slider::Listener, private juce::ComponentMovementWatcher
{
public:
    explicit KnobGestures (juce::Component& window);
    ~KnobGestures() override;

    /** Follows the knob's drags. detach and attach drop and make its parameter attachment. */
    void watch (juce::Slider& knob, juce::AudioProcessorParameter& parameter, std::function<void()> detach, std::function<void()> attach);

    /** A knob's drag holds its parameter's gesture open. */
    bool anyOpen() const noexcept;

    /** Ends every open gesture; the window is closing, so nothing is attached again. */
    void endAllForClosing();

    /** Looks whether the window started or stopped showing. Also called from the
        window's timer: a peer taken off the desktop sends no notice.
    */
    void checkShowing();

private:
    struct Watched
    {
        juce::Slider* knob = nullptr;
        juce::AudioProcessorParameter* parameter = nullptr;
        std::function<void()> detach, attach;
        bool open = false;
        bool detached = false;
    };

    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override;
    void componentVisibilityChanged() override;

    /** The window no longer shows: the gestures end and their knobs wait for their release. */
    void endAllForHiding();
    Watched* find (juce::Slider*);

    juce::Component& window;
    std::vector<Watched> knobs;
    bool showing = false;

    JUCE_DECLARE_NON_COPYABLE (KnobGestures)
};
