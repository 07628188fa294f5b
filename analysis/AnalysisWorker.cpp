/*
 * Turns the queued input and output audio into spectra, a loudness match, display curves and
 * findings, on the thread that executes run(). Each step serves pending requests first, then
 * copies waiting samples into two rings and analyses them whenever hopSize new ones have come in.
 * A frame updates the level match, feeds a running listen and refreshes the curves of an open
 * editor. Requests arrive as atomic flags; results leave through atomics or under displayLock and
 * insightsLock. The functions at the end are the callers' side: they set flags, wake the worker or
 * copy results out.
 */
#include "processor/Vk05AudioProcessor.h"

#include "analysis/Focus.h"
#include "analysis/PeakFindings.h"
#include "analysis/ReferenceComparison.h"
#include "platform/AtomicMax.h"
#include "platform/Clock.h"
#include "processor/Parameters.h"

#include <cmath>

namespace
{
// Until this long after createdAtMs, hops are drained but not analysed and a listen request stays
// pending.
constexpr double settleMs = 5000.0;
// About -66 dB relative to an RMS of 1; the output threshold below is about -60 dB.
constexpr float silentInputRms = 0.0005f;
constexpr float silentOutputRms = 0.001f;
// Counts only frames that were added to the listen, so pauses make the wait longer than this on
// the clock.
constexpr float listenLengthSeconds = 15.0f;

int ruleSetForFocus (int raw) noexcept
{
    switch (raw)
    {
        case 1:
            return 1; // Vocal
        case 5:
            return 2; // Bass
        case 3:
        case 6:
            return 3; // Snare, Drum Bus
        case 2:
        case 4:
        case 7:
            return 4; // Guitar, Reverb, Keys
        default:
            return 0; // Mix, and anything below 0
    }
}
} // namespace

//==============================================================================
Vk05AudioProcessor::ScopedMaxTimer::ScopedMaxTimer (std::atomic<float>& targetToUse) noexcept
    : target (targetToUse),
      startTicks (vk05platform::highResolutionTicks())
{
}

Vk05AudioProcessor::ScopedMaxTimer::~ScopedMaxTimer()
{
    // takeTimingStats exchanges the target from another thread at any moment.
    vk05platform::raiseMax (target, (float) vk05platform::ticksToMicroseconds (vk05platform::highResolutionTicks() - startTicks));
}

//==============================================================================
void Vk05AudioProcessor::run()
{
    // Without audio a step still comes round after each 20 ms wait, and notify() ends that wait
    // early, so requests are served even when nothing is playing.
    while (! threadShouldExit())
    {
        // Audio faster than the analysis (an offline render) must not hold
        // requests back: a step drains only what it found, then goes round again.
        if (analysisFifo.getNumReady() == 0)
            wait (20);

        // Tested again because the request to stop may have come during the wait.
        if (! threadShouldExit())
            runAnalysisStep();
    }
}

