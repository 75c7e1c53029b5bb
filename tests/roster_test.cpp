#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "roster.h"

namespace {

using Bytes = std::string;

// A roster read from its own copy of `bytes`, which it reads lazily.
struct MemoryRoster {
    Bytes bytes;
    std::unique_ptr<Roster> roster = std::make_unique<Roster>();

    explicit MemoryRoster(Bytes data) : bytes(std::move(data)) {
        openRosterInMemory(*roster, bytes.data(), bytes.size());
    }
    Roster& operator*() { return *roster; }
};

std::unique_ptr<MemoryRoster> rosterOf(const Bytes& bytes) {
    return std::make_unique<MemoryRoster>(bytes);
}

// Every line read of a roster, in order, with the file line each began in.
std::vector<std::pair<Bytes, int>> linesOf(const Bytes& bytes) {
    auto roster = rosterOf(bytes);
    std::vector<std::pair<Bytes, int>> lines;
    Line line{};
    while (readLine(**roster, line)) {
        lines.emplace_back(Bytes(line.bytes, line.length), line.number);
    }
    return lines;
}

struct LineCase {
    const char* name;
    Bytes roster;
    std::vector<std::pair<Bytes, int>> lines;
};

TEST(ReadLine, TranslatesTextAsRead) {
    const Bytes longLine(300, 'x');
    const LineCase cases[] = {
        {"line feeds", "a\nbc\n", {{"a\n", 1}, {"bc\n", 2}}},
        {"CR LF reads as LF", "a\r\nbc\r\n", {{"a\n", 1}, {"bc\n", 2}}},
        {"CR inside a line vanishes", "a\rb\n\r\r\rc\n", {{"ab\n", 1}, {"c\n", 2}}},
        {"last line without line feed", "a\nlast", {{"a\n", 1}, {"last", 2}}},
        {"empty lines are lines", "\n\n", {{"\n", 1}, {"\n", 2}}},
        {"0x1A ends the data mid-line", "a\nbc\x1A" "d\ne\n", {{"a\n", 1}, {"bc", 2}}},
        {"0x1A at a line start", "a\n\x1A" "b\n", {{"a\n", 1}}},
        {"NUL is delivered", Bytes("a\0b\n", 4), {{Bytes("a\0b\n", 4), 1}}},
        {"high bytes unchanged", "\x80\xff\n", {{"\x80\xff\n", 1}}},
        {"255 bytes and LF: two reads", Bytes(255, 'y') + "\n", {{Bytes(255, 'y'), 1}, {"\n", 1}}},
        {"254 bytes and LF: one read", Bytes(254, 'y') + "\n", {{Bytes(254, 'y') + "\n", 1}}},
        {"long line in 255-byte pieces", longLine + "\nz\n", {{longLine.substr(0, 255), 1}, {Bytes(45, 'x') + "\n", 1}, {"z\n", 2}}},
        {"nothing", "", {}},
        {"only CRs and 0x1A", "\r\r\x1A\n", {}},
    };
    for (const LineCase& c : cases) {
        EXPECT_EQ(linesOf(c.roster), c.lines) << c.name;
    }
}

TEST(ReadLine, LinesEndedByCrAloneReadAsOneLineInPieces) {
    Bytes roster;
    for (int i = 0; i < 110; ++i) {
        roster += "entry\r";
    }
    auto lines = linesOf(roster);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].first.size(), 255u);
    EXPECT_EQ(lines[1].first.size(), 255u);
    EXPECT_EQ(lines[2].first, "entryentryentryentryentryentryentryentry");
    EXPECT_EQ(lines[2].second, 1);
}

