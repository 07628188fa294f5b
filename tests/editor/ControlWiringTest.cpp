/*
 * Works a started editor through its controls and checks what arrives in the processor's
 * parameters and flags, in the list menu and in the neighbouring panels. The fixture holds the
 * editor and references into it; tests click buttons, send mouse events straight to knobs and
 * keys, or call a panel's callbacks directly. Button clicks travel through the message queue, so
 * they are followed by pumping, while knob moves and list picks are checked at once. A
 * GestureCounter shows that one user action reaches the host as one begun and one ended gesture.
 */
#include "editor/ActionTestSupport.h"

#include "analysis/Focus.h"
#include "ui_kit/KnobLook.h"

using namespace vk05edtest;

namespace
{
using vk05::bandParamId;

// Indexed by band, 0 to 5; the expected tooltips are built from these names, and the DYN list's
// headings use the same ones.
const char* const shortNames[] { "LF", "LM", "LMID", "HMID", "HM", "HF" };

struct ControlWiring : ::testing::Test
{
    // Has to stay the first member, since the references below are initialised from it in order of
    // declaration. GoogleTest builds a new fixture for each test, so parameters changed in one do
    // not reach the next.
    StartedEditor f;
    Editor& e = f.e();
    Vk05AudioProcessor& p = f.p();
    velkui::FocusMenu& menu = Access::focusMenu (e);

    struct KnobCase
    {
        juce::Slider* slider;
        juce::String parameterId;
    };

    // Pairs 23 knobs with the parameters they turn: three for each of the six bands and five
    // single ones. Bands count from 0 in the code and from 1 in the IDs, so index 2 gives
    // "b3_gain".
    std::vector<KnobCase> everyKnob()
    {
        std::vector<KnobCase> knobs;

        for (int b = 0; b < 6; ++b)
        {
            knobs.push_back ({ &Access::bandFreqKnob (e, b), bandParamId (b, "freq") });
            knobs.push_back ({ &Access::bandGainKnob (e, b), bandParamId (b, "gain") });
            knobs.push_back ({ &Access::bandWidthKnob (e, b), bandParamId (b, "width") });
        }

        knobs.push_back ({ &Access::hpfKnob (e), "hp_freq" });
        knobs.push_back ({ &Access::lpfKnob (e), "lp_freq" });
        // One knob serves every band's DYN, yet its parameter carries the first band's ID.
        knobs.push_back ({ &Access::dynSpeedKnob (e), "b1_dspeed" });
        knobs.push_back ({ &Access::inputSlider (e), "input" });
        knobs.push_back ({ &Access::outputKnob (e), "output" });
        return knobs;
    }

    void click (juce::Button& button)
    {
        // triggerClick posts a message instead of clicking at once. Without pumping, the checks
        // after a click would run before the button's action.
        button.triggerClick();
        vk05test::pumpMessages (20);
    }
};

juce::String prop (juce::Slider& s, const char* name) { return s.getProperties()[name].toString(); }
} // namespace

