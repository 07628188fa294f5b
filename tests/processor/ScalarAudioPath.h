/*
 * Renders a buffer in place with a plain per-sample equaliser chain that tests can compare
 * against. prepareToPlay must run before processBlock, because it sets the smoothing rates and
 * designs the filters. Each block is cut into chunks of up to 16 samples: the detectors read the
 * chunk's input first, updateFilters turns their offsets and the smoothed parameters into
 * coefficients, and the sample loop then overwrites the chunk. Each sample passes high-pass,
 * bands, low-pass, audition, output gain, compare and bypass, in that order. Section holds the
 * filter memory, and ramps between 0 and 1 fade stages in and out.
 */
#pragma once

#include "processor/DynamicDetector.h"
#include "processor/FilterDesign.h"
#include "processor/Parameters.h"
#include "processor/Vk05AudioProcessor.h"

#include <array>
#include <cmath>

/** The audio path as plain scalar code: one sample, one channel, one section
    at a time, in the order and with the roundings the sound is defined by.
    It reads the parameters of a processor, keeps every state of its own and
    is the yardstick the fast path must match sample for sample. The FIFO
    feed, the meters and the timing are left out: they do not shape the sound.
*/
namespace vk05test
{
class ScalarAudioPath
{
public:
    // Keeps a reference to the processor and raw pointers to its parameter atomics, so the
    // processor must outlive this object. Later changes to a parameter are seen without looking it
    // up again.
    explicit ScalarAudioPath (Vk05AudioProcessor& processorToRead)
        : processor (processorToRead)
    {
        auto& tree = processor.parameters;

        for (int band = 0; band < vk05::numBands; ++band)
        {
            auto& p = bandParams[(size_t) band];
            p.freq = tree.getRawParameterValue (vk05::bandParamId (band, "freq"));
            p.gain = tree.getRawParameterValue (vk05::bandParamId (band, "gain"));
            p.on = tree.getRawParameterValue (vk05::bandParamId (band, "on"));
            p.dyn = tree.getRawParameterValue (vk05::bandParamId (band, "dyn"));
            p.dthr = tree.getRawParameterValue (vk05::bandParamId (band, "dthr"));
            p.dsens = tree.getRawParameterValue (vk05::bandParamId (band, "dsens"));
            p.dspeed = tree.getRawParameterValue (vk05::bandParamId (band, "dspeed"));
            p.width = tree.getRawParameterValue (vk05::bandParamId (band, "width"));
        }

        hpOn = tree.getRawParameterValue ("hp_on");
        hpFreq = tree.getRawParameterValue ("hp_freq");
        lpOn = tree.getRawParameterValue ("lp_on");
        lpFreq = tree.getRawParameterValue ("lp_freq");
        input = tree.getRawParameterValue ("input");
        output = tree.getRawParameterValue ("output");
        link = tree.getRawParameterValue ("link");
        bypass = tree.getRawParameterValue ("bypass");
    }

    // The routes the editor and the Insights set on the processor.
    bool compareOn = false;
    // Read once at the start of a block, as is compareOn; a change made during a block takes
    // effect with the next one.
    bool hearOn = false;
    vk05::BiquadCoeffs hearCoeffs;
    float hearGain = 1.0f;

