// The group files "A.txt" to "P.txt": which of them a roster opens, how the
// shuffled entries are dealt into them, and how they are written.
//
// A group file is the entry texts dealt to its group, each followed by a
// line end, with every line feed stored as CR LF and every other byte as it
// is. The deal builds each group's bytes in memory and writes them with one
// call, so a group file costs one open, one write and one close.
#ifndef GROUPDEAL_GROUPS_H
#define GROUPDEAL_GROUPS_H

#include <cstddef>
#include <cstdint>

#include "groupdeal.h"

// Longest record: a text's bytes, a CR before its line feed, a space, CR LF.
constexpr size_t kMaxRecordBytes = kMaxTextBytes + 4;

struct GroupFiles {
    int32_t openedCount;          // groups 0 to openedCount - 1 were opened, 1 to 16
    bool onDisk;                  // false: the deal only fills `bytes`
    int stream[kGroupCount];      // descriptor of each opened file, -1 when missing
    int error[kGroupCount];       // errno of the first failure on each file, 0 if none
    const char* failedStep[kGroupCount];  // "create", "write" or "close" for that failure
    size_t begin[kGroupCount];    // in memory, group g's bytes are bytes[begin[g], end[g])
    size_t end[kGroupCount];
    char bytes[kMaxEntries * kMaxRecordBytes];
};

// "A.txt" for group 0, up to "P.txt" for group 15.
const char* groupFileName(int group);

// How many group files a roster opens: "A.txt", then one more for each
// further group while entries remain, at most 16.
int32_t countOpenedGroups(int32_t entryCount, int32_t groupSize);

// Creates, or empties, the group files the roster opens. A file that cannot
// be created is recorded as failed and the others are still opened; files
// of the groups after them are not touched.
void openGroupFiles(GroupFiles& groups, int32_t entryCount, int32_t groupSize);
// The same without files: the deal then only fills `bytes`.
void openGroupsInMemory(GroupFiles& groups, int32_t entryCount, int32_t groupSize);

// Deals deal position j to group floor(j / |groupSize|), in order; a
// position past the 16th group goes nowhere. On disk, each group's bytes
// are written to its file as soon as they are dealt.
void dealEntries(GroupFiles& groups, const EntryTable& entries, const DealOrder& order, int32_t groupSize);

// Closes the opened group files, "A.txt" first. False when any group file
// failed to be created, written or closed in full.
bool closeGroupFiles(GroupFiles& groups);

#endif