//==============================================================================
TEST_F (ControlWiring, ConsoleKnobsPrintTheBandTablesMarks)
{
    // The Part's table of printed frequencies, band by band.
    const char* const frequencyMarks[] { "40|60|80|104|150|220|330",
                                         "35|45|70|180|250|400|1k",
                                         "80|120|200|400|700|1.2k|2k",
                                         "300|500|800|1.5k|2.5k|4k|7k",
                                         "500|700|1k|3k|4k|6k|15k",
                                         "1.5k|2.2k|3.3k|5.2k|7k|9k|12k" };

    struct Style
    {
        juce::Slider* slider;
        // Labels joined by bars, where an empty entry leaves a place without text. The entries
        // less one divide the tick count evenly: seven frequencies go with 6 ticks, and
        // "SLOW||||FAST", with five entries, goes with 8.
        const char* marks;
        int ticks;
        double markSize;
        juce::uint32 cap;
    };

    std::vector<Style> styles;

    for (int b = 0; b < 6; ++b)
    {
        // The tables follow the band index, so a new band needs a row of marks here as well as a
        // name in shortNames.
        styles.push_back ({ &Access::bandFreqKnob (e, b), frequencyMarks[b], 6, 10.5, 0xff3f9150 });
        styles.push_back ({ &Access::bandGainKnob (e, b), "-15||||||||||+15", 10, 10.5, quorvelui::palette::knobCap.getARGB() });
        styles.push_back ({ &Access::bandWidthKnob (e, b), "-||+", 6, 12.5, 0xff9aa1a3 });
    }

    styles.push_back ({ &Access::hpfKnob (e), "20|30|50|75|120|190|300", 6, 10.0, 0xffd64a3e });
    styles.push_back ({ &Access::lpfKnob (e), "2k|3k|4k|6k|9k|14k|20k", 6, 10.0, 0xffd64a3e });
    styles.push_back ({ &Access::dynSpeedKnob (e), "SLOW||||FAST", 8, 10.0, 0xff9aa1a3 });
    styles.push_back ({ &Access::inputSlider (e), "-18||||||||||+18", 10, 10.5, 0xffd64a3e });
    styles.push_back ({ &Access::outputKnob (e), "-18||||||||||+18", 10, 10.5, 0xffd64a3e });

    for (const auto& s : styles)
    {
        const auto& props = s.slider->getProperties();
        EXPECT_EQ (props["marks"].toString(), juce::String (s.marks)) << s.marks;
        EXPECT_EQ ((int) props["ticks"], s.ticks) << s.marks;
        EXPECT_DOUBLE_EQ ((double) props["markSize"], s.markSize) << s.marks;
        // The colour is read back as a signed int. With full alpha it lies above the largest int
        // and comes out negative, so it is cast to unsigned before the comparison.
        EXPECT_EQ ((juce::uint32) (int) props["cap"], s.cap) << s.marks;
        // getLookAndFeel also finds a look inherited from a parent component, so it does not
        // matter on which of them it was set.
        EXPECT_NE (dynamic_cast<vorloui::KnobLook*> (&s.slider->getLookAndFeel()), nullptr) << s.marks;
        EXPECT_EQ (s.slider->getParentComponent(), &Access::content (e)) << s.marks;
        EXPECT_TRUE (s.slider->isVisible()) << s.marks;
    }

    // The band knobs' titles are their parameters' names.
    EXPECT_EQ (Access::bandGainKnob (e, 2).getTitle(), p.parameters.getParameter ("b3_gain")->getName (32));
}

