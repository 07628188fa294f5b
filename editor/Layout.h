#pragma once

#include <juce_graphics/juce_graphics.h>

/** The editor's geometry in canvas units (a 1000 x 720 canvas scaled by
    width / 1000). Pure values, so layouts can be checked without a window.
*/
namespace vk05layout
{
constexpr int canvasWidth = 1000;
constexpr int canvasHeight = 720;
constexpr int numBandRows = 6;

constexpr int defaultWidth = 780;
constexpr int minWidth = 600;
constexpr int maxWidth = 2000;
constexpr int minHeight = 432;
constexpr int maxHeight = 1440;

/** What the layout decided last; one per editor. */
struct CanvasState
{
    bool insightsAreaShown = false;
    juce::Rectangle<int> graphPanelArea { 20, 20, 524, 214 };
    juce::Rectangle<int> noteArea { 20, 246, 524, 198 };
};

/** The window width for a stored width (0 or less: never stored). */
constexpr int widthForStored (int stored) noexcept
{
    const int width = stored <= 0 ? defaultWidth : stored;
    return width < minWidth ? minWidth : (width > maxWidth ? maxWidth : width);
}

/** The height that keeps the canvas's 1000 : 720 shape, rounded to the nearest pixel. */
constexpr int heightForWidth (int width) noexcept
{
    return (width * canvasHeight + canvasWidth / 2) / canvasWidth;
}

constexpr float scaleForWidth (int width) noexcept { return (float) width / (float) canvasWidth; }

/** Centre line of band row i (0 = band 1 at the bottom, 5 = band 6 at the top). */
constexpr int rowCentre (int i) noexcept { return (5 - i) * 87 + 166; }

inline juce::Rectangle<int> graphPanel (bool insightsShown) { return { 20, 20, 524, insightsShown ? 214 : 394 }; }
inline juce::Rectangle<int> graphBounds (bool insightsShown) { return { 27, 27, 510, graphPanel (insightsShown).getHeight() - 14 }; }

inline juce::Rectangle<int> bandFreqKnob (int i) { return { 620, rowCentre (i) - 46, 116, 92 }; }
inline juce::Rectangle<int> bandGainKnob (int i) { return { 719, rowCentre (i) - 51, 126, 102 }; }
inline juce::Rectangle<int> bandWidthKnob (int i) { return { 822, rowCentre (i) - 38, 100, 76 }; }
inline juce::Rectangle<int> dynButton (int i) { return { 914, rowCentre (i) - 19, 60, 38 }; }

inline const juce::Rectangle<int> hpfButton { 574, 39, 60, 38 };
inline const juce::Rectangle<int> lpfButton { 752, 39, 60, 38 };
inline const juce::Rectangle<int> hpfKnob { 627, 19, 102, 78 };
inline const juce::Rectangle<int> lpfKnob { 821, 19, 102, 78 };
inline const juce::Rectangle<int> dynSpeedKnob { 815, 637, 102, 78 };
inline juce::Rectangle<int> routeKey (int k) { return { 20 + 133 * k, 468, 125, 38 }; } // LISTEN, HEAR, USE, SKIP
inline const juce::Rectangle<int> compareKey { 572, 658, 122, 38 };
inline const juce::Rectangle<int> freezeKey { 702, 658, 112, 38 };
inline const juce::Rectangle<int> inputKnob { 6, 558, 116, 92 };
inline const juce::Rectangle<int> outputKnob { 158, 558, 116, 92 };
inline const juce::Rectangle<int> inputMeter { 128, 566, 12, 74 };
inline const juce::Rectangle<int> outputMeter { 152, 566, 12, 74 };
inline const juce::Rectangle<int> focusSelect { 276, 556, 268, 36 };
inline const juce::Rectangle<int> referenceBar { 276, 602, 268, 36 };
inline const juce::Rectangle<int> noteBounds { 20, 246, 524, 198 };

// Printed parts of the canvas.
inline const juce::Rectangle<int> meterScreen { 116, 558, 60, 90 };
inline const juce::Rectangle<int> compareReadout { 572, 699, 250, 14 };
inline const juce::Rectangle<int> dynGainReadout { 420, 510, 40, 86 };
inline const juce::Rectangle<int> perfLineRegion { 0, 604, 1000, 36 };
inline const juce::Rectangle<int> logoBox { 25, 649, 54, 54 };
inline const juce::Point<float> titleOrigin { 87.0f, 667.0f };
inline const juce::Rectangle<int> makerLine { 88, 688, 300, 14 };

/** A click on the maker line only repaints (open interval, as printed). */
inline bool isInMakerLine (juce::Point<float> p) { return p.x > 87.0f && p.x < 368.0f && p.y > 685.0f && p.y < 704.0f; }
} // namespace vk05layout