// Serves the reset before the start: with both pending, the state goes to idle and then to
// listening, so the new listen survives. The other order would cancel it.
void Vk05AudioProcessor::runAnalysisStep()
{
    const bool settled = vk05platform::nowMilliseconds() - createdAtMs >= settleMs;

    if (settled && ! settledLogged)
    {
        settledLogged = true;
        trace->write ("worker: start-up settled, Insights may run");
    }

    if (listenResetRequest.exchange (false))
    {
        // The state last, as a listen start does: whoever sees idle sees the progress cleared.
        listenProgress.exchange (0.0f);
        listenState.exchange ((int) ListenState::idle);
    }

    // Only looked at here, not taken, so a request made before the start-up time is over is kept
    // and served by the first step after it.
    if (settled && listenStartRequest.load())
    {
        const auto startMs = vk05platform::nowMilliseconds();
        listenAccumulator.reset();
        listenElapsed = 0.0f;
        // The listen keeps its own rate: analyseHop compares each frame against it, and
        // evaluateInsights uses it to turn bins into frequencies.
        listenRate = sampleRate.load();
        listenProgress.exchange (0.0f);
        listenSeconds.exchange (0.0f);
        trace->write ("worker: listen starts (reset " + juce::String (vk05platform::nowMilliseconds() - startMs, 1) + " ms)");
        listenState.exchange ((int) ListenState::listening);

        // Taken only now, so the editor always sees the listen asked for or running.
        listenStartRequest.exchange (false);
    }

    // A finished listen is judged again from the accumulator it left behind. In the other states
    // taking the flag is enough, since the evaluation that ends a listen fetches the current
    // reference itself.
    if (referenceChanged.exchange (false) && listenState.load() == (int) ListenState::done)
        evaluateInsights();

    handOverLearnedThresholds();

    for (int toDrain = analysisFifo.getNumReady(); toDrain > 0 && ! threadShouldExit();)
    {
        // Never reads across a hop boundary, so each frame sees the rings exactly at the end of
        // its hop. With 300 samples missing from the hop and 1000 waiting, 300 are read, the frame
        // is analysed and the loop goes on with the other 700.
        const int n = juce::jmin (hopSize - hopFill, toDrain);
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        analysisFifo.prepareToRead (n, start1, size1, start2, size2);

        // One index pair serves both queues and one write position both rings, which keeps input
        // and output aligned sample for sample. Afterwards ringWritePos points at the oldest
        // sample.
        const auto copyRun = [this] (int start, int size)
        {
            for (int i = 0; i < size; ++i)
            {
                inputRing[(size_t) ringWritePos] = inputFifo[(size_t) (start + i)];
                outputRing[(size_t) ringWritePos] = outputFifo[(size_t) (start + i)];
                ringWritePos = (ringWritePos + 1) % ringSize;
            }
        };

        copyRun (start1, size1);
        copyRun (start2, size2);
        // Given back only after both runs are copied; earlier, the writer could overwrite samples
        // still being read.
        analysisFifo.finishedRead (size1 + size2);

        toDrain -= size1 + size2;
        hopFill += size1 + size2;

        if (hopFill >= hopSize)
        {
            hopFill = 0;

            // The rings are filled during start-up too, so the first analysed frame already has
            // real history behind it.
            if (settled)
            {
                const auto startTicks = vk05platform::highResolutionTicks();
                analyseHop();
                const auto ms = vk05platform::ticksToMilliseconds (vk05platform::highResolutionTicks() - startTicks);

                // The first frame is logged whatever it took, later ones only when they exceed 5
                // ms.
                if (ms > 5.0 || ! firstFrameLogged)
                {
                    firstFrameLogged = true;
                    trace->write ("worker: analysis frame " + juce::String (ms, 1) + " ms");
                }
            }
        }
    }

    // Counts steps, not frames: it rises even when no audio was waiting.
    analysisStepsDone.fetch_add (1);
}

float Vk05AudioProcessor::computeRingSpectrum (const std::vector<float>& ring, float* spectrumDb, float* spectrumPower)
{
    // Both rings go through the same FFT object and work buffer, so these calls must follow one
    // another on a single thread.
    return velk::computeRingSpectrum (analysisFft, ring.data(), ringWritePos, hannWindow.data(), fftWork.data(), spectrumDb, spectrumPower);
}

// The two spectra come first because the level match, the listen and the display all read the
// arrays they fill.
void Vk05AudioProcessor::analyseHop()
{
    const ScopedMaxTimer timer (worstFrameUs);
    const double fs = sampleRate.load();

    const float rmsIn = computeRingSpectrum (inputRing, inputSpectrumDb.data(), inputPower.data());
    const float rmsOut = computeRingSpectrum (outputRing, outputSpectrumDb.data(), outputPower.data());

    updateLevelMatch (rmsIn);

    // Either side is enough, and the output is held to the lower threshold here: an output RMS of
    // 0.0007 counts as signal for the display but is too quiet for the listen.
    const bool signalPresent = rmsOut > silentInputRms || rmsIn > silentInputRms;

    if (listenState.load() == (int) ListenState::listening && fs > 0.0)
    {
        // Frames of two rates cannot be mixed: a new rate starts the listen again.
        if (fs != listenRate)
        {
            listenAccumulator.reset();
            listenElapsed = 0.0f;
            listenRate = fs;
            listenSeconds.exchange (0.0f);
            listenProgress.exchange (0.0f);
        }

        // Frozen or quiet frames are neither averaged nor timed, so the progress stands still
        // during them.
        if (! analysisFrozen.load() && rmsOut > silentOutputRms)
        {
            listenAccumulator.addFrame (outputSpectrumDb.data());
            listenElapsed += (float) (hopSize / fs);
            listenSeconds.exchange (listenElapsed);
            listenProgress.exchange (juce::jlimit (0.0f, 1.0f, listenElapsed / listenLengthSeconds));

            if (listenElapsed >= listenLengthSeconds)
            {
                // Findings are published before the state changes, so whoever sees done also finds
                // the results in place.
                evaluateInsights();
                listenState.exchange ((int) ListenState::done);
            }
        }
    }

    if (editorOpen.load() && ! analysisFrozen.load())
        updateDisplay (signalPresent);
}

