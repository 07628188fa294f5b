/*
 * Carries out the user's actions on three suggestions, indexed by area 0 to 2. An action changes
 * the processor first and then copies the outcome into the strip and the graph, which draw from
 * their own copies. In the hear, applied and swap fields -1 stands for none. Hearing an area and
 * comparing exclude each other, so turning one on turns the other off. USE may take two presses:
 * when no band is free, the first stores an offer in the strip and the second carries it out. The
 * status line is worked out from this same state.
 */
#include "editor/Vk05AudioProcessorEditor.h"

#include "analysis/InsightText.h"
#include "platform/Clock.h"
#include "processor/Parameters.h"
#include "ui_kit/ConsoleDrawing.h"

#include <array>
#include <cmath>

// DISMISS, USE, HEAR, COMPARE, the Insights switch, the "···" list and the status line.

namespace
{
constexpr int highPassTarget = 6;
constexpr int lowPassTarget = 7;

// Two findings this close are the same finding, moved to another place in the list.
constexpr float sameFindingHz = 0.5f;

bool isLive (const velk::Insight& r) noexcept
{
    return r.valid && ! r.suppressed;
}

bool isBand (int target) noexcept
{
    return juce::isPositiveAndBelow (target, vk05::numBands);
}

juce::String targetName (int target)
{
    if (target == highPassTarget)
        return "HPF";

    if (target == lowPassTarget)
        return "LPF";

    return vorloui::bandShortName (target);
}

// The printed mark of the band's knob position nearest to the frequency (on a log scale; the lower on a tie).
juce::String nearestMark (int band, double hz)
{
    // Distance is a ratio, not a difference in Hz: between positions at 100 and 400 Hz, 220 Hz
    // goes to 400 (a factor of 1.8 against 2.2), though 100 is nearer in Hz. The strict comparison
    // below keeps the earlier position on a tie.
    const auto& spec = vk05::getBandSpec (band);
    int nearest = 0;
    double nearestDistance = 0.0;

    for (int k = 0; k < 7; ++k)
    {
        const double distance = std::abs (std::log (hz / spec.knobHz[k]));

        if (k == 0 || distance < nearestDistance)
        {
            nearest = k;
            nearestDistance = distance;
        }
    }

    return vorloui::compactFrequency (spec.markHz[nearest]);
}

// The hour a gain knob points at: a full cut reads 7, 0 dB 12, a full boost 5.
int clockHour (int band, double gainDb)
{
    // The knob position is scaled to five hours either side of twelve, and lround takes halves
    // away from zero: position 0.4 gives 2, position -0.5 gives -2.5, then -3, which reads as 9.
    const int hour = (int) std::lround (5.0 * vk05::gainToKnobPosition (band, gainDb));
    return hour <= 0 ? 12 + hour : hour;
}

void trace (Vk05AudioProcessor& p, const juce::String& text)
{
    if (auto* t = p.getTrace())
        t->write (text);
}
} // namespace

//==============================================================================
void Vk05AudioProcessorEditor::dismissSuggestion (int area)
{
    if (! juce::isPositiveAndBelow (area, 3))
        return;

    // A copy, because strip.suggestions is overwritten below while the old frequencies are still
    // needed for matching and for the dismissed entry.
    const auto old = strip.suggestions;
    setHearArea (-1);

    const auto& dismissed = old[(size_t) area];
    writeActionLog ("DISMISS #" + juce::String (dismissed.number) + " " + juce::String (juce::roundToInt (dismissed.frequencyHz)) + " Hz");

    processor.dismissFrequency (dismissed.frequencyHz);
    const auto fresh = processor.getCurrentInsights();

    // A finding still listed at the same frequency keeps the band USE put it on.
    std::array<int, 3> carriedFrom { -1, -1, -1 };

    // Index i is a place in the new list and k the place the same finding had before. If area 0 is
    // dismissed and the applied finding of area 1 moves up, carriedFrom becomes { 1, -1, -1 }. The
    // dismissed area is left out so that its mark is not passed on. This has to run before the
    // marks are carried, since getAppliedTarget (k) is read here by old place.
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            if (k != area && processor.getAppliedTarget (k) >= 0 && isLive (fresh[(size_t) i])
                && std::abs (fresh[(size_t) i].frequencyHz - old[(size_t) k].frequencyHz) <= sameFindingHz)
                carriedFrom[(size_t) i] = k;

    processor.carryAppliedMarks (carriedFrom);

    for (int i = 0; i < 3; ++i)
    {
        strip.appliedBand[i] = processor.getAppliedTarget (i);
        strip.swapBand[i] = -1;
    }

    strip.setAllBusyNotes ({});
    graph.suggestions = fresh;
    strip.suggestions = fresh;
    strip.allHandled = computeAllHandled();
    strip.repaint();
    graph.repaint();
}

