// Fuzz target: any bytes as the roster, the whole deal in memory with a
// fixed seed. Besides crashes and sanitizer findings it stops on a broken
// promise of the deal:
//   - a refused roster deals nothing, and says why in a well-formed complaint;
//   - an accepted roster deals exactly min(entryCount, 16 * |groupSize|)
//     records, at most |groupSize| to a group, only into groups it opened;
//   - the deal order is a permutation of the slots that were read, and each
//     group's bytes are exactly those slots' texts, in that order, with every
//     line feed as CR LF and a CR LF after each.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "run.h"

namespace {

constexpr uint32_t kSeed = 1;

// Large: kept out of the stack, as the program keeps it.
Run theRun;

void require(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

bool isTerminated(const char* text, size_t room) {
    return std::memchr(text, '\0', room) != nullptr;
}

// A group's expected record for one slot, built independently of the writer.
std::string recordOf(const char* slot) {
    std::string record;
    for (const char* at = slot; *at != '\0'; ++at) {
        if (*at == '\n') {
            record += '\r';
        }
        record += *at;
    }
    record += "\r\n";
    return record;
}

void checkRefused(const Run& run) {
    for (int g = 0; g < kGroupCount; ++g) {
        require(run.groups.begin[g] == run.groups.end[g]);
    }
    const Complaint& complaint = run.complaint;
    require(complaint.file != nullptr && std::strcmp(complaint.file, kRosterName) == 0);
    require(complaint.line >= 1);
    require(isTerminated(complaint.reason, sizeof complaint.reason));
    require(complaint.reason[0] != '\0');
}

void checkOrderIsPermutation(const Run& run) {
    static bool seen[kMaxEntries];
    std::memset(seen, 0, sizeof seen);
    require(run.order.count == run.entryCount);
    for (int32_t j = 0; j < run.order.count; ++j) {
        int32_t slot = run.order.index[j];
        require(slot >= 0 && slot < run.entryCount);
        require(!seen[slot]);
        seen[slot] = true;
    }
}

void checkAccepted(const Run& run) {
    require(run.entryCount >= 1 && run.entryCount <= kMaxEntries);
    require(run.groupSize != 0);
    require(run.groups.openedCount >= 1 && run.groups.openedCount <= kGroupCount);
    checkOrderIsPermutation(run);

    const int64_t size = run.groupSize < 0 ? -static_cast<int64_t>(run.groupSize) : run.groupSize;
    const int64_t dealt = run.entryCount < kGroupCount * size ? run.entryCount : kGroupCount * size;
    std::string expected[kGroupCount];
    int64_t recordsIn[kGroupCount] = {};
    for (int64_t j = 0; j < dealt; ++j) {
        const int64_t group = j / size;
        const char* slot = run.entries.slot[run.order.index[j]];
        require(isTerminated(slot, kSlotBytes));
        require(std::strchr(slot, '|') == nullptr);
        require(std::strchr(slot, '\r') == nullptr);
        expected[group] += recordOf(slot);
        ++recordsIn[group];
    }
    for (int g = 0; g < kGroupCount; ++g) {
        require(recordsIn[g] <= size);
        // A record dealt to a group that was not opened would be lost.
        require(recordsIn[g] == 0 || g < run.groups.openedCount);
        const size_t begin = run.groups.begin[g];
        const size_t end = run.groups.end[g];
        require(begin <= end && end <= sizeof run.groups.bytes);
        require(end - begin == expected[g].size());
        require(std::memcmp(run.groups.bytes + begin, expected[g].data(), expected[g].size()) == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Run& run = theRun;
    // Stale ranges from the last input must not pass for this one's.
    for (int g = 0; g < kGroupCount; ++g) {
        run.groups.begin[g] = 0;
        run.groups.end[g] = 0;
    }
    std::memset(&run.complaint, 0, sizeof run.complaint);
    openRosterInMemory(run.roster, data, size);
    run.random.seed(kSeed);

    const ExitCode outcome = dealRoster(run, false);
    if (outcome == kRosterRefused) {
        checkRefused(run);
    } else {
        // In memory nothing can fail to be written.
        require(outcome == kCompleted);
        checkAccepted(run);
    }
    return 0;
}
