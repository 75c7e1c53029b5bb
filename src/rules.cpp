#include "rules.h"

#include <algorithm>
#include <iterator>
#include <cstring>

#include "messages.h"
#include "roster.h"

namespace {


bool isDigitByte(char byte) {
    return byte >= '0' && byte <= '9';
}

// The number of three digits at `text`, 0 to 999.
int32_t numberAt(const char* text) {
    return (text[0] - '0') * 100 + (text[1] - '0') * 10 + (text[2] - '0');
}

// FNV-1a over the tag's bytes: where in the table its id is looked for
// first. Only the speed of the look-up depends on it, never an id.
uint32_t tagSlotOf(const TagText& tag) {
    uint32_t hash = 2166136261U;
    for (size_t k = 0; k < tag.length; ++k) {
        hash = (hash ^ static_cast<unsigned char>(tag.bytes[k])) * 16777619U;
    }
    return hash % static_cast<uint32_t>(kTagSlots);
}

bool sameTag(const TagText& a, const TagText& b) {
    return a.length == b.length && (a.length == 0 || std::memcmp(a.bytes, b.bytes, a.length) == 0);
}

// A draw from 0 to count - 1 (count at most 65536): the next output scaled.
int32_t drawBelow(RandomSource& random, int32_t count) {
    return static_cast<int32_t>((int64_t{random.next()} * count) >> 15);
}

int32_t groupSizeOf(const Placement& placement, int32_t g) {
    return placement.groupEnd[g] - groupBegin(placement, g);
}

// --- the complaints -------------------------------------------------------

const char* optionOf(ListKind kind) {
    return kind == kApart ? "--apart" : "--together";
}

// Fills the complaint about a given list: the list quoted, then `what`.
void complainAbout(Complaint& complaint, const GivenList& list, const char* what) {
    char quoted[kQuotedRoom];
    quoteValue(quoted, sizeof quoted, list.text, list.length);
    complaint.file = optionOf(list.kind);
    complaint.line = 0;
    complaint.systemError = 0;
    (void)formatText(complaint.reason, sizeof complaint.reason, "%s: %s", quoted, what);
}

// --- resolving the lists --------------------------------------------------

int32_t joinedRoot(RuleTables& tables, int32_t entry) {
    while (tables.joinedWith[entry] != entry) {
        tables.joinedWith[entry] = tables.joinedWith[tables.joinedWith[entry]];
        entry = tables.joinedWith[entry];
    }
    return entry;
}

void joinEntries(RuleTables& tables, int32_t a, int32_t b) {
    int32_t rootA = joinedRoot(tables, a);
    int32_t rootB = joinedRoot(tables, b);
    // The smaller index leads, so the joining does not depend on the order.
    if (rootA < rootB) {
        tables.joinedWith[rootB] = rootA;
    } else {
        tables.joinedWith[rootA] = rootB;
    }
}

// Which entry each number names: -1 none, -2 several.
void numberEntries(RuleTables& tables, const EntryTable& entries, int32_t entryCount) {
    std::fill(std::begin(tables.entryOfNumber), std::end(tables.entryOfNumber), -1);
    for (int32_t e = 0; e < entryCount; ++e) {
        const EntryText& text = entries.entry[e];
        if (text.length < 3 || !isDigitByte(text.bytes[0]) || !isDigitByte(text.bytes[1]) ||
            !isDigitByte(text.bytes[2])) {
            continue;
        }
        int32_t& named = tables.entryOfNumber[numberAt(text.bytes)];
        named = named == -1 ? e : -2;
    }
}

// Reads list k's numbers into its members. False, with the complaint,
// when a number names no entry or several.
bool readMembers(RuleTables& tables, const GivenList& list, Complaint& complaint) {
    int32_t& end = tables.memberStart[tables.listCount + 1];
    end = tables.memberStart[tables.listCount];
    for (size_t at = 0; at + 3 <= list.length; at += 4) {
        int32_t entry = tables.entryOfNumber[numberAt(list.text + at)];
        if (entry < 0) {
            char what[96];
            (void)formatText(what, sizeof what, "%.3s names %s entry of %s", list.text + at,
                             entry == -1 ? "no" : "more than one", kRosterName);
            complainAbout(complaint, list, what);
            return false;
        }
        tables.member[end++] = entry;
    }
    ++tables.listCount;
    return true;
}

// The first together list of the set that `root` leads.
int32_t firstTogetherList(RuleTables& tables, const GivenRules& rules, int32_t root) {
    for (int32_t k = 0; k < rules.listCount; ++k) {
        if (rules.list[k].kind == kTogether && joinedRoot(tables, tables.member[tables.memberStart[k]]) == root) {
            return k;
        }
    }
    return 0;
}

// An apart list, checked against the groups and the together lists.
bool checkApartList(RuleTables& tables, const GivenRules& rules, int32_t k, int32_t groupCount, Complaint& complaint) {
    const GivenList& list = rules.list[k];
    const int32_t first = tables.memberStart[k];
    const int32_t size = tables.memberStart[k + 1] - first;
    char what[kQuotedRoom + 160];
    if (size > groupCount) {
        (void)formatText(what, sizeof what, "%d entries cannot be kept apart in %d %s (proven impossible)",
                         static_cast<int>(size), static_cast<int>(groupCount), groupCount == 1 ? "group" : "groups");
        complainAbout(complaint, list, what);
        return false;
    }
    for (int32_t i = 0; i < size; ++i) {
        for (int32_t j = i + 1; j < size; ++j) {
            int32_t root = joinedRoot(tables, tables.member[first + i]);
            if (root != joinedRoot(tables, tables.member[first + j])) {
                continue;
            }
            const GivenList& together = rules.list[firstTogetherList(tables, rules, root)];
            char quoted[kQuotedRoom];
            quoteValue(quoted, sizeof quoted, together.text, together.length);
            (void)formatText(what, sizeof what, "%.3s and %.3s are also kept together (--together %s)",
                             list.text + size_t{4} * static_cast<size_t>(i),
                             list.text + size_t{4} * static_cast<size_t>(j), quoted);
            complainAbout(complaint, list, what);
            return false;
        }
    }
    return true;
}

// Makes the units: each apart list, then each set of together lists that
// share entries, in the order of their first list; sets `unitStart`'s
// counts and `unitList`.
void makeUnits(RuleTables& tables, const GivenRules& rules, const Placement& placement) {
    tables.unitCount = 0;
    for (int32_t e = 0; e < placement.dealtCount; ++e) {
        tables.candidate[e] = -1;  // the unit a joined set's root leads
    }
    for (int32_t k = 0; k < rules.listCount; ++k) {
        int32_t root = joinedRoot(tables, tables.member[tables.memberStart[k]]);
        if (rules.list[k].kind == kTogether && tables.candidate[root] >= 0) {
            continue;
        }
        int32_t u = tables.unitCount++;
        tables.unitList[u] = k;
        tables.unitKind[u] = rules.list[k].kind;
        tables.unitStart[u + 1] = tables.memberStart[k + 1] - tables.memberStart[k];
        if (rules.list[k].kind == kTogether) {
            tables.candidate[root] = u;
            tables.unitStart[u + 1] = 0;
        }
    }
}

// Fills the units' members, given the apart units' sizes: a together
// unit's members are every entry joined to its root, in index order.
void fillUnits(RuleTables& tables, const Placement& placement, const bool* together) {
    for (int32_t u = 0; u < tables.unitCount; ++u) {
        tables.seen[u] = 0;  // here: the members placed so far
    }
    for (int32_t e = 0; e < placement.dealtCount; ++e) {
        if (together[e]) {
            ++tables.unitStart[tables.candidate[joinedRoot(tables, e)] + 1];
        }
    }
    tables.unitStart[0] = 0;
    for (int32_t u = 0; u < tables.unitCount; ++u) {
        tables.unitStart[u + 1] += tables.unitStart[u];
    }
    for (int32_t u = 0; u < tables.unitCount; ++u) {
        if (tables.unitKind[u] == kApart) {
            int32_t k = tables.unitList[u];
            std::memcpy(tables.unitMember + tables.unitStart[u], tables.member + tables.memberStart[k],
                        sizeof(int32_t) * static_cast<size_t>(tables.memberStart[k + 1] - tables.memberStart[k]));
        }
    }
    for (int32_t e = placement.dealtCount - 1; e >= 0; --e) {
        if (together[e]) {
            int32_t u = tables.candidate[joinedRoot(tables, e)];
            tables.unitMember[tables.unitStart[u + 1] - 1 - (tables.seen[u]++)] = e;
        }
    }
}

// Which units each entry is a member of.
void listUnitsOfEntries(RuleTables& tables, int32_t entryCount) {
    for (int32_t e = 0; e <= entryCount; ++e) {
        tables.entryUnitStart[e] = 0;
    }
    for (int32_t m = 0; m < tables.unitStart[tables.unitCount]; ++m) {
        ++tables.entryUnitStart[tables.unitMember[m] + 1];
    }
    for (int32_t e = 0; e < entryCount; ++e) {
        tables.entryUnitStart[e + 1] += tables.entryUnitStart[e];
    }
    for (int32_t e = 0; e < entryCount; ++e) {
        tables.positionOf[e] = tables.entryUnitStart[e];  // where its next unit goes
    }
    for (int32_t u = 0; u < tables.unitCount; ++u) {
        for (int32_t m = tables.unitStart[u]; m < tables.unitStart[u + 1]; ++m) {
            tables.entryUnit[tables.positionOf[tables.unitMember[m]]++] = u;
        }
    }
}

// How many of the dealt entries carry each tag.
void countDealtTags(RuleTables& tables, const EntryTags& tags, const Placement& placement) {
    for (int32_t t = 0; t < tags.tagCount; ++t) {
        tables.dealtWithTag[t] = 0;
    }
    for (int32_t j = 0; j < placement.dealtCount; ++j) {
        ++tables.dealtWithTag[tags.tagOf[placement.entry[j]]];
    }
}

// The first entry that carries a tag.
const EntryText* entriesOf(const EntryTags& tags, int32_t tag) {
    return tags.entry + tags.firstWithTag[tag];
}

int32_t mostOfTagInAGroup(const RuleTables& tables, int32_t tag, int32_t groupCount) {
    return (tables.dealtWithTag[tag] + groupCount - 1) / groupCount;
}

// A together unit checked against the largest group and, with the spread,
// against how many of one tag a group may hold.
bool checkTogetherUnit(RuleTables& tables, const GivenRules& rules, int32_t u, const EntryTags& tags,
                       const Placement& placement, Complaint& complaint) {
    const GivenList& list = rules.list[tables.unitList[u]];
    const int32_t size = tables.unitStart[u + 1] - tables.unitStart[u];
    const bool joined = size != (tables.memberStart[tables.unitList[u] + 1] - tables.memberStart[tables.unitList[u]]);
    char what[kQuotedRoom + 160];
    if (size > placement.groupEnd[0]) {
        (void)formatText(what, sizeof what, "%d entries%s cannot be kept together in groups of at most %d (proven impossible)",
                         static_cast<int>(size), joined ? ", with the together lists sharing entries with it," : "",
                         static_cast<int>(placement.groupEnd[0]));
        complainAbout(complaint, list, what);
        return false;
    }
    if (!rules.spread) {
        return true;
    }
    for (int32_t m = tables.unitStart[u]; m < tables.unitStart[u + 1]; ++m) {
        tables.tagTally[tags.tagOf[tables.unitMember[m]]] = 0;
    }
    int32_t overTag = -1;
    for (int32_t m = tables.unitStart[u]; m < tables.unitStart[u + 1]; ++m) {
        int32_t tag = tags.tagOf[tables.unitMember[m]];
        if (++tables.tagTally[tag] > mostOfTagInAGroup(tables, tag, placement.groupCount) && overTag < 0) {
            overTag = tag;
        }
    }
    if (overTag < 0) {
        return true;
    }
    int32_t most = mostOfTagInAGroup(tables, overTag, placement.groupCount);
    int32_t held = 0;
    for (int32_t m = tables.unitStart[u]; m < tables.unitStart[u + 1]; ++m) {
        held += tags.tagOf[tables.unitMember[m]] == overTag ? 1 : 0;
    }
    TagText tag = tagOf(*entriesOf(tags, overTag));
    char quoted[kQuotedRoom];
    quoteValue(quoted, sizeof quoted, tag.bytes, tag.length);
    (void)formatText(what, sizeof what,
                     "%d entries tagged %s cannot share a group when the spread gives a group at most %d of them "
                     "(proven impossible)",
                     static_cast<int>(held), quoted, static_cast<int>(most));
    complainAbout(complaint, list, what);
    return false;
}

}  // namespace

