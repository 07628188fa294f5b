#pragma once

#include "analysis/BandProfile.h"
#include "analysis/Insight.h"
#include "processor/FilterDesign.h"

/** The filter that HEAR plays a finding through, and the level lift that keeps it audible. */
namespace velk
{
/** One section isolating what the finding is about: a band-pass around a bell, the part a
    shelf would change, or the part a high- or low-pass would remove. The second move is ignored. */
vk05::BiquadCoeffs designAuditionFilter (const Insight& insight, double sampleRate) noexcept;

/** Lift in dB (0 to 24) that makes the profile's power passed by the filter about as loud as
    the whole, less 3 dB; 12 when the profile gives nothing to measure. */
float estimateAuditionGain (const vk05::BiquadCoeffs& filter, const BandProfile& profile, double sampleRate) noexcept;
} // namespace velk
