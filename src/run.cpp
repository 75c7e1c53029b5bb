#include "run.h"

#include <cstdio>
#include <cstring>

#include "platform.h"
#include "shuffle.h"

namespace {

// Standard output carries this message, or the usage or version asked for,
// and nothing else: scripts look for it byte for byte, CR LF included.
constexpr char kUnopenedMessage[] = "can't open -quelm.txt-\r\n";

// The usage and version texts end their lines in LF on every platform:
// standard output is binary, so they are the same bytes everywhere.
constexpr char kUsage[] =
    "Usage: groupdeal [--at SECOND]\n"
    "       groupdeal --help | --version\n"
    "\n"
    "Deals the entries of the roster quelm.txt in the current folder at random\n"
    "into the group files A.txt to P.txt beside it, seeded from the clock.\n"
    "\n"
    "  --at SECOND  deal as a run whose clock reads SECOND, without reading the\n"
    "               clock: to repeat a deal, or to let others check one.\n"
    "               SECOND is a whole number of seconds since 1970-01-01\n"
    "               00:00:00 UTC, in digits only, from 0 to 9007199254740991.\n"
    "  --help       print this text\n"
    "  --version    print the version\n"
    "\n"
    "The roster is a text file:\n"
    "  line 1   how many entries to deal, 1 to 1000\n"
    "  line 2   how many entries go into each group (not 0)\n"
    "  then one entry a line: its first byte is dropped, its fifth becomes a\n"
    "  space, and it ends before the first \"|\", so \"#001:Ada Byron|chess club\"\n"
    "  becomes \"001 Ada Byron\". Lines after the entry count are not read.\n"
    "\n"
    "Exit codes:\n"
    "  0  the group files were written (warnings, if any, on standard error)\n"
    "  1  quelm.txt cannot be opened\n"
    "  2  the roster or the command line was refused; standard error says why\n"
    "  3  a group file could not be written in full\n"
    "\n"
    "Any other argument is ignored. The manual page groupdeal(1) has the rest.\n";

constexpr char kVersion[] =
    "groupdeal " GROUPDEAL_VERSION "\n"
    "Copyright (c) 2026 the groupdeal authors\n"
    "MIT License\n";

Run theRun;

// Nothing can be done about a console that does not take a message: the
// exit code still tells the outcome.
void writeMessage(int fd, const char* text, size_t length) {
    (void)writeAll(fd, text, length);
}

// Standard output carries the usage, the version or the unopened roster's
// message, and a reader that has gone away must not turn the exit code
// into a signal.
void printOnStandardOutput(const char* text, size_t length) {
    ignoreBrokenPipes();
    writeMessage(kStandardOutput, text, length);
}

// Every message but the unopened roster's goes to standard error as one
// line: "groupdeal: FILE[:LINE]: REASON[: SYSTEM ERROR]". It is added to the
// run's messages, which the caller prints or shows.
void report(Messages& messages, const char* file, int32_t line, const char* reason, int systemError) {
    char where[16] = "";
    if (line > 0) {
        (void)std::snprintf(where, sizeof where, ":%d", static_cast<int>(line));
    }
    char* text = messages.text + messages.length;
    size_t room = sizeof messages.text - messages.length;
    if (room > kMessageLineBytes) {
        room = kMessageLineBytes;
    }
    int length = std::snprintf(text, room, "groupdeal: %s%s: %s%s%s\n", file, where, reason,
                               systemError != 0 ? ": " : "", systemError != 0 ? std::strerror(systemError) : "");
    if (length <= 0) {
        return;
    }
    size_t used = static_cast<size_t>(length) < room ? static_cast<size_t>(length) : room - 1;
    text[used - 1] = '\n';  // a message cut short still ends its line
    messages.length += used;
}

const char* entriesWord(int32_t count) {
    return count == 1 ? "entry" : "entries";
}

// Cut lines named one by one; more are summed up in one further line, so
// that a roster of long lines does not bury the other messages.
constexpr int32_t kNamedCutLines = 10;

// One line for the cut lines from `first` on: how many, the entries read
// from them and the span of lines they lie in.
void reportFurtherCutLines(Messages& messages, const CutLines& cutLines, int32_t first) {
    const int32_t lines = cutLines.count - first;
    int32_t entries = 0;
    for (int32_t k = first; k < cutLines.count; ++k) {
        entries += cutLines.cut[k].entries;
    }
    const CutLine& last = cutLines.cut[cutLines.count - 1];
    char span[48];
    if (lines == 1) {
        (void)std::snprintf(span, sizeof span, "line %d", static_cast<int>(last.line));
    } else {
        (void)std::snprintf(span, sizeof span, "lines %d to %d", static_cast<int>(cutLines.cut[first].line),
                            static_cast<int>(last.line));
    }
    char reason[200];
    const char* more = lines == 1 ? "more line over 255 bytes was cut" : "more lines over 255 bytes were cut";
    if (last.rest == kLineReadWhole) {
        (void)std::snprintf(reason, sizeof reason, "%d %s into %d entries (%s)", static_cast<int>(lines), more,
                            static_cast<int>(entries), span);
    } else {
        // The last line's reading stopped at the entry count, or at what a
        // pipe had handed over: only the entries read are counted.
        char rest[64] = "";
        if (last.rest == kRestPastEntryCount) {
            (void)std::snprintf(rest, sizeof rest, ", the rest of line %d lies past the entry count",
                                static_cast<int>(last.line));
        }
        (void)std::snprintf(reason, sizeof reason, "%d %s: %d %s read from %s (%s)%s", static_cast<int>(lines), more,
                            static_cast<int>(entries), entriesWord(entries), lines == 1 ? "it" : "them", span, rest);
    }
    report(messages, kRosterName, 0, reason, 0);
}

// A warning for each roster line that was cut into several entries, the
// first ten by name: the deal goes on, but what should have been one entry
// is several, and the roster's last lines may lie past the entry count.
void reportCutLines(Messages& messages, const CutLines& cutLines) {
    const int32_t named = cutLines.count < kNamedCutLines ? cutLines.count : kNamedCutLines;
    for (int32_t k = 0; k < named; ++k) {
        const CutLine& cut = cutLines.cut[k];
        char reason[160];
        constexpr char kCut[] = "line over 255 bytes (line feed included) was cut";
        if (cut.rest == kLineReadWhole && !cut.startsInHeader) {
            (void)std::snprintf(reason, sizeof reason, "%s into %d entries", kCut, static_cast<int>(cut.entries));
        } else {
            (void)std::snprintf(reason, sizeof reason, "%s: %d %s read from it%s%s", kCut, static_cast<int>(cut.entries),
                                entriesWord(cut.entries), cut.startsInHeader ? " after the header" : "",
                                cut.rest == kRestPastEntryCount ? ", the rest lies past the entry count" : "");
        }
        report(messages, kRosterName, cut.line, reason, 0);
    }
    if (cutLines.count > named) {
        reportFurtherCutLines(messages, cutLines, named);
    }
}

// A warning when the entries outnumber sixteen groups: the deal leaves the
// surplus out, which a user would otherwise find only by counting.
void reportLeftOut(Messages& messages, int32_t entryCount, int32_t groupSize) {
    int32_t leftOut = countLeftOut(entryCount, groupSize);
    if (leftOut == 0) {
        return;
    }
    auto magnitude = static_cast<long long>(groupMagnitude(groupSize));
    char reason[160];
    (void)std::snprintf(reason, sizeof reason, "%d of %d entries %s in no group (at most %d groups of %lld) and %s left out",
                        static_cast<int>(leftOut), static_cast<int>(entryCount), leftOut == 1 ? "fits" : "fit",
                        kGroupCount, magnitude, leftOut == 1 ? "was" : "were");
    report(messages, kRosterName, 0, reason, 0);
}

void reportGroupFailures(Messages& messages, const GroupFiles& groups) {
    for (int g = 0; g < groups.openedCount; ++g) {
        if (groups.error[g] != 0) {
            char reason[32];
            (void)std::snprintf(reason, sizeof reason, "cannot %s", groups.failedStep[g]);
            report(messages, groupFileName(g), 0, reason, groups.error[g]);
        }
    }
}

// The messages of a run that has ended with `outcome`.
void collectMessages(Run& run, ExitCode outcome) {
    run.messages.length = 0;
    if (outcome == kRosterRefused) {
        // A refused roster deals nothing, so nothing was lost: its one
        // message is the reason.
        const Complaint& complaint = run.complaint;
        report(run.messages, complaint.file, complaint.line, complaint.reason, complaint.systemError);
    } else {
        reportCutLines(run.messages, run.cutLines);
        reportLeftOut(run.messages, run.entryCount, run.groupSize);
    }
    reportGroupFailures(run.messages, run.groups);
}

// The option that gives the second to deal at, and what it takes.
constexpr char kAtOption[] = "--at";
constexpr char kSecondsAllowed[] = "a whole number of seconds from 0 to 9007199254740991";

// How much of a refused value a message quotes: more than the longest
// value allowed, so a near miss shows whole, while a pasted page of text
// cannot make the line long.
constexpr size_t kQuotedBytes = 32;
constexpr size_t kQuotedRoom = 4 * kQuotedBytes + 40;

// A value as a message quotes it, always on one line and in plain ASCII:
// in double quotes, with '"' and '\' escaped by a backslash and every other
// byte outside the printable ASCII range as \xNN; past kQuotedBytes bytes
// it is cut, and the count of its bytes follows. A null value is "no
// value". It takes at most kQuotedRoom bytes.
void quoteValue(char* to, size_t room, const char* text, size_t length) {
    if (text == nullptr) {
        (void)std::snprintf(to, room, "no value");
        return;
    }
    size_t used = 0;
    to[used++] = '"';
    for (size_t k = 0; k < length && k < kQuotedBytes; ++k) {
        auto byte = static_cast<unsigned char>(text[k]);
        if (byte == '"' || byte == '\\') {
            to[used++] = '\\';
            to[used++] = static_cast<char>(byte);
        } else if (byte < 0x20 || byte > 0x7E) {
            (void)std::snprintf(to + used, room - used, "\\x%02x", static_cast<unsigned>(byte));
            used += 4;
        } else {
            to[used++] = static_cast<char>(byte);
        }
    }
    to[used++] = '"';
    to[used] = '\0';
    if (length > kQuotedBytes) {
        (void)std::snprintf(to + used, room - used, "... (%llu bytes)", static_cast<unsigned long long>(length));
    }
}

// The --at option among the arguments: whether it was given, and its value
// (null when --at is the last argument). Refused, with its message, when it
// is given more than once.
bool findSecondArgument(int argumentCount, const char* const* arguments, bool& given, const char*& value,
                        Messages& messages) {
    given = false;
    value = nullptr;
    constexpr size_t kOptionLength = sizeof kAtOption - 1;
    for (int k = 1; k < argumentCount; ++k) {
        const char* argument = arguments[k];
        const char* found = nullptr;
        if (std::strcmp(argument, kAtOption) == 0) {
            // The next argument is the value, whatever it looks like.
            found = k + 1 < argumentCount ? arguments[++k] : nullptr;
        } else if (std::strncmp(argument, kAtOption, kOptionLength) == 0 && argument[kOptionLength] == '=') {
            found = argument + kOptionLength + 1;
        } else {
            continue;
        }
        if (given) {
            char first[kQuotedRoom];
            char second[kQuotedRoom];
            quoteValue(first, sizeof first, value, value != nullptr ? std::strlen(value) : 0);
            quoteValue(second, sizeof second, found, found != nullptr ? std::strlen(found) : 0);
            char reason[2 * kQuotedRoom + 48];
            (void)std::snprintf(reason, sizeof reason, "given twice (%s, then %s); give it once", first, second);
            report(messages, kAtOption, 0, reason, 0);
            return false;
        }
        given = true;
        value = found;
    }
    return true;
}

// The second the command line asks for, if any: true when the run may go
// on, with `given` and `seconds` set; false with the one message why not.
bool readCommandLine(int argumentCount, const char* const* arguments, bool& given, int64_t& seconds,
                     Messages& messages) {
    const char* value = nullptr;
    if (!findSecondArgument(argumentCount, arguments, given, value, messages)) {
        return false;
    }
    if (!given) {
        return true;
    }
    if (value == nullptr) {
        char reason[96];
        (void)std::snprintf(reason, sizeof reason, "no value follows it; give %s", kSecondsAllowed);
        report(messages, kAtOption, 0, reason, 0);
        return false;
    }
    return readSecond(value, std::strlen(value), seconds, messages);
}

}  // namespace

