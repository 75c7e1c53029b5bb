// The command line: "--help" and "--version" print what they say and touch
// nothing, the first of them winning over everything else; "--at SECOND"
// or "--at=SECOND" deals at that second instead of the clock's. Every other
// argument is ignored.
#ifndef GROUPDEAL_COMMAND_LINE_H
#define GROUPDEAL_COMMAND_LINE_H

#include <cstddef>
#include <cstdint>

#include "messages.h"

// The latest second a deal can be asked for: 2^53 - 1, the largest whole
// number the page's JavaScript numbers carry exactly, so the program and
// the page take the very same seconds.
constexpr int64_t kLatestSecond = 9007199254740991;

// What the command line asks for.
struct CommandLine {
    const char* text;    // the usage or the version to print instead of a run, or null
    size_t textLength;
    bool secondGiven;    // --at was given: deal at `seconds`, not the clock's second
    int64_t seconds;
};

// Reads the arguments. True when the run may go on, with `commandLine`
// set; false when a value is refused (--at without a value, with one that
// readSecond refuses, or given twice), with its one message added to
// `messages`. Nothing is opened either way.
bool readCommandLine(int argumentCount, const char* const* arguments, CommandLine& commandLine, Messages& messages);

// Reads a second given as text, the value of --at or of the page's field:
// `length` bytes of decimal digits only (leading zeros allowed) of a number
// from 0 to kLatestSecond. True with `seconds` set when it is one; false
// otherwise, with its one-line refusal, which quotes the value, added to
// `messages`.
bool readSecond(const char* text, size_t length, int64_t& seconds, Messages& messages);

#endif
