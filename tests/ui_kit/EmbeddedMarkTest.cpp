/*
 * Parses the embedded SVG into a drawable, checks that its bounds fit a 200 by 200 area and fill
 * most of the width, then renders it and counts the light pixels.
 */
#include <gtest/gtest.h>

#include "tests/ui_kit/UiTestHelpers.h"

#include <QuorvelResources.h>

namespace
{
TEST (EmbeddedMarkTest, TheMakersMarkLoadsAsADrawable)
{
    auto mark = juce::Drawable::createFromImageData (quorvelres::QuorvelMark_svg, (size_t) quorvelres::QuorvelMark_svgSize);
    ASSERT_NE (mark, nullptr);

    const auto bounds = mark->getDrawableBounds();
    EXPECT_GE (bounds.getX(), 0.0f);
    EXPECT_GE (bounds.getY(), 0.0f);
    EXPECT_LE (bounds.getRight(), 200.0f);
    EXPECT_LE (bounds.getBottom(), 200.0f);
    EXPECT_GT (bounds.getWidth(), 150.0f);

    // Drawn where the canvas puts it: 54 units square.
    juce::Image image (juce::Image::ARGB, 108, 108, true);
    {
        juce::Graphics g (image);
        mark->drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    }
    EXPECT_GT (vk05uitest::countPixelsNear (image, juce::Colour (0xfff1f3f2), 20), 500);
    // The colour passed here is the backdrop for the PNG; the image itself stays transparent.
    EXPECT_TRUE (vk05uitest::writePng (image, "maker_mark", juce::Colour (0xff4c6266)));
}
} // namespace