TEST_F (ControlWiring, EveryTooltipReadsAsWritten)
{
    // Sliders, buttons, keys and selectors share the SettableTooltipClient base, so one list of
    // pointers can hold them all.
    std::vector<std::pair<juce::SettableTooltipClient*, juce::String>> tips;

    for (int b = 0; b < 6; ++b)
    {
        const juce::String name (shortNames[b]);
        // The lowest and highest bands are shelves and have their own wording for frequency; the
        // four between them share the other text.
        const bool shelf = b == 0 || b == 5;
        tips.push_back ({ &Access::bandFreqKnob (e, b), name + (shelf ? " frequency: where the shelf turns. 12 o'clock is the vorlo's own." : " frequency, as printed on the vorlo's knob.") });
        tips.push_back ({ &Access::bandGainKnob (e, b), name + " gain. Each tick is one hour on the dial; small turns are gentle and broad, the big moves come late; deep cuts get tighter so they take out the problem, not its neighbours. Double-click for 0." });
        tips.push_back ({ &Access::bandWidthKnob (e, b), name + " width. 12 o'clock is the vorlo's own (it narrows as you push the gain); left is narrower, right wider." });
        tips.push_back ({ &Access::dynButton (e, b), "DYN: this band also cuts, like a compressor on just this part of the sound, when it gets louder than usual. Switching it on learns the band's usual level from what's playing. Right-click for how readily it cuts." });
    }

    tips.push_back ({ &Access::hpfKnob (e), "HPF frequency. 75 Hz at 12 o'clock is the vorlo's. 12 dB per octave, gentle, no bump." });
    tips.push_back ({ &Access::lpfKnob (e), "LPF frequency. 12 dB per octave, the HPF turned over." });
    tips.push_back ({ &Access::dynSpeedKnob (e), "DYN SPEED, for every band's DYN. Slow: eases in and lets go slowly, for vocals and steady parts. Fast: grabs and lets go quickly, so the front of each hit gets through, for drums." });
    tips.push_back ({ &Access::hpfButton (e), "HPF in: the vorlo's high-pass key." });
    tips.push_back ({ &Access::lpfButton (e), "LPF in." });
    tips.push_back ({ &Access::listenKey (e), "Insights: a second opinion, off until you press LISTEN. Play 15 seconds of the track; it notes up to three spots worth a listen, as console moves. Nothing changes unless you press USE." });
    tips.push_back ({ &Access::hearKey (e), "Solo just the area the picked note is about, lifted so you can hear it. Press again to hear everything." });
    tips.push_back ({ &Access::useKey (e), "Turn the knobs for the picked note (or SWAP a band, if every band that reaches it is busy). Undo brings it back." });
    tips.push_back ({ &Access::skipKey (e), "Move on to the next note. The EQ stays as it is." });
    tips.push_back ({ &Access::compareKey (e), "Hear the audio without the EQ at the same loudness as with it, so you judge the tone, not the level." });
    tips.push_back ({ &Access::freezeKey (e), "Hold the chart's music shadow and pause listening." });
    // Compared with the constant itself, not with a copy of its text, so rewording that tooltip
    // needs no change here.
    tips.push_back ({ &Access::focusSelect (e), velkui::focusTooltip });
    tips.push_back ({ &Access::referenceBar (e), "Load a finished record you like (click, or drop the file anywhere on the EQ). Insights then says where yours differs from it, and its shape shows on the chart as a blue dashed line." });
    tips.push_back ({ &Access::inputSlider (e), "Input level. With the link on, Output moves the other way so loudness stays put. The meter beside it shows the peak going into the EQ, before your channel fader." });
    tips.push_back ({ &Access::outputKnob (e), "Output level. The meter beside it shows the peak leaving the Vorlo EQ, before your channel fader; the top lights if it reaches full scale." });
    tips.push_back ({ &Access::voicingSelector (e), "Clean: exact, textbook curves for surgical work.\nMusical: like the classic consoles. Small moves are broad and gentle, bigger moves more focused; shelves get a gentle dip and bump. No added harmonics." });
    tips.push_back ({ &Access::insightsButton (e), "A second opinion, off by default. Insights listen to what you play and suggest one move each for Low, Mid and Top. Nothing changes unless you click Use." });
    tips.push_back ({ &Access::freezeButton (e), "Hold the graph and pause listening." });
    tips.push_back ({ &Access::referenceButton (e), "Compare your mix with a finished record you like. Insights then says where yours differs from it." });
    tips.push_back ({ &Access::compareButton (e), "Hear your audio without the EQ, at the same loudness as with it, so you judge the tone and not the level. Click again to hear the EQ." });
    tips.push_back ({ &Access::moreButton (e), "" });
    tips.push_back ({ &Access::freqKnob (e), "Band frequency. Drag the node on the graph, or turn this." });
    tips.push_back ({ &Access::gainKnob (e), "Band gain. Double-click a node on the graph to reset it to 0 dB." });
    tips.push_back ({ &Access::widthKnob (e), "WIDTH. Centre is the vorlo's own width (which narrows as you push the gain); left is narrower, right is wider. Scroll over a node on the graph to change it." });

    // The expected text doubles as the failure message and tells which control differs.
    for (const auto& [client, text] : tips)
        EXPECT_EQ (client->getTooltip(), text) << text;
}

