#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "analysis/Insight.h"
#include "analysis/Spectrum.h"
#include "analysis/SpectrumAccumulator.h"

#include "analysis/ReferenceLoader.h"
#include "diagnostics/StartupTrace.h"
#include "platform/Clock.h"
#include "processor/BandTable.h"
#include "processor/ChunkCaches.h"
#include "processor/DynamicDetector.h"
#include "processor/FilterChainSnapshot.h"
#include "processor/FilterDesign.h"
#include "processor/InsightMarks.h"
#include "processor/ParamUndo.h"
#include "processor/SectionCascade.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace quorvelui
{
struct Fonts;
}

/** The plug-in's processor: owns everything long-lived and is, at the same
    time, the analysis worker's thread.
*/
class Vk05AudioProcessor : public juce::AudioProcessor, public juce::Thread
{
public:
    Vk05AudioProcessor();
    ~Vk05AudioProcessor() override;

    //==============================================================================
    // What the editor and its panels read and write, all on the message thread.
    // Values the audio thread raises are taken by exchange, so each is seen once.
    int getEditorWidth() const noexcept { return editorWidth.load(); }
    void setEditorWidth (int width) noexcept { editorWidth.exchange (width); }
    bool isEditorOpen() const noexcept { return editorOpen.load(); }
    void setEditorOpen (bool open) noexcept { editorOpen.exchange (open); }
    bool isAnalysisFrozen() const noexcept { return analysisFrozen.load(); }
    void setAnalysisFrozen (bool frozen) noexcept { analysisFrozen.exchange (frozen); }
    bool isCompareOn() const noexcept { return compareOn.load(); }
    void setCompareOn (bool on) noexcept { compareOn.exchange (on); }
    bool isAuditionActive() const noexcept { return auditionActive.load(); }
    /** Only ever used to switch HEAR off (a closing editor); startAudition switches it on. */
    void clearAuditionActive() noexcept { auditionActive.exchange (false); }
    float getLevelMatchDb() const noexcept { return levelMatchDb.load(); }
    float takeInputPeak() noexcept { return inputPeak.exchange (0.0f); }
    float takeOutputPeak() noexcept { return outputPeak.exchange (0.0f); }

    int getListenState() const noexcept { return listenState.load(); }
    float getListenProgress() const noexcept { return listenProgress.load(); }
    float getListenSeconds() const noexcept { return listenSeconds.load(); }
    bool isListenStartRequested() const noexcept { return listenStartRequest.load(); }
    int getInsightsGeneration() const noexcept { return insightsGeneration.load(); }

    /** Current gain offset of a band's detector in dB (0 when not dynamic). */
    float getDynamicOffsetDb (int band) const noexcept
    {
        return juce::isPositiveAndBelow (band, vk05::numBands) ? dynamicOffsetDb[(size_t) band].load() : 0.0f;
    }

    /** Asks a band's detector to learn its usual level (the DYN menu, a dynamic USE). */
    void requestLearn (int band) noexcept
    {
        if (juce::isPositiveAndBelow (band, vk05::numBands))
            learnRequest[(size_t) band].store (stateEpoch.load());
    }

    /** Message thread: writes every learned threshold still waiting into its
        band's "dthr", one gesture each, outside the undo history. Returns the
        values written, -1000 where nothing was waiting. The editor's timer and
        the processor's own hand-off both call it; whichever comes first takes
        a value, so each is written once.
    */
    std::array<float, vk05::numBands> deliverLearnedThresholds();

    vk05::ParamUndo& getUndo() noexcept { return *undo; }
    vk05diag::StartupTrace* getTrace() const noexcept { return trace.get(); }
    velk::ReferenceLoader& getReferenceLoader() noexcept { return referenceLoader; }

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool supportsMPE() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    // The analysis worker's loop.
    void run() override;

    //==============================================================================
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    struct BandParams
    {
        std::atomic<float>* freq = nullptr;
        std::atomic<float>* gain = nullptr;
        std::atomic<float>* q = nullptr;
        std::atomic<float>* on = nullptr;
        std::atomic<float>* shape = nullptr;
        std::atomic<float>* dyn = nullptr;
        std::atomic<float>* dthr = nullptr;
        std::atomic<float>* dsens = nullptr;
        std::atomic<float>* dspeed = nullptr;
        std::atomic<float>* width = nullptr;
    };

