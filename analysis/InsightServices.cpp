/*
 * Chooses which findings are shown and turns a finding into parameter edits or into a filter to
 * hear it through. The worker's findings are copied under insightsLock and screened against the
 * dismissed frequencies at each read. Applying one takes the caller's target or picks a band, then
 * writes ordinary parameter gestures. markApplied afterwards records the values in force, so that
 * getAppliedTarget can tell whether they still hold. Marks are filed under the current
 * insightsGeneration.
 */
#include "processor/Vk05AudioProcessor.h"

#include "analysis/AuditionFilter.h"
#include "processor/Parameters.h"

#include <cmath>

namespace
{
// Targets share one number range: bands come first, then these two. A band with index 6 or 7 would
// be taken for a filter.
constexpr int highPassTarget = 6;
constexpr int lowPassTarget = 7;
constexpr int airShelfBand = 5;
constexpr size_t numShown = velk::InsightSet::size();

// Below this a band counts as untouched, whatever its other settings.
constexpr float freeGainDb = 0.05f;

// A finding this close to a dismissed frequency is the same complaint again.
constexpr double dismissRadiusOctaves = 1.0 / 3.0;

double octavesBetween (double a, double b) noexcept
{
    // Works in ratios, so both frequencies must be above zero; the order does not matter.
    return std::abs (std::log2 (a / b));
}

// A dismissal at 1000 Hz hides findings between about 794 and 1260 Hz.
bool isNearDismissed (float hz, const std::vector<float>& dismissedHz) noexcept
{
    for (const auto d : dismissedHz)
        if (octavesBetween (hz, d) < dismissRadiusOctaves)
            return true;

    return false;
}

bool isBellBand (int band) noexcept
{
    return vk05::getBandSpec (band).kind == vk05::bellKind;
}

bool bandReaches (int band, double hz) noexcept
{
    return hz >= vk05::getFirstKnobHz (band) && hz <= vk05::getLastKnobHz (band);
}

// A finding with a non-finite number would set some parameters and skip others.
bool hasFiniteMoves (const velk::Insight& insight) noexcept
{
    if (! std::isfinite (insight.frequencyHz) || ! std::isfinite (insight.gainDb) || ! std::isfinite (insight.q))
        return false;

    // airQ is not tested because applyInsight never reads it; the air band's width is set to 0
    // there.
    return ! insight.hasAirShelf || (std::isfinite (insight.airFrequencyHz) && std::isfinite (insight.airGainDb));
}

// Valid but suppressed: the record carries text for its slot, while chooseBandForInsight,
// applyInsight and startAudition all refuse it.
velk::Insight makePlaceholder (size_t position, bool nothingTaken)
{
    velk::Insight placeholder;
    placeholder.valid = true;
    placeholder.suppressed = true;
    placeholder.number = (int32_t) position + 1;

    // The advice to listen again appears only when the whole list came out empty, and only in the
    // first slot.
    if (nothingTaken && position == 0)
    {
        placeholder.title = "Nothing stands out yet";
        placeholder.detail = "Play a longer, fuller part, then Listen again.";
    }
    else
    {
        placeholder.title = "Nothing else stands out";
    }

    return placeholder;
}
} // namespace

//==============================================================================
velk::InsightSet Vk05AudioProcessor::getCurrentInsights()
{
    velk::InsightSet shown;
    size_t taken = 0;

    {
        // Only copies under the lock (the texts are shared, not duplicated): the worker waits on it to publish.
        const juce::SpinLock::ScopedLockType lock (insightsLock);

        // Comparison slots stand for the Low, Mid and Top areas, so they are returned as they are:
        // no renumbering, no closing of gaps and no dismissals.
        if (! usesPeakRules)
            return currentInsights;

        for (const auto& insight : allInsights)
        {
            if (taken == numShown)
                break;

            if (! insight.valid || insight.suppressed || isNearDismissed (insight.frequencyHz, dismissedHz))
                continue;

            // Screening at read time lets the next finding move up without a new evaluation. Of
            // five findings with the second dismissed, the first, third and fourth are shown as 1,
            // 2 and 3.
            shown[taken++] = insight;
        }
    }

    for (size_t i = 0; i < taken; ++i)
    {
        shown[i].number = (int32_t) i + 1;
        shown[i].first = i == 0;
    }

    for (size_t i = taken; i < numShown; ++i)
        shown[i] = makePlaceholder (i, taken == 0);

    return shown;
}

int Vk05AudioProcessor::getNumDismissed()
{
    const juce::SpinLock::ScopedLockType lock (insightsLock);
    // Counts dismissals rather than distinct frequencies, since dismissFrequency adds repeats as
    // well.
    return (int) dismissedHz.size();
}

void Vk05AudioProcessor::dismissFrequency (float frequencyHz)
{
    const juce::SpinLock::ScopedLockType lock (insightsLock);
    dismissedHz.push_back (frequencyHz);
}

