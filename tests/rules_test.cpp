// Who shares a group: the tags the reader finds, the form of a list, and
// the deal with --spread, --apart and --together over many seeded rosters,
// made as the program makes it, in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "roster.h"
#include "rules.h"
#include "run.h"

namespace {

using Bytes = std::string;

// A roster read in memory as the run reads it: its header, then its
// entries, whose texts point into `bytes` and the reader, kept alive here.
struct ReadRoster {
    explicit ReadRoster(Bytes roster) : bytes(std::move(roster)) {
        openRosterInMemory(*read, bytes.data(), bytes.size());
        Complaint complaint{};
        headerRead = readHeader(*read, count, size, complaint);
        stored = headerRead ? readEntries(*read, count, *entries, *cutLines, complaint) : 0;
    }
    Bytes bytes;
    std::unique_ptr<Roster> read = std::make_unique<Roster>();
    std::unique_ptr<EntryTable> entries = std::make_unique<EntryTable>();
    std::unique_ptr<CutLines> cutLines = std::make_unique<CutLines>();
    int32_t count = 0;
    int32_t size = 0;
    bool headerRead = false;
    int32_t stored = 0;
};

TEST(Tags, TheTextAfterTheBarThatEndsTheEntryTextTrimmed) {
    struct {
        Bytes line;
        Bytes tag;
    } cases[] = {
        {"#001:Ada Byron|girl\n", "girl"},
        {"#001:Ada Byron| g i \t\n", "g i"},
        {"#001:Ada Byron|girl\r\n", "girl"},       // the CR is dropped as the line is read
        {"#001:Ada Byron|girl", "girl"},           // a last line without its line feed
        {"#001:Ada Byron\n", ""},                  // no "|": the empty tag
        {"#001:Ada Byron|\n", ""},
        {"#001:Ada Byron| \t \n", ""},
        {"#001|Ada|chess", "chess"},               // a fifth byte "|" is the separator
        {"|001:Ada|chess", "chess"},               // a first byte "|" is dropped unseen
        {"#001:Ada|a|b\n", "a|b"},                 // the first "|" only
        {"#001:Ada|Girl\n", "Girl"},               // bytes as they are: no case folding
        {Bytes("#001:Ada\0|girl\n", 15), ""},      // a NUL ends the text: no "|" ends it
        {"#001:Ada|\xc3\xa9t\xc3\xa9\n", "\xc3\xa9t\xc3\xa9"},
        {"#001:" + Bytes(245, 'x') + "|tag" + "|more on the next piece\n", "tag|"},  // the piece ends the tag
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ReadRoster roster("1\n1\n" + c.line);
        ASSERT_TRUE(roster.headerRead);
        ASSERT_EQ(roster.stored, 1);
        TagText tag = tagOf(roster.entries->entry[0]);
        EXPECT_EQ(Bytes(tag.bytes, tag.length), c.tag);
    }
}

TEST(Tags, EqualTagsShareAnIdInOrderOfTheRoster) {
    ReadRoster roster("6\n2\n#001:a|x\n#002:b|y\n#003:c\n#004:d| x\n#005:e|Y\n#006:f|\n");
    auto tags = std::make_unique<EntryTags>();
    ASSERT_TRUE(roster.headerRead);
    ASSERT_EQ(roster.stored, 6);
    readTags(*tags, *roster.entries, roster.count);
    EXPECT_EQ(tags->tagCount, 4);
    EXPECT_EQ(std::vector<int32_t>(tags->tagOf, tags->tagOf + 6), (std::vector<int32_t>{0, 1, 2, 0, 3, 2}));
}

TEST(Lists, Form) {
    struct {
        Bytes text;
        ListForm form;
    } cases[] = {
        {"003,017", kListWellFormed},
        {"000,999,500", kListWellFormed},
        {"", kListMalformed},
        {"3,17", kListMalformed},
        {"003,17", kListMalformed},
        {"003,017,", kListMalformed},
        {",003,017", kListMalformed},
        {"003;017", kListMalformed},
        {"003, 017", kListMalformed},
        {"abc,def", kListMalformed},
        {"003", kListTooShort},
        {"003,017,003", kListRepeatsNumber},
        {Bytes(1001, '1'), kListTooLong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const char* repeated = nullptr;
        EXPECT_EQ(checkListForm(c.text.data(), c.text.size(), repeated), c.form);
    }
    // The longest list: 250 numbers in 999 bytes, 1000 with a further digit.
    Bytes longest;
    for (int n = 0; n < 250; ++n) {
        longest += (n > 0 ? "," : "") + Bytes(n < 10 ? "00" : n < 100 ? "0" : "") + std::to_string(n);
    }
    const char* repeated = nullptr;
    EXPECT_EQ(longest.size(), 999U);
    EXPECT_EQ(checkListForm(longest.data(), longest.size(), repeated), kListWellFormed);
    Bytes repeating = "001,002,003,002";
    EXPECT_EQ(checkListForm(repeating.data(), repeating.size(), repeated), kListRepeatsNumber);
    EXPECT_EQ(repeated, repeating.data() + 12);
}

// --- deals with the rules, over many seeded rosters ------------------------

// A small generator of the test's own, so that the rosters and lists do not
// depend on the program's.
struct TestDraws {
    uint32_t state;
    int below(int count) {
        state = state * 1664525U + 1013904223U;
        return static_cast<int>((state >> 8) % static_cast<uint32_t>(count));
    }
};

struct Dealt {
    ExitCode code;
    Bytes messages;
    int32_t opened;
    std::vector<Bytes> files;  // the opened groups' bytes
    int32_t swaps;
};

Dealt dealWith(Run& run, const Bytes& roster, const std::vector<Bytes>& arguments) {
    std::vector<const char*> pointers = {"groupdeal"};
    for (const Bytes& argument : arguments) {
        pointers.push_back(argument.c_str());
    }
    int64_t seconds = 0;
    Dealt dealt{dealRosterInMemoryWithArguments(run, roster.data(), roster.size(), static_cast<int>(pointers.size()),
                                                pointers.data(), seconds),
                Bytes(run.messages.text, run.messages.length), run.groups.openedCount, {}, run.ruleTables.swapsMade};
    for (int g = 0; g < dealt.opened; ++g) {
        dealt.files.emplace_back(run.groups.bytes + run.groups.begin[g], run.groups.end[g] - run.groups.begin[g]);
    }
    return dealt;
}

// The entry numbers of a group file, in its order: every record starts
// with its number; an untagged entry's kept line feed adds an empty line.
std::vector<int> numbersIn(const Bytes& file) {
    std::vector<int> numbers;
    for (size_t at = 0; at < file.size(); at = file.find("\r\n", at) + 2) {
        if (file.compare(at, 2, "\r\n") != 0) {
            numbers.push_back(std::stoi(file.substr(at, 3)));
        }
    }
    return numbers;
}

std::map<int, int> groupOfNumbers(const Dealt& dealt) {
    std::map<int, int> group;
    for (size_t g = 0; g < dealt.files.size(); ++g) {
        for (int number : numbersIn(dealt.files[g])) {
            group[number] = static_cast<int>(g);
        }
    }
    return group;
}

// Each tag is spread evenly: every one of the `groups` groups holds the
// tag's count divided by the groups, rounded down or up.
void expectSpread(const std::map<int, int>& groupOfNumber, const std::vector<int>& tagOfNumber, int groups) {
    std::map<int, int> total;
    std::map<std::pair<int, int>, int> inGroup;
    for (const auto& entry : groupOfNumber) {
        ++total[tagOfNumber[static_cast<size_t>(entry.first)]];
        ++inGroup[{entry.second, tagOfNumber[static_cast<size_t>(entry.first)]}];
    }
    for (const auto& tag : total) {
        for (int g = 0; g < groups; ++g) {
            const int held = inGroup[{g, tag.first}];
            EXPECT_GE(held, tag.second / groups) << "tag " << tag.first << ", group " << g;
            EXPECT_LE(held, (tag.second + groups - 1) / groups) << "tag " << tag.first << ", group " << g;
        }
    }
}

struct Rules {
    bool spread = false;
    std::vector<std::vector<int>> apart;
    std::vector<std::vector<int>> together;
};

Bytes listText(const std::vector<int>& numbers) {
    Bytes text;
    for (int number : numbers) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%03d", number);
        text += (text.empty() ? "" : ",") + Bytes(digits);
    }
    return text;
}

// A roster of `count` entries numbered from 000 in groups of `size`, each
// drawn untagged (0) or tagged t1 to tK: `tagOfNumber` gets each entry's.
Bytes drawnRoster(TestDraws& draws, int count, int size, int tagKinds, std::vector<int>& tagOfNumber) {
    Bytes roster = std::to_string(count) + "\n" + std::to_string(size) + "\n";
    for (int i = 0; i < count; ++i) {
        tagOfNumber.push_back(draws.below(tagKinds + 1));
        roster += "#" + listText({i}) + ":P" + std::to_string(i) +
                  (tagOfNumber.back() == 0 ? "" : "|t" + std::to_string(tagOfNumber.back())) + "\n";
    }
    return roster;
}

std::vector<int> drawDistinct(TestDraws& draws, int count, int from) {
    count = count < from ? count : from;
    std::vector<int> numbers;
    while (static_cast<int>(numbers.size()) < count) {
        int number = draws.below(from);
        if (std::find(numbers.begin(), numbers.end(), number) == numbers.end()) {
            numbers.push_back(number);
        }
    }
    return numbers;
}

TEST(ListsAndSpread, HoldOverManySeededRosters) {
    // Each roster dealt without lists, then with them: a deal with lists
    // either keeps every list, the same sizes and (with --spread) the same
    // count of each tag in each group give or take one, and the deal's own
    // files when the deal without them kept every list already; or it is
    // refused with one line naming a list, no group opened. The same
    // arguments give the same bytes twice.
    auto run = std::make_unique<::Run>();
    auto again = std::make_unique<::Run>();
    int kept = 0;
    int untouched = 0;
    int refused = 0;
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        TestDraws draws{seed};
        const int count = 2 + draws.below(70);
        const int size = 1 + draws.below(9);
        const int tagKinds = 1 + draws.below(4);
        std::vector<int> tagOfNumber;
        const Bytes roster = drawnRoster(draws, count, size, tagKinds, tagOfNumber);
        std::vector<Bytes> cut = {"--at", std::to_string(seed * 7919)};
        const int groups = 1 + draws.below(count < 16 ? count : 16);
        cut.insert(cut.end(), {"--groups", std::to_string(groups)});
        Rules rules;
        rules.spread = draws.below(2) == 0;
        for (int k = draws.below(4); k > 0; --k) {
            rules.apart.push_back(drawDistinct(draws, 2 + draws.below(groups > 2 ? groups - 1 : 1), count));
        }
        for (int k = draws.below(3); k > 0; --k) {
            rules.together.push_back(drawDistinct(draws, 2 + draws.below(3), count));
        }
        std::vector<Bytes> plainArguments = cut;
        if (rules.spread) {
            plainArguments.push_back("--spread");
        }
        std::vector<Bytes> arguments = plainArguments;
        for (const auto& list : rules.apart) {
            arguments.push_back("--apart=" + listText(list));
        }
        for (const auto& list : rules.together) {
            arguments.insert(arguments.end(), {"--together", listText(list)});
        }
        SCOPED_TRACE("seed " + std::to_string(seed));
        Dealt plain = dealWith(*run, roster, plainArguments);
        ASSERT_EQ(plain.code, kCompleted) << plain.messages;
        Dealt dealt = dealWith(*run, roster, arguments);
        Dealt twice = dealWith(*again, roster, arguments);
        EXPECT_EQ(dealt.files, twice.files);
        EXPECT_EQ(dealt.messages, twice.messages);
        if (dealt.code != kCompleted) {
            ++refused;
            EXPECT_EQ(dealt.code, kRosterRefused);
            EXPECT_EQ(dealt.opened, 0);
            EXPECT_TRUE(dealt.messages.rfind("groupdeal: --apart: \"", 0) == 0 ||
                        dealt.messages.rfind("groupdeal: --together: \"", 0) == 0)
                << dealt.messages;
            EXPECT_EQ(std::count(dealt.messages.begin(), dealt.messages.end(), '\n'), 1) << dealt.messages;
            continue;
        }
        ++kept;
        ASSERT_EQ(dealt.files.size(), plain.files.size());
        std::map<int, int> before = groupOfNumbers(plain);
        std::map<int, int> after = groupOfNumbers(dealt);
        ASSERT_EQ(after.size(), static_cast<size_t>(count));
        for (size_t g = 0; g < dealt.files.size(); ++g) {
            EXPECT_EQ(numbersIn(dealt.files[g]).size(), numbersIn(plain.files[g]).size()) << "group " << g;
        }
        auto holds = [&](const std::map<int, int>& group) {
            for (const auto& list : rules.apart) {
                std::set<int> used;
                for (int number : list) {
                    if (!used.insert(group.at(number)).second) {
                        return false;
                    }
                }
            }
            for (const auto& list : rules.together) {
                for (int number : list) {
                    if (group.at(number) != group.at(list[0])) {
                        return false;
                    }
                }
            }
            return true;
        };
        EXPECT_TRUE(holds(after));
        if (holds(before)) {
            ++untouched;
            EXPECT_EQ(dealt.files, plain.files) << "the deal kept every list, yet entries moved";
            if (!rules.apart.empty() || !rules.together.empty()) {
                EXPECT_EQ(dealt.swaps, 0);
            }
        }
        if (rules.spread) {
            expectSpread(after, tagOfNumber, groups);
        }
    }
    // The rosters must reach every outcome for the test to mean something.
    EXPECT_GT(kept - untouched, 50);
    EXPECT_GT(untouched, 20);
    EXPECT_GT(refused, 5);
}