    struct TimingStats
    {
        float maxBlockUs = 0.0f;
        float blockBudgetUs = 0.0f;
        float worstFrameUs = 0.0f;
        float evaluateUs = 0.0f;
        float maxLateUs = 0.0f;
        int overloads = 0;
        int blocks = 0;
        int blockSize = 0;
    };

    /** The two 512-point display spectra the graph draws. */
    struct DisplaySpectra
    {
        float inputDb[512];
        float outputDb[512];
        bool signalPresent = false;
    };

    enum class ListenState : int
    {
        idle = 0,
        listening = 1,
        done = 2
    };

    //==============================================================================
    bool isInsightsEnabled() const;
    bool isReferenceLineShown() const;
    bool focusUsesReference() const;
    TimingStats takeTimingStats();

    // The reference slot: installed by the loader's callback, a state load or a removal.
    void setReferenceProfile (std::shared_ptr<velk::ReferenceProfile> profile);
    std::shared_ptr<velk::ReferenceProfile> getReferenceProfile() const;
    juce::String getReferenceError() const;
    juce::String getReferenceLoadName() const;

    static juce::StringArray getAudioFileWildcards();
    static bool isLoadableReferenceFile (const juce::String& path);

    double getSampleRateNow() const noexcept { return sampleRate.load(); }

    //==============================================================================
    // The analysis worker's services.
    bool pullDisplaySpectra (DisplaySpectra& destination);
    void setInsightsEnabled (bool on);
    int getFocusIndex() const;
    void requestListenReset();
    void startListening();

    // The Insights services the editor calls on the message thread. Targets:
    // 0..5 bands 1..6, 6 the high-pass, 7 the low-pass, -1 none.
    velk::InsightSet getCurrentInsights();
    int getNumDismissed();
    void dismissFrequency (float frequencyHz);
    void setParameterValue (const juce::String& parameterId, float value);
    int chooseBandForInsight (const velk::Insight& insight) const;
    int findBandNearInsight (const velk::Insight& insight) const;
    int applyInsight (const velk::Insight& insight, int target);
    void startAudition (const velk::Insight& insight);
    void stopAudition();

    // What the user did with the current findings: kept here, so the next window
    // shows it too, and dropped with the findings' generation. Message thread.
    /** The target USE put the area's move on, or -1, also once the target no
        longer holds what USE wrote (an undo, a knob turned back, a state load). */
    int getAppliedTarget (int area) const;
    /** Remembers that the area's move is on the target, with the target's values now. */
    void markApplied (int area, int target);
    /** New area i takes old area from[i]'s mark (-1: none): a dismiss moved the list. */
    void carryAppliedMarks (const std::array<int, 3>& from);
    void clearInsightMarks();
    void markSkippedTo (int area);
    int getSkippedTo() const;

    // The settings behind the graph's curve, read on the message thread.
    vk05::FilterChainSpec getFilterChainSpec() const;
    bool isBandDynamic (int band) const;
    float getBandGainWithDynamics (int band) const;

    //==============================================================================
private:
    // Made first and destroyed last, so every other member can still trace.
    std::unique_ptr<vk05diag::StartupTrace> trace;

public:
    // The parameter tree; attachments and parameter lookups use it directly.
    juce::AudioProcessorValueTreeState parameters;

    // Keeps the interface's typefaces loaded for the processor's whole life.
    std::shared_ptr<juce::SharedResourcePointer<quorvelui::Fonts>> fontsHolder;

private:
    //==============================================================================
    // Parameter pointers, read by every thread.
    std::array<BandParams, vk05::numBands> bandParams;
    std::atomic<float>* hpOn = nullptr;
    std::atomic<float>* hpFreq = nullptr;
    std::atomic<float>* hpSlope = nullptr;
    std::atomic<float>* lpOn = nullptr;
    std::atomic<float>* lpFreq = nullptr;
    std::atomic<float>* lpSlope = nullptr;
    std::atomic<float>* voicing = nullptr;
    std::atomic<float>* focus = nullptr;
    std::atomic<float>* input = nullptr;
    std::atomic<float>* output = nullptr;
    std::atomic<float>* link = nullptr;
    juce::AudioParameterBool* bypass = nullptr;
    std::unique_ptr<vk05::ParamUndo> undo;

