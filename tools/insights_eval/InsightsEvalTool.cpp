// vk05_insights_eval: runs whole Insights listens over rendered audio the way the analysis worker
// does (15 s of 8,192-point spectra every 2,048 samples, hops with signal only), evaluates them as
// the worker does with the Mix focus (the peak and hole rules merged, or the comparison with a
// reference) and writes what the user would be shown, with what was measured behind it.
//
//     vk05_insights_eval [--processor] PLAN.csv RESULTS.csv [THREADS]
//
// With --processor every listen goes through a fresh Vk05AudioProcessor instead, one per thread
// (only the shown records are written): a check that the listens here are the processor's.
//
// PLAN.csv (from make_material.py) has the columns listen, path, start, filters and reference
// (others are ignored), where start is the second
// the listen begins at, filters is empty or a "|"-separated list of type:hz:q:gainDb (type p
// peaking, ls low shelf, hs high shelf), applied as cookbook sections before the listen, and
// reference is empty or the audio file measured as the reference (as the reference loader does).
//
// RESULTS.csv, one line per record: listen, list ("shown" the three records the user sees,
// "list" the merged list behind them, "hole" every measured hole, "cand" every kept peak
// candidate, "scan" every band the candidate scan scored, before thinning), rank, valid, suppressed, kind, frequency, gain, q, confidence, score, prominence,
// wide, title, and for shown comparison records the largest amount by which a band of the area
// lies beyond the reference's normal range (beyond_db; empty elsewhere).

#include "analysis/BandProfile.h"
#include "analysis/Focus.h"
#include "analysis/PeakCandidates.h"
#include "analysis/PeakFindings.h"
#include "analysis/ReferenceComparison.h"
#include "analysis/ReferenceMeasurement.h"
#include "analysis/Spectrum.h"
#include "analysis/SpectrumAccumulator.h"
#include "platform/Clock.h"
#include "processor/FilterDesign.h"
#include "processor/Vk05AudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <chrono>

namespace
{
constexpr int hopSize = 2048;
constexpr float listenLengthSeconds = 15.0f;
constexpr float silentOutputRms = 0.001f;
constexpr int mixFocus = 0;
constexpr int mixRuleSet = 0;

struct Filter
{
    int type = vk05::rbjPeaking;
    double hz = 1000.0, q = 1.0, gainDb = 0.0;
};

struct Listen
{
    std::string id, path, reference;
    double start = 0.0;
    std::vector<Filter> filters;
};

std::vector<std::string> splitText (const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream (text);

    while (std::getline (stream, part, separator))
        parts.push_back (part);

    if (! text.empty() && text.back() == separator)
        parts.push_back ({});

    return parts;
}

bool readPlan (const std::string& path, std::vector<Listen>& listens)
{
    std::ifstream in (path);
    std::string line;

    if (! std::getline (in, line))
        return false;

    const auto header = splitText (line, ',');
    const auto column = [&header] (const char* name)
    { return (size_t) (std::find (header.begin(), header.end(), name) - header.begin()); };
    const size_t id = column ("listen"), file = column ("path"), start = column ("start"), filters = column ("filters"),
                 reference = column ("reference");

    if (std::max ({ id, file, start, filters, reference }) >= header.size())
        return false;

    while (std::getline (in, line))
    {
        const auto fields = splitText (line, ',');

        if (fields.size() != header.size())
            return false;

        Listen listen;
        listen.id = fields[id];
        listen.path = fields[file];
        listen.start = std::stod (fields[start]);
        listen.reference = fields[reference];

        if (! fields[filters].empty())
        {
            for (const auto& text : splitText (fields[filters], '|'))
            {
                const auto values = splitText (text, ':');

                if (values.size() != 4)
                    return false;

                Filter filter;
                filter.type = values[0] == "ls" ? vk05::rbjLowShelf : (values[0] == "hs" ? vk05::rbjHighShelf : vk05::rbjPeaking);
                filter.hz = std::stod (values[1]);
                filter.q = std::stod (values[2]);
                filter.gainDb = std::stod (values[3]);
                listen.filters.push_back (filter);
            }
        }

        listens.push_back (listen);
    }

    return true;
}

/** The file as one mono channel: the mean of its channels, as the audio path feeds the worker
    and the reference loader measures. */
bool readMono (const std::string& path, std::vector<float>& samples, double& sampleRate)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new juce::FileInputStream (juce::File (path)), true));

    if (reader == nullptr || reader->lengthInSamples <= 0)
        return false;

    const auto length = (int) reader->lengthInSamples;
    const auto channels = (int) reader->numChannels;
    juce::AudioBuffer<float> buffer (channels, length);
    reader->read (&buffer, 0, length, 0, true, true);

    samples.assign ((size_t) length, 0.0f);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            samples[(size_t) i] += buffer.getSample (c, i) / (float) channels;

    sampleRate = reader->sampleRate;
    return true;
}

