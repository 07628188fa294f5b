/*
 * Draws an equaliser graph with grid, live spectrum, reference line, response curve and draggable
 * handles, and words the tooltip of the hovered band. setSpectra copies in the output levels,
 * while animate eases drawnChain toward the processor's filter chain and asks for a repaint when
 * something moves or switches. paint designs one set of coefficients from drawnChain and hands it
 * to the curve, the labels and the handles, so they agree within a frame. The mappings between
 * pixels and Hz or dB rest on plotArea, which resized and paint both refresh. Point lists, paths
 * and levelScratch are members refilled in place, so the order of the drawing steps matters.
 */
#include "panels/Graph.h"

#include "analysis/InsightText.h"
#include "analysis/ReferenceProfile.h"
#include "panels/DrawTimes.h"
#include "platform/Clock.h"
#include "processor/Parameters.h"
#include "ui_kit/ConsoleDrawing.h"
#include "ui_kit/DrawingHelpers.h"
#include "ui_kit/Fonts.h"
#include "ui_kit/Palette.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace velkui
{
namespace
{
    namespace palette = quorvelui::palette;

    const juce::Colour ink { 0xff3a332a };
    const juce::Colour screenBottom { 0xffb5a988 };

    constexpr double minHz = 20.0;
    constexpr double maxHz = 20000.0;
    constexpr double rangeDb = 22.0;
    constexpr int curveSteps = 300;
    // Share of the remaining distance covered per animate call. After n calls 0.68 to the power n
    // is left, so a 6 dB change comes within 0.02 dB on the 15th call.
    constexpr double easing = 0.32;

    juce::Colour inkAt (float alpha) { return quorvelui::withAlpha (ink, alpha); }

    // Display bands are spaced evenly in log frequency over the same 20 Hz to 20 kHz as the x
    // axis. A band's x is therefore simply its share k / numDisplayBands of the plot width, which
    // drawSpectrum and drawReferenceLine rely on.
    double displayBandHz (int k) noexcept
    {
        return minHz * std::pow (1000.0, (double) k / (double) Graph::numDisplayBands);
    }

    // Adds 4.5 dB per octave around 1 kHz: +4.5 at 2 kHz, -4.5 at 500 Hz. updateSpectrumLevel and
    // spectrumY must use the same tilt, or the measured level would no longer sit at mid-height.
    double spectrumTilt (double hz) noexcept
    {
        return 4.5 * std::log2 (hz / 1000.0);
    }

    /** The element at n / 2 after partial ordering: the upper median. */
    float upperMedian (float* values, int n) noexcept
    {
        // Reorders the caller's array and needs n of at least 1; both callers return early on 0.
        // With n = 4 it yields the third smallest value.
        std::nth_element (values, values + n / 2, values + n);
        return values[n / 2];
    }

    // Decides whether two entries can be blended at all: there is no in-between for a filter kind
    // or an on/off state. animate uses the same test to spot a switch.
    bool sameKindAndSwitch (const vk05::FilterSpec& a, const vk05::FilterSpec& b) noexcept
    {
        return a.kind == b.kind && a.enabled == b.enabled;
    }

    /** Moves the drawn entry a step toward the target; returns whether it still moves. */
    bool easeEntry (vk05::FilterSpec& drawn, const vk05::FilterSpec& target) noexcept
    {
        // Easing runs on the logarithm of the frequency, so both frequencies must be above zero.
        // Written as a negated comparison, the test also sends NaN down the jump path.
        if (! sameKindAndSwitch (drawn, target) || ! (drawn.hz > 0.0) || ! (target.hz > 0.0))
        {
            drawn = target;
            return false;
        }

        // Equal steps in ln(hz) are equal steps on the log axis, so the handle glides evenly
        // whichever way it goes. From 1000 toward 2000 Hz the first step lands at 1000 * 2^0.32,
        // about 1248 Hz.
        const auto lnTarget = std::log (target.hz);
        const auto lnF = std::log (drawn.hz) + easing * (lnTarget - std::log (drawn.hz));
        const auto gain = drawn.gainDb + easing * (target.gainDb - drawn.gainDb);
        const auto q = drawn.q + easing * (target.q - drawn.q);

        // Easing alone would approach the target without reaching it. Once all three values are
        // close enough the entry snaps to the exact target, which lets animate report that nothing
        // moves any more.
        if (std::abs (lnTarget - lnF) < 0.002 && std::abs (target.gainDb - gain) < 0.02 && std::abs (target.q - q) < 0.005)
        {
            drawn = target;
            return false;
        }

        // The whole target is copied first, then the three eased values are put over it, so
        // anything else held in the spec is already the target's.
        drawn = target;
        drawn.hz = std::exp (lnF);
        drawn.gainDb = gain;
        drawn.q = q;
        return true;
    }

    // Must stay in step with labelHz, entry for entry. The index is not checked.
    const juce::String& frequencyLabel (int i)
    {
        static const juce::String labels[] { "50", "100", "200", "500", "1k", "2k", "5k", "10k" };
        return labels[i];
    }

    // The names are fetched once, on the first call, so painting builds no strings for them. The
    // index is clamped, so a band out of range gets the nearest name.
    const juce::String& shortName (int band)
    {
        static const juce::String names[] { vorloui::bandShortName (0), vorloui::bandShortName (1), vorloui::bandShortName (2), vorloui::bandShortName (3), vorloui::bandShortName (4), vorloui::bandShortName (5) };
        return names[juce::jlimit (0, vk05::numBands - 1, band)];
    }

    constexpr double labelHz[] { 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0 };

    // A named stretch of the frequency axis. The entries below meet end to end, and a region whose
    // low lies above minHz gets a divider at its left edge.
    struct Region
    {
        double low, high;
        const char* caption;
    };

    constexpr Region regions[] { { 20.0, 250.0, "BASS" }, { 250.0, 2500.0, "MIDDLE" }, { 2500.0, 20000.0, "TREBLE" } };
} // namespace

//==============================================================================
Graph::ShowingWatcher::ShowingWatcher (Graph& ownerToUse)
    : juce::ComponentMovementWatcher (&ownerToUse),
      owner (ownerToUse)
{
}

// The graph's own visibilityChanged does not report a parent being hidden or the window going
// away, so this watcher covers those cases. isShowing takes the whole parent chain into account.
void Graph::ShowingWatcher::componentPeerChanged()
{
    if (! owner.isShowing())
        owner.cancelDrag();
}

void Graph::ShowingWatcher::componentVisibilityChanged()
{
    if (! owner.isShowing())
        owner.cancelDrag();
}

//==============================================================================
Graph::Graph (Vk05AudioProcessor& processorToUse)
    : processor (processorToUse)
{
    // Gives every band a very low level until the first setSpectra, so no paint reads
    // uninitialised values.
    std::fill (std::begin (outputDb), std::end (outputDb), -120.0f);

    for (int band = 0; band < vk05::numBands; ++band)
    {
        auto& refs = bands[(size_t) band];
        refs.freq = refFor (vk05::bandParamId (band, "freq"));
        refs.gain = refFor (vk05::bandParamId (band, "gain"));
        refs.on = refFor (vk05::bandParamId (band, "on"));
        refs.dyn = refFor (vk05::bandParamId (band, "dyn"));
        refs.width = refFor (vk05::bandParamId (band, "width"));
    }

    hpOn = refFor ("hp_on");
    hpFreq = refFor ("hp_freq");
    lpOn = refFor ("lp_on");
    lpFreq = refFor ("lp_freq");

    // One more than curveSteps, because computeCurve includes both ends of the plot: 301 points
    // for 300 steps. Reserving here spares the paint path from growing the vectors.
    for (auto* points : { &curvePoints, &setGainPoints })
        points->reserve (curveSteps + 1);

    for (auto* points : { &spectrumPoints, &referencePoints })
        points->reserve (numDisplayBands / 2);

    // Room for 3 * 4 * 308 = 3696 path coordinates up front, so refilling the paths during a paint
    // seldom has to allocate.
    for (auto* path : { &curvePath, &setGainPath, &spectrumPath, &spectrumFill, &referencePath })
        path->preallocateSpace (3 * 4 * (curveSteps + 8));

    frequencyFont = quorvelui::font (11.0f, 0, 0.02f);
    gainFont = quorvelui::font (10.5f, 0, 0.0f);
    regionFont = quorvelui::font (11.0f, 2, 0.12f);
    handleFont = quorvelui::font (11.5f, 2, 0.06f);
    readoutFont = quorvelui::font (11.0f, 0, 0.04f);
    cutFont = quorvelui::font (11.0f, 2, 0.06f);
    noticeFont = quorvelui::font (10.0f, 2, 0.06f);
    waitingFont = quorvelui::font (10.0f, 2, 0.1f);
}

Graph::~Graph()
{
    // A graph closed in the middle of a drag must not leave the host, or the
    // undo, waiting for the end of its gestures.
    endDragGestures();
}

// Pairs the parameter object with the raw value of the same id. Both pointers belong to the
// processor's parameter state and are looked up once, in the constructor, so the processor has to
// outlive the graph.
Graph::ParamRef Graph::refFor (const juce::String& id) const
{
    return { processor.parameters.getParameter (id), processor.parameters.getRawParameterValue (id) };
}

// Meant for the two cut handles only: every index other than highPassHandle is answered with the
// low-pass reference, band indices included. frequencyOf works the same way.
const Graph::ParamRef* Graph::switchOf (int cutHandle) const noexcept
{
    return cutHandle == highPassHandle ? &hpOn : &lpOn;
}

const Graph::ParamRef* Graph::frequencyOf (int cutHandle) const noexcept
{
    return cutHandle == highPassHandle ? &hpFreq : &lpFreq;
}

// Falls back to 48 kHz while the processor has no positive rate yet. responseDb divides by this
// value and the filter design takes it too, so zero must not get through.
double Graph::sampleRate() const noexcept
{
    const auto rate = processor.getSampleRateNow();
    return rate > 0.0 ? rate : 48000.0;
}

double Graph::nowMs() const noexcept
{
    return vk05platform::nowMilliseconds();
}

// Leaves 14 px on the left, 36 on the right for the gain texts, 28 above for the region captions
// and 26 below for the frequency texts. A 600 x 300 component gives a plot of 550 x 246 at (14,
// 28). The clamps turn a component that is too small into an empty plot instead of a negative
// size.
juce::Rectangle<float> Graph::plotFor (juce::Rectangle<int> bounds) const noexcept
{
    const auto w = (float) juce::jmax (0, juce::jmax (0, bounds.getWidth() - 14) - 36);
    const auto h = (float) juce::jmax (0, juce::jmax (0, bounds.getHeight() - 28) - 26);
    return { 14.0f, 28.0f, w, h };
}

void Graph::resized()
{
    // Also known before the first paint, so that the mouse can use it.
    plotArea = plotFor (getLocalBounds());
}

void Graph::visibilityChanged()
{
    // A hidden graph gets no release: whatever it had grabbed is let go.
    if (! isVisible())
        cancelDrag();
}

// Lets a paint that comes before the first animate call draw the real chain. Once a snapshot
// exists it does nothing, so it cannot disturb an easing in progress.
void Graph::takeSnapshotIfNone()
{
    if (! hasDrawnChain)
    {
        drawnChain = processor.getFilterChainSpec();
        hasDrawnChain = true;
    }
}

//==============================================================================
float Graph::xForFrequency (double hz) const noexcept
{
    // Clamped first, so the logarithm gets a positive number and the result stays inside the plot.
    // The 1000 is maxHz / minHz and has to change with them. 200 Hz gives ln 10 / ln 1000, a third
    // of the width.
    const auto f = juce::jlimit (minHz, maxHz, hz);
    return plotArea.getX() + plotArea.getWidth() * (float) (std::log (f / minHz) / std::log (1000.0));
}

// Inverse of xForFrequency within the plot. Positions outside are held at 20 Hz or 20 kHz, and a
// plot without width gives 20 Hz rather than a division by zero.
double Graph::frequencyAtX (float px) const noexcept
{
    const auto t = plotArea.getWidth() > 0.0f ? juce::jlimit (0.0f, 1.0f, (px - plotArea.getX()) / plotArea.getWidth()) : 0.0f;
    return minHz * std::pow (1000.0, (double) t);
}

// 0 dB lies at mid-height and the 44 is twice rangeDb, so +22 dB is the top edge and -22 dB the
// bottom; larger values stick to the edges. In a plot 246 high starting at y 28, +12 dB falls at
// 151 - 67.1 = 83.9.
float Graph::yForDb (double db) const noexcept
{
    const auto h = plotArea.getHeight();
    return plotArea.getY() + h * 0.5f - h * (float) juce::jlimit (-rangeDb, rangeDb, db) / 44.0f;
}

// Inverse of yForDb, clamped to the same range. The 22 here and the 44 there both follow rangeDb
// and must be changed together with it.
double Graph::dbAtY (float py) const noexcept
{
    const auto half = plotArea.getHeight() * 0.5f;

    if (half <= 0.0f)
        return 0.0;

    return juce::jlimit (-rangeDb, rangeDb, (double) ((plotArea.getY() + half - py) * 22.0f / half));
}

// Evaluates the sections on the unit circle at this frequency and adds up their levels, since
// cascaded filters multiply and their decibels therefore add. The denominator starts at 1, so the
// coefficients must be normalised to a0 = 1.
double Graph::responseDb (const vk05::ChainCoeffs& coefficients, double hz, double sampleRateToUse) noexcept
{
    const auto w = juce::MathConstants<double>::twoPi * hz / sampleRateToUse;
    // This is e^(-jw), one sample of delay; its square serves the second-order terms.
    const std::complex<double> z1 (std::cos (w), -std::sin (w));
    const auto z2 = z1 * z1;
    double total = 0.0;

    for (const auto& c : coefficients.sections)
    {
        // An exact comparison is enough to catch a pass-through section. It saves the complex
        // arithmetic, which the curve would otherwise repeat at 301 points.
        if (c.b0 == 1.0 && c.b1 == 0.0 && c.b2 == 0.0 && c.a1 == 0.0 && c.a2 == 0.0)
            continue; // identity: exactly 0 dB

        const auto n = c.b0 + c.b1 * z1 + c.b2 * z2;
        const auto d = 1.0 + c.a1 * z1 + c.a2 * z2;
        // std::norm is the squared magnitude, hence 10 and not 20 times the logarithm. The floors
        // avoid a division by zero and the logarithm of zero at a perfect notch, which comes out
        // as a finite, very low level.
        const auto power = std::norm (n) / std::max (std::norm (d), 1.0e-30);
        total += 10.0 * std::log10 (std::max (power, 1.0e-30));
    }

    return total;
}

// Cut handles are always shown. A band shows when it is selected, grabbed, dynamic, or has a set
// gain of at least 0.05 dB, so a flat, untouched band adds no handle. The gain is read from the
// parameter, not from the eased chain.
bool Graph::isBandShown (int index) const
{
    if (index >= vk05::numBands)
        return index <= lowPassHandle;

    if (index < 0)
        return false;

    const auto& refs = bands[(size_t) index];
    return index == selectedBand || index == grabbedBand || refs.dyn.get() > 0.5f || std::abs (refs.gain.get()) >= 0.05f;
}

// Designs the whole chain for a single position. When several handles are placed from one chain,
// design once and call the other overload, as the paint steps do.
juce::Point<float> Graph::handlePosition (int index, const vk05::FilterChainSpec& chain) const
{
    return handlePosition (index, chain, vk05::designFilterChain (chain, sampleRate()));
}

juce::Point<float> Graph::handlePosition (int index, const vk05::FilterChainSpec& chain, const vk05::ChainCoeffs& coefficients) const
{
    const auto isBand = index < vk05::numBands;
    const auto entry = isBand ? index : (index == highPassHandle ? vk05::FilterChainSpec::highPassEntry : vk05::FilterChainSpec::lowPassEntry);
    const auto& spec = chain.filters[(size_t) juce::jlimit (0, vk05::FilterChainSpec::numSections - 1, entry)];
    // The handle sits on the curve of the whole chain, not at its own gain: two +6 dB bands at one
    // frequency both ride near +12 dB. A cut that is switched off rests on the 0 dB line instead.
    const auto g = isBand || spec.enabled ? responseDb (coefficients, spec.hz, sampleRate()) : 0.0;
    const auto margin = isBand ? 6.0f : 8.0f;
    const auto top = plotArea.getY() + margin;
    // Keeps the handle's centre inside the plot by a margin. The inner jmax holds the upper bound
    // at or above the lower one when the plot is shorter than both margins, as jlimit requires.
    const auto y = juce::jlimit (top, juce::jmax (top, plotArea.getBottom() - margin), yForDb (g));
    return { xForFrequency (spec.hz), y };
}

// Returns a finding only while suggestions are shown and the hovered note has one that is valid
// and not suppressed; otherwise null. The pointer refers into the suggestions member, so use it at
// once and do not keep it.
const velk::Insight* Graph::markedFinding() const noexcept
{
    if (! showSuggestions || ! juce::isPositiveAndBelow (noteHoverArea, (int) velk::InsightSet::size()))
        return nullptr;

    const auto& insight = suggestions[(size_t) noteHoverArea];
    return insight.valid && ! insight.suppressed ? &insight : nullptr;
}

juce::Point<float> Graph::markerPoint (const velk::Insight& insight) const
{
    // A cut has no gain to place the ring at, so it is put at -3 dB at its frequency.
    const auto cut = insight.kind == velk::InsightKind::highPass || insight.kind == velk::InsightKind::lowPass;
    return { xForFrequency (insight.frequencyHz), yForDb (cut ? -3.0 : insight.gainDb) };
}

//==============================================================================
void Graph::setSpectra (const Vk05AudioProcessor::DisplaySpectra& spectra)
{
    std::copy (std::begin (spectra.outputDb), std::end (spectra.outputDb), std::begin (outputDb));
    hasSignal = spectra.signalPresent;
    repaint();
}

// Packs the DYN states into one integer, bit n for band n, so a single comparison finds any
// change. Bands 0 and 3 on give 1 + 8 = 9.
int Graph::dynamicSwitches() const
{
    int switches = 0;

    for (int band = 0; band < vk05::numBands; ++band)
        if (bands[(size_t) band].dyn.get() > 0.5f)
            switches |= 1 << band;

    return switches;
}

// Advances the drawn chain by one step and returns whether any entry is still easing. The first
// call without a snapshot adopts the target outright, so the graph does not glide in from a
// default state.
bool Graph::animate()
{
    const auto target = processor.getFilterChainSpec();
    const auto dynamics = dynamicSwitches();

    if (! hasDrawnChain)
    {
        drawnChain = target;
        hasDrawnChain = true;
        drawnDynamics = dynamics;
        return false;
    }

    // A switch (on, HPF IN, LPF IN, DYN) jumps at once, from a click, an undo
    // or the host alike: it is drawn on this tick, not at the next idle repaint.
    bool switched = dynamics != drawnDynamics || drawnChain.voicing != target.voicing;
    drawnDynamics = dynamics;

    // Has to run before the easing loop: easeEntry copies the target's kind and switch into the
    // drawn entry, after which the difference could no longer be seen.
    for (int i = 0; i < vk05::FilterChainSpec::numSections; ++i)
        switched = switched || ! sameKindAndSwitch (drawnChain.filters[(size_t) i], target.filters[(size_t) i]);

    bool moving = false;

    for (int i = 0; i < vk05::FilterChainSpec::numSections; ++i)
    {
        // Relies on the order of the chain: bands first, then the high pass, then the low pass.
        // This turns an entry index into the handle index that grabbedBand uses.
        const auto handle = i < vk05::numBands ? i : (i < vk05::FilterChainSpec::lowPassEntry ? highPassHandle : lowPassHandle);
        auto& drawn = drawnChain.filters[(size_t) i];
        const auto& wanted = target.filters[(size_t) i];

        // The handle in the hand follows the pointer without delay.
        if (handle == grabbedBand)
            drawn = wanted;
        else
            moving = easeEntry (drawn, wanted) || moving;
    }

    drawnChain.voicing = target.voicing;

    if (moving || switched)
        repaint();

    return moving;
}

//==============================================================================
void Graph::computeCurve (const vk05::ChainCoeffs& coefficients, std::vector<juce::Point<float>>& points) const
{
    // clear keeps the reserved capacity, so the refill does not allocate.
    points.clear();
    const auto rate = sampleRate();

    for (int i = 0; i <= curveSteps; ++i)
    {
        const auto x = plotArea.getX() + (float) i * plotArea.getWidth() / (float) curveSteps;
        points.push_back ({ x, yForDb (responseDb (coefficients, frequencyAtX (x), rate)) });
    }
}

float Graph::spectrumY (int k, float db) const noexcept
{
    const auto level = spectrumLevel < -500.0f ? -60.0f : spectrumLevel;
    const auto v = (db + (float) spectrumTilt (displayBandHz (k)) - level) / 70.0f + 0.5f;
    return plotArea.getBottom() - juce::jlimit (0.0f, 1.0f, v) * plotArea.getHeight();
}

// Follows the median loudness so the spectrum stays in view whether the signal is quiet or loud.
// It advances member state from within paint and must run before spectrumY is used for the frame.
void Graph::updateSpectrumLevel()
{
    int n = 0;

    for (int k = 0; k < numDisplayBands; k += 2)
    {
        const auto f = displayBandHz (k);

        // Leaves the extremes of the spectrum out of the level, so rumble or a missing top end
        // does not shift the picture.
        if (f >= 100.0 && f <= 8000.0)
            levelScratch[(size_t) n++] = outputDb[k] + (float) spectrumTilt (f);
    }

    if (n == 0)
        return;

    const auto m = upperMedian (levelScratch.data(), n);
    const auto now = nowMs();
    // The time since the last update is capped at half a second, so a long gap between paints does
    // not move the level all the way at once, and a clock that steps back counts as zero.
    const auto dt = lastLevelMs > 0.0 ? juce::jlimit (0.0, 0.5, (now - lastLevelMs) / 1000.0) : 1.0;
    lastLevelMs = now;

    // The first measurement and a rise of more than 24 dB are taken over directly; easing would
    // leave the spectrum pinned to the top edge meanwhile.
    if (spectrumLevel < -500.0f || m > spectrumLevel + 24.0f)
    {
        spectrumLevel = m;
        return;
    }

    // Rises follow faster than falls. The step is computed from elapsed time, so the speed does
    // not depend on the paint rate: after 33 ms about 5 percent of a rise is covered, but only 1.3
    // percent of a fall.
    const auto tau = m > spectrumLevel ? 0.6 : 2.5;
    spectrumLevel += (float) (1.0 - std::exp (-dt / tau)) * (m - spectrumLevel);
}

void Graph::paint (juce::Graphics& g)
{
    const ScopedDrawTimer timer (drawTimes.graph);
    plotArea = plotFor (getLocalBounds());

    drawBackground (g);

    {
        const juce::Graphics::ScopedSaveState clip (g);

        // Without a signal the level is not updated either, so silence does not pull it down. The
        // saved state ends with this block, so the handles and texts that follow may reach outside
        // the plot.
        if (g.reduceClipRegion (plotArea.getSmallestIntegerContainer()) && hasSignal)
        {
            updateSpectrumLevel();
            drawSpectrum (g);
            drawReferenceLine (g);
        }
    }

    takeSnapshotIfNone();
    const auto coefficients = vk05::designFilterChain (drawnChain, sampleRate());
    computeCurve (coefficients, curvePoints);

    drawChain (g);
    drawFindingMarker (g);
    // Fills labelBelow, which drawHandles reads, so it has to come first and use the same
    // coefficients.
    layoutLabels (coefficients);
    drawHandles (g, coefficients);
    drawTexts (g);
}

juce::Point<float> Graph::devicePixelOffset (float physicalScale) const
{
    // Where this component's origin falls between device pixels: its origin in
    // the top-level component, through every transform on the way, times the
    // display's scale (the physical scale over the components' own).
    const auto* top = getTopLevelComponent();

    if (top == nullptr || top == this || physicalScale <= 0.0f)
        return {};

    const auto origin = top->getLocalPoint (this, juce::Point<float>());
    // The length of a transformed unit step is the scale the components apply themselves. Dividing
    // it out of the physical scale leaves the display's share, because origin already contains the
    // component scale.
    const auto unit = top->getLocalPoint (this, juce::Point<float> (1.0f, 0.0f)) - origin;
    const auto componentScale = unit.getDistanceFromOrigin();

    if (componentScale <= 0.0f)
        return {};

    const auto device = origin * (physicalScale / componentScale);
    // Keeps only the fraction of a pixel. An origin of (10, 7) at a display scale of 1.5 is (15,
    // 10.5) in device pixels and gives (0, 0.5). floor keeps the result from going negative for
    // negative origins as well.
    return { device.x - std::floor (device.x), device.y - std::floor (device.y) };
}

void Graph::drawBackground (juce::Graphics& g)
{
    // Screen, grid and axis texts only change with the size: drawn once into
    // an image laid on the device's own pixels, then copied pixel for pixel,
    // so the copy looks as drawing them would.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto offset = devicePixelOffset (scale);
    // The offset can push the edge into one more pixel: 600 units at scale 1.25 with an offset of
    // 0.5 run from 0.5 to 750.5 and need 751 pixels.
    const auto pixels = (getLocalBounds().toFloat() * scale + offset).getSmallestIntegerContainer().withZeroOrigin();

    if (pixels.isEmpty())
        return;

    // Size, scale and offset are the whole key of the cached image. Anything added to drawScreen,
    // drawGrid or drawAxisLabels that depends on other state must join this test, or the old
    // picture would stay.
    if (background.getBounds() != pixels || backgroundScale != scale || backgroundOffset != offset)
    {
        background = juce::Image (juce::Image::ARGB, pixels.getWidth(), pixels.getHeight(), true);
        backgroundScale = scale;
        backgroundOffset = offset;
        juce::Graphics cache (background);
        cache.addTransform (juce::AffineTransform::scale (scale).translated (offset));
        drawScreen (cache);
        drawGrid (cache);
        drawAxisLabels (cache);
    }

    // Exactly undoes the transform used for the cache, offset first and then scale, so one image
    // pixel meets one device pixel.
    g.drawImageTransformed (background, juce::AffineTransform::translation (-offset).scaled (1.0f / scale));
}

void Graph::drawScreen (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    g.setGradientFill (juce::ColourGradient (palette::paper, w * 0.5f, 0.0f, screenBottom, w * 0.5f, h, false));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);
}

