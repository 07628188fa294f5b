#pragma once

#include "processor/Vk05AudioProcessor.h"

#include <algorithm>
#include <atomic>
#include <vector>

/** The tests' one way into the processor's and the undo's private state.

    Writers here stand in for the thread that owns the value (the audio thread,
    the worker, the loader); a test that drives the worker's steps itself
    stops the worker thread first.
*/
struct Vk05ProcessorTestAccess
{
    using Processor = Vk05AudioProcessor;

    //==============================================================================
    // Reference loader: stands in for its thread, to show a state on screen.
    static void setLoaderState (velk::ReferenceLoader& loader, velk::ReferenceLoader::State state, float progress)
    {
        loader.state.store ((int) state);
        loader.progress.store (progress);
    }

    //==============================================================================
    // Dynamic bands
    static const vk05::DynamicDetector& detector (const Processor& p, int band) { return p.detectors[(size_t) band]; }
    static void setDynamicOffsetDb (Processor& p, int band, float db) { p.dynamicOffsetDb[(size_t) band].store (db); }
    static bool isLearnRequested (const Processor& p, int band) { return p.learnRequest[(size_t) band].load() != 0; }

    static void clearLearnRequests (Processor& p)
    {
        for (auto& request : p.learnRequest)
            request.store (0);
    }

    /** The learned threshold waiting for the message thread, -1000 when none. */
    static float learnedThresholdDb (const Processor& p, int band)
    {
        const auto packed = p.learnedThreshold[(size_t) band].load();
        return packed != 0 ? Processor::learnedDbOf (packed) : -1000.0f;
    }

    /** What the audio thread publishes when a learn ends, for the current state. */
    static void publishLearnedThreshold (Processor& p, int band, float db)
    {
        p.learnedThreshold[(size_t) band].store (Processor::packLearned (p.stateEpoch.load(), db));
    }

    static bool isHandOffPending (const Processor& p) { return p.learnedHandOff.isUpdatePending(); }

    //==============================================================================
    // Audio path
    /** The cascade kernel the audio thread runs; prepareToPlay chooses it again. */
    static vk05::CascadeKernel cascadeKernel (const Processor& p) { return p.cascadeKernel; }
    static void setCascadeKernel (Processor& p, vk05::CascadeKernel kernel) { p.cascadeKernel = kernel; }
    static void setLevelMatchDb (Processor& p, float db) { p.levelMatchDb.store (db); }
    static bool isLevelMatchResetRequested (const Processor& p) { return p.levelMatchResetRequest.load(); }
    static void setAuditionActive (Processor& p, bool on) { p.auditionActive.store (on); }
    static int auditionGeneration (const Processor& p) { return p.auditionGeneration.load(); }
    static int displayBin (const Processor& p, int point) { return p.displayBinMap[(size_t) point].load(); }
    static int samplesWaitingForWorker (const Processor& p) { return p.analysisFifo.getNumReady(); }
    static int64_t analysisStepsDone (const Processor& p) { return p.analysisStepsDone.load(); }

    /** Installs an audition filter as startAudition does. */
    static void installAudition (Processor& p, const vk05::BiquadCoeffs& coeffs, float gain)
    {
        {
            const juce::SpinLock::ScopedLockType lock (p.auditionLock);
            p.auditionCoeffs = coeffs;
            p.auditionGain = gain;
        }

        p.auditionGeneration.fetch_add (1);
        p.auditionActive.store (true);
    }

    struct Audition
    {
        vk05::BiquadCoeffs coeffs;
        float gain;
    };

    static Audition audition (Processor& p)
    {
        const juce::SpinLock::ScopedLockType lock (p.auditionLock);
        return { p.auditionCoeffs, p.auditionGain };
    }

    /** Replaces the block timer's clock; set it before any block runs. */
    static void setBlockClock (Processor& p, int64_t (*clock)() noexcept) { p.blockClock = clock; }

    /** Sets every timing counter as the audio thread and the worker would. */
    static void setTimingCounters (Processor& p, const Processor::TimingStats& s)
    {
        p.maxBlockUs.store (s.maxBlockUs);
        p.blockBudgetUs.store (s.blockBudgetUs);
        p.worstFrameUs.store (s.worstFrameUs);
        p.evaluateUs.store (s.evaluateUs);
        p.maxLateUs.store (s.maxLateUs);
        p.overloads.store (s.overloads);
        p.blocks.store (s.blocks);
        p.blockSize.store (s.blockSize);
    }