    void prepareToPlay (double newSampleRate)
    {
        sampleRate = newSampleRate;

        for (auto& s : bandSmoothing)
        {
            // Smoothing time constants in seconds. At 48000 Hz, 0.030 gives exp(-1 / 1440), about
            // 0.9993 of the remaining distance kept per sample.
            s.logFrequency.coeff = decayPerSample (newSampleRate, 0.030);
            s.gainDb.coeff = decayPerSample (newSampleRate, 0.025);
            s.width.coeff = decayPerSample (newSampleRate, 0.025);
        }

        for (size_t k = 0; k < (size_t) vk05::numBands; ++k)
        {
            auto& detector = detectors[k];
            detector.sampleRate = newSampleRate;
            detector.reset();
            detector.setTiming (detector.slowness);
            // Zero and -1 are there to differ from the first real values, so the first dynamic
            // chunk sets up the side chain and the timing of each detector.
            lastSideChainHz[k] = 0.0;
            lastSlowness[k] = -1.0;
            dynamicOffsetDb[k] = 0.0f;
        }

        hpLogFrequency.coeff = decayPerSample (newSampleRate, 0.030);
        lpLogFrequency.coeff = decayPerSample (newSampleRate, 0.030);
        inputGainSmoother.coeff = decayPerSample (newSampleRate, 0.020);
        outputGainSmoother.coeff = decayPerSample (newSampleRate, 0.020);
        bypassSmoother.coeff = decayPerSample (newSampleRate, 0.010);
        compareGainSmoother.coeff = decayPerSample (newSampleRate, 0.060);

        compareGainSmoother.current = compareGainSmoother.target = compareGainFromDb (processor.getLevelMatchDb());
        // Starts at the end of the ramp, so a compare that is already on does not fade in.
        compareRamp = compareOn ? 1.0f : 0.0f;

        // Must come before updateFilters, which would otherwise start from the dynamic amounts of
        // the previous run.
        resetFilterStates();

        hearRamp = 0.0f;
        bandOn.fill (false);

        // Zero samples means no smoothing step: the smoothers jump to their targets, and the
        // initialise flag forces each design although nothing moved.
        updateFilters (0, true);

        bypassSmoother.current = bypassSmoother.target = bypass->load() >= 0.5f ? 1.0 : 0.0;
        inputGainSmoother.current = inputGainSmoother.target = gainFromDb (input->load());
        // The output gain starts at unity and glides to the parameter's value once the first block
        // sets the target.
        outputGainSmoother.current = outputGainSmoother.target = 1.0;
    }

