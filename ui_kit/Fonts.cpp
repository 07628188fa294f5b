#include "ui_kit/Fonts.h"

#include <QuorvelResources.h>

namespace quorvelui
{
std::function<void (const juce::String&)> logSink;

namespace
{
    /** A copy of a face with every glyph of the interface's character set
        loaded once. JUCE's own typefaces load glyphs lazily into an unguarded
        table, so drawing the same face on two threads would race; this one
        never changes after construction. Characters outside the set are
        left to the fallback typeface.
    */
    class PreloadedTypeface final : public juce::CustomTypeface
    {
    public:
        PreloadedTypeface (juce::Typeface& source, const std::vector<juce::juce_wchar>& characters, bool measureKerning)
        {
            setCharacteristics (source.getName(), source.getStyle(), source.getAscent(), L' ');

            std::vector<float> widths;
            widths.reserve (characters.size());

            for (auto c : characters)
            {
                juce::Array<int> glyphNumbers;
                juce::Array<float> offsets;
                source.getGlyphPositions (juce::String::charToString (c), glyphNumbers, offsets);
                const auto width = offsets.size() > 1 ? offsets[1] : 0.0f;

                juce::Path outline;
                source.getOutlineForGlyph ((int) c, outline);
                addGlyph (c, outline, width);
                widths.push_back (width);
            }

            if (! measureKerning)
                return;

            // One run "a b0 a b1 a b2 ..." per first character gives the advance
            // of a before every b; what exceeds a's own width is the pair's kerning.
            for (size_t i = 0; i < characters.size(); ++i)
            {
                const auto first = juce::String::charToString (characters[i]);
                juce::String run;
                run.preallocateBytes (characters.size() * 8);

                for (auto c : characters)
                    run << first << juce::String::charToString (c);

                juce::Array<int> glyphNumbers;
                juce::Array<float> offsets;
                source.getGlyphPositions (run, glyphNumbers, offsets);

                for (size_t j = 0; j < characters.size(); ++j)
                {
                    const auto index = (int) (2 * j);

                    if (index + 1 >= offsets.size())
                        break;

                    const auto kerning = offsets[index + 1] - offsets[index] - widths[i];

                    if (std::abs (kerning) > 1.0e-6f)
                        addKerningPair (characters[i], characters[j], kerning);
                }
            }
        }

        /** Loads the glyphs of the characters that the embedded faces lack and
            the interface uses into the typeface that supplies them. */
        static void loadFallbackGlyphs()
        {
            if (auto fallback = getFallbackTypeface())
            {
                for (auto c : { 0x25be, 0x2713 })
                {
                    juce::Path outline;
                    fallback->getOutlineForGlyph (c, outline);
                }
            }
        }
    };

    bool looksLikeFontFile (const void* data, size_t size)
    {
        if (data == nullptr || size < 12)
            return false;

        const auto* bytes = static_cast<const juce::uint8*> (data);
        const auto tag = juce::ByteOrder::bigEndianInt (bytes);

        return tag == 0x00010000 || tag == 0x4f54544f /* OTTO */ || tag == 0x74727565 /* true */;
    }

    /** FreeType kerns only from a font's 'kern' table (GPOS is not read);
        without one there is nothing to measure. */
    bool hasKernTable (const void* data, size_t size)
    {
        const auto* bytes = static_cast<const juce::uint8*> (data);
        const auto numTables = (size_t) juce::ByteOrder::bigEndianShort (bytes + 4);

        for (size_t i = 0; i < numTables && 12 + 16 * (i + 1) <= size; ++i)
            if (juce::ByteOrder::bigEndianInt (bytes + 12 + 16 * i) == 0x6b65726e /* kern */)
                return true;

        return false;
    }

    // The object the holders share, registered by its own constructor so the
    // font functions can read it without taking a holder on every call.
    juce::SpinLock sharedFontsLock;
    Fonts* sharedFonts = nullptr;

    juce::Typeface::Ptr currentFace (juce::Typeface::Ptr Fonts::*face)
    {
        {
            const juce::SpinLock::ScopedLockType lock (sharedFontsLock);

            if (sharedFonts != nullptr)
                return sharedFonts->*face;
        }

        static const Fonts unheld { Fonts::Unshared {} };
        return unheld.*face;
    }

    juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height, float kerning)
    {
        const auto base = typeface != nullptr ? juce::Font (typeface) : juce::Font();
        return base.withHeight (height).withExtraKerningFactor (kerning);
    }

    // Fills the outline of a text instead of drawing it: the renderer's glyph
    // cache is not safe to share with the message thread, the outlines are.
    void fillTextOutline (juce::Graphics& g, const juce::String& text, const juce::Font& textFont, juce::Rectangle<float> area)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addCurtailedLineOfText (textFont, text, 0.0f, 0.0f, area.getWidth(), false);
        glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(), juce::Justification::centredLeft);

        juce::Path outline;
        glyphs.createPath (outline);
        g.fillPath (outline);
    }
} // namespace

//==============================================================================
Fonts::Fonts()
{
    warmUpState.store (0);
    makeFaces();

    // A second object made beside the shared one (a benchmark does) stays unregistered.
    const juce::SpinLock::ScopedLockType lock (sharedFontsLock);

    if (sharedFonts == nullptr)
        sharedFonts = this;
}

