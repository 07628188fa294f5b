/*
 * Defines opaque JUCE colours as inline constants, so every source file that includes the header
 * refers to the same single object for each name.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

/** The named colours shared by the UI kit, the panels and the editor. */
namespace quorvelui::palette
{
// The three text tones step down in brightness, from ea to b9 to 8a in the red byte.
inline const juce::Colour text { 0xffeae8dc };
inline const juce::Colour textDim { 0xffb9b6aa };
inline const juce::Colour textFaint { 0xff8a877e };
inline const juce::Colour line { 0xff3c3c38 };
inline const juce::Colour separator { 0xff252523 };
// Values are packed as alpha, red, green, blue: ff, cb, 79, 41 gives alpha 255, red 203, green
// 121, blue 65.
inline const juce::Colour accent { 0xffcb7941 };
inline const juce::Colour good { 0xff6fb3a0 };
inline const juce::Colour dyn { 0xff8ea6e6 };
inline const juce::Colour legend { 0xfff1f3f2 };
inline const juce::Colour ledGreen { 0xff8dbf94 };
inline const juce::Colour clipRed { 0xffff5a4d };
inline const juce::Colour knobCap { 0xff8ec3e6 };
inline const juce::Colour lamp { 0xfff3a121 };
inline const juce::Colour routePanel { 0xffe2dbcf };
inline const juce::Colour keyBlue { 0xff3a86c8 };
inline const juce::Colour keyLabel { 0xff3f4a4b };
inline const juce::Colour keyLabelText { 0xfff4f1ea };
inline const juce::Colour paper { 0xffcbbf9f };
inline const juce::Colour slateBlue { 0xff2f5a78 };
inline const juce::Colour brick { 0xffa8392b };
inline const juce::Colour white { 0xffffffff };
// The leading ff matters even here, since 0x00000000 would be fully transparent.
inline const juce::Colour black { 0xff000000 };
} // namespace quorvelui::palette
