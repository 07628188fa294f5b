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
#include "platform/Clock.h"
#include "processor/Vk05AudioProcessor.h"
#include "tools/common/ListenTools.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using vk05tools::hopSize;
using vk05tools::splitText;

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

/** The listen's file as one mono channel, through its filters. */
bool readListenAudio (const Listen& listen, std::vector<float>& samples, double& fs)
{
    if (! vk05tools::readMono (listen.path, samples, fs))
        return false;

    for (const auto& filter : listen.filters)
        vk05tools::applyCookbookSection (samples, filter.type, fs, filter.hz, filter.q, filter.gainDb);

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

/** One record of RESULTS.csv for an Insight; beyond is empty but for shown comparison records. */
std::string insightLine (const std::string& listenId, const char* list, int rank, const velk::Insight& r, const std::string& beyond)
{
    return listenId + "," + list + "," + std::to_string (rank) + "," + (r.valid ? "1" : "0") + "," + (r.suppressed ? "1" : "0")
           + "," + std::to_string ((int) r.kind) + "," + formatFloat (r.frequencyHz) + "," + formatFloat (r.gainDb) + ","
           + formatFloat (r.q) + "," + std::to_string (r.confidence) + "," + formatFloat (r.score) + ",,," + csvText (r.title)
           + "," + beyond + "\n";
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
    std::string run (const Listen& listen, const std::function<std::shared_ptr<velk::ReferenceProfile> (const std::string&)>& referenceFor)
    {
        std::vector<float> samples;
        double fs = 0.0;

        if (! readListenAudio (listen, samples, fs))
        {
            std::cerr << "cannot read " << listen.path << "\n";
            return {};
        }

        const auto first = (size_t) std::max (0.0, listen.start * fs);

        if (! worker.listenTo (samples, first, fs))
        {
            std::cerr << "too short for a listen: " << listen.id << "\n";
            return {};
        }

        std::string out;
        const auto& accumulator = worker.getAccumulator();
        const auto reference = listen.reference.empty() ? nullptr : referenceFor (listen.reference);
        const velk::InsightOptions options;

        const auto write = [&] (const char* list, int rank, const velk::Insight& r, const std::string& beyond)
        { out += insightLine (listen.id, list, rank, r, beyond); };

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

        const auto writeCandidate = [&] (const char* listName, int rank, const velk::PeakCandidate& c)
        {
            out += listen.id + "," + listName + "," + std::to_string (rank) + ",1,0,0," + formatFloat (c.frequencyHz) + ","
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

private:
    vk05tools::WorkerListen worker;
};

/** The reference loader's measurement of a whole file. */
std::shared_ptr<velk::ReferenceProfile> measureReference (const std::string& path)
{
    std::vector<float> samples;
    double fs = 0.0;

    if (! vk05tools::readMono (path, samples, fs))
        return nullptr;

    velk::ReferenceMeasurement measurement (fs);
    vk05tools::RingSpectrum ring;

    for (size_t position = 0; position + hopSize <= samples.size(); position += hopSize)
    {
        for (int i = 0; i < hopSize; ++i)
            ring.push (samples[position + (size_t) i]);

        if (position + hopSize >= (size_t) velk::spectrumFftSize)
        {
            const auto rms = ring.compute();
            measurement.addHop (ring.getSpectrumDb(), rms);
        }
    }

    auto profile = velk::makeReferenceProfile();
    return measurement.finish (*profile) ? profile : nullptr;
}

/** The same listen through a fresh processor, driven as a host and the editor would: blocks of
    512 samples, the listen started on the processor, the findings read back from it. */
std::string runThroughProcessor (const Listen& listen, const std::shared_ptr<velk::ReferenceProfile>& reference)
{
    std::vector<float> samples;
    double fs = 0.0;

    if (! readListenAudio (listen, samples, fs))
        return {};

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
        out += insightLine (listen.id, "shown", (int) i, three[i], "");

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

    for (const auto& listen : listens)
    {
        if (! listen.reference.empty() && references.count (listen.reference) == 0)
        {
            references[listen.reference] = measureReference (listen.reference);

            if (references[listen.reference] == nullptr)
            {
                std::cerr << "cannot measure the reference " << listen.reference << "\n";
                return 1;
            }
        }
    }

    const auto referenceFor = [&references] (const std::string& path)
    { return references.at (path); };
    const auto threadCount = vk05tools::threadCountArgument (argc, argv, 3);
    std::vector<std::string> results (listens.size());

    // Each listen's lines go into its own slot, so the output order does not depend on threads.
    if (throughProcessor)
    {
        vk05tools::runInThreads<vk05tools::NoThreadState> (
            listens.size(),
            threadCount,
            [&] (vk05tools::NoThreadState&, size_t i)
            { results[i] = runThroughProcessor (listens[i], listens[i].reference.empty() ? nullptr : references.at (listens[i].reference)); });
    }
    else
    {
        vk05tools::runInThreads<Runner> (listens.size(), threadCount, [&] (Runner& runner, size_t i)
                                         { results[i] = runner.run (listens[i], referenceFor); });
    }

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