// Keeps slow averages of weighted input and output power and publishes their ratio in dB. Each
// early return leaves the averages and the last published value as they were.
void Vk05AudioProcessor::updateLevelMatch (float rmsIn)
{
    const double fs = sampleRate.load();

    if (auditionActive.load())
    {
        // Set anew on every hop of an audition, so counting down begins when it ends and skips
        // just over a second. At 48 kHz with a hop of 1024 that would be 1 + 46 = 47 hops.
        levelHoldHops = 1 + (int) std::floor (fs / hopSize);
        return;
    }

    if (levelHoldHops > 0)
    {
        --levelHoldHops;
        return;
    }

    if (rmsIn <= silentInputRms || ! (fs > 0.0))
        return;

    // Reached only with signal present, so a reset asked for in silence waits for sound. The
    // weights are rebuilt only in here, so a new sample rate takes effect on them with the next
    // reset.
    if (levelMatchResetRequest.exchange (false))
    {
        levelInputPower = levelOutputPower = 0.0;

        if (levelWeightsRate != fs)
        {
            // Power weights close in shape to the K-weighting of loudness meters: a shelf rising
            // from 0 dB to +4 dB around 1.5 kHz, times a steep low cut that halves the power at 38
            // Hz. At 1500 Hz the shelf factor is 1 + 1.512 / 2 = 1.756, about +2.4 dB.
            const double k = std::pow (10.0, 0.4) - 1.0;

            for (int i = 1; i < velk::spectrumBinCount; ++i)
            {
                const double f = i * fs / velk::spectrumFftSize;
                const double h = std::pow (f / 38.0, 4.0);
                levelWeights[(size_t) i] = (float) ((k * f * f / (f * f + 1500.0 * 1500.0) + 1.0) * h / (h + 1.0));
            }

            levelWeightsRate = fs;
        }
    }

    double pIn = 0.0, pOut = 0.0;

    for (int i = 1; i < velk::spectrumBinCount; ++i)
    {
        const double w = levelWeights[(size_t) i];
        pIn += w * inputPower[(size_t) i];
        pOut += w * outputPower[(size_t) i];
    }

    // One NaN or infinity let into the running averages would stay there until the next reset.
    if (! std::isfinite (pIn) || ! std::isfinite (pOut))
        return;

    // The first frame after a reset is taken whole; later ones are blended in with a time constant
    // of about 3 seconds. Powers are averaged rather than dB, so loud passages weigh most.
    if (levelInputPower > 0.0)
    {
        const double c = hopSize / (3.0 * fs);
        pIn = levelInputPower + c * (pIn - levelInputPower);
        pOut = levelOutputPower + c * (pOut - levelOutputPower);
    }

    levelInputPower = pIn;
    levelOutputPower = pOut;

    // Keeps the division and the logarithm away from zero. Four times the input power at the
    // output gives about +6 dB, so a positive value means the output is louder.
    if (pIn > 1e-20 && pOut > 1e-20)
    {
        const auto db = (float) juce::jlimit (-36.0, 36.0, 10.0 * std::log10 (pOut / pIn));

        if (std::isfinite (db))
            levelMatchDb.exchange (db);
    }
}

void Vk05AudioProcessor::updateDisplay (bool signalPresent)
{
    // Averages power over the bins from one map entry to the next, both included, so a point has
    // at least one bin even where entries coincide. The map needs displayPoints + 1 entries. Its
    // entries are loaded one by one and may belong to different updates; the limits keep lo <= hi
    // and inside the spectrum. The added 1e-14 puts the floor at -140 dB.
    const auto pointDb = [this] (const std::vector<float>& spectrum, int p)
    {
        const int lo = juce::jlimit (0, velk::spectrumBinCount - 1, displayBinMap[(size_t) p].load (std::memory_order_relaxed));
        const int hi = juce::jlimit (lo, velk::spectrumBinCount - 1, displayBinMap[(size_t) p + 1].load (std::memory_order_relaxed));
        double sum = 0.0;

        for (int bin = lo; bin <= hi; ++bin)
            sum += spectrum[(size_t) bin];

        return (float) (10.0 * std::log10 (sum / (hi - lo + 1) + 1e-14));
    };

    for (int p = 0; p < displayPoints; ++p)
    {
        displayPointInDb[(size_t) p] = pointDb (inputPower, p);
        displayPointOutDb[(size_t) p] = pointDb (outputPower, p);
    }

    // Smooths twice: over up to 15 neighbouring points, then over time by moving 18% of the way
    // per frame. Point 0 has only points 0 to 7 to average. After ten frames about 14% of a sudden
    // change is still to come.
    const auto smooth = [] (const std::vector<float>& points, std::vector<float>& smoothed)
    {
        for (int p = 0; p < displayPoints; ++p)
        {
            const int from = juce::jmax (p - 7, 0), to = juce::jmin (p + 7, displayPoints - 1);
            double sum = 0.0;

            for (int q = from; q <= to; ++q)
                sum += points[(size_t) q];

            const auto mean = (float) (sum / (to - from + 1));
            smoothed[(size_t) p] += 0.18f * (mean - smoothed[(size_t) p]);
        }
    };

    smooth (displayPointInDb, smoothedInputDb);
    smooth (displayPointOutDb, smoothedOutputDb);

    // Taken only for the copies, after all the arithmetic, to keep the time short in which
    // pullDisplaySpectra would miss out.
    const juce::SpinLock::ScopedLockType lock (displayLock);
    std::copy (smoothedInputDb.begin(), smoothedInputDb.end(), displaySpectra.inputDb);
    std::copy (smoothedOutputDb.begin(), smoothedOutputDb.end(), displaySpectra.outputDb);
    displaySpectra.signalPresent = signalPresent;
    displayFresh = true;
}

