#include <gtest/gtest.h>

#include "processor/Vk05AudioProcessor.h"
#include "tests/ui_kit/UiTestHelpers.h"
#include "ui_kit/LinkGlyph.h"
#include "ui_kit/Palette.h"

namespace
{
using vk05uitest::mouseEventAt;

class LinkGlyphTest : public ::testing::Test
{
protected:
    juce::RangedAudioParameter& link() { return *processor.parameters.getParameter ("link"); }
    bool linkOn() { return link().getValue() >= 0.5f; }

    Vk05AudioProcessor processor;
};

TEST_F (LinkGlyphTest, FollowsTheParameter)
{
    quorvelui::LinkGlyph glyph (link());
    EXPECT_EQ (glyph.linked, linkOn() ? 1 : 0);

    link().setValueNotifyingHost (0.0f);
    EXPECT_EQ (glyph.linked, 0);
    link().setValueNotifyingHost (1.0f);
    EXPECT_EQ (glyph.linked, 1);

    EXPECT_EQ (glyph.getTitle(), "Link Input and Output");
    EXPECT_EQ (glyph.getTooltip(), "Input and Output linked: turning Input up turns Output down by the same amount. Click to link or unlink.");
}

TEST_F (LinkGlyphTest, TogglesOnlyOnAReleaseInside)
{
    quorvelui::LinkGlyph glyph (link());
    glyph.setSize (40, 24);

    struct Case
    {
        juce::Point<float> release;
        bool toggles;
    };

    // The bounds are half open: on a 40 by 24 glyph, (39.9, 23.9) still toggles, while x = 40 or y
    // = 24 does not.
    const Case cases[] {
        { { 20.0f, 12.0f }, true },
        { { 0.0f, 0.0f }, true },
        { { 39.9f, 23.9f }, true },
        { { 40.0f, 12.0f }, false },
        { { -0.1f, 12.0f }, false },
        { { 20.0f, 24.0f }, false },
        { { 20.0f, -3.0f }, false },
        { { 200.0f, 80.0f }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.release.x << ", " << c.release.y);
        // The state carries over from one case to the next, so each case compares with the value
        // read just before its release.
        const auto before = linkOn();
        glyph.mouseUp (mouseEventAt (glyph, c.release, { 20.0f, 12.0f }));
        EXPECT_EQ (linkOn(), c.toggles ? ! before : before);
        EXPECT_EQ (glyph.linked, linkOn() ? 1 : 0);
    }
}

TEST_F (LinkGlyphTest, LinkGlyphRenders)
{
    namespace palette = quorvelui::palette;
    using vk05uitest::hasPixelNear;

    quorvelui::LinkGlyph glyph (link());
    glyph.setSize (40, 24);

    for (auto on : { true, false })
    {
        SCOPED_TRACE (on);
        link().setValueNotifyingHost (on ? 1.0f : 0.0f);

        // About the centre (20, 12): links 13 x 7 from y 8.5, the left one at
        // x 9 (linked) or 6, the right one at x 18 or 21.
        const auto stroke = on ? palette::accent : palette::textFaint;
        const auto leftEdge = on ? 9.0f : 6.0f;
        const auto rightEdge = on ? 31.0f : 34.0f;

        for (auto scale : { 1.0f, 2.0f })
        {
            SCOPED_TRACE (scale);
            const auto image = glyph.createComponentSnapshot (glyph.getLocalBounds(), true, scale);
            EXPECT_EQ (image.getWidth(), juce::roundToInt (40 * scale));

            EXPECT_TRUE (hasPixelNear (image, { leftEdge, 12.0f }, scale, stroke));
            EXPECT_TRUE (hasPixelNear (image, { rightEdge, 12.0f }, scale, stroke));
            EXPECT_FALSE (hasPixelNear (image, { on ? 6.0f : 9.0f, 12.0f }, scale, stroke));

            // Linked: a faint accent ellipse (5, 3, 30, 18) behind the links; unlinked: nothing there.
            const auto behind = vk05uitest::pixelAt (image, { 20.0f, 5.0f }, scale);

            if (on)
            {
                EXPECT_NEAR (behind.getAlpha(), 46, 6);
                EXPECT_NEAR (behind.withAlpha (1.0f).getHue(), palette::accent.getHue(), 0.03f);
            }
            else
            {
                EXPECT_EQ (behind.getAlpha(), 0);
            }

            EXPECT_TRUE (vk05uitest::writePng (image, juce::String (on ? "link_glyph_linked" : "link_glyph_unlinked") + (scale > 1.0f ? "_2x" : "_1x")));
        }
    }
}
} // namespace