    //==============================================================================
    // The worker. Stop it first; the test thread then runs its steps (all but
    // the FIFO drain, which a stopped thread skips).
    static void stopWorker (Processor& p)
    {
        p.signalThreadShouldExit();
        p.stopThread (3000);
    }

    /** Starts the worker thread again, with what the test set up. */
    static void restartWorker (Processor& p) { p.startThread (juce::Thread::Priority::low); }

    /** Moves the processor's birth back, so the start-up settle is over. */
    static void settle (Processor& p) { p.createdAtMs -= 10000.0; }
    static void runAnalysisStep (Processor& p) { p.runAnalysisStep(); }

    /** A listen that was taken at the given rate and has just ended. */
    static void finishListen (Processor& p, const velk::SpectrumAccumulator& listen, double rate)
    {
        copyListen (listen, p.listenAccumulator);
        p.listenRate = rate;
        p.listenElapsed = 15.0f;
        p.listenState.store ((int) Processor::ListenState::done);
    }

    /** A listen taken at the given rate that is still running. */
    static void startListen (Processor& p, const velk::SpectrumAccumulator& listen, double rate)
    {
        copyListen (listen, p.listenAccumulator);
        p.listenRate = rate;
        p.listenElapsed = 1.0f;
        p.listenState.store ((int) Processor::ListenState::listening);
    }

    static void copyListen (const velk::SpectrumAccumulator& from, velk::SpectrumAccumulator& to)
    {
        std::copy (std::begin (from.binMeanDb), std::end (from.binMeanDb), std::begin (to.binMeanDb));
        std::copy (std::begin (from.binVarianceDb), std::end (from.binVarianceDb), std::begin (to.binVarianceDb));
        std::copy (std::begin (from.segmentFrames), std::end (from.segmentFrames), std::begin (to.segmentFrames));
        std::copy (from.segmentMeanDb, from.segmentMeanDb + (size_t) velk::SpectrumAccumulator::maxSegments * velk::SpectrumAccumulator::numBins, to.segmentMeanDb);
        to.frameCount = from.frameCount;
        to.segmentCount = from.segmentCount;
    }

    static void setListenElapsed (Processor& p, float seconds) { p.listenElapsed = seconds; }

    /** What the worker publishes for the editor as a listen runs. */
    static void setListenProgress (Processor& p, float seconds, float progress)
    {
        p.listenSeconds.store (seconds);
        p.listenProgress.store (progress);
    }
    static void evaluateInsights (Processor& p) { p.evaluateInsights(); }
    static void setListenState (Processor& p, Processor::ListenState s) { p.listenState.store ((int) s); }

    //==============================================================================
    // Findings
    static void publishInsights (Processor& p, const velk::InsightSet& three, std::vector<velk::Insight> all, bool peakRules)
    {
        const juce::SpinLock::ScopedLockType lock (p.insightsLock);
        p.currentInsights = three;
        p.allInsights = std::move (all);
        p.usesPeakRules = peakRules;
    }

    /** What the worker does after it has published: a new generation of findings. */
    static void bumpInsightsGeneration (Processor& p) { p.insightsGeneration.fetch_add (1); }

    static std::vector<velk::Insight> allInsights (Processor& p)
    {
        const juce::SpinLock::ScopedLockType lock (p.insightsLock);
        return p.allInsights;
    }

    static bool usesPeakRules (Processor& p)
    {
        const juce::SpinLock::ScopedLockType lock (p.insightsLock);
        return p.usesPeakRules;
    }

    //==============================================================================
    // Reference slot
    static bool referenceChanged (const Processor& p) { return p.referenceChanged.load(); }
    static bool takeReferenceChanged (Processor& p) { return p.referenceChanged.exchange (false); }

    //==============================================================================
    // Undo
    static const std::vector<juce::AudioProcessorParameter*>& watchedParameters (const vk05::ParamUndo& u) { return u.params; }
    static juce::UndoManager& undoManager (vk05::ParamUndo& u) { return u.undoManager; }
    static bool isForgetSet (const vk05::ParamUndo& u) { return u.forget.load(); }
    static int gestureDepth (const vk05::ParamUndo& u) { return u.gestureDepth; }
    static bool isCommitPending (const vk05::ParamUndo& u) { return u.commitPending; }
};
