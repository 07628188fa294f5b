/*
 * Fills one image, row by row, with a draw per pixel from a generator started on a fixed seed, so
 * the pattern repeats exactly. Each draw becomes a nearly transparent black or white pixel, and
 * later calls return the same image.
 */
#include "editor/GrainTexture.h"

namespace vk05grain
{
namespace
{
    constexpr uint32_t seed = 0x51ed2705;

    juce::uint8 alphaOf (double product) noexcept
    {
        if (product <= 0.0)
            return 0;

        if (product >= 1.0)
            return 255;

        return (juce::uint8) juce::roundToInt (255.0 * product);
    }
} // namespace

juce::PixelARGB pixelFor (double x) noexcept
{
    juce::PixelARGB pixel;

    if (x < 0.5)
        pixel.setARGB (alphaOf (0.07 * x), 0, 0, 0);
    else
        pixel.setARGB (alphaOf (0.05 * (x - 0.5)), 255, 255, 255);

    // ARGB images hold premultiplied pixels: white at alpha 6 must be stored as 6, 6, 6, 6.
    pixel.premultiply();
    return pixel;
}

const juce::Image& texture()
{
    static const juce::Image image = []
    {
        juce::Image made (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
        const juce::Image::BitmapData data (made, juce::Image::BitmapData::writeOnly);
        Drand48 generator (seed);

        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                *(juce::PixelARGB*) data.getPixelPointer (x, y) = pixelFor (generator.next());

        return made;
    }();

    return image;
}
} // namespace vk05grain
