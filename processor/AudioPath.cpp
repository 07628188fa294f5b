/*
 * Runs the audio through the equaliser and keeps the meters, analysis FIFO and timing figures fed.
 * prepareToPlay() sets the smoothing rates and starting state; processBlock() then works in
 * chunks. Each chunk runs the dynamic detectors, lets updateFilters() move the coefficients,
 * applies the input gain, runs a list of filter stages over shared frames, and mixes in audition,
 * output gain, COMPARE and bypass. Controls arrive from other threads through atomics, and the
 * audition coefficients through a lock that is only tried. A chunk that yields a non-finite sample
 * makes all filter states start again from zero.
 */
#include "processor/Vk05AudioProcessor.h"

#include "platform/AtomicMax.h"
#include "platform/Clock.h"
#include "processor/StereoFrames.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
double decayPerSample (double sampleRate, double seconds) noexcept
{
    // After the given time the remaining distance to the target is 1/e, about 37 %. At 48 kHz,
    // 0.020 s is 960 samples.
    return std::exp (-1.0 / (sampleRate * seconds));
}

double gainFromDb (double db) noexcept
{
    // -100 dB and below is true silence, not a tiny gain; a NaN fails the comparison and gives 0
    // as well.
    return db > -100.0 ? std::pow (10.0, db / 20.0) : 0.0;
}

// The level match comes from another thread; whatever it holds, COMPARE gets a finite gain.
double compareGainFromDb (float levelMatchDb) noexcept
{
    if (! std::isfinite (levelMatchDb))
        return 1.0;

    // A finite dB value can still be too large for a float: 1000 dB would be a gain of 1e50, so
    // the result is checked again after narrowing.
    const auto gain = gainFromDb (levelMatchDb);
    return std::isfinite ((float) gain) ? gain : 1.0;
}

constexpr float maxInputLevel = 1000.0f;

void stepSmoother (vk05::OnePoleSmoother& s) noexcept
{
    // The decay alone would only creep towards the target. Snapping within 1e-5 makes the two
    // exactly equal, which isSettled() and the constant path in processBlock() depend on.
    if (s.current != s.target)
    {
        s.current = s.target + (s.current - s.target) * s.coeff;

        if (std::abs (s.current - s.target) < 1e-5)
            s.current = s.target;
    }
}

float rampToward (float ramp, bool on, float step) noexcept
{
    // Clamping lands the ramp on exactly 0 or 1, so fillRamp() may test for its end with ==.
    return juce::jlimit (0.0f, 1.0f, on ? ramp + step : ramp - step);
}

// A ramp's value at every sample of a chunk; returns the last. A ramp at rest
// at its end stays there, which spares the per-sample steps.
float fillRamp (float ramp, bool on, float step, vk05::ChunkValues& chunkValues, int numSamples) noexcept
{
    if (ramp == (on ? 1.0f : 0.0f))
    {
        chunkValues.fill (ramp);
        return ramp;
    }

    auto* values = chunkValues.perSample();

    for (int j = 0; j < numSamples; ++j)
        values[j] = ramp = rampToward (ramp, on, step);

    return ramp;
}

// A ramp runs one way within a chunk, so its ends bound it.
bool anyAbove (const float* ramp, int numSamples, float limit) noexcept
{
    // Reads the first and last values, so numSamples must be at least 1; processBlock() returns
    // early on an empty block and so never passes 0.
    return ramp[0] > limit || ramp[numSamples - 1] > limit;
}

bool anyBelow (const float* ramp, int numSamples, float limit) noexcept
{
    return ramp[0] < limit || ramp[numSamples - 1] < limit;
}

bool allAbove (const float* ramp, int numSamples, float limit) noexcept
{
    return ramp[0] > limit && ramp[numSamples - 1] > limit;
}

// A band's gain and width part of its design, made again only when they change.
const vk05::BandShape& shapeOf (vk05::BandShape& cached, int band, double gainDb, double width) noexcept
{
    // The comparison is exact. While only the frequency glides, the cached shape serves every
    // chunk; a gliding gain or width makes a new one each time.
    if (! (cached.band == band && cached.gainDb == gainDb && cached.width == width))
        cached = vk05::makeBandShape (band, gainDb, width);

    return cached;
}