TEST(ReadLine, DataLargerThanOneWindowReadsWhole) {
    // Several megabytes of CRs to drop, and lines that straddle the point
    // where one window of data ends and the next begins.
    Bytes roster(3 * kRosterWindowBytes, '\r');
    roster += "first\n";
    Bytes expected = "first\n";
    for (int i = 0; i < 5000; ++i) {
        Bytes text = "line " + std::to_string(i) + Bytes(200, 'p') + "\n";
        roster += text.substr(0, 100) + "\r" + text.substr(100);
        expected += text;
    }
    Bytes got;
    for (const auto& line : linesOf(roster)) {
        got += line.first;
    }
    EXPECT_EQ(got, expected);
}

struct HeaderCase {
    const char* line;
    bool hasNumber;
    int32_t value;
};

TEST(ParseHeaderValue, ReadsDecimalWithWrapAndSaturation) {
    const HeaderCase cases[] = {
        {"10\n", true, 10},
        {"  \t-12abc\n", true, -12},
        {"+7\n", true, 7},
        {"007\n", true, 7},
        {"0x10\n", true, 0},
        {"\v\f\r 5", true, 5},
        {"12 34\n", true, 12},
        {"2147483648\n", true, INT32_MIN},
        {"4294967297\n", true, 1},
        {"-4294967295\n", true, 1},
        {"18446744073709551615\n", true, -1},
        {"18446744073709551616\n", true, 0},   // 2^64 wraps to 0 in the last step
        {"9999999999999999999999999\n", true, -1},
        {"-9999999999999999999999999\n", true, 0},
        {"- 5\n", false, 0},
        {"-\n", false, 0},
        {"+-3\n", false, 0},
        {"abc\n", false, 0},
        {"\n", false, 0},
        {"", false, 0},
        {"\xa0" "5\n", false, 0},  // only ASCII blanks are skipped
    };
    for (const HeaderCase& c : cases) {
        int32_t value = 4242;
        EXPECT_EQ(parseHeaderValue(c.line, std::strlen(c.line), value), c.hasNumber) << c.line;
        EXPECT_EQ(value, c.hasNumber ? c.value : 4242) << c.line;
    }
}

TEST(ParseHeaderValue, NulEndsTheText) {
    int32_t value = 0;
    EXPECT_TRUE(parseHeaderValue("12\0" "34\n", 6, value));
    EXPECT_EQ(value, 12);
    EXPECT_FALSE(parseHeaderValue(" \0" "34\n", 5, value));
}

struct RefusalCase {
    const char* name;
    Bytes roster;
    int32_t line;
    const char* reason;
};

TEST(ReadHeader, RefusesRostersOutsideTheLimits) {
    const RefusalCase cases[] = {
        {"empty roster", "", 1, "entry count missing: the roster ends before it"},
        {"one header line", "5\n", 2, "group size missing: the roster ends before it"},
        {"one header line without LF", "5", 2, "group size missing: the roster ends before it"},
        {"entry count not a number", "five\n2\n", 1, "entry count is not a number"},
        {"group size not a number", "5\n\n", 2, "group size is not a number"},
        {"entry count 0", "0\n2\n", 1, "entry count must be from 1 to 1000, not 0"},
        {"entry count negative", "-3\n2\n", 1, "entry count must be from 1 to 1000, not -3"},
        {"entry count 1001", "1001\n2\n", 1, "entry count must be from 1 to 1000, not 1001"},
        {"entry count wraps negative", "4294967295\n2\n", 1, "entry count must be from 1 to 1000, not -1"},
        {"group size 0", "5\n0\n", 2, "group size must not be 0"},
        {"group size -0", "5\r\n-0\r\n", 2, "group size must not be 0"},
        {"CR-only roster is one line", "5\r2\r", 2, "group size missing: the roster ends before it"},
    };
    for (const RefusalCase& c : cases) {
        auto roster = rosterOf(c.roster);
        int32_t entryCount = 0;
        int32_t groupSize = 0;
        Complaint complaint{};
        EXPECT_FALSE(readHeader(**roster, entryCount, groupSize, complaint)) << c.name;
        EXPECT_STREQ(complaint.file, "quelm.txt") << c.name;
        EXPECT_EQ(complaint.line, c.line) << c.name;
        EXPECT_STREQ(complaint.reason, c.reason) << c.name;
        EXPECT_EQ(complaint.systemError, 0) << c.name;
    }
}

