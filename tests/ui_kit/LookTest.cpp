/*
 * Checks quorvelui::Look from outside: the colours, fonts and sizes it hands back, where it places
 * tooltips and combo box text, and the pixels it paints. Answers are compared with literals or
 * with the kit's own font, palette and drawing helpers, while painting goes into transparent
 * images whose pixels are read back. The tooltip timing tests join two pieces of shared state: the
 * global logSink, which feeds the fixture's list, and a frozen clock that makes the measured times
 * exact. A test that wants reports must call captureLog before it uses the look, and the fixture
 * takes the sink away afterwards.
 */
#include <gtest/gtest.h>

#include "support/FrozenClock.h"
#include "tests/ui_kit/UiTestHelpers.h"
#include "ui_kit/DrawingHelpers.h"
#include "ui_kit/Fonts.h"
#include "ui_kit/Look.h"
#include "ui_kit/Palette.h"

namespace
{
namespace palette = quorvelui::palette;

class LookTest : public ::testing::Test
{
protected:
    // The sink is global and its lambda holds this fixture's pointer, so leaving it set would let
    // a later test write into a destroyed object.
    void TearDown() override { quorvelui::logSink = nullptr; }

    /** Collects what the look reports into `logged`. */
    void captureLog()
    {
        quorvelui::logSink = [this] (const juce::String& text)
        { logged.add (text); };
    }

    // Holding the shared Fonts here keeps one instance alive for the whole test. It is declared
    // before the look, so it is made first and released last.
    const juce::SharedResourcePointer<quorvelui::Fonts> fonts;
    quorvelui::Look look;
    juce::StringArray logged;
};

TEST_F (LookTest, ColourIds)
{
    // Rows with a literal pin the colour itself. Rows naming a palette entry pin only the link to
    // it, since a changed palette would move both sides; that is why some palette values are
    // checked separately below.
    const std::pair<int, juce::Colour> expected[] {
        { juce::ResizableWindow::backgroundColourId, juce::Colour (0xff20201e) },
        { juce::PopupMenu::backgroundColourId, juce::Colour (0xff20201e) },
        { juce::PopupMenu::textColourId, palette::text },
        { juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff3a2a1e) },
        { juce::PopupMenu::highlightedTextColourId, palette::accent },
        { juce::PopupMenu::headerTextColourId, palette::textDim },
        { juce::ComboBox::textColourId, palette::text },
        { juce::ComboBox::backgroundColourId, juce::Colour (0xff262624) },
        { juce::ComboBox::outlineColourId, palette::line },
        { juce::ComboBox::arrowColourId, palette::textDim },
        { juce::Label::textColourId, palette::text },
        { juce::TextEditor::backgroundColourId, juce::Colour (0xff1b1b19) },
        { juce::TextEditor::textColourId, palette::text },
        { juce::TextEditor::highlightColourId, juce::Colour (0xff3a2a1e) },
        { juce::TextEditor::highlightedTextColourId, palette::accent },
        { juce::TextEditor::outlineColourId, palette::line },
        { juce::TextEditor::focusedOutlineColourId, palette::accent },
        { juce::CaretComponent::caretColourId, palette::accent },
        { juce::AlertWindow::backgroundColourId, juce::Colour (0xff20201e) },
        { juce::AlertWindow::textColourId, palette::text },
        { juce::AlertWindow::outlineColourId, palette::line },
        { juce::TextButton::buttonColourId, juce::Colour (0xff262624) },
        { juce::TextButton::textColourOffId, palette::text },
        { juce::TextButton::textColourOnId, palette::accent },
        { juce::TooltipWindow::backgroundColourId, juce::Colour (0xff20201e) },
        { juce::TooltipWindow::textColourId, palette::text },
        { juce::BubbleComponent::backgroundColourId, juce::Colour (0xff20201e) },
        { juce::BubbleComponent::outlineColourId, palette::line },
        { juce::Slider::textBoxTextColourId, palette::text },
        { juce::Slider::textBoxBackgroundColourId, juce::Colour (0x00000000) },
        { juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000) },
        { juce::Slider::textBoxHighlightColourId, juce::Colour (0xff3a2a1e) },
    };

    for (const auto& [id, colour] : expected)
        EXPECT_EQ (look.findColour (id), colour) << std::hex << id;

    // The palette's own values.
    EXPECT_EQ (palette::text.getARGB(), 0xffeae8dcu);
    EXPECT_EQ (palette::accent.getARGB(), 0xffcb7941u);
    EXPECT_EQ (palette::legend.getARGB(), 0xfff1f3f2u);
    EXPECT_EQ (palette::brick.getARGB(), 0xffa8392bu);
}