//==============================================================================
void Vk05AudioProcessor::setParameterValue (const juce::String& parameterId, float value)
{
    auto* parameter = parameters.getParameter (parameterId);

    // The custom scales would turn NaN into a NaN normalised value.
    if (parameter == nullptr || ! std::isfinite (value))
        return;

    // A complete gesture of its own, so the host and the undo see an ordinary edit.
    // convertTo0to1 snaps to the parameter's range before converting.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    parameter->endChangeGesture();
}

//==============================================================================
int Vk05AudioProcessor::chooseBandForInsight (const velk::Insight& insight) const
{
    if (insight.suppressed)
        return -1;

    // Shelves and pass filters have a fixed place and get it even if it is in use. Only a bell has
    // to look for a free band.
    switch (insight.kind)
    {
        case velk::InsightKind::lowShelf:
            return 0;
        case velk::InsightKind::highShelf:
            return vk05::numBands - 1;
        case velk::InsightKind::highPass:
            return highPassTarget;
        case velk::InsightKind::lowPass:
            return lowPassTarget;
        case velk::InsightKind::bell:
            break;
        default:
            return -1;
    }

    // From here on -1 means that no free bell band reaches the frequency; findBandNearInsight can
    // still name one that is in use.
    const double hz = insight.frequencyHz;
    int best = -1;
    double bestDistance = 0.0;

    for (int band = 0; band < vk05::numBands; ++band)
    {
        if (! isBellBand (band) || ! bandReaches (band, hz))
            continue;

        const auto& p = bandParams[(size_t) band];
        const bool isFree = std::abs (p.gain->load()) < freeGainDb || p.on->load() < 0.5f;

        if (! isFree)
            continue;

        const double distance = octavesBetween (hz, p.freq->load());

        // The strict comparison leaves the lower band in place when two are equally far away.
        if (best < 0 || distance < bestDistance)
        {
            best = band;
            bestDistance = distance;
        }
    }

    return best;
}

// Considers bands in use too. The nearest bell wins if it lies within half an octave; otherwise
// the one with the smallest gain does, as it loses least by being changed. For a finding at 1000
// Hz, a nearest band at 1300 Hz (0.38 octaves) is taken, but one at 1500 Hz (0.58) is passed over
// for the least moved.
int Vk05AudioProcessor::findBandNearInsight (const velk::Insight& insight) const
{
    if (insight.suppressed || insight.kind != velk::InsightKind::bell)
        return -1;

    const double hz = insight.frequencyHz;
    int nearest = -1, leastMoved = -1;
    double nearestDistance = 0.0;
    float leastGain = 0.0f;

    for (int band = 0; band < vk05::numBands; ++band)
    {
        if (! isBellBand (band) || ! bandReaches (band, hz))
            continue;

        const auto& p = bandParams[(size_t) band];
        const double distance = octavesBetween (hz, p.freq->load());
        const float gain = std::abs (p.gain->load());

        if (nearest < 0 || distance < nearestDistance)
        {
            nearest = band;
            nearestDistance = distance;
        }

        if (leastMoved < 0 || gain < leastGain)
        {
            leastMoved = band;
            leastGain = gain;
        }
    }

    if (nearest >= 0 && nearestDistance <= 0.5)
        return nearest;

    return leastMoved;
}

//==============================================================================
int Vk05AudioProcessor::applyInsight (const velk::Insight& insight, int target)
{
    // A text-only record offers no move, whoever picked the target.
    if (! insight.valid || insight.suppressed || ! hasFiniteMoves (insight))
        return -1;

    // -1 asks for a band to be chosen here; other numbers outside the target range are refused
    // before anything is written.
    if (target < -1 || target > lowPassTarget)
        return -1;

    if (target == -1)
        target = chooseBandForInsight (insight);

    // The choice can fail for lack of a free bell band; then no parameter changes and an audition
    // goes on.
    if (target < 0)
        return -1;

    // Ended only once the edit is certain to go ahead, so the change is heard in the full sound
    // rather than through the audition filter.
    auditionActive.store (false);

    if (target == highPassTarget)
    {
        // The frequency is set before the switch, so a filter that was off comes on at its new
        // place. The finding's gain and Q play no part in a pass filter.
        setParameterValue ("hp_freq", insight.frequencyHz);
        setParameterValue ("hp_on", 1.0f);
        return target;
    }

    if (target == lowPassTarget)
    {
        setParameterValue ("lp_freq", insight.frequencyHz);
        setParameterValue ("lp_on", 1.0f);
        return target;
    }

    const int band = target;
    const auto& spec = vk05::getBandSpec (band);
    const bool bell = spec.kind == vk05::bellKind;
    const auto id = [band] (const char* name)
    { return vk05::bandParamId (band, name); };

    // A dynamic cut leaves the static gain at 0 and lets the detector do the cutting.
    // Every value is worked out first and set once, so nobody ever sees the full
    // static cut on its way to 0.
    const bool dynamicCut = insight.dynamic && insight.gainDb < 0.0f && bell;
    // Frequency and gain are brought within this band's own limits, which matters when the caller
    // chose the target: the band may not reach the finding.
    const auto hz = juce::jlimit ((float) spec.knobHz[0], (float) spec.knobHz[6], insight.frequencyHz);
    // Q has a meaning only for a bell; the shelves get width 0.
    const auto width = bell ? (float) vk05::widthFromQ (band, insight.gainDb, insight.q) : 0.0f;
    const auto staticGain = juce::jlimit ((float) -spec.cutLimitDb, (float) spec.boostLimitDb, insight.gainDb);

    setParameterValue (id ("freq"), hz);
    setParameterValue (id ("width"), width);
    setParameterValue (id ("gain"), dynamicCut ? 0.0f : staticGain);
    setParameterValue (id ("on"), 1.0f);
    setParameterValue (id ("dyn"), dynamicCut ? 1.0f : 0.0f);

    if (dynamicCut)
    {
        // Learning is requested last, when the band is already on, dynamic and at its new
        // frequency.
        setParameterValue (id ("dsens"), 0.5f);
        requestLearn (band);
    }

    if (insight.hasAirShelf)
    {
        const auto& air = bandParams[(size_t) airShelfBand];

        // The second move is optional: it is made only if the air band is off or practically flat,
        // so a shelf the user has set is left alone. The return value does not tell whether it was
        // made.
        if (std::abs (air.gain->load()) < freeGainDb || air.on->load() < 0.5f)
        {
            const auto airId = [] (const char* name)
            { return vk05::bandParamId (airShelfBand, name); };

            setParameterValue (airId ("freq"), juce::jlimit (1500.0f, 12000.0f, insight.airFrequencyHz));
            setParameterValue (airId ("width"), 0.0f);
            setParameterValue (airId ("gain"), insight.airGainDb);
            setParameterValue (airId ("on"), 1.0f);
        }
    }

    // Names the band of the main move only, which is also the one whose settings markApplied
    // records.
    return band;
}