TEST(ReadHeader, AcceptsTheLimitsAndTheirForms) {
    struct {
        Bytes roster;
        int32_t entryCount;
        int32_t groupSize;
    } const cases[] = {
        {"1\n1\n", 1, 1},
        {"1000\n-7\n", 1000, -7},
        {" +10 entries\r\n3 per group\r\n", 10, 3},
        {"4294967297\n-2147483648\n", 1, INT32_MIN},
        // 253 blanks and "123": the second read takes the rest of line 1.
        {Bytes(253, ' ') + "123\n", 12, 3},
    };
    for (const auto& c : cases) {
        auto roster = rosterOf(c.roster);
        int32_t entryCount = 0;
        int32_t groupSize = 0;
        Complaint complaint{};
        ASSERT_TRUE(readHeader(**roster, entryCount, groupSize, complaint)) << c.roster << complaint.reason;
        EXPECT_EQ(entryCount, c.entryCount);
        EXPECT_EQ(groupSize, c.groupSize);
    }
}

Bytes textOf(const EntryText& entry) {
    return Bytes(entry.bytes, entry.length) + (entry.addsSpace ? " " : "");
}

// The entry text that one line read makes.
Bytes entryTextOf(Bytes lineBytes) {
    Line line{lineBytes.data(), lineBytes.size(), 3};
    EntryText entry{};
    normaliseEntry(line, entry);
    return textOf(entry);
}

// Entry lines and the texts they make: each one on its own, and all of
// them in one roster, where the reader finds "|" and NUL by searches that
// run across lines.
const std::vector<std::pair<Bytes, Bytes>> kEntryCases = {
    {"#007:abc|def\n", "007 abc"},
    {"#007:abc\n", "007 abc\n"},
    {"#007:abc", "007 abc"},
    {"\n", ""},
    {"x", ""},
    {"#\n", "\n"},
    {"#a\n", "a\n"},
    {"#ab", "ab"},
    {"#bc\n", "bc\n "},      // three copied bytes: the space ends the text
    {"#bcd", "bcd "},
    {"#bcd\n", "bcd "},      // the line feed is the fifth byte
    {"|007:abc\n", "007 abc\n"},  // a bar as first byte is dropped unseen
    {"#|07:abc\n", ""},      // as second byte it empties the text
    {"#00|:abc\n", "00"},
    {"#007|abc|x\n", "007 abc"},  // as fifth byte it is the space
    {"#007:a|", "007 a"},
    {Bytes("\0" "007:abc\n", 9), "007 abc\n"},  // the first byte is never examined
    {Bytes("#007:a\0bc|d\n", 12), "007 a"},     // NUL ends the text
    {Bytes("#0\0" "7:abc\n", 9), "0"},
    {"#007:\t \xe9t\xe9 \n", "007 \t \xe9t\xe9 \n"},  // no trimming, no conversion
    {"#" + Bytes(254, 'w'), Bytes(3, 'w') + " " + Bytes(250, 'w')},
    {"#ab|\n", "ab"},
    {"#abc|\n", "abc \n"},      // the bar is the fifth byte: the space
    {"#ab|c\n", "ab"},
    {Bytes("#\0|c\n", 5), ""},
};

TEST(NormaliseEntry, DropsFirstByteSpacesFifthAndCutsAtBar) {
    for (const auto& c : kEntryCases) {
        EXPECT_EQ(entryTextOf(c.first), c.second) << c.first;
    }
}

