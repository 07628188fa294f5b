#pragma once

#include "editor/EditorTestAccess.h"
#include "processor/Parameters.h"
#include "tests/panels/InsightTestData.h"
#include "tests/support/ProcessorTestAccess.h"
#include "tests/support/TestAudioFiles.h"

#include <memory>
#include <vector>

/** Findings, gestures, menu picks and processor state for the tests of the
    editor's actions, wiring and lists.
*/
namespace vk05edtest
{
//==============================================================================
// The processor's side of a test: what the worker, the audio thread or a
// state load would have left there. Only these touch its internals.
inline void publishInsights (Vk05AudioProcessor& p, const velk::InsightSet& three, std::vector<velk::Insight> all, bool peakRules)
{
    Vk05ProcessorTestAccess::publishInsights (p, three, std::move (all), peakRules);
}

inline void setListenState (Vk05AudioProcessor& p, Vk05AudioProcessor::ListenState s) { Vk05ProcessorTestAccess::setListenState (p, s); }
inline bool isLearnRequested (Vk05AudioProcessor& p, int band) { return Vk05ProcessorTestAccess::isLearnRequested (p, band); }
/** A listen was asked for: the request is still waiting, or (once the start-up
    settle has passed, which a loaded machine may reach during a test) the worker
    has taken it and is listening. */
inline bool listenStartsOrIsRequested (Vk05AudioProcessor& p)
{
    return vk05uitest::waitFor ([&p]
                                { return p.isListenStartRequested() || p.getListenState() == (int) Vk05AudioProcessor::ListenState::listening; });
}

inline void clearLearnRequests (Vk05AudioProcessor& p) { Vk05ProcessorTestAccess::clearLearnRequests (p); }

//==============================================================================
inline velk::Insight finding (velk::InsightKind kind, float hz, float gainDb)
{
    velk::Insight r;
    r.valid = true;
    r.suppressed = false;
    r.kind = kind;
    r.frequencyHz = hz;
    r.gainDb = gainDb;
    r.q = 2.0f;
    r.auditionGainDb = 6.0f;
    r.title = "Finding at " + juce::String (hz);
    return r;
}

inline velk::Insight bell (float hz, float gainDb) { return finding (velk::InsightKind::bell, hz, gainDb); }

/** A Low / Mid / Top set of comparison results (number 0). */
inline velk::InsightSet areas (const velk::Insight& low, const velk::Insight& mid, const velk::Insight& top)
{
    return vk05paneltest::set (low, mid, top);
}

inline velk::Insight nothing()
{
    velk::Insight r;
    r.valid = true;
    r.suppressed = true;
    r.title = "Looks balanced";
    return r;
}

inline float plain (Vk05AudioProcessor& p, const juce::String& id) { return p.parameters.getRawParameterValue (id)->load(); }

inline void setPlain (Vk05AudioProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

//==============================================================================
/** Counts the gestures that begin and end on a set of parameters. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (std::vector<juce::AudioProcessorParameter*> toWatch) : watched (std::move (toWatch))
    {
        for (auto* p : watched)
            p->addListener (this);
    }

    GestureCounter (Vk05AudioProcessor& processor, const juce::StringArray& ids)
        : GestureCounter ([&]
                          {
                              std::vector<juce::AudioProcessorParameter*> list;
                              for (const auto& id : ids)
                                  list.push_back (processor.parameters.getParameter (id));
                              return list; }())
    {
    }

    ~GestureCounter() override
    {
        for (auto* p : watched)
            p->removeListener (this);
    }

    void parameterValueChanged (int, float) override {}

    void parameterGestureChanged (int, bool starting) override
    {
        ++(starting ? begun : ended);
    }

    std::vector<juce::AudioProcessorParameter*> watched;
    int begun = 0;
    int ended = 0;
};

//==============================================================================
inline juce::MouseEvent mouseEventWith (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, clicks, false);
}

/** A point on the list's row, found through its own hit test; none for a header or separator. */
inline juce::Point<float> rowPoint (const velkui::FocusMenu& menu, int row)
{
    for (float y = menu.listArea.getY(); y < menu.listArea.getBottom(); y += 1.0f)
    {
        const juce::Point<float> p { menu.listArea.getCentreX(), y };

        if (menu.rowAt (p) == row)
            return p;
    }

    return { -1.0f, -1.0f };
}

/** Picks a row of the open list as a click does. Returns false when the row cannot
    be picked, also when it lies outside the window (the menu covers the canvas). */
inline bool pickRow (velkui::FocusMenu& menu, int row)
{
    const auto p = rowPoint (menu, row);

    if (p.x < 0.0f || ! menu.getLocalBounds().toFloat().contains (p))
        return false;

    menu.mouseDown (mouseEventWith (menu, p, juce::ModifierKeys::leftButtonModifier));
    return true;
}

/** An editor whose staged start-up has finished, so every action runs at once. */
struct StartedEditor : EditorFixture
{
    StartedEditor()
    {
        Access::tickUntilStartupDone (*editor);
    }

    Editor& e() { return *editor; }
    Vk05AudioProcessor& p() { return *processor; }
};

/** A reference profile with a gentle tilt, as a measured record would give. */
inline std::shared_ptr<velk::ReferenceProfile> tiltedProfile (const juce::String& name)
{
    auto profile = velk::makeReferenceProfile();
    profile->bandCount = velk::ReferenceProfile::maxBands;
    profile->seconds = 60.0f;

    for (int b = 0; b < velk::ReferenceProfile::maxBands; ++b)
    {
        profile->medianDb[(size_t) b] = 6.0f - 0.06f * (float) b;
        profile->spreadAboveDb[(size_t) b] = 3.0f;
        profile->spreadBelowDb[(size_t) b] = 3.0f;
    }

    profile->name = name;
    return profile;
}

/** Seconds of stereo noise as a 16-bit WAV file. */
inline juce::File noiseWav (const juce::File& folder, const juce::String& name, double seconds)
{
    auto file = folder.getChildFile (name);
    vk05test::writeAudioFile (file, 48000.0, 2, (juce::int64) (seconds * 48000.0), vk05test::makeNoise (0.3f));
    return file;
}
} // namespace vk05edtest
