#include "support/TestAudioFiles.h"

#include <memory>
#include <vector>

namespace vk05test
{
bool writeAudioFile (const juce::File& file, double sampleRate, int channels, juce::int64 frames, const SampleSource& source, int bitsPerSample)
{
    std::unique_ptr<juce::AudioFormat> format;
    const auto extension = file.getFileExtension().toLowerCase();
    int quality = 0;

    if (extension == ".wav")
        format = std::make_unique<juce::WavAudioFormat>();
    else if (extension == ".flac")
        format = std::make_unique<juce::FlacAudioFormat>();
    else if (extension == ".ogg")
    {
        format = std::make_unique<juce::OggVorbisAudioFormat>();
        quality = 5;
    }
    else
        return false;

    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (! stream->openedOk())
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), sampleRate, (unsigned int) channels, bitsPerSample, {}, quality));

    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns it now

    constexpr int blockSize = 4096;
    juce::AudioBuffer<float> buffer (channels, blockSize);

    for (juce::int64 start = 0; start < frames; start += blockSize)
    {
        const auto n = (int) juce::jmin ((juce::int64) blockSize, frames - start);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, source (c, start + i));

        if (! writer->writeFromAudioSampleBuffer (buffer, 0, n))
            return false;
    }

    return true;
}

SampleSource makeNoise (float amplitude, juce::int64 seed)
{
    auto random = std::make_shared<juce::Random> (seed);

    // Frames are asked for in order, channel by channel within a block, so a
    // shared generator still gives independent values per sample.
    return [random, amplitude] (int, juce::int64)
    {
        return amplitude * (2.0f * random->nextFloat() - 1.0f);
    };
}

TemporaryFolder::TemporaryFolder()
    // ctest runs tests as parallel processes: a shared name would let one delete another's files.
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getChildFile ("vk05-test-" + juce::Uuid().toString()))
{
    folder.createDirectory();
}

TemporaryFolder::~TemporaryFolder()
{
    folder.deleteRecursively();
}
} // namespace vk05test
