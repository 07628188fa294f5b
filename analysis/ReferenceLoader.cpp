/*
 * Turns the path of a song into a measured long-term profile on a background thread. A start ends
 * the previous run, stores path and name under the lock and launches the thread, whose run turns
 * away unsuitable files with a user-facing text before measure decodes the rest to mono, hop by
 * hop, and feeds spectra to a ReferenceMeasurement. The result leaves through onMeasured on the
 * loader thread. Other threads follow the atomic state and progress, while the strings need the
 * spin lock.
 */
#include "analysis/ReferenceLoader.h"

#include "analysis/ReferenceMeasurement.h"
#include "analysis/Spectrum.h"
#include "platform/FileAttributes.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

namespace velk
{
namespace
{
    const char* const copyProtectedText = "This file is copy-protected, so the Vorlo EQ can't read it. Use a bought download or a CD rip.";
    const char* const notFoundText = "The Vorlo EQ couldn't find that file. Try choosing it again.";
    const char* const tooBigText = "This file is too big for a reference. Use a single song under 20 minutes.";
    const char* const unknownFormatText = "The Vorlo EQ can't open this kind of file here. Try WAV, FLAC or MP3.";
    const char* const streamingText = "The Vorlo EQ couldn't read this file. If it came from a streaming service it's copy-protected: use a bought download or a CD rip.";
    const char* const unreadableText = "The Vorlo EQ couldn't read this file. Try exporting it again.";
    const char* const tooLongText = "This file is too long for a reference. Use a single song under 20 minutes.";
    const char* const notEnoughMusicText = "Not enough music to measure. Use a whole song.";

    constexpr int maxChannels = 8;
    constexpr int hopSize = ReferenceMeasurement::hopSize;
    // 64 hops of 2048 samples are 131072 samples, so at 44.1 kHz progress moves about every 3
    // seconds of audio.
    constexpr int progressEveryHops = 64;

    // The file a path names, parsed by the platform's own rules (separators,
    // extension) rather than by looking for a particular separator.
    juce::File fileForPath (const juce::String& path)
    {
        // Without this an empty path would resolve to the working directory itself.
        if (path.isEmpty())
            return {};

        return juce::File::isAbsolutePath (path) ? juce::File (path)
                                                 : juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }
} // namespace

void registerReferenceFormats (juce::AudioFormatManager& formats)
{
    formats.registerBasicFormats();
}

ReferenceLoader::ReferenceLoader()
    : juce::Thread ("Vk-05 Reference")
{
}

ReferenceLoader::~ReferenceLoader()
{
    // run uses the members of this class, so the thread has to end before they are destroyed.
    stopMeasuring();
}

void ReferenceLoader::stopMeasuring()
{
    signalThreadShouldExit();
    stopThread (stopTimeoutMs);

    // A run that was cut short leaves the state at measuring, and only that becomes idle; a
    // failure already reported is kept.
    auto expected = (int) State::measuring;
    state.compare_exchange_strong (expected, (int) State::idle);
}

void ReferenceLoader::start (const juce::String& newPath)
{
    stopMeasuring();

    {
        const juce::SpinLock::ScopedLockType sl (lock);
        path = newPath;
        displayName = fileForPath (newPath).getFileNameWithoutExtension();
        errorText.clear();
    }

    // The lock is released by now: it is not re-entrant, and the callback may ask for the display
    // name.
    if (onStarting != nullptr)
        onStarting();

    // Set before the thread starts, or a run that fails at once could have its failed state
    // overwritten with measuring.
    progress.exchange (0.0f);
    state.exchange ((int) State::measuring);
    startThread (juce::Thread::Priority::low);
}

void ReferenceLoader::setError (const juce::String& text)
{
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        errorText = text;
    }

    // The text comes first, so whoever sees failed can already read the matching message.
    state.exchange ((int) State::failed);
}

void ReferenceLoader::fail (const juce::String& text)
{
    // A stopped run reports nothing: the stopping side owns the state.
    if (! threadShouldExit())
        setError (text);
}

juce::String ReferenceLoader::getErrorText() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return errorText;
}

juce::String ReferenceLoader::getDisplayName() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return displayName;
}

