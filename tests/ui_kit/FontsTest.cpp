#include <gtest/gtest.h>

#include "tests/ui_kit/UiTestHelpers.h"
#include "ui_kit/Fonts.h"

#include <QuorvelResources.h>

namespace
{
using quorvelui::Fonts;

// The space and the no-break space are the characters allowed to have an empty outline; both must
// still have an advance.
bool isBlank (juce::juce_wchar c)
{
    return c == 0x20 || c == 0xa0;
}

TEST (FontsTest, TheCharacterSetHasTheTwoHundredAndOneCodePoints)
{
    const auto& codePoints = Fonts::getCodePoints();
    // Must be fatal, because front() and back() on an empty list are undefined.
    ASSERT_EQ (codePoints.size(), 201u);
    EXPECT_EQ (codePoints.front(), 0x20);
    EXPECT_EQ (codePoints.back(), 0x2212);
    // 0x7f and 0x9f are control codes just before the printable ranges that start at 0x80 and
    // 0xa0, where a range with a wrong end would let them in.
    EXPECT_EQ (std::count (codePoints.begin(), codePoints.end(), (juce::juce_wchar) 0x7f), 0);
    EXPECT_EQ (std::count (codePoints.begin(), codePoints.end(), (juce::juce_wchar) 0x9f), 0);
}

TEST (FontsTest, BothFacesGiveAnOutlineAndAnAdvanceForEveryCodePoint)
{
    const juce::SharedResourcePointer<Fonts> fonts;

    for (auto* face : { fonts->regular.get(), fonts->bold.get() })
    {
        ASSERT_NE (face, nullptr);
        EXPECT_EQ (face->getName(), "Quorvel Sans Cn");

        for (auto c : Fonts::getCodePoints())
        {
            SCOPED_TRACE (juce::String::toHexString ((int) c).toStdString());

            juce::Path outline;
            EXPECT_TRUE (face->getOutlineForGlyph ((int) c, outline));
            EXPECT_EQ (outline.isEmpty(), isBlank (c));

            juce::Array<int> glyphs;
            juce::Array<float> offsets;
            face->getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
            ASSERT_EQ (glyphs.size(), 1);
            // Glyph numbers are the character codes themselves, which is why the outline above can
            // be asked for by code point.
            EXPECT_EQ (glyphs[0], (int) c);
            // There is one more offset than there are glyphs. The first is where the glyph starts
            // and the second where the next would start, so offsets[1] is the advance.
            EXPECT_GT (offsets[1], 0.0f);
        }
    }

    EXPECT_EQ (fonts->regular->getStyle(), "Regular");
    EXPECT_EQ (fonts->bold->getStyle(), "Bold");
}

TEST (FontsTest, TheFiveFieldsShareTheTwoFaces)
{
    const juce::SharedResourcePointer<Fonts> fonts;

    // These compare pointers: medium and regular are one object, not two equal faces. This is what
    // makes weights 0 and 1 give equal fonts further down.
    EXPECT_EQ (fonts->medium, fonts->regular);
    EXPECT_EQ (fonts->numbers, fonts->regular);
    EXPECT_EQ (fonts->numbersBold, fonts->bold);
    EXPECT_NE (fonts->regular, fonts->bold);
    EXPECT_EQ (Fonts::instance(), &fonts.getObject());
}

TEST (FontsTest, TheBoldFaceIsHeavierThanTheRegular)
{
    // Adds up the alpha of the drawn text, so partly covered edge pixels count in proportion. The
    // sum grows with stroke thickness.
    const auto ink = [] (int weight)
    {
        juce::Image image (juce::Image::ARGB, 200, 40, true);
        {
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            g.setFont (quorvelui::font (14.0f, weight));
            g.drawText ("QUORVEL 0123456789", image.getBounds(), juce::Justification::centredLeft, false);
        }

        double sum = 0.0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                sum += image.getPixelAt (x, y).getFloatAlpha();
        return sum;
    };

    // Asks for 20 % more ink, a margin that small differences in edge smoothing should not reach.
    EXPECT_GT (ink (2), ink (0) * 1.2);
}

TEST (FontsTest, EmbeddedFacesAreSubsetsOfTheExpectedSize)
{
    // A subset of about two hundred glyphs, not a whole family.
    EXPECT_GT (quorvelres::QuorvelSansCnRegular_otfSize, 10000);
    EXPECT_LT (quorvelres::QuorvelSansCnRegular_otfSize, 60000);
    EXPECT_GT (quorvelres::QuorvelSansCnBold_otfSize, 10000);
    EXPECT_LT (quorvelres::QuorvelSansCnBold_otfSize, 60000);
}

TEST (FontsTest, CharactersTheFacesLackComeFromTheFallbackTypeface)
{
    const juce::SharedResourcePointer<Fonts> fonts;

    for (auto c : { 0x25be, 0x2713 })
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        // The regular face is asked directly, so the fallback has to work inside the typeface and
        // not just in the drawing code.
        fonts->regular->getGlyphPositions (juce::String::charToString ((juce::juce_wchar) c), glyphs, offsets);
        ASSERT_EQ (offsets.size(), 2);
        EXPECT_GT (offsets[1], 0.0f) << std::hex << c;

        juce::Image image (juce::Image::ARGB, 40, 40, true);
        {
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            g.setFont (quorvelui::font (14.0f, 1));
            g.drawText (juce::String::charToString ((juce::juce_wchar) c), image.getBounds(), juce::Justification::centred, false);
        }
        // Few pixels are needed, as a small glyph has thin strokes and many of its pixels are only
        // partly white.
        EXPECT_GT (vk05uitest::countPixelsNear (image, juce::Colours::white, 60), 3) << std::hex << c;
    }
}

