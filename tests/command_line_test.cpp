#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "command_line.h"

namespace {

using Bytes = std::string;

TEST(ReadSecond, TakesDigitsFromZeroToTheLatestSecond) {
    const std::pair<Bytes, int64_t> taken[] = {
        {"0", 0},
        {"0001", 1},
        {"1765000000", 1765000000},
        {"9007199254740991", kLatestSecond},
        {"000000000000000000000000000000009007199254740991", kLatestSecond},
        {Bytes("4\0", 1), 4},  // only the length given counts
    };
    for (const auto& c : taken) {
        auto messages = std::make_unique<Messages>();
        messages->length = 0;
        int64_t seconds = -1;
        EXPECT_TRUE(readSecond(c.first.data(), c.first.size(), seconds, *messages)) << c.first;
        EXPECT_EQ(seconds, c.second) << c.first;
        EXPECT_EQ(messages->length, 0u) << c.first;
    }
    // Past the latest second, however far, and with a NUL inside.
    for (const Bytes& refused : {Bytes("9007199254740992"), Bytes("99999999999999999999"), Bytes("1\0", 2)}) {
        auto messages = std::make_unique<Messages>();
        messages->length = 0;
        int64_t seconds = -1;
        EXPECT_FALSE(readSecond(refused.data(), refused.size(), seconds, *messages)) << refused;
        EXPECT_EQ(seconds, -1);
        EXPECT_NE(messages->length, 0u);
    }
}

}  // namespace
