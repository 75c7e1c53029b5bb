// One run of the dealer, its steps in order: read the command line, open
// the roster, seed from the clock (or from the second given with --at),
// read the header, plan the group files, shuffle, read the entries, deal,
// write the group files, say what there is to say; or, asked for it by an
// argument, print the usage or the version instead.
#ifndef GROUPDEAL_RUN_H
#define GROUPDEAL_RUN_H

#include <cstdint>

#include "groupdeal.h"
#include "groups.h"
#include "messages.h"
#include "roster.h"

// The process's exit codes.
enum ExitCode : int {
    kCompleted = 0,        // every group file written; or --help or --version printed
    kRosterUnopened = 1,   // "quelm.txt" cannot be opened
    kRosterRefused = 2,    // the roster, or a value on the command line, was refused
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
    CutLines cutLines;
    Complaint complaint;
    bool headerRead;  // entryCount and groupSize hold the roster's header
    Messages messages;
};

// The run after the roster has been opened and the random source seeded:
// header, group files (on disk or in memory), shuffle, entries, deal,
// closing. On kRosterRefused the complaint says why; on kGroupFileFailed
// the group files record which failed. After a deal, `cutLines` holds the
// roster lines that were cut into several entries.
ExitCode dealRoster(Run& run, bool groupsOnDisk);

// Deals `size` roster bytes at the clock second `seconds`, exactly as the
// program deals that roster in a folder of its own at that second, but
// touching no file: group g's file would hold
// run.groups.bytes[run.groups.begin[g], run.groups.end[g]) for g below
// run.groups.openedCount, and run.messages holds what the program would
// write on standard error. The web page's deal.
ExitCode dealRosterInMemory(Run& run, const void* bytes, size_t size, int64_t seconds);

// The same deal at a second given as text, as `groupdeal --at SECOND` makes
// it: a second readSecond refuses ends the run with kRosterRefused and its
// message before the roster is looked at, with no header read and no group
// file. Otherwise `seconds` holds the second dealt at. The web page's deal.
ExitCode dealRosterInMemoryAt(Run& run, const void* bytes, size_t size, const char* second, size_t secondLength,
                              int64_t& seconds);

// The whole program in the working directory, given its command line:
// every message printed, the exit code returned. An argument "--help" or
// "--version" (the first of them, when both are given) prints that and
// touches no file, whatever else is given, a bad --at included. Otherwise
// "--at SECOND" or "--at=SECOND" deals at that second without reading the
// clock; a missing or refused value, or --at given twice, ends the run with
// kRosterRefused and one message before the roster is opened. Every other
// argument is ignored.
int runInWorkingDirectory(int argumentCount, const char* const* arguments);

#endif