bool readSecond(const char* text, size_t length, int64_t& seconds, Messages& messages) {
    int64_t value = 0;
    bool allowed = length > 0;
    for (size_t k = 0; k < length && allowed; ++k) {
        auto digit = static_cast<int64_t>(static_cast<unsigned char>(text[k])) - '0';
        // A digit that would take the value past the latest second refuses
        // it and ends the loop, so nothing overflows however many follow.
        allowed = digit >= 0 && digit <= 9 && value <= (kLatestSecond - digit) / 10;
        value = value * 10 + digit;
    }
    if (!allowed) {
        char quoted[kQuotedRoom];
        quoteValue(quoted, sizeof quoted, text, length);
        char reason[kQuotedRoom + 96];
        (void)std::snprintf(reason, sizeof reason, "%s is not %s", quoted, kSecondsAllowed);
        report(messages, kAtOption, 0, reason, 0);
        return false;
    }
    seconds = value;
    return true;
}

ExitCode dealRoster(Run& run, bool groupsOnDisk) {
    run.groups.openedCount = 0;
    run.cutLines.count = 0;
    run.headerRead = false;
    if (!readHeader(run.roster, run.entryCount, run.groupSize, run.complaint)) {
        closeRoster(run.roster);
        return kRosterRefused;
    }
    run.headerRead = true;
    run.order.index = run.dealIndices;
    run.order.count = run.entryCount;
    planGroupFiles(run.groups, run.entryCount, run.groupSize, groupsOnDisk);
    shuffleDealOrder(run.order, run.random);
    int32_t stored = readEntries(run.roster, run.entryCount, run.entries, run.cutLines, run.complaint);
    closeRoster(run.roster);
    // The group files are written once the whole roster is in and closed,
    // one file at a time (create or empty, write, close), which costs the
    // file system least. A roster found short, or unreadable part-way, still
    // leaves the group files it opens empty, as if they had been emptied
    // before its entries were read: no stale group can pass for a deal of it.
    ExitCode outcome = kCompleted;
    if (stored == run.entryCount) {
        dealEntries(run.groups, run.entries, run.order, run.groupSize);
    } else {
        emptyGroupFiles(run.groups);
        outcome = kRosterRefused;
    }
    if (!groupFilesComplete(run.groups) && outcome == kCompleted) {
        outcome = kGroupFileFailed;
    }
    return outcome;
}