ListForm checkListForm(const char* text, size_t length, const char*& repeated) {
    repeated = nullptr;
    if (length > kLongestList) {
        return kListTooLong;
    }
    // Numbers of three digits, each but the last followed by a comma.
    if (length < 3 || (length + 1) % 4 != 0) {
        return kListMalformed;
    }
    for (size_t at = 0; at < length; at += 4) {
        if (!isDigitByte(text[at]) || !isDigitByte(text[at + 1]) || !isDigitByte(text[at + 2]) ||
            (at + 3 < length && text[at + 3] != ',')) {
            return kListMalformed;
        }
    }
    if (length == 3) {
        return kListTooShort;
    }
    bool given[1000] = {};
    for (size_t at = 0; at < length; at += 4) {
        bool& was = given[numberAt(text + at)];
        if (was) {
            repeated = text + at;
            return kListRepeatsNumber;
        }
        was = true;
    }
    return kListWellFormed;
}

TagText tagOf(const EntryText& entry) {
    const char* end = entry.bytes + entry.length;
    if (entry.restLength == 0 || *end != '|') {
        return TagText{end, 0};
    }
    const char* first = end + 1;
    const char* last = end + entry.restLength;
    if (last > first && last[-1] == '\n') {
        --last;
    }
    while (first < last && (*first == ' ' || *first == '\t')) {
        ++first;
    }
    while (last > first && (last[-1] == ' ' || last[-1] == '\t')) {
        --last;
    }
    return TagText{first, static_cast<size_t>(last - first)};
}

