#pragma once

#include "analysis/Insight.h"
#include "analysis/InsightText.h"
#include "tests/ui_kit/UiTestHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Insight results as the rules write them, and the panels' test helpers. */
namespace vk05paneltest
{
inline velk::Insight peak (int number, float hz, float gainDb, float q, int confidence)
{
    velk::Insight r;
    r.valid = true;
    r.suppressed = false;
    r.frequencyHz = hz;
    r.gainDb = gainDb;
    r.q = q;
    r.number = number;
    r.confidence = confidence;
    r.title = (q >= 2.0f ? "Ring around " : "Build-up around ") + velk::formatFrequency (hz);
    r.move = "Try " + velk::formatGain (gainDb) + ", Q " + juce::String (q, 1);
    r.detail = "Sticks out about 7 dB above its surroundings, all the way through.";
    return r;
}

inline velk::Insight hole (int number, float hz)
{
    velk::Insight r;
    r.valid = true;
    r.suppressed = false;
    r.frequencyHz = hz;
    r.gainDb = 2.0f;
    r.q = 1.5f;
    r.number = number;
    r.confidence = 0;
    r.title = "Hole around " + velk::formatFrequency (hz);
    r.move = "Try +2.0 dB, Q 1.5";
    r.detail = "Sits about 5 dB under the area either side of it, all the way through.";
    return r;
}

/** The placeholder the services put in an empty place of a numbered list. */
inline velk::Insight placeholder (int number)
{
    velk::Insight r;
    r.valid = true;
    r.suppressed = true;
    r.number = number;
    r.title = number == 1 ? "Nothing stands out yet" : "Nothing else stands out";
    r.detail = "Play a longer, fuller part, then Listen again.";
    return r;
}

/** A comparison result for one area (0 Low, 1 Mid, 2 Top). */
inline velk::Insight areaResult (float hz, float gainDb, const juce::String& title, bool suppressed = false)
{
    velk::Insight r;
    r.valid = true;
    r.suppressed = suppressed;
    r.frequencyHz = hz;
    r.gainDb = gainDb;
    r.q = 0.7f;
    r.number = 0;
    r.title = title;
    r.move = suppressed ? juce::String() : "Try " + velk::formatGain (gainDb) + ", Q 0.7";
    r.detail = suppressed ? juce::String ("Close to the reference here.") : "3 dB over your reference. Often a crowded low end.";
    return r;
}

inline velk::InsightSet set (const velk::Insight& a, const velk::Insight& b, const velk::Insight& c)
{
    velk::InsightSet s;
    s[0] = a;
    s[1] = b;
    s[2] = c;
    return s;
}

inline velk::InsightSet threePeaks()
{
    return set (peak (1, 420.0f, -6.0f, 6.0f, 2), peak (2, 3100.0f, -3.5f, 1.0f, 1), hole (3, 200.0f));
}

inline velk::InsightSet lowMidTop()
{
    return set (areaResult (120.0f, -3.0f, "Heavy low end around 120 Hz"),
                areaResult (900.0f, -2.0f, "Boxy around 900 Hz"),
                areaResult (8000.0f, 2.5f, "Dull top"));
}

inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position, bool dragged = false)
{
    return vk05uitest::mouseEventAt (component, position, position, {}, 1, dragged);
}

inline juce::File renderFolder() { return vk05uitest::renderFolder ("panel_renders"); }

/** Writes the component's render as a PNG a person can look at, over the window's background. */
inline bool writePng (const juce::Image& image, const juce::String& name, juce::Colour background = vk05uitest::windowBackground)
{
    return vk05uitest::savePng (renderFolder(), vk05uitest::flattenOver (image, background), name);
}

/** Pixels near the colour inside the area of the image. */
inline int countPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour target, int tolerance = 40)
{
    // An empty area would clip to a null image, which has no pixels to read.
    const auto clipped = area.getIntersection (image.getBounds());
    return clipped.isEmpty() ? 0 : vk05uitest::countPixelsNear (image.getClippedImage (clipped), target, tolerance);
}

inline bool near (juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance
           && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}
} // namespace vk05paneltest
