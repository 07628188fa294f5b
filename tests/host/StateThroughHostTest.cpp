/*
 * Checks that a saved state survives a trip through a second instance byte for byte. The first
 * instance gets random parameter values, runs one block and is saved; the second loads those
 * bytes, runs a block and is saved again. A third, left at its defaults, shows that the saved
 * bytes depend on the settings.
 */
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <random>

TEST (HostedState, SaveRestoreSaveGivesIdenticalBytes)
{
    auto first = vk05test::loadBuiltPlugin();
    ASSERT_NE (first, nullptr);

    std::mt19937 rng (5);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    auto& params = first->getParameters();

    for (auto* p : params)
        p->setValueNotifyingHost (unit (rng));

    // Parameter changes made on the host side have to reach the plug-in before its state is read,
    // hence a processed block and a message pump first.
    first->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    first->processBlock (buffer, midi);
    vk05test::pumpMessages();

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 100u);

    auto second = vk05test::loadBuiltPlugin();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    second->prepareToPlay (48000.0, 512);
    second->processBlock (buffer, midi);
    vk05test::pumpMessages();

    // The host's own copies of the values are unsnapped, so every parameter's
    // survival is judged by the plug-in's state, which holds all of them.
    ASSERT_NE (second->getBypassParameter(), nullptr);
    EXPECT_EQ (second->getBypassParameter()->getValue() >= 0.5f, first->getBypassParameter()->getValue() >= 0.5f);

    auto untouched = vk05test::loadBuiltPlugin();
    juce::MemoryBlock defaults;
    untouched->getStateInformation (defaults);
    // Without this check, a state that ignored the parameters would also pass the comparison of
    // the two saves.
    EXPECT_NE (defaults, saved);

    juce::MemoryBlock again;
    second->getStateInformation (again);
    EXPECT_EQ (again, saved);
}