//==============================================================================
TEST_F (ControlWiring, DoubleClickAndAltClickReturnEveryKnobToItsDefaultInOneGesture)
{
    for (const auto& k : everyKnob())
    {
        auto* parameter = p.parameters.getParameter (k.parameterId);
        ASSERT_NE (parameter, nullptr) << k.parameterId;
        const auto& range = parameter->getNormalisableRange();
        // The default is snapped to the parameter's legal steps before it is compared, since a raw
        // default between two steps could never be reached.
        const auto defaultPlain = range.snapToLegalValue (range.convertFrom0to1 (parameter->getDefaultValue()));
        // Starts from the far side of the default: 0.5 or more begins at 0.1, anything lower at
        // 0.9. That leaves at least 0.4 of the range to travel, so a knob that never moved cannot
        // pass.
        const float away = parameter->getDefaultValue() < 0.5f ? 0.9f : 0.1f;
        const auto centre = k.slider->getLocalBounds().getCentre().toFloat();

        for (const bool altClick : { false, true })
        {
            parameter->setValueNotifyingHost (away);
            // Shows that the slider has followed the parameter, with no messages pumped in
            // between. If it still stood at the default, the click would have nothing to undo.
            ASSERT_GT (std::abs (k.slider->getValue() - defaultPlain), 1e-3) << k.parameterId;

            // Made anew for each way of clicking and after the parameter was moved away, so it
            // counts just the gestures of the reset.
            GestureCounter gestures ({ parameter });

            if (altClick)
            {
                // The press carries alt together with the left button. The release follows so that
                // a gesture begun by the press can also end before it is counted.
                const auto mods = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
                k.slider->mouseDown (mouseEventWith (*k.slider, centre, mods));
                k.slider->mouseUp (mouseEventWith (*k.slider, centre, juce::ModifierKeys (juce::ModifierKeys::altModifier)));
            }
            else
            {
                k.slider->mouseDoubleClick (mouseEventWith (*k.slider, centre, {}, 2));
            }

            // The tolerance grows with the default: 0.001 for values up to 1, but 1 for a default
            // of 1000, where rounding through the 0 to 1 range is coarser.
            EXPECT_NEAR (range.convertFrom0to1 (parameter->getValue()), defaultPlain, 1e-3 * juce::jmax (1.0f, std::abs (defaultPlain)))
                << k.parameterId << (altClick ? " alt-click" : " double-click");
            EXPECT_EQ (gestures.begun, 1) << k.parameterId;
            EXPECT_EQ (gestures.ended, 1) << k.parameterId;
        }
    }
}

//==============================================================================
TEST_F (ControlWiring, DynKeyLearnsWhenSwitchedOnOnly)
{
    for (int b = 0; b < 6; ++b)
    {
        const auto id = bandParamId (b, "dyn");
        auto& key = Access::dynButton (e, b);
        EXPECT_FLOAT_EQ (key.diameter, 20.0f);

        // Clears what the band before left behind, so that the loop below finds exactly one
        // request, the one for this band.
        clearLearnRequests (p);
        GestureCounter gestures (p, { id });
        click (key);

        EXPECT_EQ (plain (p, id), 1.0f) << b;
        EXPECT_EQ (gestures.begun, 1) << b;

        for (int other = 0; other < 6; ++other)
            EXPECT_EQ (isLearnRequested (p, other), other == b) << b << " " << other;

        // The request from switching on would still be waiting and would look as if switching off
        // had asked for it.
        clearLearnRequests (p);
        click (key);

        EXPECT_EQ (plain (p, id), 0.0f) << b;
        EXPECT_FALSE (isLearnRequested (p, b)) << "switching off asked for a learn " << b;
        // The counter spans both clicks, so the totals are two: one gesture for on, one for off.
        EXPECT_EQ (gestures.begun, 2) << b;
        EXPECT_EQ (gestures.ended, 2) << b;
    }
}

TEST_F (ControlWiring, FilterKeysSwitchTheirFilters)
{
    for (auto* key : { &Access::hpfButton (e), &Access::lpfButton (e) })
    {
        // Both keys run through the same steps, so the address decides which parameter goes with
        // the key.
        const juce::String id (key == &Access::hpfButton (e) ? "hp_on" : "lp_on");
        GestureCounter gestures (p, { id });
        click (*key);
        EXPECT_EQ (plain (p, id), 1.0f);
        EXPECT_EQ (gestures.begun, 1);
        EXPECT_FLOAT_EQ (key->diameter, 20.0f);
    }
}

