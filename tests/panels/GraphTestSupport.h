#pragma once

#include <gtest/gtest.h>

#include "panels/Graph.h"
#include "platform/Clock.h"
#include "processor/Parameters.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ProcessorHarness.h"

#include <memory>

namespace velkui
{
/** The graph's internals as its tests see them. */
struct GraphTestAccess
{
    static const vk05::FilterChainSpec& drawnChain (const Graph& g) { return g.drawnChain; }
    static bool hasDrawnChain (const Graph& g) { return g.hasDrawnChain; }
    static int grabbedBand (const Graph& g) { return g.grabbedBand; }
    static int hoveredBand (const Graph& g) { return g.hoveredBand; }
    static int hoveredMarker (const Graph& g) { return g.hoveredMarker; }
    static bool offGraph (const Graph& g) { return g.offGraph; }
    static const juce::String& notice (const Graph& g) { return g.notice; }
    static double noticeUntilMs (const Graph& g) { return g.noticeUntilMs; }
    static float spectrumLevel (const Graph& g) { return g.spectrumLevel; }
    static juce::Rectangle<float> plotArea (const Graph& g) { return g.plotArea; }
    static bool labelBelow (const Graph& g, int band) { return g.labelBelow[(size_t) band]; }
    static void setHoveredBand (Graph& g, int band) { g.hoveredBand = band; }
    static void drawBackground (Graph& g, juce::Graphics& into) { g.drawBackground (into); }

    /** The background drawn straight onto the graphics, without the cache. */
    static void drawBackgroundDirectly (Graph& g, juce::Graphics& into)
    {
        g.drawScreen (into);
        g.drawGrid (into);
        g.drawAxisLabels (into);
    }
};
} // namespace velkui

namespace vk05graphtest
{
using Access = velkui::GraphTestAccess;

/** Counts the change gestures the host would see begin and end. */
struct GestureCounter : public juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (juce::AudioProcessor& processorToWatch)
        : processor (processorToWatch)
    {
        for (auto* p : processor.getParameters())
            p->addListener (this);
    }

    ~GestureCounter() override
    {
        for (auto* p : processor.getParameters())
            p->removeListener (this);
    }

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends) += 1; }

    juce::AudioProcessor& processor;
    int begins = 0, ends = 0;
};

/** A processor and a graph at its size in a 1000-unit wide editor with Insights off. */
struct GraphRig
{
    GraphRig()
    {
        graph->setBounds (0, 0, 510, 380);
    }

    virtual ~GraphRig()
    {
        vk05platform::resetClockForTesting();
    }

    float value (const juce::String& id) const
    {
        return processor.parameters.getRawParameterValue (id)->load();
    }

    void set (const juce::String& id, float plain)
    {
        vk05test::setParam (processor, id, plain);
    }

    /** Where a handle sits on the processor's current settings. */
    juce::Point<float> handle (int index) const
    {
        return graph->handlePosition (index, processor.getFilterChainSpec());
    }

    juce::Point<float> at (double hz, double db) const
    {
        return { graph->xForFrequency (hz), graph->yForDb (db) };
    }

    /** Lets the posted undo commits run, then counts the steps by undoing them all. */
    int undoAll()
    {
        vk05test::pumpMessages (20);
        int steps = 0;

        while (processor.getUndo().undo())
            ++steps;

        return steps;
    }

    /** Press, drag through the points and release, as one mouse gesture. */
    void dragHandle (juce::Point<float> from, std::initializer_list<juce::Point<float>> path, bool pumpBetween = false)
    {
        graph->pressAt (from, 1);

        for (auto p : path)
        {
            if (pumpBetween)
                vk05test::pumpMessages (5);

            graph->dragTo (p);
        }

        if (pumpBetween)
            vk05test::pumpMessages (5);

        graph->release();
    }

    Vk05AudioProcessor processor;
    GestureCounter gestures { processor };
    std::unique_ptr<velkui::Graph> graph = std::make_unique<velkui::Graph> (processor);
};

struct GraphFixture : public ::testing::Test, public GraphRig
{
};
} // namespace vk05graphtest