//==============================================================================
void Vk05AudioProcessor::startAudition (const velk::Insight& insight)
{
    if (insight.suppressed)
        return;

    // The rate the audio path runs at; it is set by prepareToPlay.
    const double rate = sampleRate.load();
    // 48 kHz stands in as long as no sample rate is known, since the filter design needs one above
    // zero.
    const auto coeffs = velk::designAuditionFilter (insight, rate > 0.0 ? rate : 48000.0);
    // A lift of 12 dB gives a factor of about 3.98. Values of -100 dB or less give silence, and so
    // does NaN, because the comparison fails.
    const float gain = insight.auditionGainDb > -100.0f ? std::pow (10.0f, insight.auditionGainDb / 20.0f) : 0.0f;

    {
        // Filter and gain are replaced under one lock, so a reader that takes it never pairs the
        // new filter with the old gain.
        const juce::SpinLock::ScopedLockType lock (auditionLock);
        auditionCoeffs = coeffs;
        auditionGain = gain;
    }

    // Raised after the data is in place and before the audition goes active, so whoever sees it
    // active can also see that the filter is new.
    auditionGeneration.fetch_add (1);
    auditionActive.store (true);
}

void Vk05AudioProcessor::stopAudition()
{
    auditionActive.store (false);
}

//==============================================================================
int Vk05AudioProcessor::getAppliedTarget (int area) const
{
    // Looked up under the generation of the findings now published; -1 is returned when the
    // recorded settings no longer hold.
    const auto mark = insightMarks.getApplied (insightsGeneration.load(), area);
    return mark.stillHeld() ? mark.target : -1;
}

// Call it after applyInsight, because it records the normalised values the parameters have at this
// moment. The air shelf and the dynamic sensitivity are not among them, so later edits to those do
// not affect the mark.
void Vk05AudioProcessor::markApplied (int area, int target)
{
    juce::StringArray ids;

    if (target == highPassTarget)
        ids = { "hp_freq", "hp_on" };
    else if (target == lowPassTarget)
        ids = { "lp_freq", "lp_on" };
    else if (juce::isPositiveAndBelow (target, vk05::numBands))
        for (const auto* name : { "freq", "width", "gain", "on", "dyn" })
            ids.add (vk05::bandParamId (target, name));

    vk05::InsightMarks::Applied mark;
    // A target that is neither a filter nor a band yields no ids, and the mark is stored with -1
    // and no settings.
    mark.target = ids.isEmpty() ? -1 : target;

    for (const auto& id : ids)
    {
        if (auto* parameter = parameters.getParameter (id); parameter != nullptr && mark.numSettings < vk05::InsightMarks::maxSettings)
            mark.settings[(size_t) mark.numSettings++] = { parameter, parameter->getValue() };
    }

    // Filed under the same number getAppliedTarget passes. Once evaluateInsights raises it,
    // lookups ask for the newer generation.
    insightMarks.setApplied (insightsGeneration.load(), area, mark);
}

void Vk05AudioProcessor::carryAppliedMarks (const std::array<int, 3>& from)
{
    insightMarks.moveApplied (insightsGeneration.load(), from);
}

void Vk05AudioProcessor::clearInsightMarks()
{
    insightMarks.clear (insightsGeneration.load());
}

void Vk05AudioProcessor::markSkippedTo (int area)
{
    insightMarks.setSkippedTo (insightsGeneration.load(), area);
}

int Vk05AudioProcessor::getSkippedTo() const
{
    return insightMarks.getSkippedTo (insightsGeneration.load());
}
