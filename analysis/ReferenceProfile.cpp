/*
 * Packs a measured spectrum into a fixed 3,508-byte block and its base-64 text, reads such a text
 * back, and looks up levels between bands. Saving and loading share one byte layout: toBase64
 * writes it through the little-endian helpers and fromBase64 reads the same offsets, so a change
 * to one needs the same change in the other. Loading passes its gates in order: text shape,
 * decoded size, version, finite levels, enough bands. interpolate has no part in the text form and
 * works on whichever array the caller passes.
 */
#include "analysis/ReferenceProfile.h"

#include <cmath>
#include <cstring>

namespace velk
{
namespace
{
    // Five 4-byte fields: version, band count, seconds and the two air spreads. Four arrays of 218
    // * 4 = 872 bytes follow, which makes 20 + 3,488 = 3,508.
    constexpr int headerBytes = 20;
    constexpr int arrayBytes = ReferenceProfile::maxBands * 4;

    static_assert (headerBytes + 4 * arrayBytes == ReferenceProfile::encodedBytes, "block layout");

    // JUCE's own base-64 alphabet for memory blocks.
    constexpr const char* blockAlphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

    // Shifts, not a plain copy, so the bytes come out the same on any machine: 218 (0xda) becomes
    // da 00 00 00.
    void writeUint32 (uint8_t* dest, uint32_t value) noexcept
    {
        dest[0] = (uint8_t) (value & 0xff);
        dest[1] = (uint8_t) ((value >> 8) & 0xff);
        dest[2] = (uint8_t) ((value >> 16) & 0xff);
        dest[3] = (uint8_t) ((value >> 24) & 0xff);
    }

    uint32_t readUint32 (const uint8_t* source) noexcept
    {
        return (uint32_t) source[0]
               | ((uint32_t) source[1] << 8)
               | ((uint32_t) source[2] << 16)
               | ((uint32_t) source[3] << 24);
    }

    void writeInt32 (uint8_t* dest, int32_t value) noexcept
    {
        uint32_t bits;
        std::memcpy (&bits, &value, sizeof (bits));
        writeUint32 (dest, bits);
    }

    int32_t readInt32 (const uint8_t* source) noexcept
    {
        const auto bits = readUint32 (source);
        int32_t value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

    void writeFloat (uint8_t* dest, float value) noexcept
    {
        static_assert (sizeof (float) == 4, "float32 expected");
        uint32_t bits;
        std::memcpy (&bits, &value, sizeof (bits));
        writeUint32 (dest, bits);
    }

    float readFloat (const uint8_t* source) noexcept
    {
        const auto bits = readUint32 (source);
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

    bool isBlockCharacter (juce::juce_wchar c) noexcept
    {
        // strchr also finds the terminating zero, and it narrows its argument to char, so
        // character 321 would pass as 'A' (65); the range test keeps both out.
        return c > 0 && c < 128 && std::strchr (blockAlphabet, (int) c) != nullptr;
    }

    // A saved state is outside input, and JUCE's decoder allocates whatever
    // byte count the text claims and takes a truncated text as complete: only
    // the exact shape of a block's text is let through to it.
    bool hasBlockShape (const juce::String& text)
    {
        const juce::String prefix (juce::String (ReferenceProfile::encodedBytes) + ".");

        if (! text.startsWith (prefix))
            return false;

        auto p = text.getCharPointer() + prefix.length();
        int count = 0;

        for (auto c = p.getAndAdvance(); c != 0; c = p.getAndAdvance())
        {
            if (++count > ReferenceProfile::encodedChars || ! isBlockCharacter (c))
                return false;
        }

        return count == ReferenceProfile::encodedChars;
    }
} // namespace

juce::String ReferenceProfile::toBase64() const
{
    juce::MemoryBlock block ((size_t) encodedBytes, true);
    auto* bytes = static_cast<uint8_t*> (block.getData());

    writeInt32 (bytes + 0, formatVersion);
    writeInt32 (bytes + 4, bandCount);
    writeFloat (bytes + 8, seconds);
    writeFloat (bytes + 12, airSpreadAboveDb);
    writeFloat (bytes + 16, airSpreadBelowDb);

    auto offset = headerBytes;

    // All 218 entries go out whatever bandCount is, which keeps the block size fixed. The arrays
    // start at bytes 20, 892, 1764 and 2636.
    for (const auto* values : { &medianDb, &spreadAboveDb, &spreadBelowDb, &peakDb })
    {
        for (auto v : *values)
        {
            writeFloat (bytes + offset, v);
            offset += 4;
        }
    }

    return block.toBase64Encoding();
}

bool ReferenceProfile::fromBase64 (const juce::String& text)
{
    if (! hasBlockShape (text))
        return false;

    juce::MemoryBlock block;

    if (! block.fromBase64Encoding (text) || block.getSize() != (size_t) encodedBytes)
        return false;

    const auto* bytes = static_cast<const uint8_t*> (block.getData());

    // Tested before the first member is written, so a text of another version leaves the profile
    // as it was.
    if (readInt32 (bytes + 0) != formatVersion)
        return false;

    // The clamp keeps the stored count within the arrays; the minimum is tested only at the end.
    bandCount = juce::jlimit (0, maxBands, (int) readInt32 (bytes + 4));

    seconds = readFloat (bytes + 8);
    airSpreadAboveDb = readFloat (bytes + 12);
    airSpreadBelowDb = readFloat (bytes + 16);

    if (! std::isfinite (airSpreadAboveDb) || ! std::isfinite (airSpreadBelowDb))
        return false;

    auto offset = headerBytes;

    for (auto* values : { &medianDb, &spreadAboveDb, &spreadBelowDb, &peakDb })
    {
        for (auto& v : *values)
        {
            v = readFloat (bytes + offset);
            offset += 4;

            if (! std::isfinite (v))
                return false;
        }
    }

    return bandCount >= minUsableBands;
}

float ReferenceProfile::interpolate (const BandArray& values, float frequencyHz) const noexcept
{
    const auto n = juce::jmin ((int) bandCount, maxBands);

    if (n < 2)
        return 0.0f;

    // NaN counts as the bottom of the range.
    const auto f = frequencyHz >= 1.0f ? (double) frequencyHz : 1.0;
    // 60 Hz gives 24, the centre of band 24; 1 kHz gives about 121.4, so 0.4 of the way from band
    // 121 to band 122.
    const auto x = 24.0 * std::log2 (f / 30.0);
    const auto a = juce::jlimit (0.0, (double) (n - 1), x);
    // Capped at n - 2 so that i + 1 is still a measured band: with 218 bands the top gives a =
    // 217, i = 216 and a fraction of 1, the last band's value.
    const auto i = juce::jmin (n - 2, (int) std::floor (a));
    const auto lower = values[(size_t) i];
    const auto upper = values[(size_t) i + 1];

    return (float) (lower + (a - (double) i) * (upper - lower));
}

std::shared_ptr<ReferenceProfile> makeReferenceProfile()
{
    return std::make_shared<ReferenceProfile>();
}
} // namespace velk