TEST(ReadEntries, NormaliseEveryLineAsOnItsOwn) {
    // A roster of every case that can stand before another line, then each
    // case that has to be the last line on its own.
    Bytes together;
    std::vector<Bytes> expected;
    for (const auto& c : kEntryCases) {
        if (c.first.back() == '\n' && c.first.size() <= kLineBytes) {
            together += c.first;
            expected.push_back(c.second);
        }
    }
    std::vector<std::pair<Bytes, std::vector<Bytes>>> rosters = {{together, expected}};
    for (const auto& c : kEntryCases) {
        if (c.first.back() != '\n') {
            rosters.push_back({"#001:x|\n" + c.first, {"001 x", c.second}});
        }
    }
    for (const auto& r : rosters) {
        auto roster = rosterOf(r.first);
        auto entries = std::make_unique<EntryTable>();
        Complaint complaint{};
        auto count = static_cast<int32_t>(r.second.size());
        ASSERT_EQ(readEntries(**roster, count, *entries, complaint), count);
        for (int32_t i = 0; i < count; ++i) {
            EXPECT_EQ(textOf(entries->entry[i]), r.second[static_cast<size_t>(i)]) << r.first;
        }
    }
}


TEST(ReadEntries, FullRosterAcrossManyReadsKeepsEveryText) {
    // A thousand lines of 255 bytes with CR LF ends, some cut by "|", fill
    // several reads; every text must stay as read while later reads come in.
    Bytes roster = "1000\r\n1\r\n";
    std::vector<Bytes> expected;
    for (int i = 0; i < kMaxEntries; ++i) {
        Bytes number = std::to_string(1000 + i).substr(1);
        Bytes name(249, static_cast<char>('a' + i % 26));
        if (i % 7 == 0) {
            name[100] = '|';
        }
        roster += "#" + number + ":" + name + "\r\n";
        expected.push_back(number + " " + (i % 7 == 0 ? name.substr(0, 100) : name + "\n"));
    }
    auto memory = rosterOf(roster + "surplus\r\n");
    int32_t entryCount = 0;
    int32_t groupSize = 0;
    Complaint complaint{};
    ASSERT_TRUE(readHeader(**memory, entryCount, groupSize, complaint));
    auto entries = std::make_unique<EntryTable>();
    ASSERT_EQ(readEntries(**memory, entryCount, *entries, complaint), kMaxEntries);
    for (int i = 0; i < kMaxEntries; ++i) {
        ASSERT_EQ(textOf(entries->entry[i]), expected[static_cast<size_t>(i)]) << "entry " << i;
    }
}

TEST(ReadEntries, StopsAtTheEntryCountAndLeavesTheRestUnread) {
    auto roster = rosterOf("#001:a\n#002:b\n#003:c\n#004:d\n#005:e\n");
    auto entries = std::make_unique<EntryTable>();
    entries->entry[2] = EntryText{"untouched", 9, false};
    Complaint complaint{};
    EXPECT_EQ(readEntries(**roster, 2, *entries, complaint), 2);
    EXPECT_EQ(textOf(entries->entry[0]), "001 a\n");
    EXPECT_EQ(textOf(entries->entry[1]), "002 b\n");
    EXPECT_EQ(textOf(entries->entry[2]), "untouched");
    Line next{};
    ASSERT_TRUE(readLine(**roster, next));
    EXPECT_EQ(Bytes(next.bytes, next.length), "#003:c\n");
}

TEST(ReadEntries, ShortRosterSaysHowManyWereFound) {
    auto roster = rosterOf("5\n2\n#001:a\n\n");
    int32_t entryCount = 0;
    int32_t groupSize = 0;
    Complaint complaint{};
    ASSERT_TRUE(readHeader(**roster, entryCount, groupSize, complaint));
    auto entries = std::make_unique<EntryTable>();
    EXPECT_EQ(readEntries(**roster, entryCount, *entries, complaint), 2);
    EXPECT_EQ(textOf(entries->entry[1]), "");  // an empty line is still an entry
    EXPECT_EQ(complaint.line, 4);
    EXPECT_STREQ(complaint.reason, "only 2 of the 5 entries the header promises");
    EXPECT_EQ(complaint.systemError, 0);
}

}  // namespace
