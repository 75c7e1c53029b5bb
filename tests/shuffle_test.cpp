#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "shuffle.h"

namespace {

std::vector<int32_t> dealOrderFor(uint32_t seed, int32_t count) {
    std::vector<int32_t> indices(static_cast<size_t>(count), -1);
    DealOrder order{indices.data(), count};
    RandomSource random{};
    random.seed(seed);
    shuffleDealOrder(order, random);
    return indices;
}

TEST(RandomSource, KnownOutputs) {
    RandomSource random{};
    random.seed(0);
    EXPECT_EQ(random.state, 1u);
    EXPECT_EQ(random.next(), 346);

    random.seed(1);
    std::vector<int32_t> outputs;
    for (int i = 0; i < 8; ++i) {
        outputs.push_back(random.next());
    }
    EXPECT_EQ(outputs, (std::vector<int32_t>{130, 10982, 1090, 11656, 7117, 17595, 6415, 22948}));
}

TEST(RandomSource, OutputsStayInFifteenBitsAndWrapTheState) {
    RandomSource random{};
    random.seed(UINT32_MAX);
    for (int i = 0; i < 100000; ++i) {
        int32_t output = random.next();
        ASSERT_GE(output, 0);
        ASSERT_LE(output, 32767);
        ASSERT_EQ(static_cast<uint32_t>(output), (random.state >> 16) & 0x7FFFu);
    }
}

TEST(SeedFromSeconds, UtcSecondsWrappingAfter2038) {
    const std::pair<int64_t, uint32_t> cases[] = {
        {1, 1u},
        {1765000000, 1765000000u},
        {2147483647, 2147483647u},        // 2038-01-19 03:14:07 UTC
        {2147483648, 2147483648u},        // a second later: still a new seed
        {4294967296 + 5, 5u},             // the seconds wrap modulo 2^32
        {0, UINT32_MAX},                  // no positive reading
        {-1, UINT32_MAX},
        {-86400, UINT32_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(seedFromSeconds(c.first), c.second) << c.first;
    }
}

TEST(ShuffleDealOrder, KnownOrders) {
    EXPECT_EQ(dealOrderFor(1, 10), (std::vector<int32_t>{3, 7, 0, 6, 2, 4, 8, 5, 1, 9}));
    EXPECT_EQ(dealOrderFor(1, 1), (std::vector<int32_t>{0}));
    EXPECT_EQ(dealOrderFor(1, 2), (std::vector<int32_t>{0, 1}));
}

TEST(ShuffleDealOrder, DrawsCountMinusTwoOutputs) {
    for (int32_t count : {1, 2, 3, 10, 1000}) {
        RandomSource shuffled{};
        shuffled.seed(77);
        std::vector<int32_t> indices(static_cast<size_t>(count));
        DealOrder order{indices.data(), count};
        shuffleDealOrder(order, shuffled);

        RandomSource counted{};
        counted.seed(77);
        for (int32_t i = 0; i < count - 2; ++i) {
            counted.next();
        }
        EXPECT_EQ(shuffled.state, counted.state) << count;
        std::set<int32_t> distinct(indices.begin(), indices.end());
        EXPECT_EQ(distinct.size(), static_cast<size_t>(count));
        EXPECT_EQ(*distinct.begin(), 0);
        EXPECT_EQ(*distinct.rbegin(), count - 1);
    }
}

TEST(ShuffleDealOrder, LastElementMovesOnlyOnTheLargestOutput) {
    // With three entries there is one draw, at position 1 with n = 2.
    // Find seeds whose first output lands on each boundary.
    bool sawLargest = false;
    for (uint32_t seed = 0; seed < 3000000 && !sawLargest; ++seed) {
        RandomSource probe{};
        probe.seed(seed);
        int32_t r = probe.next();
        std::vector<int32_t> order = dealOrderFor(seed, 3);
        if (r == 32767) {
            EXPECT_EQ(order, (std::vector<int32_t>{0, 2, 1}));
            sawLargest = true;
        } else if (r <= 16383) {
            ASSERT_EQ(order, (std::vector<int32_t>{1, 0, 2})) << r;
        } else {
            ASSERT_EQ(order, (std::vector<int32_t>{0, 1, 2})) << r;
        }
    }
    EXPECT_TRUE(sawLargest);
}

TEST(DrawIndex, Boundaries) {
    struct {
        int32_t r;
        int32_t n;
        int32_t j;
    } const cases[] = {
        {0, 2, 0},       {16383, 2, 0},   {16384, 2, 1}, {32766, 2, 1}, {32767, 2, 2},
        {32767, 1000, 1000}, {0, 1000, 0}, {4681, 7, 0},   // 4681/32767 is exactly 1/7, d lies below
        {4682, 7, 1},    {9362, 7, 1},    {32766, 1000, 999},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(drawIndex(c.r, c.n), c.j) << "r=" << c.r << " n=" << c.n;
    }
}

// An unsigned 128-bit integer in two 64-bit halves, with the few operations
// the model below needs: 32-bit targets (armhf, i386) have no __int128.
struct Wide {
    uint64_t high = 0;
    uint64_t low = 0;

    Wide() = default;
    Wide(uint64_t value) : low(value) {}  // NOLINT(google-explicit-constructor): stands in for an integer
    Wide(uint64_t highHalf, uint64_t lowHalf) : high(highHalf), low(lowHalf) {}
    explicit operator int32_t() const { return static_cast<int32_t>(low); }

    friend bool operator==(Wide a, Wide b) { return a.high == b.high && a.low == b.low; }
    friend bool operator!=(Wide a, Wide b) { return !(a == b); }
    friend bool operator>(Wide a, Wide b) { return a.high != b.high ? a.high > b.high : a.low > b.low; }
    friend Wide operator&(Wide a, Wide b) { return {a.high & b.high, a.low & b.low}; }
    friend Wide operator+(Wide a, Wide b) {
        uint64_t low = a.low + b.low;
        return {a.high + b.high + (low < a.low ? 1 : 0), low};
    }
    friend Wide operator-(Wide a, Wide b) { return {a.high - b.high - (a.low < b.low ? 1 : 0), a.low - b.low}; }
    friend Wide operator<<(Wide a, int shift) {
        if (shift == 0) {
            return a;
        }
        if (shift >= 64) {
            return {a.low << (shift - 64), 0};
        }
        return {(a.high << shift) | (a.low >> (64 - shift)), a.low << shift};
    }
    friend Wide operator>>(Wide a, int shift) {
        if (shift == 0) {
            return a;
        }
        if (shift >= 64) {
            return {0, a.high >> (shift - 64)};
        }
        return {a.high >> shift, (a.low >> shift) | (a.high << (64 - shift))};
    }
    // The low 128 bits of the product; the low halves' product from 32-bit
    // pieces, so that no carry is lost.
    friend Wide operator*(Wide a, Wide b) {
        const uint64_t mask = 0xffffffffu;
        uint64_t a0 = a.low & mask, a1 = a.low >> 32, b0 = b.low & mask, b1 = b.low >> 32;
        uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0;
        uint64_t middle = (p00 >> 32) + (p01 & mask) + (p10 & mask);
        return {a1 * b1 + (p01 >> 32) + (p10 >> 32) + (middle >> 32) + a.high * b.low + a.low * b.high,
                (middle << 32) | (p00 & mask)};
    }
    Wide& operator++() { return *this = *this + 1; }
};

// An exact model of the draw's floating-point steps on 128-bit integers:
// value = significand * 2^exponent.
struct Exact {
    Wide significand;
    int exponent;
};

int bitLength(Wide value) {
    int length = value.high != 0 ? 64 : 0;
    for (uint64_t half = value.high != 0 ? value.high : value.low; half != 0; half >>= 1) {
        ++length;
    }
    return length;
}

// Rounds to `bits` significant bits, to nearest with ties to even; `tie`
// tells whether the rounding was an exact tie.
Exact roundTo(Exact x, int bits, bool* tie = nullptr) {
    int excess = bitLength(x.significand) - bits;
    if (tie != nullptr) {
        *tie = false;
    }
    if (excess <= 0) {
        return x;
    }
    Wide one = 1;
    Wide rest = x.significand & ((one << excess) - 1);
    Wide half = one << (excess - 1);
    Wide kept = x.significand >> excess;
    if (tie != nullptr) {
        *tie = rest == half;
    }
    if (rest > half || (rest == half && (kept & 1) != 0)) {
        ++kept;
    }
    return roundTo(Exact{kept, x.exponent + excess}, bits);
}

constexpr uint64_t kScaleSignificand = 0x8001000200040008ULL;  // times 2^-78

Exact doubleOfDraw(int32_t r, bool* tieFirst = nullptr, bool* tieSecond = nullptr) {
    Exact t = roundTo(Exact{static_cast<Wide>(r) * kScaleSignificand, -78}, 64, tieFirst);
    return roundTo(t, 53, tieSecond);
}

// j = n * d truncated; n * d needs at most 63 bits, so the rounding to a
// 64-bit significand in between is still modelled rather than assumed.
int32_t modelDrawIndex(const Exact& d, int32_t n) {
    Exact p = roundTo(Exact{d.significand * static_cast<unsigned>(n), d.exponent}, 64);
    return static_cast<int32_t>(p.exponent >= 0 ? p.significand << p.exponent : p.significand >> -p.exponent);
}

TEST(DrawIndex, ModelReproducesTheKnownRoundings) {
    // The two roundings tie for known counts of outputs, and four outputs
    // round differently than one rounding straight to a double would.
    int firstTies = 0;
    int secondTies = 0;
    std::vector<int32_t> differing;
    for (int32_t r = 0; r <= 32767; ++r) {
        bool tieFirst = false;
        bool tieSecond = false;
        Exact twoSteps = doubleOfDraw(r, &tieFirst, &tieSecond);
        Exact oneStep = roundTo(Exact{static_cast<Wide>(r) * kScaleSignificand, -78}, 53);
        firstTies += tieFirst ? 1 : 0;
        secondTies += tieSecond ? 1 : 0;
        if (twoSteps.significand != oneStep.significand || twoSteps.exponent != oneStep.exponent) {
            differing.push_back(r);
        }
    }
    EXPECT_EQ(firstTies, 88);
    EXPECT_EQ(secondTies, 8);
    EXPECT_EQ(differing, (std::vector<int32_t>{31935, 32191, 32447, 32703}));
}

TEST(DrawIndex, MatchesTheExactModelForEveryOutputAndCount) {
    for (int32_t r = 0; r <= 32767; ++r) {
        Exact d = doubleOfDraw(r);
        for (int32_t n = 2; n <= 1000; ++n) {
            ASSERT_EQ(drawIndex(r, n), modelDrawIndex(d, n)) << "r=" << r << " n=" << n;
        }
    }
}

TEST(DrawIndex, MatchesExtendedPrecisionFloatingPoint) {
    if (std::numeric_limits<long double>::digits != 64) {
        GTEST_SKIP() << "long double has no 64-bit significand here";
    }
    const long double scale = std::ldexp(static_cast<long double>(kScaleSignificand), -78);
    ASSERT_EQ(scale * 32767.0L, 1.0L - std::ldexp(1.0L, -75));
    for (int32_t r = 0; r <= 32767; ++r) {
        volatile long double t = static_cast<long double>(r) * scale;
        volatile double d = static_cast<double>(t);
        for (int32_t n = 2; n <= 1000; ++n) {
            volatile long double p = static_cast<long double>(n) * static_cast<long double>(d);
            ASSERT_EQ(drawIndex(r, n), static_cast<int32_t>(p)) << "r=" << r << " n=" << n;
        }
    }
}

}  // namespace