TEST(ListsAndSpread, HoldInEveryRound) {
    // Each roster dealt with --rounds and the rules, cut plainly, evened or
    // into a count of groups: every round deals the dealt entries once each
    // into round 1's group sizes, keeps every list, and with --spread holds
    // of each tag the floor or the ceiling of its count over the groups;
    // round 1 is the deal without --rounds, and the same arguments give the
    // same rounds twice.
    auto run = std::make_unique<::Run>();
    auto again = std::make_unique<::Run>();
    int kept = 0;
    int refused = 0;
    std::set<int> cutsSeen;
    for (uint32_t seed = 1; seed <= 80; ++seed) {
        TestDraws draws{seed * 2654435761U};
        const int count = 2 + draws.below(30);
        const int size = 1 + draws.below(8);
        const int tagKinds = 1 + draws.below(3);
        std::vector<int> tagOfNumber;
        const Bytes roster = drawnRoster(draws, count, size, tagKinds, tagOfNumber);
        // 0 plain, 1 evened, 2 a count of groups; lists need every entry
        // dealt, which a plain or even cut of more than sixteen groups
        // would not.
        int cutKind = draws.below(3);
        const bool spread = draws.below(2) == 0;
        if (spread && cutKind == 0) {
            cutKind = 1;  // the spread cuts evenly
        }
        const bool listsGiven = draws.below(4) != 0;
        if (listsGiven && count > 16 * size) {
            cutKind = 2;
        }
        const int dealt = cutKind == 2 || count <= 16 * size ? count : 16 * size;
        int groups = cutKind == 2 ? 1 + draws.below(count < 16 ? count : 16) : (dealt + size - 1) / size;
        std::vector<Bytes> arguments = {"--at", std::to_string(seed * 104729)};
        if (cutKind == 1) {
            arguments.push_back("--even");
        } else if (cutKind == 2) {
            arguments.insert(arguments.end(), {"--groups", std::to_string(groups)});
        }
        cutsSeen.insert(cutKind);
        Rules rules;
        rules.spread = spread;
        if (spread) {
            arguments.push_back("--spread");
        }
        for (int k = listsGiven ? draws.below(4) : 0; k > 0; --k) {
            rules.apart.push_back(drawDistinct(draws, 2 + draws.below(groups > 2 ? groups - 1 : 1), count));
            arguments.push_back("--apart=" + listText(rules.apart.back()));
        }
        for (int k = listsGiven ? draws.below(3) : 0; k > 0; --k) {
            rules.together.push_back(drawDistinct(draws, 2 + draws.below(2), count));
            arguments.insert(arguments.end(), {"--together", listText(rules.together.back())});
        }
        const int rounds = 2 + draws.below(4);
        std::vector<Bytes> withRounds = arguments;
        withRounds.insert(withRounds.end(), {"--rounds", std::to_string(rounds)});
        Bytes shown;
        for (const Bytes& argument : withRounds) {
            shown += " " + argument;
        }
        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(count) + " entries by " +
                     std::to_string(size) + ":" + shown);
        Dealt once = dealWith(*run, roster, arguments);
        Dealt first = dealWith(*run, roster, withRounds);
        EXPECT_EQ(first.code, once.code);
        EXPECT_EQ(first.files, once.files) << "round 1 is the deal without --rounds";
        if (first.code != kCompleted) {
            ++refused;
            EXPECT_EQ(first.code, kRosterRefused);
            EXPECT_EQ(first.opened, 0);
            continue;
        }
        ++kept;
        ASSERT_EQ(run->roundCount, rounds);
        Dealt repeated = dealWith(*again, roster, withRounds);
        ASSERT_EQ(repeated.code, kCompleted);
        std::vector<int> sizes;
        for (const Bytes& file : first.files) {
            sizes.push_back(static_cast<int>(numbersIn(file).size()));
        }
        std::vector<int> dealtNumbers;
        for (const auto& entry : groupOfNumbers(first)) {
            dealtNumbers.push_back(entry.first);
        }
        for (int r = 0; r < rounds; ++r) {
            SCOPED_TRACE("round " + std::to_string(r + 1));
            dealRoundInMemory(*run, r);
            dealRoundInMemory(*again, r);
            Dealt round{kCompleted, "", run->groups.openedCount, {}, 0};
            for (int g = 0; g < round.opened; ++g) {
                round.files.emplace_back(run->groups.bytes + run->groups.begin[g], run->groups.end[g] - run->groups.begin[g]);
                EXPECT_EQ(round.files.back(), Bytes(again->groups.bytes + again->groups.begin[g],
                                                    again->groups.end[g] - again->groups.begin[g]));
            }
            ASSERT_EQ(round.files.size(), sizes.size());
            for (size_t g = 0; g < sizes.size(); ++g) {
                EXPECT_EQ(static_cast<int>(numbersIn(round.files[g]).size()), sizes[g]) << "group " << g;
            }
            const std::map<int, int> group = groupOfNumbers(round);
            std::vector<int> numbers;
            for (const auto& entry : group) {
                numbers.push_back(entry.first);
            }
            ASSERT_EQ(numbers, dealtNumbers);
            for (const auto& list : rules.apart) {
                std::set<int> used;
                for (int number : list) {
                    used.insert(group.at(number));
                }
                EXPECT_EQ(used.size(), list.size()) << "--apart " << listText(list);
            }
            for (const auto& list : rules.together) {
                for (int number : list) {
                    EXPECT_EQ(group.at(number), group.at(list[0])) << "--together " << listText(list);
                }
            }
            if (rules.spread) {
                expectSpread(group, tagOfNumber, groups);
            }
        }
    }
    // The rosters must reach every cut, and both outcomes, for the test to
    // mean something.
    EXPECT_EQ(cutsSeen.size(), 3U);
    EXPECT_GT(kept, 50);
    EXPECT_GT(refused, 3);
}

}  // namespace
