// vk05_peak_features: runs listens over rendered audio the way the analysis worker does and
// writes, per listen, every peak candidate the scan finds (its twenty features, the compiled
// score and whether it lies on an injected problem) and the candidates the Insights receive.
//
//     vk05_peak_features PLAN.csv CANDIDATES.csv FINDINGS.csv [THREADS]
//
// PLAN.csv (from make_plan.py): listen, clip, rule_set, split, path, problems, where problems
// is empty or a "|"-separated list of kind:hz:q:gainDb (kind n narrow, w wide), each injected
// as a cookbook peaking boost before the listen.

#include "analysis/PeakCandidates.h"
#include "analysis/Spectrum.h"
#include "analysis/SpectrumAccumulator.h"
#include "processor/FilterDesign.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int hopSize = 2048;
constexpr float listenLengthSeconds = 15.0f;
// A hop whose RMS is at or below this adds neither a frame nor listening time.
constexpr float silentOutputRms = 0.001f;
// The furthest a candidate may lie from a problem and still be labelled with it. The ratio is
// 2^(1/6), about 1.122, so a problem at 1000 Hz covers roughly 891 to 1122 Hz.
constexpr double labelOctaves = 1.0 / 6.0;

struct Problem
{
    bool wide = false;
    double hz = 0.0;
    double q = 1.0;
    double gainDb = 0.0;
};

struct Listen
{
    // The id, clip, rule set and split are copied to the output just as they were read. Only the
    // rule set is also needed as a number, and run converts it.
    std::string id, clip, ruleSet, split, path;
    std::vector<Problem> problems;
};

// One listen's output rows, already formatted. When complete is false both texts are empty, so the
// listen adds no rows to either file.
struct ListenResult
{
    bool complete = false;
    std::string candidates;
    std::string findings;
};

std::vector<std::string> splitText (const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream (text);

    while (std::getline (stream, part, separator))
        parts.push_back (part);

    // getline gives no part for the emptiness after a final separator, so it is added here: "a,b,"
    // gives "a", "b" and "". An empty text gives no parts at all.
    if (! text.empty() && text.back() == separator)
        parts.push_back ({});

    return parts;
}

// Reads the rows below the header line, which must exist but is not checked. It returns false on
// the first malformed row, and listens then still holds the rows before it. Fields are split at
// each comma without any quoting, so no field may contain one, and a number that cannot be parsed
// throws from std::stod.
bool readPlan (const std::string& path, std::vector<Listen>& listens)
{
    std::ifstream in (path);
    std::string line;

    if (! std::getline (in, line))
        return false;

    while (std::getline (in, line))
    {
        const auto fields = splitText (line, ',');

        // A blank line has no fields and so rejects the whole plan. The problems column may be
        // missing, which leaves five.
        if (fields.size() < 5)
            return false;

        Listen listen;
        listen.id = fields[0];
        listen.clip = fields[1];
        listen.ruleSet = fields[2];
        listen.split = fields[3];
        listen.path = fields[4];

        if (fields.size() > 5 && ! fields[5].empty())
        {
            for (const auto& text : splitText (fields[5], '|'))
            {
                // For example "n:1000:4:6" becomes a narrow problem at 1000 Hz with a Q of 4 and a
                // gain of 6 dB. A kind other than "w" is taken as narrow.
                const auto values = splitText (text, ':');

                if (values.size() != 4)
                    return false;

                Problem problem;
                problem.wide = values[0] == "w";
                problem.hz = std::stod (values[1]);
                problem.q = std::stod (values[2]);
                problem.gainDb = std::stod (values[3]);
                listen.problems.push_back (problem);
            }
        }

        listens.push_back (listen);
    }

    return true;
}

/** The clip as one mono channel: the mean of its channels, as the audio path feeds the worker. */
bool readMono (const std::string& path, std::vector<float>& samples, double& sampleRate)
{
    juce::WavAudioFormat format;
    // The reader takes over the stream, and the true argument has the format delete it when no
    // reader can be made, so neither path leaks it.
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new juce::FileInputStream (juce::File (path)), true));

    if (reader == nullptr || reader->lengthInSamples <= 0)
        return false;

    const auto length = (int) reader->lengthInSamples;
    const auto channels = (int) reader->numChannels;
    juce::AudioBuffer<float> buffer (channels, length);
    reader->read (&buffer, 0, length, 0, true, true);

    samples.assign ((size_t) length, 0.0f);

    // Each channel is scaled before it is added, so stereo samples of 0.4 and 0.2 give 0.3, and a
    // mono clip passes through unchanged.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            samples[(size_t) i] += buffer.getSample (c, i) / (float) channels;

    sampleRate = reader->sampleRate;
    return true;
}

