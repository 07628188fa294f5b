#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <memory>

namespace velk
{
/** The measured long-term spectrum of a reference record, per 1/24-octave band
    from 30 Hz (band i is centred on 30 * 2^(i / 24) Hz).

    Once handed to the processor a profile is never written again, so holders
    of the shared pointer read it without a lock.
*/
struct ReferenceProfile
{
    static constexpr int maxBands = 218;
    static constexpr int minUsableBands = 16;
    static constexpr int32_t formatVersion = 2;
    static constexpr int encodedBytes = 3508;
    static constexpr int encodedChars = (encodedBytes * 8 + 5) / 6; // 4,678

    using BandArray = std::array<float, maxBands>;

    BandArray medianDb {};      // typical level relative to the song's mid range (dB)
    BandArray spreadAboveDb {}; // 90th percentile minus the median (dB)
    BandArray spreadBelowDb {}; // median minus the 10th percentile (dB)
    BandArray peakDb {};        // how far narrow peaks normally stand out (dB)
    int32_t bandCount = 0;      // bands measured; later entries repeat the last band (peakDb: 0)
    float seconds = 0.0f;       // seconds of music the measurement accepted
    float airSpreadAboveDb = 0.0f;
    float airSpreadBelowDb = 0.0f;
    juce::String name; // display name, not part of the text form

    /** The saved text: a 3,508-byte little-endian block in JUCE's base-64
        form of a memory block ("3508." and 4,678 characters).
    */
    juce::String toBase64() const;

    /** Reads a text made by toBase64. Writes into this profile as it goes, so
        use a fresh profile and drop it when this returns false.
    */
    bool fromBase64 (const juce::String& text);

    /** The value of one of the four arrays at a frequency, linear between band
        centres and held beyond the first and last band.
    */
    float interpolate (const BandArray& values, float frequencyHz) const noexcept;
};

/** A new profile with every array and number 0 and an empty name. */
std::shared_ptr<ReferenceProfile> makeReferenceProfile();
} // namespace velk