void readTags(EntryTags& tags, const EntryTable& entries, int32_t entryCount) {
    tags.entry = entries.entry;
    tags.tagCount = 0;
    std::fill(std::begin(tags.slot), std::end(tags.slot), -1);
    for (int32_t e = 0; e < entryCount; ++e) {
        const TagText tag = tagOf(entries.entry[e]);
        uint32_t slot = tagSlotOf(tag);
        // Open addressing: the next slot along, until the tag or a free one.
        while (tags.slot[slot] >= 0 && !sameTag(tagOf(*entriesOf(tags, tags.slot[slot])), tag)) {
            slot = (slot + 1) % static_cast<uint32_t>(kTagSlots);
        }
        if (tags.slot[slot] < 0) {
            tags.slot[slot] = tags.tagCount;
            tags.firstWithTag[tags.tagCount++] = e;
        }
        tags.tagOf[e] = tags.slot[slot];
    }
}

void spreadByTag(Placement& placement, const EntryTags& tags, RuleTables& tables) {
    const int32_t dealt = placement.dealtCount;
    for (int32_t t = 0; t < tags.tagCount; ++t) {
        tables.tagRank[t] = -1;
    }
    int32_t ranks = 0;
    for (int32_t j = 0; j < dealt; ++j) {
        int32_t& rank = tables.tagRank[tags.tagOf[placement.entry[j]]];
        if (rank < 0) {
            rank = ranks;
            tables.dealtWithTag[ranks++] = 0;
        }
        ++tables.dealtWithTag[rank];
    }
    // A stable sort by rank, counting: each rank's run starts where the
    // runs of the ranks before it end.
    tables.rankStart[0] = 0;
    for (int32_t r = 0; r < ranks; ++r) {
        tables.rankStart[r + 1] = tables.rankStart[r] + tables.dealtWithTag[r];
    }
    for (int32_t j = 0; j < dealt; ++j) {
        const int32_t entry = placement.entry[j];
        tables.sorted[tables.rankStart[tables.tagRank[tags.tagOf[entry]]]++] = entry;
    }
    // Round the groups: group g takes sorted places g, g + G, g + 2G, ...,
    // which is as many as the even cut gave it, larger groups first.
    const int32_t groupCount = placement.groupCount;
    for (int32_t g = 0; g < groupCount; ++g) {
        int32_t to = groupBegin(placement, g);
        for (int32_t j = g; j < dealt; j += groupCount) {
            placement.entry[to++] = tables.sorted[j];
        }
    }
}

