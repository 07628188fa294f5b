/*
 * Keeps a display and JUCE's message system alive while the registered benchmarks run, and exits
 * with 1 on an unrecognised argument.
 */
#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include "tests/support/WindowDisplay.h"

int main (int argc, char** argv)
{
    const vk05test::WindowDisplay display; // before JUCE opens the display
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