TEST_F (ControlWiring, RightClickOnDynOpensItsListAndLeavesTheKey)
{
    auto& key = Access::dynButton (e, 2);
    const auto mods = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    // Sent straight to the key, without a release: the press alone opens the list and must not
    // toggle the key or its parameter.
    key.mouseDown (mouseEventWith (key, key.getLocalBounds().getCentre().toFloat(), mods));
    vk05test::pumpMessages (20);

    EXPECT_FALSE (key.getToggleState());
    EXPECT_EQ (plain (p, "b3_dyn"), 0.0f);
    ASSERT_TRUE (menu.isVisible());
    ASSERT_EQ (menu.items.size(), 6);
    // A leading # marks a heading, which shows the band's short name and cannot be picked.
    EXPECT_EQ (menu.items[0], "#LMID DYN");
    // The list starts 4 pixels below the key. The two positions compare directly because the menu
    // covers the editor's content from its origin.
    EXPECT_FLOAT_EQ (menu.listArea.getY(), (float) key.getBottom() + 4.0f);
}

TEST_F (ControlWiring, SensitivityListTicksItsBand)
{
    struct Case
    {
        float dsens;
        // The row of the list, counted with the heading as row 0, so Gentle is 1, Normal 2 and
        // Eager 3.
        int ticked;
    };

    // The values sit on both sides of each border: 0.34 is still Gentle, 0.35 up to and including
    // 0.65 is Normal, and 0.66 is Eager.
    for (const auto c : { Case { 0.0f, 1 }, Case { 0.34f, 1 }, Case { 0.35f, 2 }, Case { 0.5f, 2 }, Case { 0.65f, 2 }, Case { 0.66f, 3 }, Case { 1.0f, 3 } })
    {
        setPlain (p, "b5_dsens", c.dsens);
        e.showDynSensitivityMenu (4);

        ASSERT_EQ (menu.items, juce::StringArray ({ "#HM DYN", "Gentle: only the loudest moments", "Normal", "Eager: at the first sign", "-", "Learn its usual level again" }));

        // Goes through all six rows, so the heading, the separator and the learn row must be
        // without a tick too.
        for (int row = 0; row < menu.items.size(); ++row)
            EXPECT_EQ ((bool) menu.ticks[row], row == c.ticked) << c.dsens << " row " << row;
    }

    // The band number is clamped.
    e.showDynSensitivityMenu (9);
    EXPECT_EQ (menu.items[0], "#HF DYN");
}

TEST_F (ControlWiring, SensitivityPicksAreOneGestureEach)
{
    struct Case
    {
        int row;
        float dsens;
    };

    GestureCounter gestures (p, { "b2_dsens" });
    int expected = 0;

    // The picks write 0.2, 0.5 and 0.8, each well inside the range that ticks the same row when
    // the list opens again. No row follows itself, so from the second pick on the value has to
    // change.
    for (const auto c : { Case { 1, 0.2f }, Case { 2, 0.5f }, Case { 3, 0.8f }, Case { 1, 0.2f } })
    {
        e.showDynSensitivityMenu (1);
        ASSERT_TRUE (pickRow (menu, c.row));
        EXPECT_NEAR (plain (p, "b2_dsens"), c.dsens, 1e-6f) << c.row;
        // Counts up before comparing; the next check relies on the raised number.
        EXPECT_EQ (gestures.begun, ++expected);
        EXPECT_EQ (gestures.ended, expected);
    }

    clearLearnRequests (p);
    e.showDynSensitivityMenu (1);
    // Row 5 asks for a new learn of band index 1 and leaves the sensitivity alone, so the gesture
    // count stays where it was.
    ASSERT_TRUE (pickRow (menu, 5));
    EXPECT_TRUE (isLearnRequested (p, 1));
    EXPECT_EQ (gestures.begun, expected);

    // The heading and the separator cannot be picked.
    e.showDynSensitivityMenu (1);
    // pickRow looks for the row through the menu's own hit test. These two rows give no point, so
    // no click is sent and false comes back.
    EXPECT_FALSE (pickRow (menu, 0));
    EXPECT_FALSE (pickRow (menu, 4));
    EXPECT_EQ (gestures.begun, expected);
}