bool resolveLists(RuleTables& tables, const GivenRules& rules, const EntryTable& entries, const EntryTags& tags,
                  const Placement& placement, Complaint& complaint) {
    numberEntries(tables, entries, placement.dealtCount);
    tables.listCount = 0;
    tables.memberStart[0] = 0;
    for (int32_t k = 0; k < rules.listCount; ++k) {
        if (!readMembers(tables, rules.list[k], complaint)) {
            return false;
        }
    }
    for (int32_t e = 0; e < placement.dealtCount; ++e) {
        tables.joinedWith[e] = e;
        tables.inTogether[e] = false;
    }
    for (int32_t k = 0; k < rules.listCount; ++k) {
        for (int32_t m = tables.memberStart[k]; rules.list[k].kind == kTogether && m < tables.memberStart[k + 1]; ++m) {
            joinEntries(tables, tables.member[tables.memberStart[k]], tables.member[m]);
            tables.inTogether[tables.member[m]] = true;
        }
    }
    for (int32_t k = 0; k < rules.listCount; ++k) {
        if (rules.list[k].kind == kApart && !checkApartList(tables, rules, k, placement.groupCount, complaint)) {
            return false;
        }
    }
    makeUnits(tables, rules, placement);
    fillUnits(tables, placement, tables.inTogether);
    countDealtTags(tables, tags, placement);
    for (int32_t u = 0; u < tables.unitCount; ++u) {
        if (tables.unitKind[u] == kTogether && !checkTogetherUnit(tables, rules, u, tags, placement, complaint)) {
            return false;
        }
    }
    listUnitsOfEntries(tables, placement.dealtCount);
    return true;
}