// OnePoleSmoother::advance over a chunk, with the decay's power from the table.
forcedinline bool advanceChunk (vk05::OnePoleSmoother& s, vk05::ChunkPowers& powers, int numSamples) noexcept
{
    // The result tells the caller whether new coefficients are needed. A settled smoother is left
    // alone, which also covers the initialising call with 0 samples, where current already equals
    // target.
    return s.current != s.target && s.advanceBy (powers.of (s.coeff, numSamples));
}

bool isSettled (const vk05::OnePoleSmoother& s) noexcept
{
    return s.current == s.target;
}

bool sameBits (float a, float b) noexcept
{
    // Unlike ==, this tells -0 from +0 and finds a NaN equal to itself when the bits match.
    uint32_t x, y;
    std::memcpy (&x, &a, sizeof (x));
    std::memcpy (&y, &b, sizeof (y));
    return x == y;
}
} // namespace

//==============================================================================
Vk05AudioProcessor::BlockTimer::BlockTimer (Vk05AudioProcessor& ownerToUse, int samples) noexcept
    : owner (ownerToUse),
      startTicks (owner.blockClock()),
      numSamples (samples)
{
}

Vk05AudioProcessor::BlockTimer::~BlockTimer()
{
    // Running in the destructor, this also times the early return of processBlock().
    const auto elapsedUs = (float) vk05platform::ticksToMicroseconds (owner.blockClock() - startTicks);
    const auto rate = owner.sampleRate.load (std::memory_order_relaxed);

    vk05platform::raiseMax (owner.maxBlockUs, elapsedUs);
    owner.blocks.fetch_add (1, std::memory_order_relaxed);
    owner.blockSize.store (numSamples, std::memory_order_relaxed);

    if (rate > 0.0 && numSamples > 0)
    {
        // 480 samples at 48 kHz give a budget of 10000 us, and a block that takes more than half
        // of it, 5000 us, counts as an overload.
        const auto budgetUs = (float) (numSamples * 1000000.0 / rate);
        owner.blockBudgetUs.store (budgetUs, std::memory_order_relaxed);

        const bool overloaded = elapsedUs > budgetUs * 0.5f;

        if (overloaded)
            owner.overloads.fetch_add (1, std::memory_order_relaxed);

        float lateUs = 0.0f;

        // 0 means that no earlier block has started since prepareToPlay(). Otherwise lateness is
        // the gap between two starts less the budget: 12000 us against 10000 us is 2000 us late,
        // and an early start gives a negative figure.
        if (owner.lastBlockStartTicks != 0)
        {
            lateUs = (float) vk05platform::ticksToMicroseconds (startTicks - owner.lastBlockStartTicks) - budgetUs;
            vk05platform::raiseMax (owner.maxLateUs, lateUs);
        }

        owner.trace->recordAudioBlock (elapsedUs, lateUs, budgetUs, overloaded);
    }

    owner.lastBlockStartTicks = startTicks;
}

