#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "support/MessagePump.h"
#include "ui_kit/Fonts.h"

#include <functional>

/** Shared pieces of the UI kit's tests: mouse events, renders and the fonts' lifecycle. */
namespace vk05uitest
{
/** A mouse event on the component from the desktop's main mouse source. */
inline juce::MouseEvent mouseEventAt (juce::Component& component,
                                      juce::Point<float> position,
                                      juce::Point<float> downPosition,
                                      juce::ModifierKeys mods = {},
                                      int clicks = 1,
                                      bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component, &component, now, downPosition, now, clicks, dragged);
}

inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position)
{
    return mouseEventAt (component, position, position);
}

/** Polls the condition, letting messages through; the timeout only ends a hung test. */
inline bool waitFor (const std::function<bool()>& condition, int timeoutMs = 60000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        vk05test::pumpMessages (1);
    }

    return true;
}

/** Waits until nobody holds the shared fonts any more (a warm-up may still be
    letting go of its holder), so the next holder makes them afresh. Only a
    freshly made object reads "not started": the warm-up leaves its own at "done". */
inline bool waitUntilFontsReleased()
{
    return waitFor ([]
                    {
                        if (quorvelui::Fonts::isWarmingUp())
                            return false;

                        const juce::SharedResourcePointer<quorvelui::Fonts> probe;
                        return quorvelui::Fonts::warmUpState.load() == 0; });
}

/** The window's background, which renders are flattened over. */
inline const juce::Colour windowBackground { 0xff20201e };

/** Where the tests leave the images a person can look at: a folder beside the test binary. */
inline juce::File renderFolder (const juce::String& folderName = "ui_kit_renders")
{
    auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getChildFile (folderName);
    folder.createDirectory();
    return folder;
}

/** The image painted over an opaque background, as it sits in the window. */
inline juce::Image flattenOver (const juce::Image& image, juce::Colour background = windowBackground)
{
    juce::Image flat (juce::Image::RGB, image.getWidth(), image.getHeight(), false);
    {
        juce::Graphics g (flat);
        g.fillAll (background);
        g.drawImageAt (image, 0, 0);
    }

    return flat;
}

/** Writes the image as it is, as NAME.png in the folder. */
inline bool savePng (const juce::File& folder, const juce::Image& image, const juce::String& name)
{
    auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}

/** Writes the image over the background it will sit on in the window. */
inline bool writePng (const juce::Image& image, const juce::String& name, juce::Colour background = windowBackground)
{
    return savePng (renderFolder(), flattenOver (image, background), name);
}

/** Counts the pixels whose colour is near the target (alpha ignored when the pixel is opaque enough). */
inline int countPixelsNear (const juce::Image& image, juce::Colour target, int tolerance = 40)
{
    int count = 0;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = data.getPixelColour (x, y);

            if (c.getAlpha() > 128
                && std::abs (c.getRed() - target.getRed()) < tolerance
                && std::abs (c.getGreen() - target.getGreen()) < tolerance
                && std::abs (c.getBlue() - target.getBlue()) < tolerance)
                ++count;
        }
    }

    return count;
}

/** The pixel at a point given in component units, in a render at the given scale. */
inline juce::Colour pixelAt (const juce::Image& image, juce::Point<float> at, float scale)
{
    return image.getPixelAt ((int) (at.x * scale), (int) (at.y * scale));
}

/** Whether a pixel near the target colour lies within a unit of the point (in
    component units), so that antialiasing at either scale cannot hide a mark.
*/
inline bool hasPixelNear (const juce::Image& image, juce::Point<float> at, float scale, juce::Colour target, int tolerance = 40)
{
    const auto area = juce::Rectangle<float> (at.x - 1.0f, at.y - 1.0f, 2.0f, 2.0f) * scale;
    return countPixelsNear (image.getClippedImage (area.getSmallestIntegerContainer()), target, tolerance) > 0;
}
} // namespace vk05uitest