    //==============================================================================
    // Shared with the editor and the worker.
    std::atomic<double> sampleRate { 48000.0 };
    std::atomic<int> editorWidth { 0 };
    std::atomic<bool> editorOpen { false };
    std::atomic<bool> analysisFrozen { false };
    std::atomic<bool> compareOn { false };
    std::atomic<float> levelMatchDb { 0.0f };
    std::atomic<bool> levelMatchResetRequest { true };
    std::atomic<bool> auditionActive { false };
    std::atomic<int> auditionGeneration { 0 };
    vk05::BiquadCoeffs auditionCoeffs; // under auditionLock
    float auditionGain = 1.0f;         // under auditionLock
    juce::SpinLock auditionLock;

    std::atomic<float> inputPeak { 0.0f }, outputPeak { 0.0f };

    std::atomic<float> maxBlockUs { 0.0f }, blockBudgetUs { 0.0f }, worstFrameUs { 0.0f }, evaluateUs { 0.0f }, maxLateUs { 0.0f };
    std::atomic<int> overloads { 0 }, blocks { 0 }, blockSize { 0 };

    int64_t lastBlockStartTicks = 0; // audio thread; 0 after prepareToPlay
    double createdAtMs = 0.0;

    // The block timer's clock; tests swap it before any audio runs.
    int64_t (*blockClock)() noexcept = vk05platform::highResolutionTicks;

    static constexpr int fifoSize = 65536;
    juce::AbstractFifo analysisFifo { fifoSize };
    std::vector<float> inputFifo, outputFifo;

    std::atomic<int> listenState { static_cast<int> (ListenState::idle) };
    std::atomic<float> listenProgress { 0.0f }, listenSeconds { 0.0f };
    std::atomic<bool> listenStartRequest { false }, listenResetRequest { false };

    std::atomic<int> insightsGeneration { 0 };
    std::atomic<int64_t> analysisStepsDone { 0 }; // counted once a step's hops are analysed

    juce::SpinLock displayLock;
    DisplaySpectra displaySpectra {}; // under displayLock
    bool displayFresh = false;        // under displayLock

    juce::SpinLock insightsLock;
    velk::InsightSet currentInsights {};    // under insightsLock
    std::vector<velk::Insight> allInsights; // under insightsLock: the last evaluation's full list
    std::vector<float> dismissedHz;         // under insightsLock
    bool usesPeakRules = false;             // under insightsLock
    vk05::InsightMarks insightMarks;        // its own lock

    std::array<std::atomic<float>, vk05::numBands> dynamicOffsetDb {};

    //==============================================================================
    // Learned thresholds travel audio thread -> slot -> message thread -> "dthr".
    // A learn request and its result carry the state epoch they were asked in, so
    // a result that a state load overtook is dropped instead of overwriting the
    // loaded threshold. 0 means "none" in both.
    std::atomic<juce::uint32> stateEpoch { 1 };
    std::array<std::atomic<juce::uint32>, vk05::numBands> learnRequest {};
    std::array<std::atomic<juce::uint64>, vk05::numBands> learnedThreshold {}; // epoch << 32 | float bits

    struct LearnedThresholdHandOff : public juce::AsyncUpdater
    {
        explicit LearnedThresholdHandOff (Vk05AudioProcessor& ownerToUse) : owner (ownerToUse) {}
        void handleAsyncUpdate() override { owner.deliverLearnedThresholds(); }
        Vk05AudioProcessor& owner;
    };

    // Triggered by the worker, so the values reach "dthr" with no editor open.
    LearnedThresholdHandOff learnedHandOff { *this };