struct FontCase
{
    float size;
    int weight;
    float kerning;
    bool expectBold;
};

TEST (FontsTest, FontPicksTheFaceByWeightAndScalesTheHeight)
{
    const juce::SharedResourcePointer<Fonts> fonts;

    // Weights of 2 and above give the bold face and everything lower the regular one, so 7 and -3
    // are accepted too.
    const FontCase cases[] {
        { 12.0f, 0, 0.0f, false },
        { 12.0f, 1, 0.0f, false },
        { 12.0f, 2, 0.0f, true },
        { 12.0f, 7, 0.0f, true },
        { 12.0f, -3, 0.0f, false },
        { 10.0f, 2, 0.08f, true },
        { 7.5f, 0, 0.02f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "size " << c.size << " weight " << c.weight);
        const auto f = quorvelui::font (c.size, c.weight, c.kerning);

        EXPECT_EQ (f.getTypefacePtr(), c.expectBold ? fonts->bold : fonts->regular);
        // The requested size is not the JUCE height: it is multiplied by 1.62, so size 12 becomes
        // 19.44.
        EXPECT_FLOAT_EQ (f.getHeight(), c.size * 1.62f);
        EXPECT_FLOAT_EQ (f.getExtraKerningFactor(), c.kerning);
        EXPECT_FLOAT_EQ (f.getHorizontalScale(), 1.0f);
        EXPECT_FALSE (f.isUnderlined());
    }

    EXPECT_NEAR (quorvelui::font (12.0f, 1).getHeight(), 19.44f, 1.0e-4f);
    EXPECT_EQ (quorvelui::font (12.0f, 1), quorvelui::font (12.0f, 0));
    EXPECT_EQ (quorvelui::captionFont (9.0f), quorvelui::font (9.0f, 2, 0.08f));
}

TEST (FontsTest, NumberFontUsesTheNumberFaces)
{
    const juce::SharedResourcePointer<Fonts> fonts;

    const auto plain = quorvelui::numberFont (13.0f);
    EXPECT_EQ (plain.getTypefacePtr(), fonts->numbers);
    EXPECT_FLOAT_EQ (plain.getHeight(), 13.0f * 1.62f);
    EXPECT_FLOAT_EQ (plain.getExtraKerningFactor(), 0.0f);

    const auto bold = quorvelui::numberFont (9.5f, true, 0.05f);
    EXPECT_EQ (bold.getTypefacePtr(), fonts->numbersBold);
    EXPECT_FLOAT_EQ (bold.getHeight(), 9.5f * 1.62f);
    EXPECT_FLOAT_EQ (bold.getExtraKerningFactor(), 0.05f);
}

