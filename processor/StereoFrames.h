#pragma once

/** The per-sample ends of the audio path for a stereo chunk, both channels in
    one SSE2 register: the input stage before the filters and the output stage
    after them. Each does, lane by lane, exactly the float operations of the
    per-channel code it stands for. Frames are interleaved (left, right, ...).
    Audio thread; no allocation.
*/
namespace vk05
{
/** x = the input, 0 where not finite, into dry; y = x clamped to +-limit times
    gains[j], into level and frames. Raises peak to the largest |y|. Returns
    whether some y is -0.
*/
bool readStereoInput (const float* left, const float* right, int numFrames, const float* gains, float limit, float* dry, float* level, float* frames, float& peak) noexcept;

/** y = frames x outGains[j], 0 where not finite; the first numSums frames'
    sums of both channels into sums; then COMPARE (towards level x compareGains
    by compareRamps) and bypass (towards dry by bypasses, exactly dry at 1),
    written to left and right. Raises peak to the largest |out|. Returns whether
    some y was not finite.
*/
bool writeStereoOutput (const float* frames, const float* dry, const float* level, int numFrames, const float* outGains, const float* compareGains, const float* compareRamps, const float* bypasses, float* left, float* right, float* sums, int numSums, float& peak) noexcept;
} // namespace vk05