std::string formatFloat (double value)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.6g", value);
    return text;
}

std::string csvText (const juce::String& text)
{
    return "\"" + text.replace ("\"", "\"\"").toStdString() + "\"";
}

/** The largest amount, in dB, by which a band of [fromHz, toHz) lies beyond the reference's
    normal range: the comparison's smoothed deviation against the margin its broad rule uses. */
float beyondNormalRange (const velk::SpectrumAccumulator& accumulator,
                         double fs,
                         const velk::ReferenceProfile& reference,
                         float fromHz,
                         float toHz)
{
    velk::BandProfile profile;
    profile.build (accumulator, fs);
    const int bands = profile.bandCount;
    std::vector<float> target ((size_t) bands), differences, deviation ((size_t) bands);

    for (int i = 0; i < bands; ++i)
    {
        const auto f = profile.centreHz[(size_t) i];
        target[(size_t) i] = reference.interpolate (reference.medianDb, f);

        if (f >= 100.0f && f <= 8000.0f)
            differences.push_back (profile.meanDb[(size_t) i] - target[(size_t) i]);
    }

    if (differences.size() < 16)
        return 0.0f;

    const auto middle = differences.begin() + (std::ptrdiff_t) (differences.size() / 2);
    std::nth_element (differences.begin(), middle, differences.end());
    const float offset = *middle;

    for (int i = 0; i < bands; ++i)
        deviation[(size_t) i] = profile.meanDb[(size_t) i] - (target[(size_t) i] + offset);

    float worst = -1000.0f;

    for (int i = 0; i < bands; ++i)
    {
        const auto f = profile.centreHz[(size_t) i];

        if (! (f >= fromHz && f < toHz))
            continue;

        double sum = 0.0;
        const int lo = std::max (0, i - 6), hi = std::min (bands - 1, i + 6);

        for (int j = lo; j <= hi; ++j)
            sum += deviation[(size_t) j];

        const float d = (float) (sum / (hi - lo + 1));
        const float scale = f < 60.0f ? 1.25f : 1.0f;
        const float spread = d >= 0.0f ? reference.interpolate (reference.spreadAboveDb, f) : reference.interpolate (reference.spreadBelowDb, f);
        const float margin = std::max (spread + 1.5f, 2.5f) * scale;
        worst = std::max (worst, std::abs (d) - margin);
    }

    return worst;
}

class Runner
{
public:
    Runner()
        : fft (velk::spectrumFftOrder),
          ring ((size_t) velk::spectrumFftSize, 0.0f),
          window ((size_t) velk::spectrumFftSize),
          work ((size_t) velk::spectrumWorkSize),
          spectrumDb ((size_t) velk::spectrumBinCount)
    {
        velk::makeHannWindow (window.data(), velk::spectrumFftSize);
    }