TEST (FontsTest, AFontOutlivesEveryHolder)
{
    ASSERT_TRUE (vk05uitest::waitUntilFontsReleased());

    auto holder = std::make_unique<juce::SharedResourcePointer<Fonts>>();
    const auto f = quorvelui::font (11.0f, 2);
    const auto* bold = (*holder)->bold.get();
    holder.reset();

    // The font keeps its own reference to the face.
    EXPECT_EQ (f.getTypefacePtr().get(), bold);
    EXPECT_GT (f.getStringWidthFloat ("LEVEL"), 0.0f);
    EXPECT_EQ (f.getTypefacePtr()->getStyle(), "Bold");
}

TEST (FontsTest, WithNobodyHoldingTheFontsNoCallMakesThemAfresh)
{
    ASSERT_TRUE (vk05uitest::waitUntilFontsReleased());
    ASSERT_EQ (Fonts::instance(), nullptr);

    // Fresh shared fonts would reset this to "not started".
    Fonts::warmUpState.store (2);

    const auto first = quorvelui::font (12.0f, 2);
    const auto second = quorvelui::font (12.0f, 2);
    EXPECT_EQ (first.getTypefacePtr(), second.getTypefacePtr());
    EXPECT_EQ (quorvelui::numberFont (12.0f, false).getTypefacePtr(), quorvelui::font (12.0f, 0).getTypefacePtr());
    EXPECT_EQ (first.getTypefacePtr()->getStyle(), "Bold");
    EXPECT_EQ (Fonts::warmUpState.load(), 2);
    EXPECT_EQ (Fonts::instance(), nullptr);

    // Once somebody holds them, the font functions use the shared faces.
    const juce::SharedResourcePointer<Fonts> fonts;
    EXPECT_EQ (Fonts::instance(), &fonts.getObject());
    EXPECT_EQ (quorvelui::font (12.0f, 2).getTypefacePtr(), fonts->bold);
}

TEST (FontsTest, TheEmbeddedFacesAreKerned)
{
    const juce::SharedResourcePointer<Fonts> fonts;

    for (auto weight : { 0, 2 })
    {
        SCOPED_TRACE (weight);
        const auto f = quorvelui::font (13.0f, weight);
        const auto pair = f.getStringWidthFloat ("AV");
        const auto apart = f.getStringWidthFloat ("A") + f.getStringWidthFloat ("V");
        RecordProperty ("AV width, weight " + std::to_string (weight), juce::String (pair, 3).toStdString() + " of " + juce::String (apart, 3).toStdString());

        // The faces pull the pair together by several per cent of the height.
        EXPECT_LT (pair, apart - 0.02f * f.getHeight());
        EXPECT_NEAR (f.getStringWidthFloat ("HH"), 2.0f * f.getStringWidthFloat ("H"), 1.0e-4f);
    }
}

TEST (FontsTest, MakeTypefaceKeepsTheKerningOfTheFace)
{
    const void* data = quorvelres::QuorvelSansCnRegular_otf;
    const auto size = (size_t) quorvelres::QuorvelSansCnRegular_otfSize;

    auto original = juce::Typeface::createSystemTypefaceFor (data, size);
    auto copy = quorvelui::makeTypeface (data, size);
    ASSERT_NE (original, nullptr);
    ASSERT_NE (copy, nullptr);

    const auto widthOf = [] (juce::Typeface& face, const char* text)
    { return face.getStringWidth (text); };

    // The pair is kerned in the original...
    ASSERT_LT (widthOf (*original, "AV"), widthOf (*original, "A") + widthOf (*original, "V") - 1.0e-3f);

    // ...and the copy measures every text the same.
    for (auto* text : { "AV", "AVATAR", "To Wa Ty", "LT 12.5k", "Yo, P." })
        EXPECT_NEAR (widthOf (*copy, text), widthOf (*original, text), 1.0e-5f) << text;
}

TEST (FontsTest, MakeTypefaceRejectsBytesThatAreNoFont)
{
    const char notAFont[] = "definitely not a font file";
    // Bad data is reported by a null result, so callers need to check before using the face.
    EXPECT_EQ (quorvelui::makeTypeface (notAFont, sizeof (notAFont)), nullptr);
}
} // namespace