int runInWorkingDirectory(int argumentCount, const char* const* arguments) {
    prepareConsole();
    for (int k = 1; k < argumentCount; ++k) {
        if (std::strcmp(arguments[k], "--help") == 0) {
            printOnStandardOutput(kUsage, sizeof kUsage - 1);
            return kCompleted;
        }
        if (std::strcmp(arguments[k], "--version") == 0) {
            printOnStandardOutput(kVersion, sizeof kVersion - 1);
            return kCompleted;
        }
    }
    Run& run = theRun;
    // A second asked for is read before anything is opened: a refused one
    // ends the run having touched nothing.
    run.messages.length = 0;
    bool secondGiven = false;
    int64_t seconds = 0;
    if (!readCommandLine(argumentCount, arguments, secondGiven, seconds, run.messages)) {
        writeMessage(kStandardError, run.messages.text, run.messages.length);
        return kRosterRefused;
    }
    if (!openRoster(run.roster)) {
        printOnStandardOutput(kUnopenedMessage, sizeof kUnopenedMessage - 1);
        return kRosterUnopened;
    }
    if (secondGiven) {
        run.random.seed(seedFromSeconds(seconds));
    } else {
        run.random.seedFromClock();
    }
    ExitCode outcome = dealRoster(run, true);
    collectMessages(run, outcome);
    writeMessage(kStandardError, run.messages.text, run.messages.length);
    return outcome;
}

ExitCode dealRosterInMemory(Run& run, const void* bytes, size_t size, int64_t seconds) {
    openRosterInMemory(run.roster, bytes, size);
    run.random.seed(seedFromSeconds(seconds));
    ExitCode outcome = dealRoster(run, false);
    collectMessages(run, outcome);
    return outcome;
}

ExitCode dealRosterInMemoryAt(Run& run, const void* bytes, size_t size, const char* second, size_t secondLength,
                              int64_t& seconds) {
    run.messages.length = 0;
    if (!readSecond(second, secondLength, seconds, run.messages)) {
        run.groups.openedCount = 0;
        run.headerRead = false;
        return kRosterRefused;
    }
    return dealRosterInMemory(run, bytes, size, seconds);
}
