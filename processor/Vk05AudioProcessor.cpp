/*
 * Sets up the plug-in's processor, shuts it down again and answers the host's simple queries. The
 * constructor resolves the parameter pointers and sizes the analysis buffers before it starts the
 * worker thread, because the worker uses both. The destructor works in the other direction: it
 * cancels pending hand-overs and measurements and stops the worker before the members are
 * destroyed. The remaining methods mostly read the parameter tree and the shared atomics, and one
 * group decides from a path's extension whether it can be a reference file.
 */
#include "processor/Vk05AudioProcessor.h"
#include "editor/Vk05AudioProcessorEditor.h"

#include "analysis/Focus.h"
#include "platform/Clock.h"
#include "processor/Parameters.h"
#include "ui_kit/Fonts.h"
#include <juce_audio_formats/juce_audio_formats.h>

Vk05AudioProcessor::Vk05AudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      juce::Thread ("Vk-05 Analysis"),
      trace (std::make_unique<vk05diag::StartupTrace>()),
      parameters (*this, nullptr, "Vk05", createParameterLayout()),
      createdAtMs (vk05platform::nowMilliseconds())
{
    trace->write ("processor: parameters made");

    for (int band = 0; band < vk05::numBands; ++band)
    {
        // The lookup by string happens once here; the tree owns the atomics, so other threads can
        // load through the pointers for as long as it lives. An ID the tree lacks gives null,
        // which valueOr replaces with a fallback, but isDynamicAndOn loads "on" directly, so that
        // parameter has to exist.
        auto raw = [this, band] (const char* name)
        { return parameters.getRawParameterValue (vk05::bandParamId (band, name)); };

        auto& p = bandParams[(size_t) band];
        p.freq = raw ("freq");
        p.gain = raw ("gain");
        p.q = raw ("q");
        p.on = raw ("on");
        p.shape = raw ("shape");
        p.dyn = raw ("dyn");
        p.dthr = raw ("dthr");
        p.dsens = raw ("dsens");
        p.dspeed = raw ("dspeed");
        p.width = raw ("width");
    }

    hpOn = parameters.getRawParameterValue ("hp_on");
    hpFreq = parameters.getRawParameterValue ("hp_freq");
    hpSlope = parameters.getRawParameterValue ("hp_slope");
    lpOn = parameters.getRawParameterValue ("lp_on");
    lpFreq = parameters.getRawParameterValue ("lp_freq");
    lpSlope = parameters.getRawParameterValue ("lp_slope");
    voicing = parameters.getRawParameterValue ("voicing");
    focus = parameters.getRawParameterValue ("focus");
    input = parameters.getRawParameterValue ("input");
    output = parameters.getRawParameterValue ("output");
    link = parameters.getRawParameterValue ("link");
    bypass = dynamic_cast<juce::AudioParameterBool*> (parameters.getParameter ("bypass"));

    // getUndo dereferences this pointer unchecked, so it has to be set before an editor can ask
    // for it.
    undo = std::make_unique<vk05::ParamUndo> (*this, parameters.getParameter ("bypass"));

    // The null undo manager keeps this write out of any undo history.
    parameters.state.setProperty ("insights", false, nullptr);

    // Both vectors are indexed through the one analysisFifo, so their length must stay equal to
    // the size it was built with.
    inputFifo.assign ((size_t) fifoSize, 0.0f);
    outputFifo.assign ((size_t) fifoSize, 0.0f);
    inputRing.assign ((size_t) ringSize, 0.0f);
    outputRing.assign ((size_t) ringSize, 0.0f);
    hannWindow.resize ((size_t) ringSize);
    velk::makeHannWindow (hannWindow.data(), ringSize);
    fftWork.assign ((size_t) velk::spectrumWorkSize, 0.0f);
    inputSpectrumDb.assign ((size_t) velk::spectrumBinCount, -120.0f);
    outputSpectrumDb.assign ((size_t) velk::spectrumBinCount, -120.0f);
    levelWeights.assign ((size_t) velk::spectrumBinCount, 0.0f);
    // A tiny positive power instead of zero keeps a logarithm finite: 10 log10 (1e-14) is -140 dB.
    inputPower.assign ((size_t) velk::spectrumBinCount, 1.0e-14f);
    outputPower.assign ((size_t) velk::spectrumBinCount, 1.0e-14f);
    smoothedInputDb.assign ((size_t) displayPoints, -120.0f);
    smoothedOutputDb.assign ((size_t) displayPoints, -120.0f);
    displayPointInDb.assign ((size_t) displayPoints, -120.0f);
    displayPointOutDb.assign ((size_t) displayPoints, -120.0f);
    // Written without displayLock, which is fine only because the worker that shares these arrays
    // has not started yet.
    std::fill (std::begin (displaySpectra.inputDb), std::end (displaySpectra.inputDb), -120.0f);
    std::fill (std::begin (displaySpectra.outputDb), std::end (displaySpectra.outputDb), -120.0f);

    // The start is noted on the message thread, the profile arrives on the
    // loader thread; a measurement that a removal or a newer reference
    // overtook is dropped.
    referenceLoader.onStarting = [this]
    {
        // supersedeCount is a plain integer guarded by this lock; the copy is atomic because the
        // loader thread reads it later without the lock.
        const juce::SpinLock::ScopedLockType sl (referenceLock);
        measurementStartCount.store (supersedeCount);
    };
    referenceLoader.onMeasured = [this] (std::shared_ptr<velk::ReferenceProfile> profile)
    {
        installMeasuredReference (std::move (profile), measurementStartCount.load());
    };

    // run() may begin before this call returns, so whatever the worker touches has to be set up
    // above this line.
    startThread (juce::Thread::Priority::low);

    // The shared_ptr picks up its deleter here, where Fonts is a complete type; the header only
    // forward-declares it.
    fontsHolder = std::make_shared<juce::SharedResourcePointer<quorvelui::Fonts>>();
    quorvelui::Fonts::startWarmUp();

    trace->write ("processor: constructed");
}