void Graph::drawGrid (juce::Graphics& g)
{
    const juce::Graphics::ScopedSaveState clip (g);

    if (! g.reduceClipRegion (plotArea.getSmallestIntegerContainer()))
        return;

    g.setColour (inkAt (0.11f));

    // Runs through 1 to 9 times each decade and drops what is off the axis: 10 Hz goes at the low
    // end, and of the last decade only 10 and 20 kHz remain.
    for (double decade = 10.0; decade <= 10000.0; decade *= 10.0)
    {
        for (int j = 1; j <= 9; ++j)
        {
            const auto hz = decade * j;

            if (hz >= minHz && hz <= maxHz)
                g.fillRect (juce::Rectangle<float> (xForFrequency (hz) - 0.4f, plotArea.getY(), 0.8f, plotArea.getHeight()));
        }
    }

    // Zero is left out here because it gets its own thicker, darker line below.
    for (int db = -18; db <= 18; db += 3)
        if (db != 0)
            g.fillRect (juce::Rectangle<float> (plotArea.getX(), yForDb (db) - 0.4f, plotArea.getWidth(), 0.8f));

    g.setColour (inkAt (0.4f));
    g.fillRect (juce::Rectangle<float> (plotArea.getX(), yForDb (0.0) - 0.55f, plotArea.getWidth(), 1.1f));
}