//==============================================================================
void Vk05AudioProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    trace->write ("prepareToPlay " + juce::String (newSampleRate) + " Hz, block " + juce::String (maximumExpectedSamplesPerBlock));

    // Stored first because updateFilters(), called further down, reads the rate from here.
    sampleRate.store (newSampleRate);
    cascadeKernel = vk05::fastestCascadeKernel();

    // The gap since the last block before the re-prepare is no lateness.
    lastBlockStartTicks = 0;

    for (auto& s : bandSmoothing)
    {
        s.logFrequency.coeff = decayPerSample (newSampleRate, 0.030);
        s.gainDb.coeff = decayPerSample (newSampleRate, 0.025);
        s.width.coeff = decayPerSample (newSampleRate, 0.025);
    }

    for (size_t k = 0; k < (size_t) vk05::numBands; ++k)
    {
        // The detector needs the new rate before setTiming() is called again with its existing
        // slowness.
        auto& detector = detectors[k];
        detector.sampleRate = newSampleRate;
        detector.reset();
        detector.setTiming (detector.slowness);
        lastSideChainHz[k] = 0.0;
        lastSlowness[k] = -1.0;
        dynamicOffsetDb[k].store (0.0f);
    }

    hpLogFrequency.coeff = decayPerSample (newSampleRate, 0.030);
    lpLogFrequency.coeff = decayPerSample (newSampleRate, 0.030);
    inputGainSmoother.coeff = decayPerSample (newSampleRate, 0.020);
    outputGainSmoother.coeff = decayPerSample (newSampleRate, 0.020);
    bypassSmoother.coeff = decayPerSample (newSampleRate, 0.010);
    compareGainSmoother.coeff = decayPerSample (newSampleRate, 0.060);

    // COMPARE starts at its end state, both gain and ramp, so playback does not open with a fade.
    compareGainSmoother.current = compareGainSmoother.target = compareGainFromDb (levelMatchDb.load());
    compareRamp = compareOn.load() ? 1.0f : 0.0f;

    levelMatchResetRequest.store (true);
    resetFilterStates();

    hearRamp = 0.0f;
    // A block that sees any generation other than -1 will copy the audition coefficients afresh.
    auditionSeenGeneration = -1;
    bandOn.fill (false);

    // With initialise set, the smoothers jump to their parameters and every filter that can run is
    // designed for the new rate. The reset above has to come first, as it clears the dynamic state
    // that this call then fills in.
    updateFilters (0, true);

    bypassSmoother.current = bypassSmoother.target = (bypass != nullptr && bypass->get()) ? 1.0 : 0.0;
    inputGainSmoother.current = inputGainSmoother.target = gainFromDb (input->load());
    outputGainSmoother.current = outputGainSmoother.target = 1.0;

    for (int j = 0; j < displayBinMapSize; ++j)
    {
        // Positions are spaced logarithmically from 20 Hz at j = 0 to 20 kHz at j = 512. At 48 kHz
        // these ends fall on bins 3 and 3413. At 32 kHz the upper end would be 5120 and is held at
        // 4095; bin 0 is never used.
        const auto bin = juce::roundToInt (20.0 * std::pow (1000.0, j / 512.0) * 8192.0 / newSampleRate);
        displayBinMap[(size_t) j].store (juce::jlimit (1, 4095, bin), std::memory_order_relaxed);
    }
}