    static juce::uint64 packLearned (juce::uint32 epoch, float db) noexcept;
    static float learnedDbOf (juce::uint64 packed) noexcept;
    static juce::uint32 learnedEpochOf (juce::uint64 packed) noexcept { return (juce::uint32) (packed >> 32); }
    void startNewStateEpoch() noexcept;

    //==============================================================================
    // The reference slot.
    mutable juce::SpinLock referenceLock;
    std::shared_ptr<velk::ReferenceProfile> currentReference; // under referenceLock
    std::atomic<bool> referenceChanged { false };
    velk::ReferenceLoader referenceLoader;

    std::array<vk05::DynamicDetector, vk05::numBands> detectors {};

    // FFT bins of the 513 display points, written by prepareToPlay and read by
    // the worker; each entry is atomic so a re-prepare never tears a read.
    static constexpr int displayBinMapSize = 513;
    std::array<std::atomic<int>, displayBinMapSize> displayBinMap {};

private:
    //==============================================================================
    // The audio path; audio thread only.
    struct BandSmoothing
    {
        vk05::OnePoleSmoother logFrequency, gainDb, width;
    };

    // What a band's parameters read at the end of an update that left it at
    // rest (settled, not dynamic, no dynamic amount): while they read the
    // same, the next update would change nothing and is skipped.
    struct BandAtRest
    {
        bool valid = false;
        float freq = 0.0f, gain = 0.0f, width = 0.0f, on = 0.0f, dyn = 0.0f;
    };

    struct BlockTimer
    {
        BlockTimer (Vk05AudioProcessor& ownerToUse, int samples) noexcept;
        ~BlockTimer();

        Vk05AudioProcessor& owner;
        int64_t startTicks;
        int numSamples;
    };

    // A parameter the tree may lack ("dyn", "dsens", "dspeed", "width") reads as its fallback.
    static float valueOr (const std::atomic<float>* p, float fallback) noexcept
    {
        return p != nullptr ? p->load (std::memory_order_relaxed) : fallback;
    }

    static bool isDynamicAndOn (const BandParams& p) noexcept
    {
        return valueOr (p.dyn, 0.0f) > 0.5f && p.on->load (std::memory_order_relaxed) > 0.5f;
    }

    static constexpr int numChannels = 2;
    static constexpr int chunkSize = 16;
    static constexpr int sideChainSize = 32;

    void updateFilters (int numSamples, bool initialise) noexcept;
    void resetFilterStates() noexcept;
    void runDynamicDetectors (const float* left, const float* right, int n, float inputGain) noexcept;

    std::array<BandSmoothing, vk05::numBands> bandSmoothing {};
    std::array<BandAtRest, vk05::numBands> bandAtRest {};
    std::array<bool, vk05::numBands> bandOn {}, dynActive {};
    std::array<float, vk05::numBands> dynAmount {}, dynAmountPrev {};
    // Both channels of a section together; the cut filters are one section each (12 dB per octave).
    vk05::StereoSection bandFilters[vk05::numBands];
    vk05::StereoSection dynFilters[vk05::numBands];
    vk05::StereoSection hpFilter, lpFilter;
    vk05::StereoSection auditionFilters[2];                        // [stage]
    int auditionClearedChannels = 0;                               // the first so many channels of both stages hold cleared states
    vk05::CascadeKernel cascadeKernel = vk05::CascadeKernel::sse2; // chosen from the CPU at prepareToPlay
    vk05::CascadePacking cascadePacking;                           // the AVX kernel's coefficients of the last chain
    vk05::OnePoleSmoother hpLogFrequency, lpLogFrequency;
    std::array<float, vk05::numBands> bandRamp {};
    float hpRamp = 0.0f, lpRamp = 0.0f, hearRamp = 0.0f, compareRamp = 0.0f;
    vk05::OnePoleSmoother inputGainSmoother, outputGainSmoother, bypassSmoother, compareGainSmoother;
    int auditionSeenGeneration = -1;
    float auditionGainInUse = 1.0f; // copied with the coefficients under the one try-lock
    float sideChainLeft[sideChainSize] {}, sideChainRight[sideChainSize] {};