void Graph::drawAxisLabels (juce::Graphics& g)
{
    g.setFont (frequencyFont);
    g.setColour (inkAt (0.7f));

    for (int i = 0; i < (int) std::size (labelHz); ++i)
    {
        const auto x = xForFrequency (labelHz[i]);
        g.drawText (frequencyLabel (i), juce::Rectangle<float> (x - 18.0f, plotArea.getBottom() + 3.0f, 36.0f, 16.0f), juce::Justification::centred, false);
    }

    static const juce::String gainLabels[] { "+12", "0", "-12" };
    constexpr double gainLabelDb[] { 12.0, 0.0, -12.0 };

    g.setFont (gainFont);
    g.setColour (inkAt (0.6f));

    for (int i = 0; i < 3; ++i)
        g.drawText (gainLabels[i], juce::Rectangle<float> (plotArea.getRight() + 3.0f, yForDb (gainLabelDb[i]) - 7.0f, 28.0f, 14.0f), juce::Justification::centredLeft, false);

    static const juce::String captions[] { regions[0].caption, regions[1].caption, regions[2].caption };

    for (int i = 0; i < 3; ++i)
    {
        const auto x0 = xForFrequency (regions[i].low);
        const auto x1 = xForFrequency (regions[i].high);
        g.setFont (regionFont);
        g.setColour (inkAt (0.65f));
        g.drawText (captions[i], juce::Rectangle<float> (x0, plotArea.getY() - 21.0f, x1 - x0, 16.0f), juce::Justification::centred, false);

        if (regions[i].low > minHz)
        {
            g.setColour (inkAt (0.25f));
            g.fillRect (juce::Rectangle<float> (x0, plotArea.getY() - 17.0f, 1.0f, 9.0f));
        }
    }
}