namespace {

// --- the search -----------------------------------------------------------

// Notes where every dealt entry stands, and counts each unit's members and
// (with the spread) each tag in every group.
void notePlacement(RuleTables& tables, const Placement& placement, const EntryTags& tags, bool spread) {
    for (int32_t g = 0; g < placement.groupCount; ++g) {
        for (int32_t j = groupBegin(placement, g); j < placement.groupEnd[g]; ++j) {
            tables.positionOf[placement.entry[j]] = j;
            tables.groupOf[placement.entry[j]] = g;
            tables.dealtGroup[placement.entry[j]] = g;
        }
    }
    for (int32_t u = 0; u < tables.unitCount; ++u) {
        std::memset(tables.unitInGroup[u], 0, sizeof tables.unitInGroup[u]);
        for (int32_t m = tables.unitStart[u]; m < tables.unitStart[u + 1]; ++m) {
            ++tables.unitInGroup[u][tables.groupOf[tables.unitMember[m]]];
        }
    }
    if (!spread) {
        return;
    }
    countDealtTags(tables, tags, placement);
    for (int32_t g = 0; g < placement.groupCount; ++g) {
        for (int32_t t = 0; t < tags.tagCount; ++t) {
            tables.inGroupWithTag[g][t] = 0;
        }
    }
    for (int32_t j = 0; j < placement.dealtCount; ++j) {
        ++tables.inGroupWithTag[tables.groupOf[placement.entry[j]]][tags.tagOf[placement.entry[j]]];
    }
}

// How far a unit is from holding: an apart unit, its members less the
// groups they are in; a together unit, its members outside its fullest
// group.
int32_t unitCost(const RuleTables& tables, int32_t u) {
    int32_t size = tables.unitStart[u + 1] - tables.unitStart[u];
    int32_t counted = 0;
    for (int16_t count : tables.unitInGroup[u]) {
        if (tables.unitKind[u] == kApart) {
            counted += count > 0 ? 1 : 0;
        } else if (count > counted) {
            counted = count;
        }
    }
    return size - counted;
}

// The cost of the units of x and y, each counted once.
int32_t costOfUnitsOf(RuleTables& tables, int32_t x, int32_t y) {
    ++tables.stamp;
    int32_t cost = 0;
    const int32_t pair[2] = {x, y};
    for (int32_t entry : pair) {
        for (int32_t k = tables.entryUnitStart[entry]; k < tables.entryUnitStart[entry + 1]; ++k) {
            int32_t u = tables.entryUnit[k];
            if (tables.seen[u] != tables.stamp) {
                tables.seen[u] = tables.stamp;
                cost += unitCost(tables, u);
            }
        }
    }
    return cost;
}

void shiftUnits(RuleTables& tables, int32_t entry, int32_t from, int32_t to) {
    for (int32_t k = tables.entryUnitStart[entry]; k < tables.entryUnitStart[entry + 1]; ++k) {
        --tables.unitInGroup[tables.entryUnit[k]][from];
        ++tables.unitInGroup[tables.entryUnit[k]][to];
    }
}

// How the cost of the units would change if x and y changed groups.
int32_t costChange(RuleTables& tables, int32_t x, int32_t y) {
    tables.stepsTaken += tables.entryUnitStart[x + 1] - tables.entryUnitStart[x] + tables.entryUnitStart[y + 1] -
                         tables.entryUnitStart[y];
    const int32_t g = tables.groupOf[x];
    const int32_t h = tables.groupOf[y];
    const int32_t before = costOfUnitsOf(tables, x, y);
    shiftUnits(tables, x, g, h);
    shiftUnits(tables, y, h, g);
    const int32_t after = costOfUnitsOf(tables, x, y);
    shiftUnits(tables, x, h, g);
    shiftUnits(tables, y, g, h);
    return after - before;
}

// What one search works with besides its tables.
struct Search {
    Placement& placement;
    const EntryTags& tags;
    bool spread;
    RandomSource& random;
    int32_t cost;  // the units' costs summed: 0 when every list holds
};

// Whether swapping x and y keeps every group's count of each tag within
// the floor and the ceiling of that tag's count over the groups.
bool spreadAllows(const Search& search, const RuleTables& tables, int32_t x, int32_t y) {
    const int32_t a = search.tags.tagOf[x];
    const int32_t b = search.tags.tagOf[y];
    if (!search.spread || a == b) {
        return true;
    }
    const int32_t g = tables.groupOf[x];
    const int32_t h = tables.groupOf[y];
    const int32_t groups = search.placement.groupCount;
    auto fewest = [&](int32_t tag) { return tables.dealtWithTag[tag] / groups; };
    auto most = [&](int32_t tag) { return mostOfTagInAGroup(tables, tag, groups); };
    return tables.inGroupWithTag[g][a] - 1 >= fewest(a) && tables.inGroupWithTag[g][b] + 1 <= most(b) &&
           tables.inGroupWithTag[h][b] - 1 >= fewest(b) && tables.inGroupWithTag[h][a] + 1 <= most(a);
}

// How many more entries stand outside the group the deal gave them once
// `entry` goes from group `from` to group `to`: -1, 0 or 1.
int32_t strayChange(const RuleTables& tables, int32_t entry, int32_t from, int32_t to) {
    return (tables.dealtGroup[entry] == from ? 1 : 0) - (tables.dealtGroup[entry] == to ? 1 : 0);
}

// A swap's weight, lower being better: first how much closer to holding
// the lists get, then how few entries leave the deal's groups, then
// whether the entry moved out of the way is one no list names.
int32_t weighSwap(RuleTables& tables, int32_t x, int32_t y) {
    const int32_t g = tables.groupOf[x];
    const int32_t h = tables.groupOf[y];
    const bool yListed = tables.entryUnitStart[y + 1] > tables.entryUnitStart[y];
    return costChange(tables, x, y) * 16 + (strayChange(tables, x, g, h) + strayChange(tables, y, h, g)) * 2 +
           (yListed ? 1 : 0);
}

void swapEntries(Search& search, RuleTables& tables, int32_t x, int32_t y) {
    search.cost += costChange(tables, x, y);
    const int32_t g = tables.groupOf[x];
    const int32_t h = tables.groupOf[y];
    shiftUnits(tables, x, g, h);
    shiftUnits(tables, y, h, g);
    const int32_t a = search.tags.tagOf[x];
    const int32_t b = search.tags.tagOf[y];
    if (search.spread) {
        --tables.inGroupWithTag[g][a];
        ++tables.inGroupWithTag[h][a];
        --tables.inGroupWithTag[h][b];
        ++tables.inGroupWithTag[g][b];
    }
    // Each takes the other's place in its group's list.
    const int32_t px = tables.positionOf[x];
    const int32_t py = tables.positionOf[y];
    search.placement.entry[px] = y;
    search.placement.entry[py] = x;
    tables.positionOf[x] = py;
    tables.positionOf[y] = px;
    tables.groupOf[x] = h;
    tables.groupOf[y] = g;
    ++tables.swapsMade;
}

// A unit that does not hold, drawn among them.
int32_t drawBrokenUnit(Search& search, const RuleTables& tables) {
    int32_t broken = 0;
    for (int32_t u = 0; u < tables.unitCount; ++u) {
        broken += unitCost(tables, u) > 0 ? 1 : 0;
    }
    int32_t pick = drawBelow(search.random, broken);
    for (int32_t u = 0; u < tables.unitCount; ++u) {
        if (unitCost(tables, u) > 0 && pick-- == 0) {
            return u;
        }
    }
    return 0;
}

// The group a together unit gathers in: of the groups large enough to
// hold it, one holding most of its members, drawn among those.
int32_t drawGatheringGroup(const Search& search, const RuleTables& tables, int32_t u) {
    const int32_t size = tables.unitStart[u + 1] - tables.unitStart[u];
    int32_t best = -1;
    int32_t ties = 0;
    for (int32_t g = 0; g < search.placement.groupCount; ++g) {
        if (groupSizeOf(search.placement, g) < size) {
            continue;
        }
        int32_t held = tables.unitInGroup[u][g];
        if (best < 0 || held > tables.unitInGroup[u][best]) {
            best = g;
            ties = 1;
        } else if (held == tables.unitInGroup[u][best] && drawBelow(search.random, ++ties) == 0) {
            best = g;
        }
    }
    return best;
}

// Whether a member of a broken unit may move, and into which group: an
// apart unit's members that share a group, into a group holding none of
// it; a together unit's members outside its gathering group, into it.
bool mayMoveTo(const RuleTables& tables, int32_t u, int32_t member, int32_t to, int32_t gathering) {
    const int32_t from = tables.groupOf[member];
    if (tables.unitKind[u] == kTogether) {
        return from != gathering && to == gathering;
    }
    return tables.unitInGroup[u][from] > 1 && tables.unitInGroup[u][to] == 0;
}

// The swap a repair makes, as entries.
struct Choice {
    int32_t x;
    int32_t y;
    int32_t weight;
    int32_t ties;
};

// Weighs every swap of a movable member of unit u with an entry of a group
// it may move to, keeping the lightest, ties drawn.
void weighRepairs(Search& search, RuleTables& tables, int32_t u, int32_t gathering, Choice& choice) {
    const Placement& placement = search.placement;
    for (int32_t m = tables.unitStart[u]; m < tables.unitStart[u + 1]; ++m) {
        const int32_t x = tables.unitMember[m];
        for (int32_t h = 0; h < placement.groupCount; ++h) {
            if (!mayMoveTo(tables, u, x, h, gathering)) {
                continue;
            }
            for (int32_t j = groupBegin(placement, h); j < placement.groupEnd[h]; ++j) {
                const int32_t y = placement.entry[j];
                ++tables.stepsTaken;
                if (!spreadAllows(search, tables, x, y)) {
                    continue;
                }
                const int32_t weight = weighSwap(tables, x, y);
                if (choice.ties == 0 || weight < choice.weight) {
                    choice = Choice{x, y, weight, 1};
                } else if (weight == choice.weight && drawBelow(search.random, ++choice.ties) == 0) {
                    choice.x = x;
                    choice.y = y;
                }
            }
        }
    }
}

// One step of the repair: a broken unit drawn, and the lightest swap that
// moves one of its members where it belongs; when no swap brings the lists
// closer to holding, one time in eight a swap drawn at random among those
// allowed instead, so that the search does not circle.
void repairStep(Search& search, RuleTables& tables) {
    const int32_t u = drawBrokenUnit(search, tables);
    const int32_t gathering = tables.unitKind[u] == kTogether ? drawGatheringGroup(search, tables, u) : -1;
    Choice choice{-1, -1, 0, 0};
    ++tables.stepsTaken;
    weighRepairs(search, tables, u, gathering, choice);
    if (choice.ties == 0) {
        return;
    }
    if (choice.weight >= 0 && drawBelow(search.random, 8) == 0) {
        const int32_t x = tables.unitMember[tables.unitStart[u] + drawBelow(search.random, tables.unitStart[u + 1] - tables.unitStart[u])];
        const int32_t y = search.placement.entry[drawBelow(search.random, search.placement.dealtCount)];
        if (tables.groupOf[x] != tables.groupOf[y] && spreadAllows(search, tables, x, y)) {
            swapEntries(search, tables, x, y);
        }
        return;
    }
    swapEntries(search, tables, choice.x, choice.y);
}

// With every list holding, swaps entries back towards the groups the deal
// gave them wherever that keeps every list and the spread: an entry
// standing outside its group, with one now in that group, the swap that
// takes most entries home first.
bool swapBackOnce(Search& search, RuleTables& tables) {
    const Placement& placement = search.placement;
    bool swapped = false;
    for (int32_t x = 0; x < placement.dealtCount && tables.stepsTaken < tables.stepLimit; ++x) {
        const int32_t home = tables.dealtGroup[x];
        const int32_t g = tables.groupOf[x];
        if (home == g) {
            continue;
        }
        int32_t best = -1;
        int32_t bestChange = 0;
        for (int32_t j = groupBegin(placement, home); j < placement.groupEnd[home] && bestChange > -2; ++j) {
            const int32_t y = placement.entry[j];
            ++tables.stepsTaken;
            const int32_t change = strayChange(tables, x, g, home) + strayChange(tables, y, home, g);
            if (change < bestChange && spreadAllows(search, tables, x, y) && costChange(tables, x, y) == 0) {
                best = y;
                bestChange = change;
            }
        }
        if (best >= 0) {
            swapEntries(search, tables, x, best);
            swapped = true;
        }
    }
    return swapped;
}

int32_t countStrays(const RuleTables& tables, int32_t dealt) {
    int32_t strays = 0;
    for (int32_t e = 0; e < dealt; ++e) {
        strays += tables.groupOf[e] != tables.dealtGroup[e] ? 1 : 0;
    }
    return strays;
}

// The complaint when the steps ran out: the first list given that does
// not hold.
void complainOfSteps(const RuleTables& tables, const GivenRules& rules, Complaint& complaint) {
    int32_t first = rules.listCount;
    for (int32_t u = 0; u < tables.unitCount; ++u) {
        if (unitCost(tables, u) > 0 && tables.unitList[u] < first) {
            first = tables.unitList[u];
        }
    }
    char what[160];
    (void)formatText(what, sizeof what,
                     "no deal found that keeps it with the other lists%s: the search ran out of steps (%d), which "
                     "does not prove there is none",
                     rules.spread ? " and the spread" : "", static_cast<int>(tables.stepLimit));
    complainAbout(complaint, rules.list[first < rules.listCount ? first : 0], what);
}

}  // namespace