    void processBlock (juce::AudioBuffer<float>& buffer)
    {
        juce::ScopedNoDenormals noDenormals;
        const int n = buffer.getNumSamples();
        const int c = juce::jmin (buffer.getNumChannels(), numChannels);

        // Channels beyond the second are silenced before the early return, so they are cleared
        // even when nothing else is done.
        for (int channel = juce::jmax (c, 0); channel < buffer.getNumChannels(); ++channel)
            buffer.clear (channel, 0, n);

        if (c <= 0 || n <= 0)
            return;

        const double fs = sampleRate;
        const float inputDb = input->load();
        // With link on, the input gain is taken back at the output: output 2 dB and input 5 dB
        // give -3 dB.
        const float outputDb = output->load() - (link->load() > 0.5f ? inputDb : 0.0f);

        bypassSmoother.target = bypass->load() >= 0.5f ? 1.0 : 0.0;
        inputGainSmoother.target = gainFromDb (inputDb);
        outputGainSmoother.target = gainFromDb (outputDb);
        const bool hpIsOn = hpOn->load() > 0.5f;
        const bool lpIsOn = lpOn->load() > 0.5f;
        const bool hear = hearOn;
        const bool compare = compareOn;
        compareGainSmoother.target = compareGainFromDb (processor.getLevelMatchDb());

        for (auto& channelStages : auditionFilters)
            for (auto& stage : channelStages)
                stage.setCoefficients (hearCoeffs);

        float* const left = buffer.getWritePointer (0);
        // In mono both pointers lead to the same data. The detectors then hear it as left and
        // right, while the sample loop runs for one channel only.
        float* const right = c > 1 ? buffer.getWritePointer (1) : left;
        float* const channels[numChannels] = { left, right };

        // Ramp steps for a full fade in 10 and 20 ms. At 48000 Hz they are 1/480 and 1/960 per
        // sample.
        const auto rampStep10 = (float) (1.0 / (fs * 0.010));
        const auto rampStep20 = (float) (1.0 / (fs * 0.020));

        // Chunks are counted from the start of the block, so 40 samples split into 16, 16 and 8.
        // The split shapes the sound, because coefficients change only between chunks.
        for (int p = 0; p < n; p += chunkSize)
        {
            const int m = juce::jmin (chunkSize, n - p);

            // Must run before the sample loop, which overwrites this part of the buffer. The whole
            // chunk uses the input gain reached at the end of the previous one.
            runDynamicDetectors (left + p, right + p, m, (float) inputGainSmoother.current);
            // Comes after the detectors, because it reads the offsets they have just stored.
            updateFilters (m, false);

            bool chunkNeedsReset = false;

            for (int j = 0; j < m; ++j)
            {
                // Smoothers and ramps advance once per sample, outside the channel loop, so both
                // channels get the same gains.
                stepSmoother (inputGainSmoother);
                stepSmoother (outputGainSmoother);
                stepSmoother (bypassSmoother);

                for (int k = 0; k < vk05::numBands; ++k)
                    bandRamp[(size_t) k] = rampToward (bandRamp[(size_t) k], bandOn[(size_t) k], rampStep10);

                hpRamp = rampToward (hpRamp, hpIsOn, rampStep10);
                lpRamp = rampToward (lpRamp, lpIsOn, rampStep10);
                hearRamp = rampToward (hearRamp, hear, rampStep20);
                compareRamp = rampToward (compareRamp, compare, rampStep20);
                stepSmoother (compareGainSmoother);

                const auto inGain = (float) inputGainSmoother.current;
                const auto outGain = (float) outputGainSmoother.current;
                const auto bypassAmount = (float) bypassSmoother.current;
                const auto compareGain = (float) compareGainSmoother.current;

                for (int ch = 0; ch < c; ++ch)
                {
                    float x = channels[ch][p + j];

                    if (! std::isfinite (x))
                        x = 0.0f;

                    // Limits what the filters and the compare path receive. Bypass returns x
                    // itself, without this limit.
                    const float heard = juce::jlimit (-maxInputLevel, maxInputLevel, x);
                    float y = heard * inGain;

                    if (hpRamp > 0.0f)
                    {
                        const float t = hpFilters[0][ch].processSample (y);
                        // A full ramp also goes through this blend, which can round differently
                        // from taking t directly. The bands below do take t directly; both forms
                        // are part of the expected result.
                        y = y + (t - y) * hpRamp;
                    }
                    else
                    {
                        // Clearing the memory while the stage is silent makes the next fade-in
                        // start from rest instead of from an old signal.
                        hpFilters[0][ch].reset();
                        hpFilters[1][ch].reset();
                    }

                    for (int k = 0; k < vk05::numBands; ++k)
                    {
                        const float r = bandRamp[(size_t) k];

                        // A band that was switched off keeps running until its ramp reaches zero;
                        // only then is its memory cleared and the band skipped.
                        if (r <= 0.0f)
                        {
                            bandFilters[k][ch].reset();
                            continue;
                        }

                        const float t = bandFilters[k][ch].processSample (y);
                        y = r >= 1.0f ? t : y + (t - y) * r;

                        if (dynActive[(size_t) k])
                        {
                            const float prev = dynAmountPrev[(size_t) k];
                            // Moves in a line from the last chunk's amount to this one's and
                            // arrives on the final sample. From 0.2 to 0.6 over 16 samples, the
                            // first gets 0.225 and the last 0.6. The band ramp r scales the
                            // result.
                            const float a = (prev + (dynAmount[(size_t) k] - prev) * (float) (j + 1) / (float) m) * r;
                            // Fed with the output of the band's static section, so the two
                            // sections run in series.
                            const float d = dynFilters[k][ch].processSample (y);
                            y = y + (d - y) * a;
                        }
                    }

                    if (lpRamp > 0.0f)
                    {
                        const float t = lpFilters[0][ch].processSample (y);
                        y = y + (t - y) * lpRamp;
                    }
                    else
                    {
                        lpFilters[0][ch].reset();
                        lpFilters[1][ch].reset();
                    }

                    if (hearRamp > 0.0f)
                    {
                        // Two passes with the same coefficients, one after the other, each with
                        // its own memory.
                        const float h = auditionFilters[ch][1].processSample (auditionFilters[ch][0].processSample (y)) * hearGain;
                        // The limit of -1 to 1 applies to the audition signal alone, before it is
                        // blended in; the output gain still follows.
                        y = y + (juce::jlimit (-1.0f, 1.0f, h) - y) * hearRamp;
                    }
                    else
                    {
                        auditionFilters[ch][0].reset();
                        auditionFilters[ch][1].reset();
                    }

                    y *= outGain;

                    if (! std::isfinite (y))
                    {
                        y = 0.0f;
                        // The reset waits for the end of the chunk, as it clears both channels and
                        // the dynamic amounts that the loop is still using. Until then each
                        // further bad sample is replaced by zero here.
                        chunkNeedsReset = true;
                    }

                    // The compare signal is the limited input with input gain and level match,
                    // without filters or output gain. It comes after the check above, so a filter
                    // failure does not mute it.
                    if (compareRamp > 0.0f)
                        y = y + (heard * inGain * compareGain - y) * compareRamp;

                    // At full bypass x is returned directly, free of the rounding of the blend.
                    channels[ch][p + j] = bypassAmount >= 1.0f ? x : y + (x - y) * bypassAmount;
                }
            }

            if (chunkNeedsReset)
                resetFilterStates();
        }

        // Decaying states below 1e-20 become exact zeros once per block, so silence does not leave
        // ever smaller numbers circulating.
        for (int k = 0; k < vk05::numBands; ++k)
        {
            for (int ch = 0; ch < numChannels; ++ch)
            {
                bandFilters[k][ch].flushTinyStates();
                dynFilters[k][ch].flushTinyStates();
            }
        }
    }

private:
    // Pointers into the processor's parameter tree, not owned here. Those read through valueOf may
    // be null; freq, gain, on and dthr are loaded directly and must exist.
    struct Params
    {
        std::atomic<float>*freq, *gain, *on, *dyn, *dthr, *dsens, *dspeed, *width;
    };