//==============================================================================
void Vk05AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    BlockTimer timer (*this, n);

    // Only channels that exist both in the buffer and as inputs are processed. With one input and
    // a two-channel buffer, c is 1 and the loop below silences channel 1, which might otherwise
    // hold leftovers.
    const int c = juce::jmin (buffer.getNumChannels(), getTotalNumInputChannels(), numChannels);

    for (int channel = juce::jmax (c, 0); channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, n);

    if (c <= 0 || n <= 0)
        return;

    const double fs = sampleRate.load (std::memory_order_relaxed);
    const float inputDb = input->load (std::memory_order_relaxed);
    // With the link on, the output takes back what the input adds: input +6 dB and output 0 dB
    // give an output gain of -6 dB.
    const float outputDb = output->load (std::memory_order_relaxed) - (link->load (std::memory_order_relaxed) > 0.5f ? inputDb : 0.0f);

    bypassSmoother.target = (bypass != nullptr && bypass->get()) ? 1.0 : 0.0;
    inputGainSmoother.target = gainFromDb (inputDb);
    outputGainSmoother.target = gainFromDb (outputDb);
    const bool hpIsOn = hpOn->load (std::memory_order_relaxed) > 0.5f;
    const bool lpIsOn = lpOn->load (std::memory_order_relaxed) > 0.5f;
    const bool hear = auditionActive.load (std::memory_order_relaxed);
    const bool compare = compareOn.load (std::memory_order_relaxed);
    compareGainSmoother.target = compareGainFromDb (levelMatchDb.load (std::memory_order_relaxed));

    const auto generation = auditionGeneration.load (std::memory_order_acquire);

    if (generation != auditionSeenGeneration)
    {
        // The audio thread must not wait for the thread that writes the coefficients. If the lock
        // is taken, the old ones stay in use and, as the seen generation is not updated, the next
        // block tries again.
        const juce::SpinLock::ScopedTryLockType lock (auditionLock);

        if (lock.isLocked())
        {
            for (auto& stage : auditionFilters)
                stage.setCoefficients (auditionCoeffs);

            auditionGainInUse = auditionGain;
            auditionSeenGeneration = generation;
        }
    }

    // The FIFO is filled only while something needs it: an open editor, a running listen or a
    // dynamic band that is on.
    bool feed = editorOpen.load (std::memory_order_relaxed)
                || listenState.load (std::memory_order_relaxed) == (int) ListenState::listening;

    for (const auto& p : bandParams)
        feed = feed || isDynamicAndOn (p);

    float* const left = buffer.getWritePointer (0);
    // In mono both pointers name the same channel, so the detectors always get two valid ones.
    float* const right = c > 1 ? buffer.getWritePointer (1) : left;

    // Linear steps per sample: a full fade takes 480 samples at 48 kHz for the 10 ms ramps and 960
    // for the 20 ms ones.
    const auto rampStep10 = (float) (1.0 / (fs * 0.010));
    const auto rampStep20 = (float) (1.0 / (fs * 0.020));
    float blockInputPeak = 0.0f, blockOutputPeak = 0.0f;

    for (int p = 0; p < n; p += chunkSize)
    {
        const int m = juce::jmin (chunkSize, n - p);

        // The detectors must see the input before the end of this loop overwrites the same
        // samples. updateFilters() also has to run before the ramps are filled, because it sets
        // bandOn for this chunk.
        runDynamicDetectors (left + p, right + p, m, (float) inputGainSmoother.current);
        updateFilters (m, false);

        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;

        if (feed)
            analysisFifo.prepareToWrite (m, start1, size1, start2, size2);

        // When the FIFO is nearly full it grants fewer than m places; the remaining samples are
        // left out of the analysis and the audio is unaffected. Without feed all sizes stay 0 and
        // the FIFO loops do nothing.
        const int reserved = size1 + size2;
        bool chunkNeedsReset = false;
        auto& at = chunk;

        // The block-wide state, advanced once per sample, for every sample of the chunk.
        if (isSettled (inputGainSmoother) && isSettled (outputGainSmoother) && isSettled (bypassSmoother) && isSettled (compareGainSmoother))
        {
            at.inGain.fill ((float) inputGainSmoother.current);
            at.outGain.fill ((float) outputGainSmoother.current);
            at.bypass.fill ((float) bypassSmoother.current);
            at.compareGain.fill ((float) compareGainSmoother.current);
        }
        else
        {
            auto* inGain = at.inGain.perSample();
            auto* outGain = at.outGain.perSample();
            auto* bypassAmount = at.bypass.perSample();
            auto* compareGain = at.compareGain.perSample();

            // One moving smoother is enough to send all four through this loop; a settled one just
            // repeats its value.
            for (int j = 0; j < m; ++j)
            {
                stepSmoother (inputGainSmoother);
                stepSmoother (outputGainSmoother);
                stepSmoother (bypassSmoother);
                stepSmoother (compareGainSmoother);

                inGain[j] = (float) inputGainSmoother.current;
                outGain[j] = (float) outputGainSmoother.current;
                bypassAmount[j] = (float) bypassSmoother.current;
                compareGain[j] = (float) compareGainSmoother.current;
            }
        }

        for (int k = 0; k < vk05::numBands; ++k)
            bandRamp[(size_t) k] = fillRamp (bandRamp[(size_t) k], bandOn[(size_t) k], rampStep10, at.bandRamp[k], m);

        hpRamp = fillRamp (hpRamp, hpIsOn, rampStep10, at.hpRamp, m);
        lpRamp = fillRamp (lpRamp, lpIsOn, rampStep10, at.lpRamp, m);
        hearRamp = fillRamp (hearRamp, hear, rampStep20, at.hearRamp, m);
        compareRamp = fillRamp (compareRamp, compare, rampStep20, at.compareRamp, m);

        // Input gain, in frames of two lanes; a mono buffer repeats its channel in the unused lane.
        bool negativeZero = false;

        if (c == 2)
        {
            negativeZero = vk05::readStereoInput (left + p, right + p, m, at.inGain, maxInputLevel, at.dry, at.level, at.frames, blockInputPeak);
        }
        else
        {
            for (int j = 0; j < m; ++j)
            {
                float x = left[p + j];

                if (! std::isfinite (x))
                    x = 0.0f;

                // Nothing real is louder than +60 dBFS; garbage such as 1e30 would
                // leave the filters ringing at absurd levels for seconds.
                const float heard = juce::jlimit (-maxInputLevel, maxInputLevel, x);

                const float y = heard * at.inGain[j];
                blockInputPeak = juce::jmax (blockInputPeak, std::abs (y));

                // Three versions are kept: dry, before the limit and the gain, for bypass; level,
                // after both, for COMPARE and the FIFO; and frames, which the filters change in
                // place.
                at.dry[2 * j] = x;
                at.level[2 * j] = y;
                at.frames[2 * j] = at.frames[2 * j + 1] = y;
                // A -0 can come from the input or from a negative sample times a gain of 0.
                negativeZero = negativeZero || (y == 0.0f && std::signbit (y));
            }
        }

        // The chain of this chunk: a filter that is off for the whole chunk is
        // cleared (or, for a dynamic filter, left as it is) and not run.
        int numStages = 0;

        // A flat band at rest passes its input unchanged, as long as no section
        // ran before it and no sample is -0 (which its + 0 would make +0).
        bool leadingFlatPasses = ! negativeZero;

        // Without a modes array the single mode holds for the whole chunk, otherwise each sample
        // has its own. The stage keeps only pointers, so the arrays must stay unchanged until
        // runSectionCascade() has finished.
        const auto addStage = [&] (vk05::StereoSection& section, const vk05::StageMode* modes, const float* weights, vk05::StageMode mode = vk05::StageMode::replace)
        {
            at.stages[numStages++] = { &section, modes, weights, mode };
            leadingFlatPasses = false;
        };

        // The cut filters always crossfade, even at a ramp of 1.
        const auto addCutFilter = [&] (vk05::StereoSection& section, const float* ramps)
        {
            if (! anyAbove (ramps, m, 0.0f))
            {
                // Clearing an idle filter means that it fades in from silence later, not from the
                // remains of old audio.
                section.resetChannels (c);
                return;
            }

            if (allAbove (ramps, m, 0.0f))
            {
                addStage (section, nullptr, ramps, vk05::StageMode::mix);
                return;
            }

            // Each stage uses the row of its own number, so the row must be picked before
            // addStage() counts up.
            auto* modes = at.modes[numStages];

            for (int j = 0; j < m; ++j)
                modes[j] = ramps[j] > 0.0f ? vk05::StageMode::mix : vk05::StageMode::passAndClear;

            addStage (section, modes, ramps);
        };

        addCutFilter (hpFilter, at.hpRamp);

        for (int k = 0; k < vk05::numBands; ++k)
        {
            const float* r = at.bandRamp[k];

            if (! anyAbove (r, m, 0.0f))
            {
                // The continue also leaves out the band's dynamic stage.
                bandFilters[k].resetChannels (c);
                continue;
            }

            const bool fullyOn = ! anyBelow (r, m, 1.0f);

            if (fullyOn)
            {
                // A band is skipped only while the stage list is empty; behind any earlier stage,
                // even a flat band is run, since that stage may produce a -0.
                if (! (leadingFlatPasses && bandFilters[k].passesUnchanged (c)))
                    addStage (bandFilters[k], nullptr, r, vk05::StageMode::replace);
            }
            else
            {
                auto* modes = at.modes[numStages];

                for (int j = 0; j < m; ++j)
                    modes[j] = r[j] <= 0.0f ? vk05::StageMode::passAndClear
                                            : (r[j] >= 1.0f ? vk05::StageMode::replace : vk05::StageMode::mix);

                addStage (bandFilters[k], modes, r);
            }

            if (dynActive[(size_t) k])
            {
                const float prev = dynAmountPrev[(size_t) k];
                const float next = dynAmount[(size_t) k];
                auto* amounts = at.weights[numStages];

                // The amount moves linearly to its new value and reaches it on the last sample, so
                // the next chunk joins without a step. From 0 to 0.4 over 4 samples it is 0.1,
                // 0.2, 0.3 and 0.4, each then scaled by the band's own fade.
                for (int j = 0; j < m; ++j)
                    amounts[j] = (prev + (next - prev) * (float) (j + 1) / (float) m) * r[j];

                if (fullyOn)
                {
                    addStage (dynFilters[k], nullptr, amounts, vk05::StageMode::mix);
                }
                else
                {
                    auto* modes = at.modes[numStages];

                    // At a ramp of 0 the dynamic filter holds its state, where the band's own
                    // filter above clears it.
                    for (int j = 0; j < m; ++j)
                        modes[j] = r[j] <= 0.0f ? vk05::StageMode::passAndHold : vk05::StageMode::mix;

                    addStage (dynFilters[k], modes, amounts);
                }
            }
        }

        addCutFilter (lpFilter, at.lpRamp);

        vk05::runSectionCascade (at.stages, numStages, at.frames, m, c, cascadeKernel, &cascadePacking);

        // The audition filters work on the finished chain. auditionClearedChannels remembers how
        // many channels are already clear, so after the fade-out they are reset once and not in
        // every following chunk.
        if (anyAbove (at.hearRamp, m, 0.0f))
        {
            vk05::runAuditionPair (auditionFilters[0], auditionFilters[1], at.hearRamp, auditionGainInUse, at.frames, m, c);
            auditionClearedChannels = 0;
        }
        else if (auditionClearedChannels < c)
        {
            auditionFilters[0].resetChannels (c);
            auditionFilters[1].resetChannels (c);
            auditionClearedChannels = c;
        }

        // Output gain, COMPARE and bypass.
        // Each channel's sample after the input gain and after the output gain, summed for the FIFO.
        float inputSums[chunkSize], outputSums[chunkSize];

        // Starting from 0.0f turns a -0 into +0.
        for (int j = 0; j < reserved; ++j)
            inputSums[j] = c == 2 ? (0.0f + at.level[2 * j]) + at.level[2 * j + 1] : 0.0f + at.level[2 * j];

        if (c == 2)
        {
            chunkNeedsReset = vk05::writeStereoOutput (at.frames, at.dry, at.level, m, at.outGain, at.compareGain, at.compareRamp, at.bypass, left + p, right + p, outputSums, reserved, blockOutputPeak);
        }
        else
        {
            for (int j = 0; j < m; ++j)
            {
                const float x = at.dry[2 * j];
                float y = at.frames[2 * j] * at.outGain[j];

                // The bad sample becomes silence at once, but the filters may still hold the bad
                // value, so their reset is asked for as well.
                if (! std::isfinite (y))
                {
                    y = 0.0f;
                    chunkNeedsReset = true;
                }

                // Taken before COMPARE and bypass are mixed in, so the analysis keeps showing the
                // processed sound while either is on.
                if (j < reserved)
                    outputSums[j] = 0.0f + y;

                // The unfiltered signal comes in at the matched gain; at a ramp of 1 it replaces
                // the processed one.
                if (at.compareRamp[j] > 0.0f)
                    y = y + (at.level[2 * j] * at.compareGain[j] - y) * at.compareRamp[j];

                // y + (x - y) x 1 can differ from x in the last bit: full bypass is exact.
                const float out = at.bypass[j] >= 1.0f ? x : y + (x - y) * at.bypass[j];
                left[p + j] = out;
                blockOutputPeak = juce::jmax (blockOutputPeak, std::abs (out));
            }
        }

        for (int j = 0; j < reserved; ++j)
        {
            // The FIFO grants up to two stretches, the second after the wrap. With size1 = 10,
            // sample 12 goes to start2 + 2. Dividing by c stores the average of the channels.
            const int index = j < size1 ? start1 + j : start2 + (j - size1);
            inputFifo[(size_t) index] = inputSums[j] / (float) c;
            outputFifo[(size_t) index] = outputSums[j] / (float) c;
        }

        // Published only after the samples are written, and with the number granted, not m.
        if (feed)
            analysisFifo.finishedWrite (reserved);

        // Left until the whole chunk is written, so the next chunk starts with clean states.
        if (chunkNeedsReset)
            resetFilterStates();
    }

    for (int k = 0; k < vk05::numBands; ++k)
    {
        bandFilters[k].flushTinyStates();
        dynFilters[k].flushTinyStates();
    }

    // Gathered over the block first, so the shared peaks are touched once per block and not per
    // sample.
    vk05platform::raiseMax (inputPeak, blockInputPeak);
    vk05platform::raiseMax (outputPeak, blockOutputPeak);
}

