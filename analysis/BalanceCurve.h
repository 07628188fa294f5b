#pragma once

#include <array>

namespace velk
{
/** One row of the built-in balance of finished records, relative to 1 kHz in band levels.

    spreadAboveDb is how far above the mean records commonly lie; spreadBelowDb is carried
    with the table but no rule reads it.
*/
struct BalancePoint
{
    float hz;
    float meanDb;
    float spreadBelowDb;
    float spreadAboveDb;
};

/** 55 rows in sixth-octave steps from 31 Hz to 16 kHz. */
extern const std::array<BalancePoint, 55> balanceCurve;

/** The curve at a frequency: the end rows unchanged at and beyond 31 Hz and 16 kHz, otherwise
    the row {hz, ...} interpolated linearly in log frequency between its neighbours. */
BalancePoint lookupBalanceCurve (float hz) noexcept;
} // namespace velk