void ReferenceLoader::run()
{
    juce::String filePath;

    {
        const juce::SpinLock::ScopedLockType sl (lock);
        filePath = path;
    }

    const auto file = fileForPath (filePath);
    const auto extension = file.getFileExtension().toLowerCase();

    // Decided by extension alone, ahead of the existence check, so a missing .m4p also gets this
    // text.
    if (extension == ".m4p")
        return fail (copyProtectedText);

    // Only regular files are opened: reading a FIFO or a device could block
    // this thread beyond any stop request.
    vk05platform::FileAttributes attributes;

    if (filePath.isEmpty()
        || ! vk05platform::getFileAttributes (file.getFullPathName().toStdString(), attributes)
        || attributes.isDirectory
        || ! attributes.isRegularFile)
        return fail (notFoundText);

    if (attributes.sizeInBytes > maxFileBytes)
        return fail (tooBigText);

    juce::AudioFormatManager formats;
    registerReferenceFormats (formats);

    if (formats.findFormatForFileExtension (extension) == nullptr)
        return fail (unknownFormatText);

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
    {
        if (extension == ".m4a" || extension == ".mp4" || extension == ".aac")
            return fail (streamingText);

        return fail (unreadableText);
    }

    // These bounds also keep the later divisions by rate, length and channel count away from zero.
    if (reader->sampleRate < 8000.0 || reader->sampleRate > 768000.0
        || reader->lengthInSamples <= 0 || reader->numChannels == 0)
        return fail (unreadableText);

    if ((double) reader->lengthInSamples / reader->sampleRate > maxSeconds)
        return fail (tooLongText);

    measure (*reader);
}

void ReferenceLoader::measure (juce::AudioFormatReader& reader)
{
    const auto channels = juce::jmin ((int) reader.numChannels, maxChannels);
    const auto length = reader.lengthInSamples;

    juce::AudioBuffer<float> buffer (channels, hopSize);
    std::vector<float> ring ((size_t) spectrumFftSize, 0.0f);
    std::vector<float> work ((size_t) spectrumWorkSize, 0.0f);
    std::vector<float> window ((size_t) spectrumFftSize);
    std::vector<float> spectrumDb ((size_t) spectrumBinCount, spectrumFloorDb);
    juce::dsp::FFT fft (spectrumFftOrder);
    makeHannWindow (window.data(), spectrumFftSize);

    ReferenceMeasurement measurement (reader.sampleRate);

    juce::int64 position = 0;
    int ringPos = 0;
    int hopsAnalysed = 0;
    const auto channelScale = 1.0f / (float) channels;

    // The exit flag is checked once per hop, so a stop request need not wait for the whole song;
    // leaving here delivers nothing and touches no state.
    while (! threadShouldExit())
    {
        const auto n = (int) juce::jmin ((juce::int64) hopSize, length - position);

        if (! reader.read (buffer.getArrayOfWritePointers(), channels, position, n))
            return fail (unreadableText);

        for (int i = 0; i < n; ++i)
        {
            float sum = 0.0f;

            for (int c = 0; c < channels; ++c)
                sum += buffer.getSample (c, i);

            // A damaged float file must not turn the whole profile into NaN.
            const auto mono = sum * channelScale;
            ring[(size_t) ringPos] = std::isfinite (mono) ? mono : 0.0f;
            // The mask wraps correctly because the FFT size is a power of two. Afterwards ringPos
            // marks the oldest sample, the next to be overwritten.
            ringPos = (ringPos + 1) & (spectrumFftSize - 1);
        }

        position += n;

        // Waits until the ring holds song samples instead of its initial zeros, and skips a short
        // tail: 5000 samples arrive as 2048, 2048 and 904, and the 904 are never analysed.
        if (n == hopSize && position >= spectrumFftSize)
        {
            const auto rms = computeRingSpectrum (fft, ring.data(), ringPos, window.data(), work.data(), spectrumDb.data());
            measurement.addHop (spectrumDb.data(), rms);

            if (++hopsAnalysed % progressEveryHops == 0)
                progress.exchange ((float) ((double) position / (double) length));
        }

        if (position >= length)
        {
            auto profile = makeReferenceProfile();

            // A file too short for a single spectrum also ends here, as no frame was ever added.
            if (! measurement.finish (*profile))
                return fail (notEnoughMusicText);

            {
                const juce::SpinLock::ScopedLockType sl (lock);
                profile->name = displayName;
            }

            progress.exchange (1.0f);

            // Last chance for a stop to hold the profile back; the state stays measuring for
            // stopMeasuring to reset.
            if (threadShouldExit())
                return;

            if (onMeasured != nullptr)
                onMeasured (std::move (profile));

            // Idle follows the delivery, so whoever sees it after a successful run knows that
            // onMeasured has returned.
            state.exchange ((int) State::idle);
            return;
        }
    }
}
} // namespace velk