//==============================================================================
void Vk05AudioProcessor::updateFilters (int numSamples, bool initialise) noexcept
{
    const double fs = sampleRate.load (std::memory_order_relaxed);

    for (int k = 0; k < vk05::numBands; ++k)
    {
        const auto index = (size_t) k;
        const auto& params = bandParams[index];
        auto& smoothing = bandSmoothing[index];

        const float freqValue = params.freq->load (std::memory_order_relaxed);
        const float gainValue = params.gain->load (std::memory_order_relaxed);
        const float widthValue = valueOr (params.width, 0.0f);
        const float onValue = params.on->load (std::memory_order_relaxed);
        const float dynValue = valueOr (params.dyn, 0.0f);
        auto& rest = bandAtRest[index];

        // A band at rest whose parameters read as before would come out of this update unchanged.
        if (! initialise && rest.valid && sameBits (rest.freq, freqValue) && sameBits (rest.gain, gainValue)
            && sameBits (rest.width, widthValue) && sameBits (rest.on, onValue) && sameBits (rest.dyn, dynValue))
            continue;

        // Frequencies glide as base-2 logarithms, which hz() undoes, so equal ratios take equal
        // distances: half way from 100 Hz to 10 kHz is 1 kHz.
        smoothing.logFrequency.target = logFrequencyParams[index].of (freqValue);
        smoothing.gainDb.target = gainValue;
        smoothing.width.target = widthValue;

        if (initialise)
        {
            smoothing.logFrequency.current = smoothing.logFrequency.target;
            smoothing.gainDb.current = smoothing.gainDb.target;
            smoothing.width.current = smoothing.width.target;
        }

        const bool on = onValue > 0.5f;
        const bool switched = initialise || on != bandOn[index];
        bandOn[index] = on;

        // Each advance gets its own statement, because inside the || below a true result would
        // keep the later smoothers from moving.
        const bool frequencyMoved = advanceChunk (smoothing.logFrequency, frequencyPowers, numSamples);
        const bool widthMoved = advanceChunk (smoothing.width, shapePowers, numSamples);
        const bool gainMoved = advanceChunk (smoothing.gainDb, shapePowers, numSamples);

        const auto hz = [&]
        { return std::exp2 (smoothing.logFrequency.current); };

        if (frequencyMoved || widthMoved || gainMoved || switched)
            bandFilters[k].setCoefficients (vk05::designBandFilter (shapeOf (bandShapes[index], k, smoothing.gainDb.current, smoothing.width.current), fs, hz()));

        float targetAmount = 0.0f;

        if (dynValue > 0.5f && on) // "on" as this chunk saw it
        {
            // The dynamic filter is always designed as a 9 dB cut, and its depth comes from how
            // much of it is mixed in. That is why a moving band gain does not matter here, while
            // frequency and width do.
            if (! dynActive[index] || frequencyMoved || widthMoved || initialise)
                dynFilters[k].setCoefficients (vk05::designBandFilter (shapeOf (dynamicShapes[index], k, -9.0, smoothing.width.current), fs, hz()));

            dynActive[index] = true;
            // An offset of -4.5 dB gives 0.5. The limit of 1.2 is reached at -10.8 dB, and a
            // positive offset gives 0.
            targetAmount = juce::jlimit (0.0f, 1.2f, -dynamicOffsetDb[index].load (std::memory_order_relaxed) / 9.0f);
        }
        else
        {
            if (dynActive[index])
            {
                // Reset once, on the change to inactive, so a later start does not replay old
                // state.
                dynFilters[k].reset();
            }

            dynActive[index] = false;
        }

        // processBlock() ramps from this value to the new amount within the chunk.
        dynAmountPrev[index] = dynAmount[index];

        if (initialise)
        {
            dynAmount[index] = targetAmount;
        }
        else if (! (dynAmount[index] == targetAmount && ! std::signbit (dynAmount[index]) && ! std::signbit (targetAmount)))
        {
            // (At the target and not -0, the glide would leave the amount as it is.)
            const auto glide = dynamicGlide.of (fs, numSamples);
            dynAmount[index] = targetAmount + (dynAmount[index] - targetAmount) * glide;

            // Without the snap the amount would only approach 0, and the band could not soon count
            // as at rest below.
            if (std::abs (dynAmount[index] - targetAmount) < 1e-4f)
                dynAmount[index] = targetAmount;
        }

        // Both amounts must be +0, since a skipped update would otherwise leave the previous
        // amount behind the current one. A band with an active dynamic filter is never at rest, as
        // its offset can change without any parameter moving.
        rest = { isSettled (smoothing.logFrequency) && isSettled (smoothing.gainDb) && isSettled (smoothing.width)
                     && ! dynActive[index] && sameBits (dynAmount[index], 0.0f) && sameBits (dynAmountPrev[index], 0.0f),
                 freqValue,
                 gainValue,
                 widthValue,
                 onValue,
                 dynValue };
    }

    // The two cut filters use the entries after those of the bands.
    hpLogFrequency.target = logFrequencyParams[vk05::numBands].of (hpFreq->load (std::memory_order_relaxed));
    lpLogFrequency.target = logFrequencyParams[vk05::numBands + 1].of (lpFreq->load (std::memory_order_relaxed));

    if (initialise)
    {
        hpLogFrequency.current = hpLogFrequency.target;
        lpLogFrequency.current = lpLogFrequency.target;
    }

    const bool hpMoved = advanceChunk (hpLogFrequency, frequencyPowers, numSamples);
    const bool lpMoved = advanceChunk (lpLogFrequency, frequencyPowers, numSamples);

    // There is no test for the on switch: coefficients follow the frequency even while the filter
    // is off, so a fade-in starts at the right place.
    if (initialise || hpMoved)
    {
        hpFilter.setCoefficients (vk05::designMatchedHighPass (fs, std::exp2 (hpLogFrequency.current), 1.0, vk05::cutFilterDamping, 1.0));
    }

    if (initialise || lpMoved)
    {
        const double f = std::exp2 (lpLogFrequency.current);
        lpFilter.setCoefficients (vk05::designMatchedLowPass (fs, f, 1.0, vk05::cutFilterDamping, vk05::lowPassMatchRatio (fs, f)));
    }
}

void Vk05AudioProcessor::resetFilterStates() noexcept
{
    // Called when playback is prepared and after a chunk with a non-finite sample. In the second
    // case a band at rest gets no new coefficients, so reset() has to leave those in place.
    for (int k = 0; k < vk05::numBands; ++k)
    {
        bandFilters[k].reset();
        dynFilters[k].reset();
    }

    hpFilter.reset();
    lpFilter.reset();
    auditionFilters[0].reset();
    auditionFilters[1].reset();
    // Both audition filters were just reset, so processBlock() has nothing left to clear.
    auditionClearedChannels = numChannels;

    // Marking the dynamic filters inactive makes updateFilters() design them again if still
    // wanted, and their amounts then glide up from 0.
    dynActive.fill (false);
    dynAmount.fill (0.0f);
    dynAmountPrev.fill (0.0f);
}
