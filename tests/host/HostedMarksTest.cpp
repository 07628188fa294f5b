#include "HostWindow.h"

#include "tests/support/HostGestures.h"
#include "tests/support/PinkNoise.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The bundle in a host's window, worked with the real pointer (xdotool on the
// display): a knob held while the host closes the window, and a USE that a
// reopened window must not apply a second time.

namespace
{
using vk05test::HostGestures;
using vk05test::HostWindow;
using vk05test::pointer;

// Clear of the corner where other tests' windows open, but on a 1600 x 1200 screen.
const juce::Point<int> clearOfOtherWindows { 815, 610 };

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
    if (! vk05test::canUseThePointer())
        GTEST_SKIP() << "no X display and pointer to work the window with";

    auto plugin = vk05test::loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);
    HostGestures host (*plugin);

    auto window = std::make_unique<HostWindow> (*plugin, clearOfOtherWindows);
    vk05test::pumpMessages (1500); // the view is attached and its start-up has run

    // Band 3's gain knob, pressed and turned up; the button stays down.
    struct LetGoAtTheEnd
    {
        ~LetGoAtTheEnd() { pointer ("mouseup 1"); }
    } letGo;

    const auto knob = centreOf (vk05layout::bandGainKnob (2));

    // A press before the view has come up reaches no knob: let go and try again.
    for (int attempt = 0; attempt < 20 && host.totalBegun() == 0; ++attempt)
    {
        pointer ("mouseup 1");
        vk05test::pumpMessages (attempt == 0 ? 0 : 500);
        window->moveTo (knob);
        pointer ("mousedown 1");
        vk05test::pumpMessages (30);

        for (int step = 1; step <= 4; ++step)
            window->moveTo (knob.translated (0.0f, -10.0f * (float) step));
    }

    ASSERT_EQ (host.totalBegun(), 1) << "the drag began no gesture the host saw";
    EXPECT_EQ (host.totalEnded(), 0);

    window.reset(); // the host closes its window in the middle of the drag
    vk05test::pumpMessages (100);
    EXPECT_EQ (host.begun, host.ended);

    pointer ("mouseup 1");
    vk05test::pumpMessages (100);
    EXPECT_EQ (host.totalBegun(), 1);
    EXPECT_EQ (host.totalEnded(), 1) << "the late release ended the gesture twice";
}

TEST (HostedEditor, AReopenedWindowDoesNotApplyAUsedMoveAgain)
{
    if (! vk05test::canUseThePointer())
        GTEST_SKIP() << "no X display and pointer to work the window with";

    auto plugin = vk05test::loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);
    HostGestures host (*plugin);

    const auto listenKey = centreOf (vk05layout::routeKey (0));
    const auto useKey = centreOf (vk05layout::routeKey (2));
    const auto untouched = valuesOf (*plugin);
    std::vector<float> used;

    {
        Playing audio (*plugin);
        auto window = std::make_unique<HostWindow> (*plugin, clearOfOtherWindows);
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
        window = std::make_unique<HostWindow> (*plugin, clearOfOtherWindows);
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