Vk05AudioProcessor::~Vk05AudioProcessor()
{
    learnedHandOff.cancelPendingUpdate();
    auto stepStartMs = vk05platform::nowMilliseconds();

    // "closing: <step> <ms since the previous step> ms"
    const auto traceStep = [this, &stepStartMs] (const char* step)
    {
        const auto nowMs = vk05platform::nowMilliseconds();
        trace->write ("closing: " + juce::String (step) + " " + juce::String (nowMs - stepStartMs, 1) + " ms");
        stepStartMs = nowMs;
    };

    trace->write ("closing: processor destructor starts");

    undo.reset();

    // The warm-up job holds the fonts itself; waiting just keeps it from
    // outliving the plug-in's code in a host that unloads it.
    for (int i = 0; i < 300 && quorvelui::Fonts::isWarmingUp(); ++i)
        vk05platform::sleepMilliseconds (10);
    // The wait gives up after 300 sleeps of 10 ms, about 3 s, so a slow job delays closing but
    // cannot block it for good.
    traceStep ("font warm-up wait");

    referenceLoader.stopMeasuring();
    traceStep ("reference loader cancel");

    // The flag is set before the wake-up, so a worker sleeping in wait() finds it as soon as it
    // wakes. This has to happen in this destructor: run() belongs to this class and uses members
    // that are destroyed right after the body.
    signalThreadShouldExit();
    notify();
    stopThread (3000);
    learnedHandOff.cancelPendingUpdate(); // the worker may have triggered it again
    traceStep ("analysis thread stop");

    trace->write ("closing: destructor body done (members go next; 'trace end' is the last line)");
}

//==============================================================================
const juce::String Vk05AudioProcessor::getName() const
{
    return "Quorvel Vorlo EQ";
}

void Vk05AudioProcessor::releaseResources() {}

double Vk05AudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool Vk05AudioProcessor::acceptsMidi() const
{
    return false;
}

bool Vk05AudioProcessor::producesMidi() const
{
    return false;
}

bool Vk05AudioProcessor::supportsMPE() const
{
    return false;
}

