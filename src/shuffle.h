// The random source and the shuffle of the deal order. The arithmetic is
// fixed to the bit, so that the same seed and entry count give the same
// deal order on every platform and compiler.
#ifndef GROUPDEAL_SHUFFLE_H
#define GROUPDEAL_SHUFFLE_H

#include <cstdint>

#include "groupdeal.h"

// The clock's reading in whole seconds since 1970-01-01 00:00:00 UTC; -1
// when there is no clock.
int64_t readClockSeconds();

// The seed for a clock reading in seconds since 1970-01-01 00:00:00 UTC.
// A reading of 0 or less (a clock before 1970, or no clock) gives
// 4294967295; from 2038 on the seconds wrap modulo 2^32, so later runs still
// get seeds that change every second.
uint32_t seedFromSeconds(int64_t seconds);

// Maps an output r (0 to 32767) and a count n (2 to 1000) to the position
// the shuffle exchanges with: the floor of n times r/32767 as the draw's
// floating-point steps compute it, which lies in 0 to n.
int32_t drawIndex(int32_t r, int32_t n);

// Fills `order` with 0 to count - 1 and shuffles it, drawing count - 2
// outputs (none below 3). Position 0 is never the position of a step, and
// the last position moves only on a draw of 32767 at the step before it.
void shuffleDealOrder(DealOrder& order, RandomSource& random);

#endif