std::string formatFloat (float value)
{
    char text[32];
    // Nine significant digits are enough to read back exactly the same 32-bit float.
    std::snprintf (text, sizeof (text), "%.9g", (double) value);
    return text;
}

/** "1,n,0.42" when the frequency lies within a sixth of an octave of an injected problem (here a
    narrow one, 0.42 bands away: the nearest), else "0,-,0". */
std::string labelFor (const Listen& listen, double hz)
{
    const Problem* nearest = nullptr;
    // Starting at the limit lets one comparison do both jobs: reject problems that are too far
    // away and keep the nearest so far. A distance of exactly a sixth of an octave still counts,
    // and of two equally near problems the later one wins.
    double nearestOctaves = labelOctaves;

    for (const auto& problem : listen.problems)
    {
        const auto octaves = std::abs (std::log2 (hz / problem.hz));

        if (octaves <= nearestOctaves)
        {
            nearest = &problem;
            nearestOctaves = octaves;
        }
    }

    if (nearest == nullptr)
        return "0,-,0";

    char text[32];
    // The distance is written in bands of 1/24 octave, so it runs from 0.00 to 4.00. For a
    // candidate at 1030 Hz and a narrow problem at 1000 Hz, log2(1.03) is about 0.0426 octaves,
    // which gives "1,n,1.02".
    std::snprintf (text, sizeof (text), "1,%s,%.2f", nearest->wide ? "w" : "n", nearestOctaves * 24.0);
    return text;
}

// Runs one listen at a time and keeps its FFT, buffers and accumulator between listens to avoid
// allocating them again. Each run overwrites them, so threads must not share a runner.
class ListenRunner
{
public:
    ListenRunner()
        : fft (velk::spectrumFftOrder),
          ring ((size_t) velk::spectrumFftSize, 0.0f),
          window ((size_t) velk::spectrumFftSize),
          work ((size_t) velk::spectrumWorkSize),
          spectrumDb ((size_t) velk::spectrumBinCount)
    {
        velk::makeHannWindow (window.data(), velk::spectrumFftSize);
    }

    // Loads the clip, adds the problems, listens, then formats both kinds of row from the same
    // accumulated spectrum. An unreadable clip or too little signal returns early with an
    // incomplete result.
    ListenResult run (const Listen& listen)
    {
        ListenResult result;
        std::vector<float> samples;
        double fs = 0.0;

        if (! readMono (listen.path, samples, fs))
        {
            std::cerr << "cannot read " << listen.path << "\n";
            return result;
        }

        // The boosts run in series over the whole clip, so problems that overlap add up in dB.
        // Each gets a fresh filter, designed for the clip's own sample rate, and carries no state
        // over from another problem or listen.
        for (const auto& problem : listen.problems)
        {
            vk05::Biquad boost;
            boost.setCoefficients (vk05::designRbjBiquad (vk05::rbjPeaking, fs, problem.hz, problem.q, problem.gainDb));

            for (auto& s : samples)
                s = boost.processSample (s);
        }

        if (! listenTo (samples, fs))
            return result;

        result.complete = true;
        const auto ruleSet = std::stoi (listen.ruleSet);
        // The last value says whether the listen has any injected problem at all. It is separate
        // from the label, which says whether one candidate lies on a problem.
        const auto prefix = listen.id + "," + listen.clip + "," + listen.ruleSet + "," + listen.split + ","
                            + (listen.problems.empty() ? "0" : "1") + ",";

        for (const auto& scanned : velk::scanPeakCandidates (accumulator, ruleSet, fs, velk::PeakScorer::getBuiltIn()))
        {
            const auto& candidate = scanned.candidate;
            std::string line = prefix + (candidate.wide ? "1" : "0") + "," + formatFloat (candidate.frequencyHz);

            // The header written in main names twenty feature columns, f0 to f19, so this array
            // must keep that length or the later columns shift.
            for (auto feature : scanned.features.values)
                line += "," + formatFloat (feature);

            line += "," + formatFloat (candidate.score) + "," + labelFor (listen, candidate.frequencyHz) + "\n";
            result.candidates += line;
        }

        int rank = 0;

        // The second pass asks for the candidates as the Insights get them. The rank is simply the
        // order in which they are returned, from 0.
        for (const auto& candidate : velk::findPeakCandidates (accumulator, ruleSet, fs))
        {
            result.findings += prefix + std::to_string (rank++) + "," + (candidate.wide ? "1" : "0") + ","
                               + formatFloat (candidate.frequencyHz) + "," + formatFloat (candidate.score) + ","
                               + std::to_string (candidate.confidence) + ","
                               + labelFor (listen, candidate.frequencyHz) + "\n";
        }

        return result;
    }

private:
    /** The worker's listen: a hop every 2,048 samples over the last 8,192, starting once the
        ring is full, counting only hops with signal, until 15 s are counted. */
    bool listenTo (const std::vector<float>& samples, double fs)
    {
        // The runner is reused, so audio and frames left from the previous listen have to go
        // first.
        std::fill (ring.begin(), ring.end(), 0.0f);
        accumulator.reset();
        int writePos = 0;
        int hopFill = 0;
        float elapsed = 0.0f;

        for (size_t i = 0; i < samples.size(); ++i)
        {
            ring[(size_t) writePos] = samples[i];
            // After the step writePos points at the oldest sample in the ring, which is the start
            // the spectrum needs to read the samples in time order.
            writePos = (writePos + 1) % velk::spectrumFftSize;

            if (++hopFill < hopSize)
                continue;

            hopFill = 0;

            // The hop counter has already been reset, so the hops at 2048, 4096 and 6144 samples
            // pass without a spectrum and the first one is taken at 8192.
            if (i + 1 < (size_t) velk::spectrumFftSize)
                continue;

            const auto rms = velk::computeRingSpectrum (fft, ring.data(), writePos, window.data(), work.data(), spectrumDb.data());

            if (rms > silentOutputRms)
            {
                accumulator.addFrame (spectrumDb.data());
                // At 48 kHz a hop is about 0.0427 s, so 352 counted hops are needed to reach 15 s.
                // With no silence the last of them ends at sample 727040, so a clip must run for
                // about 15.15 s. Silent hops lengthen that further.
                elapsed += (float) (hopSize / fs);

                if (elapsed >= listenLengthSeconds)
                    return true;
            }
        }

        return false;
    }