Fonts::Fonts (Unshared)
{
    makeFaces();
}

Fonts::~Fonts()
{
    const juce::SpinLock::ScopedLockType lock (sharedFontsLock);

    if (sharedFonts == this)
        sharedFonts = nullptr;
}

void Fonts::makeFaces()
{
    regular = makeTypeface (quorvelres::QuorvelSansCnRegular_otf, (size_t) quorvelres::QuorvelSansCnRegular_otfSize);
    medium = regular;
    bold = makeTypeface (quorvelres::QuorvelSansCnBold_otf, (size_t) quorvelres::QuorvelSansCnBold_otfSize);
    numbers = regular;
    numbersBold = bold;

    // The few characters that come from the system's fonts are loaded here,
    // on the thread that makes the fonts, so the warm-up never touches them.
    PreloadedTypeface::loadFallbackGlyphs();
}

Fonts* Fonts::instance()
{
    const juce::SpinLock::ScopedLockType lock (sharedFontsLock);
    return sharedFonts;
}

void Fonts::startWarmUp()
{
    auto expected = 0;

    if (! warmUpState.compare_exchange_strong (expected, 1))
        return;

    // The job holds the fonts from its launch on, so they cannot be made
    // afresh (which would reset the state) before its thread gets going.
    auto holder = std::make_shared<juce::SharedResourcePointer<Fonts>>();

    // JUCE's self-deleting thread can finish and free itself while launch()
    // is still leaving its lock; the job waits until launch() has returned.
    auto launched = std::make_shared<juce::WaitableEvent>();

    if (juce::Thread::launch (juce::Thread::Priority::low, [holder, launched]
                              {
                                  launched->wait();
                                  warmUp(); }))
        launched->signal();
    else
        warmUpState.store (2);
}

void Fonts::warmUp()
{
    const juce::SharedResourcePointer<Fonts> holder;

    if (! noteWritten.exchange (true))
    {
        const juce::SpinLock::ScopedLockType lock (warmUpNoteLock);
        warmUpNote = "not macOS";
    }

    juce::Image image (juce::Image::ARGB, 640, 48, true, juce::NativeImageType());
    const juce::Rectangle<float> area (0.0f, 0.0f, 640.0f, 48.0f);

    const auto sample = juce::String ("ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789 +-.,:;%/()[]&'!?#=<>")
                        + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 \xe2\x80\xa6 \xe2\x80\x94 \xe2\x88\x92"));
    const auto upperSample = sample.toUpperCase();

    {
        // Only the accented letter: the two fallback characters were loaded with the fonts.
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        fillTextOutline (g, juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")), font (11.0f, 1), area);
    }

    for (auto height : { 7.5f, 9.0f, 9.5f, 10.5f, 11.0f, 12.0f, 13.5f, 15.0f, 22.0f, 30.0f })
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);

        for (auto weight : { 0, 1, 2 })
            fillTextOutline (g, sample, font (height, weight), area);

        fillTextOutline (g, upperSample, font (height, 2, 0.08f), area);
        fillTextOutline (g, sample, numberFont (height, true), area);
        fillTextOutline (g, sample, numberFont (height, false), area);
    }

    auto running = 1;
    warmUpState.compare_exchange_strong (running, 2);
}

bool Fonts::isWarmingUp() noexcept
{
    return warmUpState.load() == 1;
}

bool Fonts::isWarm() noexcept
{
    return warmUpState.load() == 2;
}

juce::String Fonts::getWarmUpNote()
{
    const juce::SpinLock::ScopedLockType lock (warmUpNoteLock);
    return warmUpNote;
}

const std::vector<juce::juce_wchar>& Fonts::getCodePoints()
{
    static const std::vector<juce::juce_wchar> codePoints = []
    {
        std::vector<juce::juce_wchar> result;

        for (juce::juce_wchar c = 0x20; c <= 0x7e; ++c)
            result.push_back (c);

        for (juce::juce_wchar c = 0xa0; c <= 0xff; ++c)
            result.push_back (c);

        for (juce::juce_wchar c : { 0x2013, 0x2014, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2026, 0x2192, 0x2212 })
            result.push_back (c);

        return result;
    }();

    return codePoints;
}

//==============================================================================
juce::Font font (float size, int weight, float kerning)
{
    const auto face = weight < 1 ? &Fonts::regular : (weight == 1 ? &Fonts::medium : &Fonts::bold);
    return makeFont (currentFace (face), size * 1.62f, kerning);
}

juce::Font numberFont (float size, bool bold, float kerning)
{
    return makeFont (currentFace (bold ? &Fonts::numbersBold : &Fonts::numbers), size * 1.62f, kerning);
}

juce::Font captionFont (float size)
{
    return font (size, 2, 0.08f);
}

juce::Typeface::Ptr makeTypeface (const void* data, size_t size)
{
    // JUCE's FreeType loader dereferences a face it failed to open, so bytes
    // that are not a font file never reach it.
    if (! looksLikeFontFile (data, size))
        return {};

    auto source = juce::Typeface::createSystemTypefaceFor (data, size);

    if (source == nullptr || source->getName().isEmpty())
        return {};

    return new PreloadedTypeface (*source, Fonts::getCodePoints(), hasKernTable (data, size));
}
} // namespace quorvelui
