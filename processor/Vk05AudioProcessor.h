#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/BandTable.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** The plug-in's processor: owns everything long-lived and is, at the same
    time, the analysis worker's thread.
*/
class Vk05AudioProcessor : public juce::AudioProcessor,
                           public juce::Thread
{
public:
    Vk05AudioProcessor();
    ~Vk05AudioProcessor() override;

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

    static juce::StringArray getAudioFileWildcards();
    static bool isLoadableReferenceFile (const juce::String& path);

    double getSampleRateNow() const noexcept { return sampleRate.load(); }

    //==============================================================================
    // Parameters and their pointers.
    juce::AudioProcessorValueTreeState parameters;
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

    std::atomic<float> inputPeak { 0.0f }, outputPeak { 0.0f };

    std::atomic<float> maxBlockUs { 0.0f }, blockBudgetUs { 0.0f }, worstFrameUs { 0.0f }, evaluateUs { 0.0f }, maxLateUs { 0.0f };
    std::atomic<int> overloads { 0 }, blocks { 0 }, blockSize { 0 };

    int64_t lastBlockStartTicks = 0;
    double createdAtMs = 0.0;

    static constexpr int fifoSize = 65536;
    juce::AbstractFifo analysisFifo { fifoSize };
    std::vector<float> inputFifo, outputFifo;

    std::atomic<int> listenState { static_cast<int> (ListenState::idle) };
    std::atomic<float> listenProgress { 0.0f }, listenSeconds { 0.0f };
    std::atomic<bool> listenStartRequest { false }, listenResetRequest { false };

    std::atomic<int> insightsGeneration { 0 };

    std::array<std::atomic<float>, vk05::numBands> dynamicOffsetDb {};
    std::array<std::atomic<float>, vk05::numBands> learnedThresholdDb {};
    std::array<std::atomic<bool>, vk05::numBands> learnRequest {};

    std::atomic<bool> referenceChanged { false };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vk05AudioProcessor)
};
