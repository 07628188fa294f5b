#include "editor/KnobGestures.h"

#include <utility>

KnobGestures::KnobGestures (juce::Component& windowToWatch)
    : juce::ComponentMovementWatcher (&windowToWatch),
      window (windowToWatch),
      showing (windowToWatch.isShowing())
{
}

KnobGestures::~KnobGestures()
{
    endAllForClosing();

    for (auto& k : knobs)
        k.knob->removeListener (this);
}

void KnobGestures::watch (juce::Slider& knob, juce::AudioProcessorParameter& parameter, std::function<void()> detach, std::function<void()> attach)
{
    knobs.push_back ({ &knob, &parameter, std::move (detach), std::move (attach) });
    knob.addListener (this);
}

bool KnobGestures::anyOpen() const noexcept
{
    for (const auto& k : knobs)
        if (k.open)
            return true;

    return false;
}

KnobGestures::Watched* KnobGestures::find (juce::Slider* knob)
{
    for (auto& k : knobs)
        if (k.knob == knob)
            return &k;

    return nullptr;
}

void KnobGestures::sliderDragStarted (juce::Slider* knob)
{
    // A knob still let go of its parameter began nothing with the host.
    if (auto* k = find (knob); k != nullptr && ! k->detached)
        k->open = true;
}

void KnobGestures::sliderDragEnded (juce::Slider* knob)
{
    auto* k = find (knob);

    if (k == nullptr)
        return;

    k->open = false;

    // The late release of a drag whose gesture already ended: the knob takes its parameter again.
    if (std::exchange (k->detached, false) && k->attach != nullptr)
        k->attach();
}

void KnobGestures::endAllForClosing()
{
    for (auto& k : knobs)
        if (std::exchange (k.open, false))
            k.parameter->endChangeGesture();
}

void KnobGestures::endAllForHiding()
{
    for (auto& k : knobs)
    {
        if (! std::exchange (k.open, false))
            continue;

        // Without its attachment the knob's release reaches no parameter.
        if (k.detach != nullptr)
        {
            k.detach();
            k.detached = true;
        }

        k.parameter->endChangeGesture();
    }
}

void KnobGestures::checkShowing()
{
    const bool now = window.isShowing();

    if (now == std::exchange (showing, now))
        return;

    if (! now)
    {
        endAllForHiding();
        return;
    }

    // Shown again and the release never came: nothing holds the knob any more.
    for (auto& k : knobs)
    {
        if (k.detached && k.knob->getThumbBeingDragged() < 0)
        {
            k.detached = false;

            if (k.attach != nullptr)
                k.attach();
        }
    }
}

void KnobGestures::componentPeerChanged()
{
    checkShowing();
}

void KnobGestures::componentVisibilityChanged()
{
    checkShowing();
}