    std::string run (const Listen& listen, const std::function<std::shared_ptr<velk::ReferenceProfile> (const std::string&)>& referenceFor)
    {
        std::vector<float> samples;
        double fs = 0.0;

        if (! readMono (listen.path, samples, fs))
        {
            std::cerr << "cannot read " << listen.path << "\n";
            return {};
        }

        for (const auto& filter : listen.filters)
        {
            vk05::Biquad section;
            section.setCoefficients (vk05::designRbjBiquad (filter.type, fs, filter.hz, filter.q, filter.gainDb));

            for (auto& s : samples)
                s = (float) section.processSample (s);
        }

        const auto first = (size_t) std::max (0.0, listen.start * fs);

        if (! listenTo (samples, first, fs))
        {
            std::cerr << "too short for a listen: " << listen.id << "\n";
            return {};
        }

        std::string out;
        const auto reference = listen.reference.empty() ? nullptr : referenceFor (listen.reference);
        const velk::InsightOptions options;

        const auto write = [&] (const char* list, int rank, const velk::Insight& r, const std::string& beyond)
        {
            out += listen.id + "," + list + "," + std::to_string (rank) + "," + (r.valid ? "1" : "0") + ","
                   + (r.suppressed ? "1" : "0") + "," + std::to_string ((int) r.kind) + "," + formatFloat (r.frequencyHz)
                   + "," + formatFloat (r.gainDb) + "," + formatFloat (r.q) + "," + std::to_string (r.confidence) + ","
                   + formatFloat (r.score) + ",,," + csvText (r.title) + "," + beyond + "\n";
        };

        if (reference != nullptr)
        {
            // The worker with a reference and the Mix focus: the comparison fills the three records.
            const auto three = velk::compareWithReference (options, accumulator, mixFocus, fs, reference.get());
            const auto tuning = velk::getFocusTuning (mixFocus);
            const float from[] = { tuning.lowFromHz, tuning.midFromHz, tuning.topFromHz };
            const float to[] = { tuning.lowToHz, tuning.midToHz, tuning.topToHz };

            for (int area = 0; area < 3; ++area)
                write ("shown", area, three[(size_t) area], formatFloat (beyondNormalRange (accumulator, fs, *reference, from[area], to[area])));

            return out;
        }

        // The worker without a reference: peaks and holes merged, the first three shown.
        const auto holes = velk::findHoleInsights (accumulator, fs);
        const auto list = velk::mergePeakAndHoleFindings (velk::findPeakInsights (options, accumulator, mixRuleSet, fs), holes);

        for (size_t i = 0; i < list.size(); ++i)
            write (i < 3 ? "shown" : "list", (int) i, list[i], "");

        for (size_t i = 0; i < holes.size(); ++i)
            write ("hole", (int) i, holes[i], "");

        const auto writeCandidate = [&] (const char* list, int rank, const velk::PeakCandidate& c)
        {
            out += listen.id + "," + list + "," + std::to_string (rank) + ",1,0,0," + formatFloat (c.frequencyHz) + ","
                   + formatFloat (c.cutDb) + "," + formatFloat (c.q) + "," + std::to_string (c.confidence) + ","
                   + formatFloat (c.score) + "," + formatFloat (c.prominenceDb) + "," + (c.wide ? "1" : "0") + ",\"\",\n";
        };

        int rank = 0;

        for (const auto& c : velk::findPeakCandidates (accumulator, mixRuleSet, fs))
            writeCandidate ("cand", rank++, c);

        rank = 0;

        for (const auto& scanned : velk::scanPeakCandidates (accumulator, mixRuleSet, fs, velk::PeakScorer::getBuiltIn()))
            writeCandidate ("scan", rank++, scanned.candidate);

        return out;
    }