//==============================================================================
TEST_F (ControlWiring, FocusListsPickAsOneGestureEach)
{
    const auto names = velk::getFocusNames();
    ASSERT_EQ (names.size(), 8);
    GestureCounter gestures (p, { "focus" });
    const juce::Rectangle<int> anchor { 276, 556, 268, 36 };

    // The focus keys' list and the focus display's list write the same parameter.
    const std::function<void()> openers[] { [&]
                                            { Access::focusKeys (e).onShowList (anchor); },
                                            [&]
                                            { Access::focusSelect (e).onShowList (anchor); } };
    // Carries on across both lists, since one counter watches the one parameter they share.
    int expected = 0;

    for (const auto& open : openers)
    {
        // After the first pick, each row differs from the one before, also when the second list
        // starts at 3 after the first ended at 6. A pick that did nothing would therefore be
        // noticed.
        for (const int row : { 3, 7, 0, 6 })
        {
            open();
            vk05test::pumpMessages (5);
            ASSERT_TRUE (menu.isVisible());
            ASSERT_EQ (menu.items, names);
            EXPECT_EQ (menu.getBounds(), Access::content (e).getLocalBounds());

            // Read before the pick, because the ticks show the choice that was in force when the
            // list opened.
            const int current = p.getFocusIndex();

            for (int i = 0; i < 8; ++i)
                EXPECT_EQ ((bool) menu.ticks[i], i == current) << i;

            ASSERT_TRUE (pickRow (menu, row));
            EXPECT_EQ (p.getFocusIndex(), row);
            EXPECT_EQ (gestures.begun, ++expected);
            EXPECT_EQ (gestures.ended, expected);
        }
    }
}

//==============================================================================
TEST_F (ControlWiring, HiddenButtonsAndRouteKeysDoTheirActions)
{
    // Each action is switched on through one control and off through another. That works just when
    // both act on the processor's state and do not keep one of their own, and the partner has to
    // light up or toggle along.
    click (Access::freezeKey (e));
    EXPECT_TRUE (p.isAnalysisFrozen());
    EXPECT_TRUE (Access::freezeButton (e).getToggleState());
    EXPECT_TRUE (Access::freezeKey (e).isLit());

    click (Access::freezeButton (e));
    EXPECT_FALSE (p.isAnalysisFrozen());

    click (Access::compareKey (e));
    EXPECT_TRUE (p.isCompareOn());
    EXPECT_TRUE (Access::compareKey (e).isLit());
    click (Access::compareButton (e));
    EXPECT_FALSE (p.isCompareOn());

    // The button stands in for the LISTEN key here, which must light even though it was not
    // pressed itself.
    click (Access::insightsButton (e));
    EXPECT_TRUE (p.isInsightsEnabled());
    EXPECT_TRUE (Access::listenKey (e).isLit());
    click (Access::insightsButton (e));
    EXPECT_FALSE (p.isInsightsEnabled());

    click (Access::referenceButton (e));
    EXPECT_TRUE (Access::referencePanelShown (e));
}

TEST_F (ControlWiring, PanelCallbacksReachTheEditor)
{
    auto& graph = Access::graph (e);
    auto& strip = Access::strip (e);

    // Beyond the last index that can be selected, so the editor settles on 7. Selection thus
    // reaches further than the six gain bands, 0 to 5.
    graph.onSelectBand (9);
    EXPECT_EQ (Access::selectedBand (e), 7);

    // Hovering is passed both ways: the graph tells the strip which area to mark, and the strip
    // tells the graph.
    graph.onHoverArea (2);
    EXPECT_EQ (strip.graphHoverArea, 2);
    strip.onHoverArea (1);
    EXPECT_EQ (graph.stripHoverArea, 1);

    // Puts a finding in the middle area alone, with the other two suppressed. The hear and use
    // callbacks below are called with 1, its index.
    strip.suggestions = areas (nothing(), bell (420.0f, -6.0f), nothing());
    strip.onHear (1);
    EXPECT_EQ (Access::hearArea (e), 1);
    strip.onBackgroundClick();
    // -1 means that no area is being heard.
    EXPECT_EQ (Access::hearArea (e), -1);

    // The accessor returns a reference, so the test can open the panel directly and then see the
    // callback close it.
    Access::referencePanelShown (e) = true;
    strip.onCloseReference();
    EXPECT_FALSE (Access::referencePanelShown (e));

    strip.onUse (1);
    // 420 Hz lies within the printed marks of LM, LMID and HMID; the move lands on index 2, LMID.
    EXPECT_EQ (Access::appliedBand (e, 1), 2);
}