void Graph::drawSpectrum (juce::Graphics& g)
{
    spectrumPoints.clear();

    for (int k = 0; k < numDisplayBands; k += 2)
        spectrumPoints.push_back ({ plotArea.getX() + (float) k * plotArea.getWidth() / (float) numDisplayBands, spectrumY (k, outputDb[k]) });

    quorvelui::smoothPath (spectrumPath, spectrumPoints);

    if (spectrumPath.isEmpty())
        return;

    // The fill is a copy closed along the bottom edge. The open path is kept for the stroke, which
    // would otherwise outline the sides and bottom too.
    spectrumFill = spectrumPath;
    spectrumFill.lineTo (plotArea.getBottomRight());
    spectrumFill.lineTo (plotArea.getBottomLeft());
    spectrumFill.closeSubPath();

    g.setColour (inkAt (0.08f));
    g.fillPath (spectrumFill);
    g.setColour (inkAt (0.24f));
    g.strokePath (spectrumPath, juce::PathStrokeType (0.9f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void Graph::drawReferenceLine (juce::Graphics& g)
{
    if (! processor.focusUsesReference() || ! processor.isReferenceLineShown())
        return;

    const auto profile = processor.getReferenceProfile();

    if (profile == nullptr)
        return;

    int n = 0;

    for (int k = 0; k < numDisplayBands; k += 2)
    {
        const auto f = displayBandHz (k);

        // Collects how far the output lies above the reference, band by band, over the same range
        // updateSpectrumLevel uses. levelScratch is shared with that method, which is finished
        // with it by now.
        if (f >= 100.0 && f <= 8000.0)
            levelScratch[(size_t) n++] = outputDb[k] - profile->interpolate (profile->medianDb, (float) f);
    }

    if (n == 0)
        return;

    // The median difference lifts the reference to the loudness of the output, so the two can be
    // compared by shape. A few strong peaks hardly move a median, where they would drag an average
    // along.
    const auto offset = upperMedian (levelScratch.data(), n);
    // The profile is taken to start at 30 Hz with 24 bands per octave. With 217 bands the last one
    // is 216 / 24 = 9 octaves up, at 15360 Hz; the line stops there instead of running past the
    // data.
    const auto topHz = 30.0 * std::pow (2.0, (double) (profile->bandCount - 1) / 24.0);
    referencePoints.clear();

    for (int k = 0; k < numDisplayBands; k += 2)
    {
        const auto f = displayBandHz (k);

        if (f >= 30.0 && f <= topHz)
        {
            const auto db = profile->interpolate (profile->medianDb, (float) f) + offset;
            referencePoints.push_back ({ plotArea.getX() + (float) k * plotArea.getWidth() / (float) numDisplayBands, spectrumY (k, db) });
        }
    }

    quorvelui::smoothPath (referencePath, referencePoints);

    if (referencePath.isEmpty())
        return;

    static constexpr float dashes[] { 5.0f, 4.0f };
    juce::PathStrokeType (1.3f).createDashedStroke (dashedPath, referencePath, dashes, 2);
    g.setColour (quorvelui::withAlpha (palette::slateBlue, 0.8f));
    g.fillPath (dashedPath);
}

void Graph::drawChain (juce::Graphics& g)
{
    const juce::Graphics::ScopedSaveState clip (g);

    // Two pixels wider than the plot, so the thick curve is not shaved where it runs along an
    // edge.
    if (! g.reduceClipRegion (plotArea.expanded (2.0f).toNearestInt()))
        return;

    // Dynamic bands: the curve they would draw at their set gain, dashed.
    auto setGains = drawnChain;
    bool anyDynamic = false;

    for (int band = 0; band < vk05::numBands; ++band)
    {
        auto& entry = setGains.filters[(size_t) band];

        if (bands[(size_t) band].dyn.get() > 0.5f && entry.enabled)
        {
            // Only the gain is replaced. Frequency and q stay the eased ones, so the dashed curve
            // travels together with the solid one while a handle glides.
            entry.gainDb = bands[(size_t) band].gain.get();
            anyDynamic = true;
        }
    }

    if (anyDynamic)
    {
        computeCurve (vk05::designFilterChain (setGains, sampleRate()), setGainPoints);
        quorvelui::smoothPath (setGainPath, setGainPoints);

        if (! setGainPath.isEmpty())
        {
            static constexpr float dashes[] { 4.0f, 3.0f };
            juce::PathStrokeType (1.1f).createDashedStroke (dashedPath, setGainPath, dashes, 2);
            g.setColour (quorvelui::withAlpha (palette::brick, 0.45f));
            g.fillPath (dashedPath);
        }
    }

    // Comes after the dashed curve so that the solid one lies on top where they meet.
    quorvelui::smoothPath (curvePath, curvePoints);

    if (! curvePath.isEmpty())
    {
        g.setColour (palette::brick);
        g.strokePath (curvePath, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

void Graph::drawFindingMarker (juce::Graphics& g)
{
    const auto* insight = markedFinding();

    if (insight == nullptr)
        return;

    // markedFinding has already checked noteHoverArea, so from here on it is a usable index.
    const auto centre = markerPoint (*insight);
    const auto index = noteHoverArea;
    auto ringAlpha = 0.65f;

    if (index == hearArea || index == stripHoverArea || index == hoveredMarker)
    {
        g.setColour (quorvelui::withAlpha (palette::brick, 0.12f));
        g.fillEllipse (juce::Rectangle<float> (30.0f, 30.0f).withCentre (centre));
        ringAlpha = 0.9f;
    }

    quorvelui::drawSketchRing (g, centre, 14.0f, inkAt (ringAlpha), 1.2f, index + 11);
    g.setColour (ink);
    g.fillEllipse (juce::Rectangle<float> (4.0f, 4.0f).withCentre (centre));
}

// Decides which band names go below their handles because the name would run into a neighbour's.
// Works on the shown bands from left to right and leaves the answer in labelBelow, which is reset
// on each paint.
void Graph::layoutLabels (const vk05::ChainCoeffs& coefficients)
{
    struct Placed
    {
        float x;
        int index;
    };

    std::array<Placed, vk05::numBands> shown {};
    int count = 0;
    labelBelow.fill (false);

    for (int band = 0; band < vk05::numBands; ++band)
        if (isBandShown (band))
            shown[(size_t) count++] = { handlePosition (band, drawnChain, coefficients).x, band };

    // By x, then by index: an insertion sort of at most six.
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && (shown[(size_t) j].x < shown[(size_t) j - 1].x || (shown[(size_t) j].x == shown[(size_t) j - 1].x && shown[(size_t) j].index < shown[(size_t) j - 1].index)); --j)
            std::swap (shown[(size_t) j], shown[(size_t) j - 1]);

    juce::Rectangle<float> last;
    bool anyPlaced = false;

    for (int i = 0; i < count; ++i)
    {
        const auto p = handlePosition (shown[(size_t) i].index, drawnChain, coefficients);
        const juce::Rectangle<float> box (p.x - 22.0f, p.y - 30.0f, 44.0f, 18.0f);

        // Compares with the last name kept above, not with the previous handle, since a name moved
        // below frees the space. At equal height and x of 100, 130 and 150, the second overlaps
        // the first and moves down; the third starts at 128, clear of the first's end at 122, and
        // stays up.
        if (anyPlaced && box.intersects (last))
        {
            labelBelow[(size_t) shown[(size_t) i].index] = true;
        }
        else
        {
            last = box;
            anyPlaced = true;
        }
    }
}

void Graph::drawHandles (juce::Graphics& g, const vk05::ChainCoeffs& coefficients)
{
    for (int index = 0; index <= lowPassHandle; ++index)
    {
        const auto isBand = index < vk05::numBands;

        if (isBand && ! isBandShown (index))
            continue;

        const auto entry = isBand ? index : (index == highPassHandle ? vk05::FilterChainSpec::highPassEntry : vk05::FilterChainSpec::lowPassEntry);
        const auto enabled = drawnChain.filters[(size_t) entry].enabled;
        const auto p = handlePosition (index, drawnChain, coefficients);
        const auto grabbed = index == grabbedBand;
        const auto emphasised = index == hoveredBand || grabbed;
        const auto selected = index == selectedBand;

        if (! isBand)
        {
            g.setColour (palette::paper);
            g.fillEllipse (juce::Rectangle<float> (13.0f, 13.0f).withCentre (p));
            g.setColour (inkAt (enabled ? 0.9f : 0.45f));
            g.drawEllipse (juce::Rectangle<float> (12.0f, 12.0f).withCentre (p), emphasised || selected ? 1.6f : 1.2f);

            static const juce::String names[] { "HPF", "LPF" };
            // Shifts the caption toward the middle of the plot, as these two handles tend to sit
            // near its left and right ends.
            const auto dx = index == highPassHandle ? 6.0f : -6.0f;
            g.setFont (cutFont);
            g.setColour (inkAt (enabled ? 0.85f : 0.5f));
            // The lookup needs lowPassHandle to follow directly after highPassHandle.
            g.drawText (names[index - highPassHandle], juce::Rectangle<float> (p.x + dx - 20.0f, p.y + 9.0f, 40.0f, 16.0f), juce::Justification::centred, false);
            continue;
        }

        // While a band is held off the graph, a plain ring and the word REMOVE replace its usual
        // drawing, and the continue skips name and readout.
        if (grabbed && offGraph)
        {
            static const juce::String removeText ("REMOVE");
            g.setColour (inkAt (0.5f));
            g.drawEllipse (juce::Rectangle<float> (12.0f, 12.0f).withCentre (p), 1.0f);
            g.setFont (cutFont);
            g.setColour (ink);
            g.drawText (removeText, juce::Rectangle<float> (p.x - 40.0f, p.y - 30.0f, 80.0f, 16.0f), juce::Justification::centred, false);
            continue;
        }

        const auto& refs = bands[(size_t) index];
        const auto size = emphasised || selected ? 17.0f : 15.0f;
        const auto outline = enabled ? ink : inkAt (0.45f);

        g.setColour (palette::paper);
        g.fillEllipse (juce::Rectangle<float> (size + 3.0f, size + 3.0f).withCentre (p));
        g.setColour (outline);
        g.drawEllipse (juce::Rectangle<float> (size, size).withCentre (p), emphasised || selected ? 1.8f : 1.3f);

        if (grabbed || selected)
            g.fillEllipse (juce::Rectangle<float> (size - 7.0f, size - 7.0f).withCentre (p));

        // The extra ring needs more than half a decibel of reduction, so it does not flicker on
        // tiny movements.
        if (refs.dyn.get() > 0.5f && processor.getDynamicOffsetDb (index) < -0.5f)
        {
            g.setColour (palette::brick);
            g.drawEllipse (juce::Rectangle<float> (size + 6.0f, size + 6.0f).withCentre (p), 1.0f);
        }

        g.setFont (handleFont);
        g.setColour (enabled ? ink : ink.withAlpha ((juce::uint8) 128));
        const auto labelY = labelBelow[(size_t) index] ? p.y + 11.0f : p.y - 30.0f;
        g.drawText (shortName (index), juce::Rectangle<float> (p.x - 30.0f, labelY, 60.0f, 18.0f), juce::Justification::centred, false);

        if (grabbed)
        {
            const auto gain = refs.gain.get();
            // The frequency comes from the drawn chain, which follows a grabbed handle without
            // easing, and the gain is the set one. The plus sign starts above 0.04, so a gain that
            // prints as 0.0 carries none.
            const auto text = velk::formatFrequency ((float) drawnChain.filters[(size_t) index].hz).toUpperCase()
                              + "  " + (gain > 0.04f ? "+" : "") + juce::String (gain, 1) + " DB";
            g.setFont (readoutFont);
            g.setColour (inkAt (0.85f));
            g.drawText (text, juce::Rectangle<float> (p.x - 80.0f, p.y + 11.0f, 160.0f, 16.0f), juce::Justification::centred, false);
        }
    }
}

void Graph::drawTexts (juce::Graphics& g)
{
    if (nowMs() < noticeUntilMs && notice.isNotEmpty())
    {
        // This box lies 22 px plus 0.02 of the plot height lower than the waiting text's. As that
        // box is 20 px high, the two never overlap when both are shown.
        const juce::Rectangle<float> box (plotArea.getX() + (plotArea.getWidth() - 420.0f) * 0.5f,
                                          plotArea.getY() + (plotArea.getHeight() - 20.0f) * 0.5f + 22.0f - 0.3f * plotArea.getHeight(),
                                          420.0f,
                                          20.0f);
        g.setFont (noticeFont);
        g.setColour (ink);
        g.drawText (notice.toUpperCase(), box, juce::Justification::centred, false);
    }

    if (! hasSignal)
    {
        static const juce::String waiting ("WAITING FOR AUDIO");
        const juce::Rectangle<float> box (plotArea.getX() + (plotArea.getWidth() - 200.0f) * 0.5f,
                                          plotArea.getY() + (plotArea.getHeight() - 20.0f) * 0.5f - 0.32f * plotArea.getHeight(),
                                          200.0f,
                                          20.0f);
        g.setFont (waitingFont);
        g.setColour (ink.withAlpha ((juce::uint8) 128));
        g.drawText (waiting, box, juce::Justification::centred, false);
    }
}

//==============================================================================
juce::String Graph::getTooltip()
{
    // Bands only: the cut handles and the value for no hover fall outside the range and give an
    // empty tooltip.
    if (! juce::isPositiveAndBelow (hoveredBand, vk05::numBands))
        return {};

    const auto& refs = bands[(size_t) hoveredBand];
    const auto hz = refs.freq.get (1000.0f);
    const auto gain = refs.gain.get();
    const auto width = refs.width.get();

    const auto frequencyText = hz >= 1000.0f ? juce::String (hz / 1000.0f, 2) + " kHz"
                                             : juce::String (juce::roundToInt (hz)) + " Hz";
    const auto gainText = (gain > 0.0f ? "+" : "") + juce::String (gain, 1);
    // The width parameter is an exponent of two: 1 reads 2.00x and -1 reads 0.50x. Values within
    // 0.005 of zero would print as 1.00x and get words instead.
    const auto widthText = std::abs (width) < 0.005f ? juce::String ("as the vorlo")
                                                     : juce::String (std::pow (2.0f, width), 2) + "x";

    auto text = "Band " + juce::String (hoveredBand + 1) + ": " + frequencyText + ", " + gainText + " dB, width " + widthText
                + (refs.on.get (1.0f) < 0.5f ? " (off)" : "") + ".";

    if (refs.dyn.get() > 0.5f)
        text << " DYN: the ring is its set gain, the small dot where it is now; it glows while DYN is cutting.";

    return text + " Drag to move, scroll for width, double-click or drag off to remove.";
}
} // namespace velkui