    // Today's section: transposed direct form II in double, float in and out.
    struct Section
    {
        vk05::BiquadCoeffs coeffs;
        double s1 = 0.0, s2 = 0.0;

        void setCoefficients (const vk05::BiquadCoeffs& c) { coeffs = c; }
        void reset() { s1 = s2 = 0.0; }

        void flushTinyStates()
        {
            if (std::abs (s1) < 1e-20)
                s1 = 0.0;

            if (std::abs (s2) < 1e-20)
                s2 = 0.0;
        }

        float processSample (float in)
        {
            const double x = in;
            const double out = coeffs.b0 * x + s1;
            // Needs the old s2, so it has to come before the line that replaces s2. The feedback
            // uses out in double precision; only the returned sample is rounded to float.
            s1 = coeffs.b1 * x - coeffs.a1 * out + s2;
            s2 = coeffs.b2 * x - coeffs.a2 * out;
            return (float) out;
        }
    };

    struct BandSmoothing
    {
        vk05::OnePoleSmoother logFrequency, gainDb, width;
    };

    static constexpr int numChannels = 2;
    static constexpr int chunkSize = 16;
    static constexpr int sideChainSize = 32;
    static constexpr float maxInputLevel = 1000.0f;

    static double decayPerSample (double rate, double seconds) { return std::exp (-1.0 / (rate * seconds)); }
    // At -100 dB and below the gain is exactly zero rather than a tiny number.
    static double gainFromDb (double db) { return db > -100.0 ? std::pow (10.0, db / 20.0) : 0.0; }

    // Falls back to unity when the level match is not a finite number, or when its gain does not
    // fit in a float: 800 dB would be 1e40.
    static double compareGainFromDb (float levelMatchDb)
    {
        if (! std::isfinite (levelMatchDb))
            return 1.0;

        const auto gain = gainFromDb (levelMatchDb);
        return std::isfinite ((float) gain) ? gain : 1.0;
    }