bool keepLists(Placement& placement, const GivenRules& rules, const EntryTags& tags, RuleTables& tables,
               RandomSource& random, Complaint& complaint) {
    Search search{placement, tags, rules.spread, random, 0};
    notePlacement(tables, placement, tags, rules.spread);
    tables.swapsMade = 0;
    tables.stepsTaken = 0;
    tables.stepLimit = placement.dealtCount < kSearchSteps / kSearchStepsPerEntry
                           ? placement.dealtCount * kSearchStepsPerEntry
                           : kSearchSteps;
    tables.stamp = 0;
    for (int32_t u = 0; u < tables.unitCount; ++u) {
        tables.seen[u] = 0;
        search.cost += unitCost(tables, u);
    }
    while (search.cost > 0 && tables.stepsTaken < tables.stepLimit) {
        repairStep(search, tables);
    }
    if (search.cost > 0) {
        tables.entriesMoved = countStrays(tables, placement.dealtCount);
        complainOfSteps(tables, rules, complaint);
        return false;
    }
    while (tables.swapsMade > 0 && tables.stepsTaken < tables.stepLimit && swapBackOnce(search, tables)) {
    }
    tables.entriesMoved = countStrays(tables, placement.dealtCount);
    return true;
}

namespace {

// Whether `entry`, taking the place of `other` in group `to`, would share
// it with an entry of one of its apart lists.
bool apartAllows(const RuleTables& tables, const int16_t* groupOf, int32_t entry, int32_t other, int32_t to) {
    for (int32_t k = tables.entryUnitStart[entry]; k < tables.entryUnitStart[entry + 1]; ++k) {
        const int32_t u = tables.entryUnit[k];
        if (tables.unitKind[u] != kApart) {
            continue;
        }
        for (int32_t m = tables.unitStart[u]; m < tables.unitStart[u + 1]; ++m) {
            const int32_t member = tables.unitMember[m];
            if (member != entry && member != other && groupOf[member] == to) {
                return false;
            }
        }
    }
    return true;
}

bool roundAllows(const void* context, const int16_t* groupOf, int32_t a, int32_t b) {
    const RoundKeeping& keeping = *static_cast<const RoundKeeping*>(context);
    if (keeping.tagOf != nullptr && keeping.tagOf[a] != keeping.tagOf[b]) {
        return false;
    }
    return keeping.lists == nullptr || (apartAllows(*keeping.lists, groupOf, a, b, groupOf[b]) &&
                                        apartAllows(*keeping.lists, groupOf, b, a, groupOf[a]));
}

}  // namespace

SwapRule keepInEveryRound(RoundKeeping& keeping, const GivenRules& rules, const EntryTags& tags,
                          const RuleTables& tables) {
    keeping.tagOf = rules.spread ? tags.tagOf : nullptr;
    keeping.lists = rules.listCount > 0 ? &tables : nullptr;
    bool togetherGiven = false;
    for (int32_t k = 0; k < rules.listCount; ++k) {
        togetherGiven = togetherGiven || rules.list[k].kind == kTogether;
    }
    return SwapRule{togetherGiven ? tables.inTogether : nullptr, roundAllows, &keeping};
}
