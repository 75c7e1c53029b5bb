// One run of the dealer: open the roster, seed from the clock, read the
// header, open the group files, shuffle, read the entries, deal, close.
#ifndef GROUPDEAL_RUN_H
#define GROUPDEAL_RUN_H

#include <cstdint>

#include "groupdeal.h"
#include "groups.h"
#include "roster.h"

// The process's exit codes.
enum ExitCode : int {
    kCompleted = 0,        // every group file written
    kRosterUnopened = 1,   // "quelm.txt" cannot be opened
    kRosterRefused = 2,    // the roster is unreadable or outside the limits
    kGroupFileFailed = 3,  // a group file was not written in full
};

// Everything a run owns. It is large, so a run keeps it in static storage.
struct Run {
    Roster roster;
    RandomSource random;
    int32_t entryCount;
    int32_t groupSize;
    int32_t dealIndices[kMaxEntries];
    DealOrder order;
    GroupFiles groups;
    EntryTable entries;
    Complaint complaint;
};

// The run after the roster has been opened and the random source seeded:
// header, group files (on disk or in memory), shuffle, entries, deal,
// closing. On kRosterRefused the complaint says why; on kGroupFileFailed
// the group files record which failed.
ExitCode dealRoster(Run& run, bool groupsOnDisk);

// The whole program in the working directory: every message printed, the
// exit code returned.
int runInWorkingDirectory();

#endif