void Vk05AudioProcessorEditor::useSuggestion (int area)
{
    // A move its band still carries is not put on a second band.
    if (! juce::isPositiveAndBelow (area, 3) || processor.getAppliedTarget (area) >= 0)
        return;

    setHearArea (-1);
    const auto r = strip.suggestions[(size_t) area];

    // A band that is free now wins over an earlier offer, so the swap target is passed only when
    // none can be chosen. On a first press swapBand is still -1 and nothing is moved without the
    // user having been told.
    const int target = processor.chooseBandForInsight (r) >= 0 ? -1 : strip.swapBand[area];
    const int result = processor.applyInsight (r, target);

    writeActionLog ((target >= 0 ? "SWAP #" : "USE #") + juce::String (area + 1)
                    + (result >= 0 ? " -> band " + juce::String (result + 1) : juce::String (" (no free band)")));

    // Offers in all areas are withdrawn, because this press may have changed the bands they were
    // based on. A new one is stored below if it is still needed.
    for (auto& s : strip.swapBand)
        s = -1;

    strip.setAllBusyNotes ({});

    if (result >= 0)
    {
        processor.markApplied (area, result);
        strip.appliedBand[area] = result;
        selectBand (result);
        strip.repaint();
        return;
    }

    // Every band that fits is busy: offer to move the nearest one, if any reaches.
    const int m = processor.findBandNearInsight (r);

    if (m < 0)
    {
        strip.busyNote[area] = "set a band you don't need to 0 dB or switch it off, then press USE again.";
    }
    else
    {
        const auto value = [this, m] (const char* name)
        {
            auto* v = processor.parameters.getRawParameterValue (vk05::bandParamId (m, name));
            return v != nullptr ? v->load() : 0.0f;
        };

        strip.swapBand[area] = m;
        strip.busyNote[area] = "Vorlo EQ can move band " + juce::String (m + 1) + " (now " + velk::formatFrequency (value ("freq")) + ", "
                               + juce::String (value ("gain"), 1) + " dB) to do it. Or keep your bands: set one you don't need to 0 dB or switch it off, then press USE again.";
    }

    strip.repaint();
}

void Vk05AudioProcessorEditor::setHearArea (int area)
{
    // Anything below -1 means off, and anything above 2 becomes the last area, so the index used
    // below stays in range.
    area = juce::jlimit (-1, 2, area);

    if (area != hearArea)
        writeActionLog (area < 0 ? juce::String ("HEAR off") : "HEAR #" + juce::String (area + 1));

    // Stored before setCompare is called, and that call passes false, so it cannot come back here
    // and the two methods don't recurse endlessly.
    hearArea = area;

    if (area >= 0 && processor.isCompareOn())
        setCompare (false);

    if (area < 0)
        processor.stopAudition();
    else if (! strip.suggestions[(size_t) area].suppressed)
        processor.startAudition (strip.suggestions[(size_t) area]);

    graph.hearArea = area;
    strip.hearArea = area;
    strip.repaint();
    graph.repaint();
}

void Vk05AudioProcessorEditor::setCompare (bool on)
{
    // Done while Compare is still off in the processor, so setHearArea (-1) just stops the
    // audition.
    if (on && hearArea >= 0)
        setHearArea (-1);

    writeActionLog (on ? "COMPARE on" : "COMPARE off");

    processor.setCompareOn (on);
    // The button only shows the state; without dontSendNotification its listeners would be told of
    // a change that is being handled here already.
    compareButton.setToggleState (on, juce::dontSendNotification);

    graph.setAlpha (on ? 0.55f : 1.0f);
    content.repaint();
}

