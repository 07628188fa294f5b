/*
 * Exercises a small toggle bound to the processor's "link" parameter: its state follows the
 * parameter, a mouse release flips the parameter only inside the component, and both states render
 * to PNG at two scales. The fixture owns the processor, so the parameter outlives each glyph built
 * in a test body. The glyph's state is read straight after each change, with no message loop run
 * in between, so the update has to arrive synchronously.
 */
#include <gtest/gtest.h>

#include "processor/Vk05AudioProcessor.h"
#include "tests/ui_kit/UiTestHelpers.h"
#include "ui_kit/LinkGlyph.h"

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
    quorvelui::LinkGlyph glyph (link());
    glyph.setSize (40, 24);

    for (auto on : { true, false })
    {
        link().setValueNotifyingHost (on ? 1.0f : 0.0f);

        for (auto scale : { 1.0f, 2.0f })
        {
            const auto image = glyph.createComponentSnapshot (glyph.getLocalBounds(), true, scale);
            EXPECT_EQ (image.getWidth(), juce::roundToInt (40 * scale));
            EXPECT_TRUE (vk05uitest::writePng (image, juce::String (on ? "link_glyph_linked" : "link_glyph_unlinked") + (scale > 1.0f ? "_2x" : "_1x")));
        }
    }
}
} // namespace