void Vk05AudioProcessor::evaluateInsights()
{
    // Held locally for the whole evaluation, so the choice of rules and the comparison see the
    // same profile even if another is loaded meanwhile.
    const auto reference = getReferenceProfile();
    const auto startTicks = vk05platform::highResolutionTicks();

    // A finished listen may be judged again later (a new reference), after a
    // rate change: its bins keep the rate they were taken at.
    const double fs = listenRate > 0.0 ? listenRate : sampleRate.load();

    const int raw = (int) focus->load();
    const int focusIndex = raw < 0 ? 0 : juce::jmin (raw, 7);
    const int ruleSet = ruleSetForFocus (raw);
    const bool useReference = reference != nullptr && velk::focusUsesReference (raw);
    const velk::InsightOptions options;

    velk::InsightSet three {};
    std::vector<velk::Insight> list;

    if (useReference)
    {
        // The reference comparison fills the three records; the full list stays empty.
        three = velk::compareWithReference (options, listenAccumulator, focusIndex, fs, reference.get());
    }
    else
    {
        // Peaks and holes: a hole silences the peaks near it; the first three of the list are shown.
        list = velk::mergePeakAndHoleFindings (velk::findPeakInsights (options, listenAccumulator, ruleSet, fs),
                                               velk::findHoleInsights (listenAccumulator, fs));

        for (size_t i = 0; i < three.size() && i < list.size(); ++i)
            three[i] = list[i];
    }

    evaluateUs.exchange ((float) vk05platform::ticksToMicroseconds (vk05platform::highResolutionTicks() - startTicks));

    {
        // The findings and the flag saying which rules made them change together;
        // getCurrentInsights relies on that flag to choose what to return.
        const juce::SpinLock::ScopedLockType lock (insightsLock);
        currentInsights = three;
        allInsights = std::move (list);
        usesPeakRules = ! useReference;
    }

    // Raised after publishing, so a reader that sees the new number gets findings at least that
    // recent.
    insightsGeneration.fetch_add (1);
    trace->write ("worker: Insights evaluated in " + juce::String (evaluateUs.load() / 1000.0f, 1) + " ms");
}

//==============================================================================
bool Vk05AudioProcessor::pullDisplaySpectra (DisplaySpectra& destination)
{
    // Never waits for the worker. If the lock is busy, displayFresh stays set and the next call
    // can fetch the curves.
    const juce::SpinLock::ScopedTryLockType lock (displayLock);

    if (! lock.isLocked() || ! displayFresh)
        return false;

    destination = displaySpectra;
    displayFresh = false;
    return true;
}

void Vk05AudioProcessor::setInsightsEnabled (bool on)
{
    trace->write (on ? "Insights on" : "Insights off");
    parameters.state.setProperty ("insights", on, nullptr);

    // Switching off also drops the listen and ends any audition; switching on only stores the
    // setting. The null undo manager keeps the property out of the undo history.
    if (! on)
    {
        listenResetRequest.store (true);
        notify();
        auditionActive.store (false);
    }
}

int Vk05AudioProcessor::getFocusIndex() const
{
    return juce::jlimit (0, 7, (int) focus->load());
}

void Vk05AudioProcessor::requestListenReset()
{
    listenResetRequest.store (true);
    notify();
}

void Vk05AudioProcessor::startListening()
{
    {
        // Dismissals belong to one listen: left in place, they would hide findings of the new one.
        const juce::SpinLock::ScopedLockType lock (insightsLock);
        dismissedHz.clear();
    }

    listenStartRequest.store (true);
    notify();
}
