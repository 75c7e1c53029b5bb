#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <iterator>
#include <string>

#include "messages.h"

namespace {

// formatText must write what the C library's snprintf writes for every
// conversion the program uses, and cut short and count alike; each case
// is written by both, into rooms from none to more than enough.
#define EXPECT_FORMATS_AS_SNPRINTF(...)                                                              \
    do {                                                                                             \
        for (size_t room : {size_t{0}, size_t{1}, size_t{2}, size_t{5}, size_t{12}, size_t{64}}) {  \
            char ours[64];                                                                           \
            char theirs[64];                                                                         \
            std::fill(std::begin(ours), std::end(ours), '#');                                        \
            std::fill(std::begin(theirs), std::end(theirs), '#');                                    \
            int ourLength = formatText(ours, room, __VA_ARGS__);                                     \
            int theirLength = std::snprintf(theirs, room, __VA_ARGS__);                              \
            EXPECT_EQ(ourLength, theirLength) << #__VA_ARGS__ << " in " << room << " bytes";        \
            EXPECT_EQ(std::string(ours, sizeof ours), std::string(theirs, sizeof theirs))            \
                << #__VA_ARGS__ << " in " << room << " bytes";                                       \
        }                                                                                            \
    } while (false)

TEST(FormatText, WritesAsSnprintfForTheConversionsTheProgramUses) {
    EXPECT_FORMATS_AS_SNPRINTF("no conversion at all");
    EXPECT_FORMATS_AS_SNPRINTF("%s", "");
    EXPECT_FORMATS_AS_SNPRINTF("%s: %s.", "quelm.txt", "group size must not be 0");
    EXPECT_FORMATS_AS_SNPRINTF("%d %d %d %d", 0, 7, -7, 1000);
    EXPECT_FORMATS_AS_SNPRINTF("[%d|%d]", INT_MIN, INT_MAX);
    EXPECT_FORMATS_AS_SNPRINTF("%lld %lld %lld", 0LL, LLONG_MIN, LLONG_MAX);
    EXPECT_FORMATS_AS_SNPRINTF("%llu and %llu", 0ULL, ULLONG_MAX);
    EXPECT_FORMATS_AS_SNPRINTF("\\x%02x\\x%02x\\x%02x", 0u, 0x7fu, 0xffu);
    EXPECT_FORMATS_AS_SNPRINTF("%.3s and %.3s", "003,017", "01");
    EXPECT_FORMATS_AS_SNPRINTF("%.3s|", "");
    EXPECT_FORMATS_AS_SNPRINTF("100%% of %d", 3);
    EXPECT_FORMATS_AS_SNPRINTF("Round %d (%s)\r\n", 2, "round-02");
}

}  // namespace
