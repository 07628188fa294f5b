// vk05_peak_features: runs listens over rendered audio the way the analysis worker does and
// writes, per listen, every peak candidate the scan finds (its twenty features, the compiled
// score and whether it lies on an injected problem) and the candidates the Insights receive.
//
//     vk05_peak_features PLAN.csv CANDIDATES.csv FINDINGS.csv [THREADS]
//
// PLAN.csv (from make_plan.py): listen, clip, rule_set, fold, path, problems, where problems
// is empty or a "|"-separated list of kind:hz:q:gainDb (kind n narrow, w wide), each injected
// as a cookbook peaking boost before the listen.

#include "analysis/PeakCandidates.h"
#include "tools/common/ListenTools.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace
{
using vk05tools::splitText;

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
    std::string id, clip, ruleSet, fold, path;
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

bool readPlan (const std::string& path, std::vector<Listen>& listens)
{
    std::ifstream in (path);
    std::string line;

    if (! std::getline (in, line))
        return false;

    while (std::getline (in, line))
    {
        const auto fields = splitText (line, ',');

        if (fields.size() < 5)
            return false;

        Listen listen;
        listen.id = fields[0];
        listen.clip = fields[1];
        listen.ruleSet = fields[2];
        listen.fold = fields[3];
        listen.path = fields[4];

        if (fields.size() > 5 && ! fields[5].empty())
        {
            for (const auto& text : splitText (fields[5], '|'))
            {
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

class ListenRunner
{
public:
    ListenResult run (const Listen& listen)
    {
        ListenResult result;
        std::vector<float> samples;
        double fs = 0.0;

        if (! vk05tools::readMono (listen.path, samples, fs))
        {
            std::cerr << "cannot read " << listen.path << "\n";
            return result;
        }

        for (const auto& problem : listen.problems)
            vk05tools::applyCookbookSection (samples, vk05::rbjPeaking, fs, problem.hz, problem.q, problem.gainDb);

        if (! worker.listenTo (samples, 0, fs))
            return result;

        result.complete = true;
        const auto& accumulator = worker.getAccumulator();
        const auto ruleSet = std::stoi (listen.ruleSet);
        const auto prefix = listen.id + "," + listen.clip + "," + listen.ruleSet + "," + listen.fold + ","
                            + (listen.problems.empty() ? "0" : "1") + ",";

        for (const auto& scanned : velk::scanPeakCandidates (accumulator, ruleSet, fs, velk::PeakScorer::getBuiltIn()))
        {
            const auto& candidate = scanned.candidate;
            std::string line = prefix + (candidate.wide ? "1" : "0") + "," + formatFloat (candidate.frequencyHz);

            for (auto feature : scanned.features.values)
                line += "," + formatFloat (feature);

            line += "," + formatFloat (candidate.score) + "," + labelFor (listen, candidate.frequencyHz) + "\n";
            result.candidates += line;
        }

        int rank = 0;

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
    vk05tools::WorkerListen worker;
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

    std::vector<ListenResult> results (listens.size());

    // Each listen's lines go into its own slot, so the output order does not depend on threads.
    vk05tools::runInThreads<ListenRunner> (listens.size(),
                                           vk05tools::threadCountArgument (argc, argv, 4),
                                           [&] (ListenRunner& runner, size_t i)
                                           { results[i] = runner.run (listens[i]); });

    std::ofstream candidates (argv[2]);
    std::ofstream findings (argv[3]);
    candidates << "listen,clip,rule_set,fold,injected,search,frequency";

    for (int f = 0; f < 20; ++f)
        candidates << ",f" << f;

    candidates << ",score,label,match,match_bands\n";
    findings << "listen,clip,rule_set,fold,injected,rank,wide,frequency,score,confidence,label,match,match_bands\n";
    int incomplete = 0;

    for (const auto& result : results)
    {
        incomplete += result.complete ? 0 : 1;
        candidates << result.candidates;
        findings << result.findings;
    }

    std::cout << "listens: " << listens.size() << ", too short for a listen: " << incomplete << "\n";
    return candidates.good() && findings.good() ? 0 : 1;
}
