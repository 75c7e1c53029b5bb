#include "run.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "shuffle.h"

namespace {

constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

// Standard output carries this message and nothing else: scripts look for it
// byte for byte, CR LF included.
constexpr char kUnopenedMessage[] = "can't open -quelm.txt-\r\n";

Run theRun;

void writeMessage(int fd, const char* text, size_t length) {
    // Nothing can be done about a console that does not take the message:
    // the exit code still tells the outcome.
    while (length > 0) {
        long wrote = static_cast<long>(write(fd, text, static_cast<unsigned>(length)));
        if (wrote <= 0) {
            return;
        }
        text += wrote;
        length -= static_cast<size_t>(wrote);
    }
}

// Every message but the unopened roster's goes to standard error as one
// line: "groupdeal: FILE[:LINE]: REASON[: SYSTEM ERROR]".
void report(const char* file, int32_t line, const char* reason, int systemError) {
    char where[16] = "";
    if (line > 0) {
        (void)std::snprintf(where, sizeof where, ":%d", static_cast<int>(line));
    }
    char text[512];
    int length = std::snprintf(text, sizeof text, "groupdeal: %s%s: %s%s%s\n", file, where, reason,
                               systemError != 0 ? ": " : "", systemError != 0 ? std::strerror(systemError) : "");
    if (length <= 0) {
        return;
    }
    size_t used = static_cast<size_t>(length) < sizeof text ? static_cast<size_t>(length) : sizeof text - 1;
    text[used - 1] = '\n';  // a message cut short still ends its line
    writeMessage(kStandardError, text, used);
}

void reportGroupFailures(const GroupFiles& groups) {
    for (int g = 0; g < groups.openedCount; ++g) {
        if (groups.error[g] != 0) {
            char reason[32];
            (void)std::snprintf(reason, sizeof reason, "cannot %s", groups.failedStep[g]);
            report(groupFileName(g), 0, reason, groups.error[g]);
        }
    }
}

}  // namespace

ExitCode dealRoster(Run& run, bool groupsOnDisk) {
    run.groups.openedCount = 0;
    if (!readHeader(run.roster, run.entryCount, run.groupSize, run.complaint)) {
        closeRoster(run.roster);
        return kRosterRefused;
    }
    run.order.index = run.dealIndices;
    run.order.count = run.entryCount;
    planGroupFiles(run.groups, run.entryCount, run.groupSize, groupsOnDisk);
    shuffleDealOrder(run.order, run.random);
    int32_t stored = readEntries(run.roster, run.entryCount, run.entries, run.complaint);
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

int runInWorkingDirectory() {
#ifdef _WIN32
    // The messages are bytes: no line end translation on the console either.
    _setmode(kStandardOutput, _O_BINARY);
    _setmode(kStandardError, _O_BINARY);
#endif
    Run& run = theRun;
    if (!openRoster(run.roster)) {
#ifdef SIGPIPE
        // A reader that has gone away must not turn exit code 1 into a signal.
        (void)std::signal(SIGPIPE, SIG_IGN);
#endif
        writeMessage(kStandardOutput, kUnopenedMessage, sizeof kUnopenedMessage - 1);
        return kRosterUnopened;
    }
    run.random.seedFromClock();
    ExitCode outcome = dealRoster(run, true);
    if (outcome == kRosterRefused) {
        report(run.complaint.file, run.complaint.line, run.complaint.reason, run.complaint.systemError);
    }
    reportGroupFailures(run.groups);
    return outcome;
}