    // One sample of exponential approach. Snapping within 1e-5 makes current equal target, which
    // ends the work and lets the smoother rest on the exact value.
    static void stepSmoother (vk05::OnePoleSmoother& s)
    {
        if (s.current != s.target)
        {
            s.current = s.target + (s.current - s.target) * s.coeff;

            if (std::abs (s.current - s.target) < 1e-5)
                s.current = s.target;
        }
    }

    // Today's smoother step over a chunk, with its own pow.
    static bool advance (vk05::OnePoleSmoother& s, int samples)
    {
        // Returns whether the value moved, which callers use to decide on a new filter design. The
        // step that lands on the target still returns true, so the final value gets its design.
        if (s.current == s.target)
            return false;

        // Equals that many single steps at once. With the 30 ms smoothing at 48000 Hz, 16 samples
        // keep exp(-16 / 1440), about 0.989 of the distance.
        s.current = s.target + (s.current - s.target) * std::pow (s.coeff, (double) samples);

        if (std::abs (s.current - s.target) < 1e-5 || ! std::isfinite (s.current))
            s.current = s.target;

        return true;
    }

    static float rampToward (float ramp, bool on, float step) { return juce::jlimit (0.0f, 1.0f, on ? ramp + step : ramp - step); }

    static void setBoth (Section (&pair)[2], const vk05::BiquadCoeffs& c)
    {
        pair[0].setCoefficients (c);
        pair[1].setCoefficients (c);
    }

    // The tree gives a null pointer for an id it does not know; the fallback then stands in for
    // the parameter.
    static float valueOf (const std::atomic<float>* p, float fallback) { return p != nullptr ? p->load() : fallback; }

    bool isDynamicAndOn (const Params& p) const { return valueOf (p.dyn, 0.0f) > 0.5f && p.on->load() > 0.5f; }

    // Measures the chunk for each dynamic band and leaves the result in dynamicOffsetDb for
    // updateFilters. A band that is off or not dynamic has an offset of zero.
    void runDynamicDetectors (const float* left, const float* right, int n, float inputGain)
    {
        const int count = juce::jmin (n, sideChainSize);
        bool sideChainCopied = false;

        for (int k = 0; k < vk05::numBands; ++k)
        {
            const auto index = (size_t) k;
            const auto& params = bandParams[index];
            auto& detector = detectors[index];
            const bool dynamic = isDynamicAndOn (params);

            if (! dynamic)
            {
                // The nonzero offset shows that the detector has been at work, so it is reset once
                // on leaving and not again in each later chunk.
                if (dynamicOffsetDb[index] != 0.0f)
                {
                    detector.reset();
                    dynamicOffsetDb[index] = 0.0f;
                }

                continue;
            }

            // The scaled copy is made for the first dynamic band and shared by the others; with no
            // dynamic band it is skipped.
            if (! sideChainCopied)
            {
                for (int i = 0; i < count; ++i)
                {
                    const float l = left[i] * inputGain, r = right[i] * inputGain;
                    sideChainLeft[i] = std::isfinite (l) ? l : 0.0f;
                    sideChainRight[i] = std::isfinite (r) ? r : 0.0f;
                }

                sideChainCopied = true;
            }

            const double f = params.freq->load();

            // Redesigns the side chain only when the frequency has left the last design by more
            // than 1 percent. After 1000 Hz, 1010 keeps the old one (10 against 10.1) and 1011
            // does not (11 against 10.11).
            if (std::abs (f - lastSideChainHz[index]) > f * 0.01)
            {
                lastSideChainHz[index] = f;
                // The lowest and highest band listen to everything below or above their frequency,
                // the ones between to a range around it.
                const int kind = k == 0 ? vk05::DynamicDetector::lowPass
                                        : (k == vk05::numBands - 1 ? vk05::DynamicDetector::highPass : vk05::DynamicDetector::bandPassPair);
                detector.setSideChain (kind, f, 2.0);
            }

            // Band 0's speed sets the timing of all the bands; dspeed 1 gives slowness 0.
            const double slowness = 1.0 - (double) valueOf (bandParams[0].dspeed, 0.5f);

            if (slowness != lastSlowness[index])
            {
                lastSlowness[index] = slowness;
                detector.setTiming (slowness);
            }

            // A dsens of 0.5 leaves the threshold alone, and the ends shift it by 6 dB. With dthr
            // at -30 and dsens at 0.75 it becomes -33 dB.
            detector.thresholdDb = (double) params.dthr->load() + (0.5 - (double) valueOf (params.dsens, 0.5f)) * 12.0;
            detector.maxDepthDb = 9.0;
            detector.active = dynamic;

            double offset = detector.process (sideChainLeft, sideChainRight, count);

            // A broken detector state would spoil each later chunk, so it is cleared and this
            // chunk gets no offset.
            if (! detector.isStateFinite())
            {
                detector.reset();
                offset = 0.0;
            }

            dynamicOffsetDb[index] = (float) offset;
        }
    }

