#pragma once

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <functional>
#include <vector>

namespace quorvelui
{
/** Where the UI kit reports its timings; set, cleared and called on the message thread only. */
extern std::function<void (const juce::String&)> logSink;

/** The interface's typefaces: one condensed sans family, regular and bold,
    compiled into the program. Reached through juce::SharedResourcePointer<Fonts>:
    the first holder makes it, the last one to go destroys it. font() and
    numberFont() read the faces of that object without taking a holder.

    Every glyph of the embedded faces is loaded when the faces are made, and
    the typefaces never change after that, so any thread may lay text out with
    them. Characters the faces lack go to JUCE's fallback typeface.
*/
struct Fonts
{
    Fonts();
    ~Fonts();

    juce::Typeface::Ptr regular;
    juce::Typeface::Ptr medium; // the regular face again: the family has no medium weight
    juce::Typeface::Ptr bold;
    juce::Typeface::Ptr numbers;
    juce::Typeface::Ptr numbersBold;

    /** 0 not started, 1 warm-up running, 2 finished (or its launch failed). */
    static inline std::atomic<int> warmUpState { 0 };
    static inline juce::SpinLock warmUpNoteLock;
    static inline juce::String warmUpNote;
    static inline std::atomic<bool> noteWritten { false };

    /** The shared object while some holder keeps it alive, else nullptr. */
    static Fonts* instance();

    /** Launches the warm-up once per shared object (state 0 to 1). */
    static void startWarmUp();

    /** The warm-up job itself; runs on its own thread. */
    static void warmUp();

    static bool isWarmingUp() noexcept;
    static bool isWarm() noexcept;
    static juce::String getWarmUpNote();

    /** The characters both embedded faces cover. */
    static const std::vector<juce::juce_wchar>& getCodePoints();

    /** Faces that no holder shares and that leave the warm-up alone: what the
        font functions draw with while nobody holds the fonts. */
    struct Unshared
    {
    };
    explicit Fonts (Unshared);

private:
    void makeFaces();

    JUCE_DECLARE_NON_COPYABLE (Fonts)
};

/** An interface font: weight below 1 regular, 1 medium, 2 and above bold;
    its height is size x 1.62. The faces come from the shared object while
    anyone holds it; with no holder at all (a test or a tool drawing on its
    own) from faces made once for the process, never afresh per call. */
juce::Font font (float size, int weight = 0, float kerning = 0.0f);

/** A font for numeric readouts. */
juce::Font numberFont (float size, bool bold = false, float kerning = 0.0f);

/** The bold, slightly spaced caption font. */
juce::Font captionFont (float size);

/** A typeface made from font file bytes, with every glyph of the faces'
    character set loaded up front. */
juce::Typeface::Ptr makeTypeface (const void* data, size_t size);
} // namespace quorvelui
