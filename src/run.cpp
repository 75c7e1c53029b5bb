#include "run.h"

#include "command_line.h"
#include "platform.h"
#include "shuffle.h"

namespace {

Run theRun;

// The messages of a run that has ended with `outcome`.
void collectMessages(Run& run, ExitCode outcome) {
    run.messages.length = 0;
    if (outcome == kRosterRefused) {
        // A refused roster deals nothing, so nothing was lost: its one
        // message is the reason.
        reportComplaint(run.messages, run.complaint);
    } else {
        reportDealWarnings(run.messages, run.cutLines, run.entryCount, run.groupSize);
    }
    reportGroupFailures(run.messages, run.groups);
}

}  // namespace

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
    Run& run = theRun;
    // The command line is read before anything is opened: a refused value
    // ends the run having touched nothing.
    run.messages.length = 0;
    CommandLine commandLine;
    if (!readCommandLine(argumentCount, arguments, commandLine, run.messages)) {
        printMessages(run.messages);
        return kRosterRefused;
    }
    if (commandLine.text != nullptr) {
        printOnStandardOutput(commandLine.text, commandLine.textLength);
        return kCompleted;
    }
    if (!openRoster(run.roster)) {
        printUnopenedRoster();
        return kRosterUnopened;
    }
    if (commandLine.secondGiven) {
        run.random.seed(seedFromSeconds(commandLine.seconds));
    } else {
        run.random.seedFromClock();
    }
    ExitCode outcome = dealRoster(run, true);
    collectMessages(run, outcome);
    printMessages(run.messages);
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