    juce::dsp::FFT fft;
    std::vector<float> ring, window, work, spectrumDb;
    velk::SpectrumAccumulator accumulator;
};
} // namespace

int main (int argc, char** argv)
{
    if (argc < 4)
    {
        std::cerr << "usage: vk05_peak_features PLAN.csv CANDIDATES.csv FINDINGS.csv [THREADS]\n";
        return 2;
    }

    std::vector<Listen> listens;

    if (! readPlan (argv[1], listens))
    {
        std::cerr << "cannot read the plan " << argv[1] << "\n";
        return 1;
    }

    // A THREADS value that is not a number reads as 0 and becomes one thread. The hardware count
    // may also be reported as 0, hence the lower limit there too.
    const auto threadCount = argc > 4 ? std::max (1, std::atoi (argv[4])) : (int) std::max (1u, std::thread::hardware_concurrency());
    // Sized before any thread starts, so the slots never move while the threads write to them.
    std::vector<ListenResult> results (listens.size());
    std::atomic<size_t> next { 0 };
    std::vector<std::thread> threads;

    // Each listen's lines go into its own slot, so the output order does not depend on threads.
    const auto work = [&]
    {
        ListenRunner runner;

        // next++ hands out each index once, whichever thread asks, and a thread ends when it draws
        // an index past the last listen.
        for (auto i = next++; i < listens.size(); i = next++)
            results[i] = runner.run (listens[i]);
    };

    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back (work);

    // The results may be read only after every thread has been joined.
    for (auto& thread : threads)
        thread.join();

    std::ofstream candidates (argv[2]);
    std::ofstream findings (argv[3]);
    // The "search" column holds the same 1 or 0 that the findings file calls "wide".
    candidates << "listen,clip,rule_set,split,injected,search,frequency";

    for (int f = 0; f < 20; ++f)
        candidates << ",f" << f;

    candidates << ",score,label,match,match_bands\n";
    findings << "listen,clip,rule_set,split,injected,rank,wide,frequency,score,confidence,label,match,match_bands\n";
    int incomplete = 0;

    for (const auto& result : results)
    {
        // A clip that could not be read counts here as well as one that was too short, and neither
        // changes the exit code.
        incomplete += result.complete ? 0 : 1;
        candidates << result.candidates;
        findings << result.findings;
    }

    std::cout << "listens: " << listens.size() << ", too short for a listen: " << incomplete << "\n";
    return candidates.good() && findings.good() ? 0 : 1;
}