TEST_F (LookTest, FixedAnswers)
{
    // Plain default components, needed only because the look's methods take one as an argument.
    juce::TextButton button;
    juce::ComboBox box;
    juce::Slider slider;

    EXPECT_EQ (look.getAlertWindowButtonHeight(), 30);
    EXPECT_EQ (look.getPopupMenuBorderSize(), 5);
    EXPECT_EQ (look.getSliderPopupPlacement (slider), juce::BubbleComponent::above);

    struct FontCase
    {
        juce::Font actual, expected;
    };

    const FontCase fontCases[] {
        { look.getTextButtonFont (button, 20), quorvelui::font (10.5f, 2, 0.08f) },
        { look.getAlertWindowTitleFont(), quorvelui::font (17.0f, 2) },
        { look.getAlertWindowMessageFont(), quorvelui::font (14.0f, 0) },
        { look.getAlertWindowFont(), quorvelui::font (13.0f, 1) },
        { look.getPopupMenuFont(), quorvelui::font (14.5f, 1) },
        { look.getComboBoxFont (box), quorvelui::font (15.0f, 1) },
        { look.getSliderPopupFont (slider), quorvelui::numberFont (13.0f, true) },
    };

    for (const auto& c : fontCases)
    {
        // Font equality compares the description, such as height and kerning. The typeface
        // pointers must match too, so that both fonts resolve to the same loaded typeface and not
        // merely to the same settings.
        EXPECT_EQ (c.actual, c.expected);
        EXPECT_EQ (c.actual.getTypefacePtr(), c.expected.getTypefacePtr());
    }
}

TEST_F (LookTest, IdealPopupMenuItemSizes)
{
    // A separator is 50 by 9 whatever its text and whatever standard height is asked for, zero
    // included.
    for (auto standard : { 0, 17, 24, 100 })
    {
        // Starting at -1 makes an output that the look never writes fail the checks.
        int w = -1, h = -1;
        look.getIdealPopupMenuItemSize ("ignored", true, standard, w, h);
        EXPECT_EQ (w, 50);
        EXPECT_EQ (h, 9);
    }

    for (auto* text : { "", "Reset", "Load reference track..." })
    {
        int w = -1, h = -1;
        look.getIdealPopupMenuItemSize (text, false, 24, w, h);
        EXPECT_EQ (h, 30);
        // The text width is rounded up before the 48 is added, so a text 61.3 wide gives 62 + 48 =
        // 110, and an empty text gives just 48.
        EXPECT_EQ (w, (int) std::ceil (quorvelui::font (14.5f, 1).getStringWidthFloat (text)) + 48) << text;
    }
}

TEST_F (LookTest, ComboBoxTextSitsInsideTheChevron)
{
    juce::ComboBox box;
    box.setSize (160, 28);
    juce::Label label;
    look.positionComboBoxText (box, label);

    // In the 160 by 28 box the label ends at x = 135, which leaves 25 on the right for the
    // chevron, and it keeps one pixel free above and below.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (5, 1, 130, 26));
    EXPECT_EQ (label.getFont(), quorvelui::font (15.0f, 1));
}