    // One chunk's block-wide values per sample, its frames and its chain, filled before the kernels run.
    struct ChunkScratch
    {
        alignas (16) float frames[2 * chunkSize];
        float dry[2 * chunkSize], level[2 * chunkSize];
        vk05::ChunkValues inGain, outGain, bypass, compareGain;
        vk05::ChunkValues bandRamp[vk05::numBands], hpRamp, lpRamp, hearRamp, compareRamp;
        vk05::StageMode modes[vk05::maxCascadeStages][chunkSize];
        float weights[vk05::maxCascadeStages][chunkSize];
        vk05::CascadeStage stages[vk05::maxCascadeStages];
    };

    ChunkScratch chunk {};

    // Per-chunk maths kept until its inputs change: the smoothers' decay over a
    // chunk, the dynamic glide, the log2 of each frequency (six bands, then the
    // high- and low-pass).
    vk05::ChunkPowers frequencyPowers, shapePowers;
    vk05::ChunkGlide dynamicGlide;
    std::array<vk05::CachedLog2, vk05::numBands + 2> logFrequencyParams {};
    std::array<vk05::BandShape, vk05::numBands> bandShapes {}, dynamicShapes {}; // while only the frequency moves
    std::array<double, vk05::numBands> lastSideChainHz {};
    std::array<double, vk05::numBands> lastSlowness { -1.0, -1.0, -1.0, -1.0, -1.0, -1.0 };
    std::array<juce::uint32, vk05::numBands> learningEpoch {}; // the request the histogram belongs to

    //==============================================================================
    // The analysis worker; its thread only.
    struct ScopedMaxTimer
    {
        explicit ScopedMaxTimer (std::atomic<float>& targetToUse) noexcept;
        ~ScopedMaxTimer();

        std::atomic<float>& target;
        int64_t startTicks;
    };

    void runAnalysisStep();
    void analyseHop();
    float computeRingSpectrum (const std::vector<float>& ring, float* spectrumDb, float* spectrumPower);
    void evaluateInsights();
    void updateLevelMatch (float rmsIn);
    void updateDisplay (bool signalPresent);
    void handOverLearnedThresholds();
    void writeLearnedThresholds (juce::ValueTree& state) const;

    static constexpr int ringSize = velk::spectrumFftSize;
    static constexpr int hopSize = 2048;
    static constexpr int displayPoints = 512;

    std::vector<float> inputRing, outputRing;
    int ringWritePos = 0;
    int hopFill = 0;
    juce::dsp::FFT analysisFft { velk::spectrumFftOrder };
    std::vector<float> hannWindow;
    std::vector<float> fftWork;
    std::vector<float> inputSpectrumDb, outputSpectrumDb;
    std::vector<float> inputPower, outputPower; // the spectra as powers, for the level match and the display
    velk::SpectrumAccumulator listenAccumulator;
    float listenElapsed = 0.0f;
    double listenRate = 0.0; // the rate the running listen's frames were taken at
    std::vector<float> levelWeights;
    double levelWeightsRate = 0.0;
    double levelInputPower = 0.0, levelOutputPower = 0.0;
    int levelHoldHops = 0;
    std::vector<float> smoothedInputDb, smoothedOutputDb;
    std::vector<float> displayPointInDb, displayPointOutDb; // scratch, before smoothing
    bool settledLogged = false, firstFrameLogged = false;

    // A measured profile replaces the reference unless the user removed the
    // reference or a newer one was installed since its measurement started. A
    // state load without a reference supersedes nothing.
    void installReference (std::shared_ptr<velk::ReferenceProfile> profile, bool supersedesMeasurement);
    bool installMeasuredReference (std::shared_ptr<velk::ReferenceProfile> profile, juce::uint32 supersedeCountAtStart);

    juce::uint32 supersedeCount = 0; // under referenceLock
    std::atomic<juce::uint32> measurementStartCount { 0 };

    friend struct AnalysisHopBenchAccess;  // the speed benchmark times one hop directly
    friend struct Vk05ProcessorTestAccess; // tests/support/ProcessorTestAccess.h

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vk05AudioProcessor)
};
