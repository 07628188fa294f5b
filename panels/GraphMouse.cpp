/*
 * Turns mouse positions into parameter edits on the bands and the two cut filters. The JUCE
 * handlers at the end forward to position-based methods. A press grabs a handle, or adds a band on
 * the curve, and opens gestures; dragging writes values inside them; release closes them before a
 * handle left off the graph is reset or removed. Double-clicks and the wheel write complete
 * gestures of their own. Handles are hit-tested against the processor's current settings, the
 * curve against the eased chain in `drawnChain`.
 */
#include "panels/Graph.h"

#include "processor/BandTable.h"

#include <cmath>

namespace velkui
{
namespace
{
    // Squared, so that findHandle can compare squared distances without taking a root: the reach
    // is 18 pixels.
    constexpr float handleReachSquared = 18.0f * 18.0f;
    constexpr float markerReach = 14.0f;
    constexpr float curveReach = 9.0f;
    constexpr float offGraphMargin = 6.0f;
    constexpr double addGuardMs = 600.0;
    constexpr double noticeMs = 2500.0;
    // Below this a gain counts as zero and the band may be taken by addBand. The 0.1 dB that a
    // press writes lies above it, so a band just added no longer counts as free.
    constexpr float freeGainDb = 0.05f;

    // setValueNotifyingHost expects 0 to 1, so the plain value is first brought to a legal one
    // within the parameter's range and then converted.
    float normalisedFor (const juce::RangedAudioParameter& parameter, float plainValue)
    {
        return parameter.convertTo0to1 (parameter.getNormalisableRange().snapToLegalValue (plainValue));
    }
} // namespace

//==============================================================================
void Graph::setAsGesture (const ParamRef& ref, float plainValue)
{
    if (auto* p = ref.parameter)
    {
        p->beginChangeGesture();
        p->setValueNotifyingHost (normalisedFor (*p, plainValue));
        p->endChangeGesture();
    }
}

// Needs the parameter's gesture to be open already: pressAt begins it, dragTo writes through here,
// and endDragGestures closes it.
void Graph::setWithinGesture (const ParamRef& ref, float plainValue)
{
    if (auto* p = ref.parameter)
        p->setValueNotifyingHost (normalisedFor (*p, plainValue));
}

void Graph::beginDragGesture (const ParamRef& ref)
{
    auto* p = ref.parameter;

    if (p == nullptr)
        return;

    // Takes the first empty slot. A band drag fills both, with frequency and gain; a cut filter's
    // drag fills one.
    for (auto& slot : openGestures)
    {
        if (slot == nullptr)
        {
            slot = p;
            p->beginChangeGesture();
            return;
        }
    }

    jassertfalse; // a drag holds at most two gestures
}

void Graph::endDragGestures()
{
    for (auto& slot : openGestures)
    {
        // The slot is emptied before the gesture ends, so a call back into this class from a
        // listener can't end the same gesture twice.
        if (auto* p = std::exchange (slot, nullptr))
            p->endChangeGesture();
    }
}

void Graph::cancelDrag()
{
    endDragGestures();

    // Unlike release, this resets and removes nothing, even when the handle was off the graph.
    if (grabbedBand >= 0 || offGraph)
    {
        grabbedBand = -1;
        offGraph = false;
        repaint();
    }
}

//==============================================================================
int Graph::findHandle (juce::Point<float> p) const
{
    // Chain and coefficients are worked out once and shared by every handle in the loop, so all
    // distances refer to the same curve.
    const auto chain = processor.getFilterChainSpec();
    const auto coefficients = vk05::designFilterChain (chain, sampleRate());
    auto best = -1;
    auto bestDistance = handleReachSquared;

    for (int index = 0; index <= lowPassHandle; ++index)
    {
        if (! isBandShown (index))
            continue;

        const auto distance = handlePosition (index, chain, coefficients).getDistanceSquaredFrom (p);

        // Strictly less: a handle exactly 18 pixels away is missed, and of two equally near the
        // lower index wins.
        if (distance < bestDistance)
        {
            best = index;
            bestDistance = distance;
        }
    }

    return best;
}

int Graph::findMarker (juce::Point<float> p) const
{
    const auto* insight = markedFinding();

    if (insight == nullptr)
        return -1;

    return markerPoint (*insight).getDistanceFrom (p) < markerReach ? noteHoverArea : -1;
}

int Graph::addBand (juce::Point<float> p, bool fromPress)
{
    const auto f = frequencyAtX (p.x);
    auto best = -1;
    auto bestOctaves = 0.0;

    for (int band = 0; band < vk05::numBands; ++band)
    {
        const auto& refs = bands[(size_t) band];
        // The on switch plays no part here: a band that is switched off but has gain set is not
        // free.
        const auto isFree = refs.dyn.get() <= 0.5f && std::abs (refs.gain.get()) < freeGainDb;

        if (! isFree || f < vk05::getFirstKnobHz (band) || f > vk05::getLastKnobHz (band))
            continue;

        // Distance is counted in octaves. For a point at 1000 Hz, a band at 500 Hz is 1 octave
        // away and one at 1500 Hz about 0.58, so the second wins if both reach there. The floor of
        // 10 Hz keeps the logarithm finite.
        const auto octaves = std::abs (std::log2 (juce::jmax ((double) refs.freq.get (1000.0f), 10.0) / f));

        if (best < 0 || octaves < bestOctaves)
        {
            best = band;
            bestOctaves = octaves;
        }
    }

    if (best < 0)
    {
        notice = "No free band reaches here. Double-click one to remove it.";
        noticeUntilMs = nowMs() + noticeMs;
        repaint();
        return -1;
    }

    // Rounds to tenths, then pushes small gains out to half a decibel, so the new band differs
    // from a free one: 0.3 becomes 0.5, -0.2 becomes -0.5 and 0 becomes 0.5.
    auto gain = std::round (dbAtY (p.y) * 10.0) / 10.0;

    if (std::abs (gain) < 0.5)
        gain = gain < 0.0 ? -0.5 : 0.5;

    const auto& refs = bands[(size_t) best];
    setAsGesture (refs.on, 1.0f);
    setAsGesture (refs.freq, (float) f);
    // A press starts at 0.1 dB because the drag that may follow sets the gain; a double-click
    // takes it from the pointer's height. Width isn't written, so the band keeps the one it had.
    setAsGesture (refs.gain, fromPress ? 0.1f : (float) gain);

    if (onSelectBand)
        onSelectBand (best);

    repaint();
    return best;
}

void Graph::resetBand (int band)
{
    if (! juce::isPositiveAndBelow (band, vk05::numBands))
        return;

    // Zero gain with dynamics off is what addBand treats as free. Frequency and width stay as they
    // were.
    const auto& refs = bands[(size_t) band];
    setAsGesture (refs.gain, 0.0f);
    setAsGesture (refs.dyn, 0.0f);
    setAsGesture (refs.on, 1.0f);

    if (onSelectBand)
        onSelectBand (-1);

    repaint();
}

void Graph::removeCutFilter (int index)
{
    if (index != highPassHandle && index != lowPassHandle)
        return;

    // The index check above matters here: the references for the switch and the frequency are
    // dereferenced without a null test.
    setAsGesture (*switchOf (index), 0.0f);
    setAsGesture (*frequencyOf (index), index == highPassHandle ? 30.0f : 18000.0f);
    repaint();
}

//==============================================================================
void Graph::pressAt (juce::Point<float> p, int clickCount)
{
    // A press without the release of the last one (the release went elsewhere)
    // must not leave that drag's gestures open.
    endDragGestures();
    offGraph = false;

    grabbedBand = findHandle (p);
    cutMoved = false;

    // Limited to the first click, so the second press of a double-click can't add another band.
    if (grabbedBand < 0 && plotArea.contains (p) && clickCount == 1)
    {
        takeSnapshotIfNone();
        const auto coefficients = vk05::designFilterChain (drawnChain, sampleRate());
        const auto curveDb = responseDb (coefficients, frequencyAtX (p.x), sampleRate());

        if (std::abs (p.y - yForDb (curveDb)) <= curveReach)
        {
            const auto band = addBand (p, true);

            if (band >= 0)
            {
                grabbedBand = band;
                addedBand = band;
                addedAtMs = nowMs();
            }
        }
    }

    if (onSelectBand)
        onSelectBand (grabbedBand >= 0 ? grabbedBand : -1);

    // Gestures open after addBand has finished its own complete ones on the same parameters, so
    // they don't nest.
    if (grabbedBand >= vk05::numBands)
    {
        beginDragGesture (*frequencyOf (grabbedBand));
    }
    else if (grabbedBand >= 0)
    {
        const auto& refs = bands[(size_t) grabbedBand];
        beginDragGesture (refs.freq);
        beginDragGesture (refs.gain);
        // Gain and pointer level are kept together: dragTo applies the difference, so the gain
        // doesn't jump to the pointer's level when the drag starts.
        gainAtPress = refs.gain.get();
        dbAtPress = (float) dbAtY (p.y);
    }
}

void Graph::dragTo (juce::Point<float> p)
{
    if (grabbedBand < 0)
        return;

    const auto f = (float) frequencyAtX (p.x);
    const auto off = p.y < plotArea.getY() - offGraphMargin || p.y > plotArea.getBottom() + offGraphMargin
                     || p.x < plotArea.getX() - offGraphMargin || p.x > plotArea.getRight() + offGraphMargin;

    if (off != offGraph)
    {
        offGraph = off;
        repaint();
    }

    // Nothing is written while the pointer is outside, so the last value from inside stands until
    // the pointer returns or release removes the handle.
    if (off)
        return;

    if (grabbedBand >= vk05::numBands)
    {
        cutMoved = true;
        const auto& onSwitch = *switchOf (grabbedBand);
        const auto wantOn = grabbedBand == highPassHandle ? f > 21.0f : f < 19500.0f;

        // Written just when the state flips; otherwise each mouse event would add a complete
        // gesture for the switch.
        if (wantOn != (onSwitch.get() > 0.5f))
            setAsGesture (onSwitch, wantOn ? 1.0f : 0.0f);

        setWithinGesture (*frequencyOf (grabbedBand), f);
    }
    else
    {
        const auto& refs = bands[(size_t) grabbedBand];
        setWithinGesture (refs.freq, f);

        // A shelf's handle on the summed curve moves about half as far as its gain.
        const auto factor = vk05::getBandSpec (grabbedBand).kind == vk05::bellKind ? 1.0f : 2.0f;
        // With 2 dB at the press and the pointer 3 dB higher, a bell goes to 5 dB and a shelf to 8
        // dB, rounded to tenths.
        const auto gain = std::round ((((float) dbAtY (p.y) - dbAtPress) * factor + gainAtPress) * 10.0f) / 10.0f;
        setWithinGesture (refs.gain, gain);
    }

    repaint();
}

void Graph::release()
{
    if (grabbedBand < 0)
        return;

    // Must come before the removal below, which begins new gestures on the same parameters.
    endDragGestures();

    const auto index = std::exchange (grabbedBand, -1);

    if (index >= vk05::numBands)
    {
        // A cut filter that was merely pressed while off is left alone; one dragged until its
        // switch went off also gets its frequency put back to the resting value.
        if (offGraph || (cutMoved && switchOf (index)->get() <= 0.5f))
            removeCutFilter (index);
    }
    else if (offGraph)
    {
        resetBand (index);
    }

    offGraph = false;
    repaint();
}

void Graph::doubleClickAt (juce::Point<float> p)
{
    const auto index = findHandle (p);

    if (index >= vk05::numBands)
    {
        if (switchOf (index)->get() > 0.5f)
        {
            removeCutFilter (index);
            return;
        }

        // Removal parks the high-pass at 30 Hz, so switching it on moves it to 75 Hz. The low-pass
        // comes back at the frequency it has.
        if (index == highPassHandle)
            setAsGesture (hpFreq, 75.0f);

        setAsGesture (*switchOf (index), 1.0f);

        if (onSelectBand)
            onSelectBand (index);

        repaint();
        return;
    }

    if (index < 0)
    {
        if (plotArea.contains (p) && findMarker (p) < 0)
            addBand (p, false);

        return;
    }

    // The double-click that began by adding this band on the curve keeps it.
    if (index == addedBand && nowMs() - addedAtMs < addGuardMs)
        return;

    resetBand (index);
}

void Graph::wheelAt (juce::Point<float> p, float deltaY)
{
    const auto index = findHandle (p);

    if (! juce::isPositiveAndBelow (index, vk05::numBands))
        return;

    const auto& width = bands[(size_t) index].width;
    // Scrolling with positive delta lowers the value: from 0.2, a delta of 0.5 gives 0.2 - 0.4 =
    // -0.2.
    setAsGesture (width, juce::jlimit (-1.0f, 1.0f, width.get() - deltaY * 0.8f));
}

void Graph::hoverAt (juce::Point<float> p)
{
    const auto handle = findHandle (p);

    if (handle != hoveredBand)
    {
        hoveredBand = handle;
        repaint();
    }

    setMouseCursor (handle >= 0 ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);

    // A handle takes precedence over a marker beneath it, so the two are not highlighted together.
    const auto marker = handle >= 0 ? -1 : findMarker (p);

    if (marker != hoveredMarker)
    {
        hoveredMarker = marker;
        repaint();

        if (onHoverArea)
            onHoverArea (marker);
    }
}

void Graph::hoverEnds()
{
    hoveredBand = -1;

    if (hoveredMarker >= 0)
    {
        hoveredMarker = -1;

        if (onHoverArea)
            onHoverArea (-1);
    }

    repaint();
}

//==============================================================================
void Graph::mouseMove (const juce::MouseEvent& event) { hoverAt (event.position); }
void Graph::mouseExit (const juce::MouseEvent&) { hoverEnds(); }
void Graph::mouseDown (const juce::MouseEvent& event) { pressAt (event.position, event.getNumberOfClicks()); }
void Graph::mouseDrag (const juce::MouseEvent& event) { dragTo (event.position); }
void Graph::mouseUp (const juce::MouseEvent&) { release(); }
void Graph::mouseDoubleClick (const juce::MouseEvent& event) { doubleClickAt (event.position); }

void Graph::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    wheelAt (event.position, wheel.deltaY);
}
} // namespace velkui
