// One run of the dealer: open the roster, seed from the clock (or from the
// second given with --at), read the header, open the group files, shuffle,
// read the entries, deal, close; or, asked for it by an argument, print the
// usage or the version instead.
#ifndef GROUPDEAL_RUN_H
#define GROUPDEAL_RUN_H

#include <cstdint>

#include "groupdeal.h"
#include "groups.h"
#include "roster.h"

// The process's exit codes.
enum ExitCode : int {
    kCompleted = 0,        // every group file written; or --help or --version printed
    kRosterUnopened = 1,   // "quelm.txt" cannot be opened
    kRosterRefused = 2,    // the roster, or a value on the command line, was refused
    kGroupFileFailed = 3,  // a group file was not written in full
};

// The longest message line a run writes, line end included.
constexpr size_t kMessageLineBytes = 512;

// What a run has to say on standard error, one "groupdeal: ..." line each:
// the reason a roster was refused, or warnings (one per cut line, one for
// entries left out) and the group files that failed. A run collects them,
// so the program prints them and the page shows the very same bytes.
struct Messages {
    size_t length;
    char text[(kMaxEntries + kGroupCount + 2) * kMessageLineBytes];
};

// The latest second a deal can be asked for: 2^53 - 1, the largest whole
// number the page's JavaScript numbers carry exactly, so the program and
// the page take the very same seconds.
constexpr int64_t kLatestSecond = 9007199254740991;

// Reads a second given as text, the value of --at or of the page's field:
// `length` bytes of decimal digits only (leading zeros allowed) of a number
// from 0 to kLatestSecond. True with `seconds` set when it is one; false
// otherwise, with its one-line refusal, which quotes the value, added to
// `messages`.
bool readSecond(const char* text, size_t length, int64_t& seconds, Messages& messages);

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
