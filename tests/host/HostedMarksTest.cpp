#include "HostedPlugin.h"

#include "editor/Layout.h"
#include "tests/support/PinkNoise.h"
#include "tests/support/WindowDisplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <thread>

// The bundle in a host's window, worked with the real pointer (xdotool on the
// display): a knob held while the host closes the window, and a USE that a
// reopened window must not apply a second time.

namespace
{
bool canUseThePointer()
{
    return vk05test::displayCanHostWindows() && std::system ("command -v xdotool >/dev/null 2>&1") == 0;
}

void pointer (const juce::String& arguments)
{
    [[maybe_unused]] const int result = std::system (("xdotool " + arguments + " >/dev/null 2>&1").toRawUTF8());
}

/** A host's plug-in window; deleting it closes the plug-in's view and its editor. */
struct HostWindow : juce::DocumentWindow
{
    explicit HostWindow (juce::AudioPluginInstance& plugin)
        : juce::DocumentWindow ("Vorlo EQ", juce::Colours::black, 0)
    {
        setUsingNativeTitleBar (false);

        if (auto* editor = plugin.createEditorIfNeeded())
            setContentOwned (editor, true);

        // Clear of the corner where other tests' windows open, but on a 1600 x 1200 screen.
        setTopLeftPosition (815, 610);
        setVisible (true);
    }

    /** The screen pixel of a canvas point of the plug-in's view (780 wide). */
    juce::Point<int> screenPoint (juce::Point<float> canvas) const
    {
        const auto scale = vk05layout::scaleForWidth (getContentComponent()->getWidth());
        return getContentComponent()->getScreenPosition() + (canvas * scale).roundToInt();
    }

    void moveTo (juce::Point<float> canvas) const
    {
        const auto p = screenPoint (canvas);
        pointer ("mousemove " + juce::String (p.x) + " " + juce::String (p.y));
        vk05test::pumpMessages (20);
    }

    void click (juce::Point<float> canvas) const
    {
        moveTo (canvas);
        pointer ("click 1");
        vk05test::pumpMessages (30);
    }
};

/** What the host is told: gestures and values, per parameter. */
struct HostView : juce::AudioProcessorListener
{
    explicit HostView (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostView() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begun[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ended[index]; }

    int count (const std::map<int, int>& m) const
    {
        int n = 0;

        for (const auto& entry : m)
            n += entry.second;

        return n;
    }

    juce::AudioProcessor& processor;
    std::map<int, int> begun, ended;
};

std::vector<float> valuesOf (juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;

    for (auto* p : plugin.getParameters())
        values.push_back (p->getValue());

    return values;
}

/** Plays pink-ish noise with a ring at 3 kHz into the plug-in, faster than real time, until told to stop. */
class Playing
{
public:
    explicit Playing (juce::AudioPluginInstance& p) : plugin (p)
    {
        thread = std::thread ([this]
                              { run(); });
    }

    ~Playing()
    {
        running = false;
        thread.join();
    }

private:
    void run()
    {
        vk05test::PinkNoiseSource noise (3000.0);
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;

        while (running)
        {
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                const float y = noise.next();
                block.setSample (0, i, y);
                block.setSample (1, i, y);
            }

            plugin.processBlock (block, midi);
            std::this_thread::sleep_for (std::chrono::microseconds (1000));
        }
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<bool> running { true };
    std::thread thread;
};

juce::Point<float> centreOf (juce::Rectangle<int> r) { return r.toFloat().getCentre(); }
} // namespace

//==============================================================================
TEST (HostedEditor, ClosingDuringAKnobDragLeavesTheHostNoGestureOpen)
{
    if (! canUseThePointer())
        GTEST_SKIP() << "no X display and pointer to work the window with";

    auto plugin = vk05test::loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);
    HostView host (*plugin);

    auto window = std::make_unique<HostWindow> (*plugin);
    vk05test::pumpMessages (1500); // the view is attached and its start-up has run

    // Band 3's gain knob, pressed and turned up; the button stays down.
    struct LetGoAtTheEnd
    {
        ~LetGoAtTheEnd() { pointer ("mouseup 1"); }
    } letGo;

    const auto knob = centreOf (vk05layout::bandGainKnob (2));

    // A press before the view has come up reaches no knob: let go and try again.
    for (int attempt = 0; attempt < 20 && host.count (host.begun) == 0; ++attempt)
    {
        pointer ("mouseup 1");
        vk05test::pumpMessages (attempt == 0 ? 0 : 500);
        window->moveTo (knob);
        pointer ("mousedown 1");
        vk05test::pumpMessages (30);

        for (int step = 1; step <= 4; ++step)
            window->moveTo (knob.translated (0.0f, -10.0f * (float) step));
    }

    ASSERT_EQ (host.count (host.begun), 1) << "the drag began no gesture the host saw";
    EXPECT_EQ (host.count (host.ended), 0);

    window.reset(); // the host closes its window in the middle of the drag
    vk05test::pumpMessages (100);
    EXPECT_EQ (host.begun, host.ended);

    pointer ("mouseup 1");
    vk05test::pumpMessages (100);
    EXPECT_EQ (host.count (host.begun), 1);
    EXPECT_EQ (host.count (host.ended), 1) << "the late release ended the gesture twice";
}

TEST (HostedEditor, AReopenedWindowDoesNotApplyAUsedMoveAgain)
{
    if (! canUseThePointer())
        GTEST_SKIP() << "no X display and pointer to work the window with";

    auto plugin = vk05test::loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);
    HostView host (*plugin);

    const auto listenKey = centreOf (vk05layout::routeKey (0));
    const auto useKey = centreOf (vk05layout::routeKey (2));
    const auto untouched = valuesOf (*plugin);
    std::vector<float> used;

    {
        Playing audio (*plugin);
        auto window = std::make_unique<HostWindow> (*plugin);
        vk05test::pumpMessages (1500);
        window->click (listenKey);

        // USE does nothing until the listen has found something; then it turns the knobs once.
        // A LISTEN that came before the view was up is pressed again now and then.
        const auto start = juce::Time::getMillisecondCounterHiRes();

        for (int round = 1; valuesOf (*plugin) == untouched && juce::Time::getMillisecondCounterHiRes() < start + 60000.0; ++round)
        {
            vk05test::pumpMessages (500);
            window->click (round % 40 == 0 ? listenKey : useKey);
        }

        vk05test::pumpMessages (200);
        used = valuesOf (*plugin);
        ASSERT_NE (used, untouched) << "USE never turned a knob";

        window.reset();
        vk05test::pumpMessages (200);

        // The same findings in a new window: USE is done already.
        window = std::make_unique<HostWindow> (*plugin);
        vk05test::pumpMessages (1500);
        window->click (useKey);
        window->click (useKey);
        vk05test::pumpMessages (200);
        EXPECT_EQ (valuesOf (*plugin), used) << "the reopened window applied the move again";

        window.reset();
        vk05test::pumpMessages (100);
    }

    EXPECT_EQ (host.begun, host.ended);
}