    /** The reference loader's measurement of a whole file. */
    std::shared_ptr<velk::ReferenceProfile> measure (const std::string& path)
    {
        std::vector<float> samples;
        double fs = 0.0;

        if (! readMono (path, samples, fs))
            return nullptr;

        velk::ReferenceMeasurement measurement (fs);
        std::fill (ring.begin(), ring.end(), 0.0f);
        int ringPos = 0;

        for (size_t position = 0; position + hopSize <= samples.size(); position += hopSize)
        {
            for (int i = 0; i < hopSize; ++i)
            {
                ring[(size_t) ringPos] = samples[position + (size_t) i];
                ringPos = (ringPos + 1) & (velk::spectrumFftSize - 1);
            }

            if (position + hopSize >= (size_t) velk::spectrumFftSize)
            {
                const auto rms = velk::computeRingSpectrum (fft, ring.data(), ringPos, window.data(), work.data(), spectrumDb.data());
                measurement.addHop (spectrumDb.data(), rms);
            }
        }

        auto profile = velk::makeReferenceProfile();
        return measurement.finish (*profile) ? profile : nullptr;
    }

private:
    /** The worker's listen: a hop every 2,048 samples over the last 8,192, counting only hops
        with signal, until 15 s are counted. */
    bool listenTo (const std::vector<float>& samples, size_t first, double fs)
    {
        std::fill (ring.begin(), ring.end(), 0.0f);
        accumulator.reset();
        int writePos = 0;
        int hopFill = 0;
        float elapsed = 0.0f;

        for (size_t i = first; i < samples.size(); ++i)
        {
            ring[(size_t) writePos] = samples[i];
            writePos = (writePos + 1) % velk::spectrumFftSize;

            if (++hopFill < hopSize)
                continue;

            hopFill = 0;

            if (i + 1 - first < (size_t) velk::spectrumFftSize)
                continue;

            const auto rms = velk::computeRingSpectrum (fft, ring.data(), writePos, window.data(), work.data(), spectrumDb.data());

            if (rms > silentOutputRms)
            {
                accumulator.addFrame (spectrumDb.data());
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

/** The same listen through a fresh processor, driven as a host and the editor would: blocks of
    512 samples, the listen started on the processor, the findings read back from it. */
std::string runThroughProcessor (const Listen& listen, const std::shared_ptr<velk::ReferenceProfile>& reference)
{
    std::vector<float> samples;
    double fs = 0.0;

    if (! readMono (listen.path, samples, fs))
        return {};

    for (const auto& filter : listen.filters)
    {
        vk05::Biquad section;
        section.setCoefficients (vk05::designRbjBiquad (filter.type, fs, filter.hz, filter.q, filter.gainDb));

        for (auto& s : samples)
            s = (float) section.processSample (s);
    }

    Vk05AudioProcessor processor;
    constexpr int blockSize = 512;
    processor.setPlayConfigDetails (2, 2, fs, blockSize);
    processor.prepareToPlay (fs, blockSize);
    vk05platform::advanceClockForTesting (6000.0); // past the start-up settle

    if (reference != nullptr)
        processor.setReferenceProfile (reference);

    const auto waitFor = [&processor] (const std::function<bool()>& condition, int timeoutMs)
    {
        for (int waited = 0; waited < timeoutMs && ! condition(); waited += 1)
        {
            processor.notify();
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        return condition();
    };

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    auto position = (size_t) std::max (0.0, listen.start * fs);

    const auto play = [&] (size_t end)
    {
        for (; position + blockSize <= std::min (end, samples.size()); position += blockSize)
        {
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, samples.data() + position, blockSize);

            processor.processBlock (block, midi);
        }
    };

    // With the window open the worker analyses what plays before LISTEN is pressed, as a user
    // hears it; three hops leave the first hop of the listen on a full ring of this listen's audio.
    processor.setEditorOpen (true);
    play (position + (size_t) (velk::spectrumFftSize - hopSize));
    waitFor ([]
             { return false; },
             100);

    processor.startListening();

    if (! waitFor ([&processor]
                   { return processor.getListenState() == 1; },
                   2000))
        return {};

    const int generation = processor.getInsightsGeneration();

    // One hop at a time, each waited for until the listen has counted it, so the worker never
    // falls behind and the analysis FIFO never overflows, however loaded the machine is. A hop
    // the worker finds silent is not counted: the wait gives up on it after a short while.
    const auto hopSeconds = (float) (hopSize / fs);

    while (position + hopSize <= samples.size() && processor.getListenState() != 2)
    {
        const auto before = processor.getListenSeconds();
        play (position + hopSize);
        waitFor ([&]
                 { return processor.getListenSeconds() >= before + 0.5f * hopSeconds || processor.getListenState() == 2; },
                 50);
    }

    if (! waitFor ([&]
                   { return processor.getInsightsGeneration() > generation; },
                   3000))
        return {};

    std::string out;
    const auto three = processor.getCurrentInsights();

    for (size_t i = 0; i < three.size(); ++i)
    {
        const auto& r = three[i];
        out += listen.id + ",shown," + std::to_string (i) + "," + (r.valid ? "1" : "0") + "," + (r.suppressed ? "1" : "0")
               + "," + std::to_string ((int) r.kind) + "," + formatFloat (r.frequencyHz) + "," + formatFloat (r.gainDb) + ","
               + formatFloat (r.q) + "," + std::to_string (r.confidence) + "," + formatFloat (r.score) + ",,,"
               + csvText (r.title) + ",\n";
    }

    return out;
}
} // namespace

int main (int argc, char** argv)
{
    // --processor: the same listens through the processor itself, for a check.
    const bool throughProcessor = argc > 1 && std::string (argv[1]) == "--processor";

    if (throughProcessor)
    {
        ++argv;
        --argc;
    }

    if (argc < 3)
    {
        std::cerr << "usage: vk05_insights_eval [--processor] PLAN.csv RESULTS.csv [THREADS]\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juceForTheProcessor;

    std::vector<Listen> listens;

    if (! readPlan (argv[1], listens))
    {
        std::cerr << "cannot read the plan " << argv[1] << "\n";
        return 1;
    }

    // Each reference is measured once, before the listens, so the threads only read it.
    std::map<std::string, std::shared_ptr<velk::ReferenceProfile>> references;
    {
        Runner runner;

        for (const auto& listen : listens)
        {
            if (! listen.reference.empty() && references.count (listen.reference) == 0)
            {
                references[listen.reference] = runner.measure (listen.reference);

                if (references[listen.reference] == nullptr)
                {
                    std::cerr << "cannot measure the reference " << listen.reference << "\n";
                    return 1;
                }
            }
        }
    }

    const auto referenceFor = [&references] (const std::string& path)
    { return references.at (path); };
    const auto threadCount = argc > 3 ? std::max (1, std::atoi (argv[3])) : (int) std::max (1u, std::thread::hardware_concurrency());
    std::vector<std::string> results (listens.size());
    std::atomic<size_t> next { 0 };
    std::vector<std::thread> threads;

    // Each listen's lines go into its own slot, so the output order does not depend on threads.
    const auto work = [&]
    {
        Runner runner;

        for (auto i = next++; i < listens.size(); i = next++)
            results[i] = runner.run (listens[i], referenceFor);
    };

    const auto workThroughProcessor = [&]
    {
        for (auto i = next++; i < listens.size(); i = next++)
            results[i] = runThroughProcessor (listens[i], listens[i].reference.empty() ? nullptr : references.at (listens[i].reference));
    };

    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back (throughProcessor ? std::function<void()> (workThroughProcessor) : std::function<void()> (work));

    for (auto& thread : threads)
        thread.join();

    std::ofstream out (argv[2]);
    out << "listen,list,rank,valid,suppressed,kind,frequency,gain,q,confidence,score,prominence,wide,title,beyond_db\n";
    int missing = 0;

    for (const auto& result : results)
    {
        missing += result.empty() ? 1 : 0;
        out << result;
    }

    std::cout << "listens: " << listens.size() << ", without a result: " << missing << "\n";
    return out.good() && missing == 0 ? 0 : 1;
}
