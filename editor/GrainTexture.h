#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

/** The faint grain tiled over the canvas: 128 x 128, the same on every run. */
namespace vk05grain
{
constexpr int size = 128;

/** The drand48 generator: state = state x 25214903917 + 11 (mod 2^48). */
struct Drand48
{
    explicit Drand48 (uint32_t seed) noexcept : state ((((uint64_t) seed) << 16) | 0x330e) {}

    double next() noexcept
    {
        state = (state * 25214903917ull + 11ull) & ((1ull << 48) - 1);
        const auto x = (double) (uint32_t) (state >> 16) / 4294967296.0;
        return x < 0.9999999 ? x : 0.9999999;
    }

    uint64_t state;
};

/** One pixel from one draw: black up to alpha 9 below 0.5, white up to alpha 6 above. */
juce::PixelARGB pixelFor (double x) noexcept;

/** Made on first use and kept until the program ends. */
const juce::Image& texture();
} // namespace vk05grain