bool Vk05AudioProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorParameter* Vk05AudioProcessor::getBypassParameter() const
{
    return bypass;
}

juce::AudioProcessorEditor* Vk05AudioProcessor::createEditor()
{
    trace->write ("editor: creating");

    auto* editor = new Vk05AudioProcessorEditor (*this);

    trace->write ("editor: created");
    return editor;
}

bool Vk05AudioProcessor::hasEditor() const
{
    return true;
}

int Vk05AudioProcessor::getNumPrograms()
{
    return 1;
}

int Vk05AudioProcessor::getCurrentProgram()
{
    return 0;
}

void Vk05AudioProcessor::setCurrentProgram (int) {}

const juce::String Vk05AudioProcessor::getProgramName (int)
{
    return "Default";
}

void Vk05AudioProcessor::changeProgramName (int, const juce::String&) {}

bool Vk05AudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    // Mono to mono and stereo to stereo pass; mono in with stereo out is refused, as the two sets
    // differ.
    return in == out && (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo());
}

//==============================================================================
bool Vk05AudioProcessor::isInsightsEnabled() const
{
    return static_cast<bool> (parameters.state.getProperty ("insights", false));
}

bool Vk05AudioProcessor::isReferenceLineShown() const
{
    // A tree without the property counts as shown, unlike "insights", which defaults to off.
    return static_cast<bool> (parameters.state.getProperty ("refLine", true));
}

bool Vk05AudioProcessor::focusUsesReference() const
{
    return velk::focusUsesReference (static_cast<int> (focus->load()));
}

// Peaks and counters are swapped with zero, so they cover the time since the previous call and a
// second caller would find them emptied. Budget, evaluation time and block size are latest values
// and stay. Each field is read separately, so the set is not one consistent snapshot.
Vk05AudioProcessor::TimingStats Vk05AudioProcessor::takeTimingStats()
{
    TimingStats stats;
    stats.maxBlockUs = maxBlockUs.exchange (0.0f);
    stats.blockBudgetUs = blockBudgetUs.load();
    stats.worstFrameUs = worstFrameUs.exchange (0.0f);
    stats.evaluateUs = evaluateUs.load();
    stats.maxLateUs = maxLateUs.exchange (0.0f);
    stats.overloads = overloads.exchange (0);
    stats.blocks = blocks.exchange (0);
    stats.blockSize = blockSize.load();
    return stats;
}

juce::StringArray Vk05AudioProcessor::getAudioFileWildcards()
{
    juce::AudioFormatManager formats;
    velk::registerReferenceFormats (formats);

    // A joined list such as "*.wav;*.aiff" becomes two entries.
    auto wildcards = juce::StringArray::fromTokens (formats.getWildcardForAllFormats(), ";", {});
    wildcards.trim();
    wildcards.removeEmptyStrings();
    return wildcards;
}

// Judges the path's text alone and never opens the file.
bool Vk05AudioProcessor::isLoadableReferenceFile (const juce::String& path)
{
    const auto lastDot = path.lastIndexOfChar ('.');
    const auto lastSeparator = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    // A dot counts only after the last separator. In "/my.mix/take" the dot is at 3 and the
    // separator at 7, so there is no extension; "/a/Song.WAV" gives ".wav".
    const auto extension = lastDot > lastSeparator ? path.substring (lastDot).toLowerCase() : juce::String();

    // Accepted whatever formats are registered, so a later load can still fail for such a file.
    if (extension == ".m4p")
        return true;

    if (extension.isEmpty())
        return false;

    for (const auto& wildcard : getAudioFileWildcards())
    {
        const auto star = wildcard.indexOfChar ('*');
        // "*.wav" leaves ".wav". A wildcard without a star leaves an empty pattern, which cannot
        // match because an empty extension has already returned.
        const auto pattern = star >= 0 ? wildcard.substring (star + 1) : juce::String();

        if (extension == pattern.toLowerCase())
            return true;
    }

    return false;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The caller takes ownership of the new processor.
    return new Vk05AudioProcessor();
}
