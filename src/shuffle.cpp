#include "shuffle.h"

#include <ctime>

namespace {

constexpr uint32_t kMultiplier = 22695477;
constexpr uint32_t kIncrement = 1;
constexpr int32_t kLargestOutput = 32767;

int bitLength(uint32_t value) {
    int length = 0;
    for (; value != 0; value >>= 1) {
        ++length;
    }
    return length;
}

// Whether the double nearest to r/32767 lies below it, for 0 < r < 32767.
// Its 53-bit significand is floor(r * 2^s / 32767) with s = 68 - bitLength(r),
// and it rounds down exactly when the remainder of that division is below
// half of 32767 (32767 is odd, so there is no tie). Since 2^15 leaves 1 on
// division by 32767, the remainder needs only s modulo 15.
bool nearestDoubleIsBelow(int32_t r) {
    int shift = (68 - bitLength(static_cast<uint32_t>(r))) % 15;
    uint32_t remainder = (static_cast<uint32_t>(r) << shift) % kLargestOutput;
    return 2 * remainder < static_cast<uint32_t>(kLargestOutput);
}

}  // namespace

void RandomSource::seed(uint32_t value) {
    state = value;
    next();
}

int32_t RandomSource::next() {
    state = state * kMultiplier + kIncrement;
    return static_cast<int32_t>((state >> 16) & 0x7FFF);
}

int64_t readClockSeconds() {
    return static_cast<int64_t>(std::time(nullptr));
}

uint32_t seedFromSeconds(int64_t seconds) {
    if (seconds < 1) {
        return UINT32_MAX;
    }
    return static_cast<uint32_t>(seconds);
}

// The draw scales r by the extended-precision number just below 1/32767,
// rounds that to a double d, and truncates n * d (exact in 64 bits). That
// is floor(n * r / 32767), except where n * r / 32767 is a whole number and
// d lies below r/32767: then the product falls just short of it. For every
// r whose product with some n up to 1000 can be a multiple of 32767, d is
// the double nearest to r/32767, so the test below decides.
int32_t drawIndex(int32_t r, int32_t n) {
    uint32_t product = static_cast<uint32_t>(n) * static_cast<uint32_t>(r);
    // The quotient by 32767 = 2^15 - 1 without a division: exact for every
    // product below 2^30 - 1, and n * r stays below 2^25.
    uint32_t quotient = (product + (product >> 15) + 1) >> 15;
    auto index = static_cast<int32_t>(quotient);
    if (product == quotient * static_cast<uint32_t>(kLargestOutput) && r > 0 && r < kLargestOutput && nearestDoubleIsBelow(r)) {
        --index;
    }
    return index;
}

void shuffleDealOrder(DealOrder& order, RandomSource& random) {
    int32_t* index = order.index;
    int32_t count = order.count;
    for (int32_t k = 0; k < count; ++k) {
        index[k] = k;
    }
    for (int32_t i = 1; i <= count - 2; ++i) {
        int32_t j = drawIndex(random.next(), i + 1);
        int32_t held = index[i];
        index[i] = index[j];
        index[j] = held;
    }
}