    // Moves the smoothed parameters on by one chunk and redesigns only the filters whose inputs
    // changed. With initialise set, the values jump to their targets and each band and cut filter
    // is designed.
    void updateFilters (int numSamples, bool initialise)
    {
        const double fs = sampleRate;

        for (int k = 0; k < vk05::numBands; ++k)
        {
            const auto index = (size_t) k;
            const auto& params = bandParams[index];
            auto& smoothing = bandSmoothing[index];

            // Frequency is smoothed as a logarithm, so a sweep moves by ratios: halfway from 1000
            // to 4000 Hz is 2000 Hz. The parameter must be above zero.
            smoothing.logFrequency.target = std::log2 ((double) params.freq->load());
            smoothing.gainDb.target = params.gain->load();
            smoothing.width.target = valueOf (params.width, 0.0f);

            if (initialise)
            {
                smoothing.logFrequency.current = smoothing.logFrequency.target;
                smoothing.gainDb.current = smoothing.gainDb.target;
                smoothing.width.current = smoothing.width.target;
            }

            const bool on = params.on->load() > 0.5f;
            const bool switched = initialise || on != bandOn[index];
            bandOn[index] = on;

            // Each advance gets its own statement, because joining the calls with || would skip
            // the later ones as soon as one had moved.
            const bool frequencyMoved = advance (smoothing.logFrequency, numSamples);
            const bool widthMoved = advance (smoothing.width, numSamples);
            const bool gainMoved = advance (smoothing.gainDb, numSamples);

            const double hz = std::exp2 (smoothing.logFrequency.current);

            if (frequencyMoved || widthMoved || gainMoved || switched)
                setBoth (bandFilters[k], vk05::designBandFilter (k, fs, hz, smoothing.gainDb.current, smoothing.width.current));

            float targetAmount = 0.0f;

            if (valueOf (params.dyn, 0.0f) > 0.5f && on)
            {
                // Gain is missing from this test on purpose of the fixed -9 dB design: only
                // frequency, width or a fresh start can change the filter.
                if (! dynActive[index] || frequencyMoved || widthMoved || initialise)
                    setBoth (dynFilters[k], vk05::designBandFilter (k, fs, hz, -9.0, smoothing.width.current));

                dynActive[index] = true;
                // Turns the offset into a share of the -9 dB filter: -4.5 dB gives 0.5, a positive
                // offset gives 0, and 1.2 is the most.
                targetAmount = juce::jlimit (0.0f, 1.2f, -dynamicOffsetDb[index] / 9.0f);
            }
            else
            {
                if (dynActive[index])
                {
                    dynFilters[k][0].reset();
                    dynFilters[k][1].reset();
                }

                dynActive[index] = false;
            }

            // Saved before the update, since the sample loop interpolates from the old amount to
            // the new one.
            dynAmountPrev[index] = dynAmount[index];

            if (initialise)
            {
                dynAmount[index] = targetAmount;
            }
            else
            {
                // Approaches the target with a 1.5 ms time constant. A full chunk at 48000 Hz
                // keeps exp(-16 / 72), about 0.80 of the distance.
                const auto glide = (float) std::exp (-juce::jmax (numSamples, 1) / (fs * 0.0015));
                dynAmount[index] = targetAmount + (dynAmount[index] - targetAmount) * glide;

                if (std::abs (dynAmount[index] - targetAmount) < 1e-4f)
                    dynAmount[index] = targetAmount;
            }
        }

        hpLogFrequency.target = std::log2 ((double) hpFreq->load());
        lpLogFrequency.target = std::log2 ((double) lpFreq->load());

        if (initialise)
        {
            hpLogFrequency.current = hpLogFrequency.target;
            lpLogFrequency.current = lpLogFrequency.target;
        }

        const bool hpMoved = advance (hpLogFrequency, numSamples);
        const bool lpMoved = advance (lpLogFrequency, numSamples);

        if (initialise || hpMoved)
        {
            setBoth (hpFilters[0], vk05::designMatchedHighPass (fs, std::exp2 (hpLogFrequency.current), 1.0, vk05::cutFilterDamping, 1.0));
            setBoth (hpFilters[1], {});
        }

        if (initialise || lpMoved)
        {
            // Taken once from the smoothed value, so the design and its match ratio use the same
            // frequency.
            const double f = std::exp2 (lpLogFrequency.current);
            setBoth (lpFilters[0], vk05::designMatchedLowPass (fs, f, 1.0, vk05::cutFilterDamping, vk05::lowPassMatchRatio (fs, f)));
            setBoth (lpFilters[1], {});
        }
    }