void Vk05AudioProcessorEditor::setInsightsOn (bool on)
{
    // Switching off during start-up also withdraws a request that is still waiting.
    if (! on)
        insightsRequested = false;

    if (on && ! startupDone)
    {
        // The start-up switches Insights on when it finishes.
        insightsRequested = true;
        trace (processor, "editor: Insights asked for during start-up; starts when it finishes");
        return;
    }

    const auto startMs = vk05platform::nowMilliseconds();
    processor.setInsightsEnabled (on);
    setHearArea (-1);

    // Only an idle analysis is started afresh, and only then are the applied marks dropped, in the
    // processor and in the strip's copy alike. In any other listening state the marks stay.
    if (on && processor.getListenState() == (int) Vk05AudioProcessor::ListenState::idle)
    {
        processor.clearInsightMarks();

        for (auto& band : strip.appliedBand)
            band = -1;

        processor.startListening();
    }

    strip.repaint();
    listenStatus.repaint();
    graph.repaint();
    insightsButton.repaint();
    trace (processor, "editor: Insights switch handled in " + juce::String (vk05platform::nowMilliseconds() - startMs, 1) + " ms");
}

void Vk05AudioProcessorEditor::showMoreMenu()
{
    const auto reference = processor.getReferenceProfile() != nullptr && processor.focusUsesReference();
    const bool frozen = processor.isAnalysisFrozen();

    focusMenu.setBounds (content.getLocalBounds());
    focusMenu.show (menuAnchor (moreButton),
                    { juce::String::fromUTF8 ("Reference\xe2\x80\xa6"), "-", "Freeze" },
                    { reference, false, frozen },
                    [this] (int row)
                    {
                        // The separator counts as a row, so Freeze is row 2 and row 1 is never
                        // acted on.
                        if (row == 0)
                        {
                            referenceClicked();
                        }
                        else if (row == 2)
                        {
                            // Asked again when the row is picked, as the value read for the tick
                            // dates from when the menu opened.
                            const bool nowFrozen = ! processor.isAnalysisFrozen();
                            processor.setAnalysisFrozen (nowFrozen);
                            freezeButton.setToggleState (nowFrozen, juce::dontSendNotification);
                        }

                        content.repaint();
                    });
}

juce::String Vk05AudioProcessorEditor::statusText (int area)
{
    if (! juce::isPositiveAndBelow (area, 3))
        return {};

    const auto& r = strip.suggestions[(size_t) area];

    // The order of these tests is the priority of the messages: a finding already applied reads
    // DONE even while it is being heard, and a busy note hides the hearing text.
    if (! isLive (r))
        return "NOTHING TO CHANGE";

    if (const int applied = processor.getAppliedTarget (area); applied >= 0)
        return "DONE ON " + targetName (applied);

    if (strip.busyNote[area].isNotEmpty())
    {
        if (strip.swapBand[area] < 0)
            return "BANDS BUSY: FREE ONE UP";

        return "BANDS BUSY: USE MOVES " + vorloui::bandShortName (strip.swapBand[area]) + " HERE";
    }

    if (area == hearArea)
        return "HEARING JUST THIS AREA";

    if (r.kind == velk::InsightKind::highPass)
        return "HPF IN AT " + vorloui::compactFrequency (r.frequencyHz);

    if (r.kind == velk::InsightKind::lowPass)
        return "LPF IN AT " + vorloui::compactFrequency (r.frequencyHz);

    // Names the band USE would take, or failing that the nearest one it could offer to move. If
    // neither exists the line stays empty, and getBandSpec is not called with a negative index.
    int d = processor.chooseBandForInsight (r);

    if (! isBand (d))
        d = processor.findBandNearInsight (r);

    if (! isBand (d))
        return {};

    const auto name = vorloui::bandShortName (d);
    const bool bell = vk05::getBandSpec (d).kind == vk05::bellKind;

    // A dynamic cut on a bell is described by switching DYN on, with no clock hour. Dynamic boosts
    // and bands of another kind fall through to the knob text.
    if (r.dynamic && r.gainDb < 0.0f && bell)
        return name + " " + nearestMark (d, r.frequencyHz) + ", DYN ON";

    // Only a bell names a frequency mark. A gain at knob position 0.4 ends the text in "TO 2
    // O'CLOCK".
    auto text = name + (bell ? " " + nearestMark (d, r.frequencyHz) : juce::String()) + " TO " + juce::String (clockHour (d, r.gainDb)) + " O'CLOCK";

    if (r.hasAirShelf)
        text << ", HF " << (r.airGainDb > 0.0f ? "UP" : "DOWN");

    return text;
}

juce::Rectangle<int> Vk05AudioProcessorEditor::menuAnchor (const juce::Component& anchor)
{
    auto area = anchor.getBounds();

    // getBounds leaves out a component's own transform, so a scaled button would otherwise have
    // its menu placed at the unscaled spot.
    if (! anchor.getTransform().isIdentity())
        area = area.transformedBy (anchor.getTransform());

    return area;
}
