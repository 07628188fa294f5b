#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

namespace vk05test
{
/** A sample generator: (channel, frame index) -> sample. */
using SampleSource = std::function<float (int channel, juce::int64 frame)>;

/** Writes an audio file with one of JUCE's writers (the format is chosen by
    the file's extension: .wav, .flac or .ogg). Returns false on failure.
*/
bool writeAudioFile (const juce::File& file, double sampleRate, int channels, juce::int64 frames, const SampleSource& source, int bitsPerSample = 16);

/** Independent uniform noise in -amplitude..amplitude per channel and frame, from a fixed seed. */
SampleSource makeNoise (float amplitude, juce::int64 seed = 1234);

/** A fresh, empty folder in the temporary directory, deleted by the destructor. */
struct TemporaryFolder
{
    TemporaryFolder();
    ~TemporaryFolder();

    juce::File folder;
};
} // namespace vk05test