    // Clears the filter memories but keeps the coefficients, which updateFilters would not design
    // again while the parameters stand still. The on/off ramps are kept too.
    void resetFilterStates()
    {
        for (int k = 0; k < vk05::numBands; ++k)
        {
            for (int ch = 0; ch < numChannels; ++ch)
            {
                bandFilters[k][ch].reset();
                dynFilters[k][ch].reset();
            }
        }

        for (int stage = 0; stage < 2; ++stage)
        {
            for (int ch = 0; ch < numChannels; ++ch)
            {
                hpFilters[stage][ch].reset();
                lpFilters[stage][ch].reset();
                auditionFilters[ch][stage].reset();
            }
        }

        // With the flag off, the next updateFilters designs the dynamic filters again, and their
        // amounts grow from zero.
        dynActive.fill (false);
        dynAmount.fill (0.0f);
        dynAmountPrev.fill (0.0f);
    }

    Vk05AudioProcessor& processor;
    std::array<Params, vk05::numBands> bandParams {};
    std::atomic<float>*hpOn, *hpFreq, *lpOn, *lpFreq, *input, *output, *link, *bypass;

    double sampleRate = 48000.0;
    std::array<BandSmoothing, vk05::numBands> bandSmoothing {};
    std::array<bool, vk05::numBands> bandOn {}, dynActive {};
    std::array<float, vk05::numBands> dynAmount {}, dynAmountPrev {}, dynamicOffsetDb {};
    Section bandFilters[vk05::numBands][numChannels];
    Section dynFilters[vk05::numBands][numChannels];
    Section hpFilters[2][numChannels];
    Section lpFilters[2][numChannels];
    Section auditionFilters[numChannels][2];
    vk05::OnePoleSmoother hpLogFrequency, lpLogFrequency;
    // Starts at zero in a new object, so a band that is on fades in over the first 10 ms.
    std::array<float, vk05::numBands> bandRamp {};
    float hpRamp = 0.0f, lpRamp = 0.0f, hearRamp = 0.0f, compareRamp = 0.0f;
    vk05::OnePoleSmoother inputGainSmoother, outputGainSmoother, bypassSmoother, compareGainSmoother;
    float sideChainLeft[sideChainSize] {}, sideChainRight[sideChainSize] {};
    std::array<double, vk05::numBands> lastSideChainHz {};
    // -1 lies below any slowness that a dspeed of at most 1 can give, so the first comparison
    // always finds a difference.
    std::array<double, vk05::numBands> lastSlowness { -1.0, -1.0, -1.0, -1.0, -1.0, -1.0 };
    std::array<vk05::DynamicDetector, vk05::numBands> detectors {};
};
} // namespace vk05test