TEST_F (LookTest, TooltipBoundsOpenAwayFromTheParentsCentre)
{
    const juce::Rectangle<int> parent (0, 0, 1000, 720);
    const juce::String tip ("Drag to set the band's gain.");
    // This first call supplies the box size that the expected positions below are built from, so
    // those cases must use the same tip.
    const auto box = look.getTooltipBounds (tip, { 100, 100 }, parent);
    const auto w = box.getWidth(), h = box.getHeight();

    // A one-line tip: its text's width plus 20, and one line plus 14.
    EXPECT_NEAR (w, quorvelui::font (13.0f, 0).getStringWidthFloat (tip) + 20.0f, 1.0f);
    EXPECT_GT (h, 14);
    EXPECT_LT (h, 14 + 30);

    struct Case
    {
        juce::Rectangle<int> parent;
        juce::Point<int> pointer;
        juce::Point<int> topLeft;
    };

    // Opening right and below puts the corner at pointer + (12, 18); opening left and above leaves
    // gaps of 12 and 8 between the box and the pointer. The two axes are decided separately, each
    // against the parent's centre: for the parent at (100, 50) sized 400 by 300 that is (300,
    // 200), so a pointer exactly there gives (312, 218). At x = -40 the sum is -28, which is moved
    // to the parent's edge at 0.
    const Case cases[] {
        { parent, { 500, 360 }, { 512, 378 } },          // exactly on the centre: right and below
        { parent, { 501, 360 }, { 501 - w - 12, 378 } }, // right of it: opens to the left
        { parent, { 500, 361 }, { 512, 361 - h - 8 } },  // below it: opens above
        { parent, { 900, 700 }, { 900 - w - 12, 700 - h - 8 } },
        { { 100, 50, 400, 300 }, { 300, 200 }, { 312, 218 } }, // a parent away from the origin
        { { 100, 50, 400, 300 }, { 301, 201 }, { 301 - w - 12, 201 - h - 8 } },
        { parent, { -40, 5 }, { 0, 23 } }, // kept inside the parent
        { parent, { 120, 715 }, { 132, 715 - h - 8 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.pointer.x << ", " << c.pointer.y);
        const auto bounds = look.getTooltipBounds (tip, c.pointer, c.parent);
        EXPECT_EQ (bounds.getPosition(), c.topLeft);
        EXPECT_EQ (bounds.getWidth(), w);
        EXPECT_EQ (bounds.getHeight(), h);
        EXPECT_TRUE (c.parent.contains (bounds));
    }
}

TEST_F (LookTest, TooltipBoxesOfEmptyAndLongTips)
{
    const juce::Rectangle<int> parent (0, 0, 2000, 2000);

    // With no text only the padding is left, 20 by 14, at (10 + 12, 10 + 18).
    EXPECT_EQ (look.getTooltipBounds ({}, { 10, 10 }, parent), juce::Rectangle<int> (22, 28, 20, 14));

    juce::String longTip;
    while (longTip.length() < 600)
        longTip << "Insights listen to the mix and suggest moves. ";
    // The loop runs past 600 characters, so the tip is cut back to exactly that length.
    longTip = longTip.substring (0, 600);

    const auto bounds = look.getTooltipBounds (longTip, { 10, 10 }, parent);
    // The text has to wrap at a width limit: the box may not pass 300, yet it must stay wider than
    // 200, so a needlessly narrow column fails as well.
    EXPECT_LE (bounds.getWidth(), 300);
    EXPECT_GT (bounds.getWidth(), 200);
    EXPECT_GT (bounds.getHeight(), 14 + 8 * 13); // wrapped onto many lines
}

TEST_F (LookTest, TooltipReportsEveryLayout)
{
    captureLog();

    {
        const vk05test::FrozenClock clock (2.5); // the layout takes one step
        look.getTooltipBounds ("Turn to set the frequency of this band.", { 5, 5 }, { 0, 0, 800, 600 });
        look.getTooltipBounds ("Short", { 5, 5 }, { 0, 0, 800, 600 });
    }

    // The report quotes the first 24 characters of the tip and then three dots, which are added
    // even when nothing was cut, as with "Short".
    EXPECT_EQ (logged, juce::StringArray ("tooltip shown: layout 2.5 ms (Turn to set the frequenc...)", "tooltip shown: layout 2.5 ms (Short...)"));

    // Without a sink nothing is called.
    logged.clear();
    quorvelui::logSink = nullptr;
    look.getTooltipBounds ("Short", { 5, 5 }, { 0, 0, 800, 600 });
    EXPECT_TRUE (logged.isEmpty());
}

TEST_F (LookTest, TooltipReportsOnlyDrawingSlowerThanFourMilliseconds)
{
    captureLog();

    // A null text means that no report is expected. The limit applies to the unrounded time, while
    // the report rounds to one decimal, so 4.06 is reported as 4.1.
    const std::pair<double, const char*> cases[] {
        { 0.0, nullptr },
        { 4.0, nullptr }, // exactly the limit is not slow
        { 4.06, "tooltip drawn in 4.1 ms" },
        { 12.0, "tooltip drawn in 12.0 ms" },
    };

    for (const auto& [drawMs, expected] : cases)
    {
        SCOPED_TRACE (drawMs);
        // The list belongs to the fixture and would otherwise carry the previous case's report
        // into this one.
        logged.clear();

        juce::Image image (juce::Image::ARGB, 200, 40, true);
        juce::Graphics g (image);
        const vk05test::FrozenClock clock (drawMs); // the draw takes one step
        look.drawTooltip (g, "Short", 200, 40);

        EXPECT_EQ (logged, expected == nullptr ? juce::StringArray() : juce::StringArray (expected));
    }
}

// Calls drawLabel on the given look directly, whichever look the label itself uses, and starts
// from a transparent image so that only the label's own drawing is compared.
juce::Image renderLabel (quorvelui::Look& lookToUse, juce::Label& label)
{
    juce::Image image (juce::Image::ARGB, label.getWidth(), label.getHeight(), true);
    juce::Graphics g (image);
    lookToUse.drawLabel (g, label);
    return image;
}

bool sameImages (const juce::Image& a, const juce::Image& b)
{
    // Reading outside an image yields a transparent pixel instead of an error, so without this
    // check a larger second image could pass as equal.
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

TEST_F (LookTest, SliderLabelsShowTheMinusSign)
{
    juce::Slider slider;
    juce::Label inSlider;
    // The parent is what sets this label apart from the plain one below, which has the same text,
    // font and size.
    slider.addAndMakeVisible (inSlider);
    inSlider.setBounds (0, 0, 80, 24);
    inSlider.setFont (quorvelui::numberFont (13.0f));
    inSlider.setText ("-6.5 dB", juce::dontSendNotification);

    const auto drawn = renderLabel (look, inSlider);

    const auto expectText = [&] (const juce::String& text)
    {
        juce::Image image (juce::Image::ARGB, 80, 24, true);
        juce::Graphics g (image);
        quorvelui::drawText (g, text, { 0.0f, 0.0f, 80.0f, 24.0f }, inSlider.getFont(), palette::textDim, juce::Justification::centred);
        return image;
    };

    EXPECT_TRUE (sameImages (drawn, expectText (quorvelui::withUnicodeMinus ("-6.5 dB"))));
    // Shows that the two signs really render differently; otherwise the check above would pass
    // even if the hyphen were never replaced.
    EXPECT_FALSE (sameImages (drawn, expectText ("-6.5 dB")));

    // A label elsewhere is drawn as JUCE draws it, hyphen and all.
    juce::Component plainParent;
    juce::Label plain;
    plainParent.addAndMakeVisible (plain);
    plain.setBounds (0, 0, 80, 24);
    plain.setFont (quorvelui::numberFont (13.0f));
    plain.setText ("-6.5 dB", juce::dontSendNotification);

    // Colours looked up through the label now come from this look in both renders, so any
    // difference can only come from the drawing code.
    plain.setLookAndFeel (&look);
    const auto ours = renderLabel (look, plain);

    juce::Image juces (juce::Image::ARGB, 80, 24, true);
    {
        juce::Graphics g (juces);
        // The qualified name bypasses virtual dispatch and runs JUCE's base version on the same
        // object.
        look.juce::LookAndFeel_V2::drawLabel (g, plain);
    }
    plain.setLookAndFeel (nullptr);

    EXPECT_TRUE (sameImages (ours, juces));

    slider.removeChildComponent (&inSlider);
}

TEST_F (LookTest, QuietButtonTurnedOnShowsOnlyItsGlowingDot)
{
    juce::TextButton button ("LISTEN");
    button.setSize (90, 24);
    button.getProperties().set ("quiet", true);
    button.setToggleState (true, juce::dontSendNotification);

    juce::Image image (juce::Image::ARGB, 90, 24, true);
    {
        juce::Graphics g (image);
        // Black is passed as the button colour, so the accent found in the dot cannot have come
        // from this argument.
        look.drawButtonBackground (g, button, juce::Colours::black, false, false);
    }

    // corner = 11.5, dot at (11, 8.5, 7, 7)
    const auto dot = image.getPixelAt (14, 12);
    // The dot spans x 11 to 18 and y 8.5 to 15.5, so this pixel lies well inside it, clear of the
    // antialiased edge. The one at x = 9 is outside the dot, where only the glow reaches.
    EXPECT_EQ (dot.getAlpha(), 255);
    EXPECT_NEAR (dot.getRed(), palette::accent.getRed(), 2);
    EXPECT_GT (image.getPixelAt (9, 12).getAlpha(), 0);  // glow
    EXPECT_EQ (image.getPixelAt (60, 12).getAlpha(), 0); // no background
    EXPECT_EQ (image.getPixelAt (45, 1).getAlpha(), 0);

    // The same button not quiet is a pill with a faint fill.
    button.getProperties().set ("quiet", false);
    // A new image is needed, because the dot already painted in the first would show through the
    // faint fill.
    juce::Image pill (juce::Image::ARGB, 90, 24, true);
    {
        juce::Graphics g (pill);
        look.drawButtonBackground (g, button, juce::Colours::black, false, false);
    }
    EXPECT_GT (pill.getPixelAt (60, 12).getAlpha(), 0);
    // Equal alpha where the dot was and far away from it shows that the pill has no dot, although
    // the button is still toggled on.
    EXPECT_EQ (pill.getPixelAt (14, 12).getAlpha(), pill.getPixelAt (60, 12).getAlpha());
}
} // namespace
