#pragma once

#include "processor/FilterDesign.h"

#include <array>

/** A copy of the equaliser's settings for drawing its curve away from the audio thread. */
namespace vk05
{
struct FilterSpec
{
    enum Kind
    {
        bell = 0,
        lowShelf = 1,
        highShelf = 2,
        highPass = 3,
        lowPass = 4,
        none = 5
    };

    int kind = none;
    double hz = 1000.0;
    double q = 0.7071;
    double gainDb = 0.0;
    bool enabled = false;
    double width = 0.0;
};

struct FilterChainSpec
{
    static constexpr int numSections = 10;
    static constexpr int highPassEntry = 6;
    static constexpr int lowPassEntry = 8;

    // Bands 1 to 6, the high-pass and its unused second stage, the low-pass and its unused second stage.
    std::array<FilterSpec, numSections> filters {};
    int voicing = 1;
};

struct ChainCoeffs
{
    std::array<BiquadCoeffs, FilterChainSpec::numSections> sections {};
};

/** The coefficients the audio path uses for these settings at that rate. */
ChainCoeffs designFilterChain (const FilterChainSpec& spec, double sampleRate) noexcept;
} // namespace vk05
