// Fuzz target: any bytes as the roster, the whole deal in memory with a
// fixed seed. Besides crashes and sanitizer findings it stops on a broken
// promise of the deal, checked against a plain model of the roster format
// written here without the reader's buffering and shortcuts:
//   - the roster is refused exactly when the model refuses it, and a refused
//     roster deals nothing and says why in a well-formed complaint;
//   - an accepted roster deals exactly min(entryCount, 16 * |groupSize|)
//     records, at most |groupSize| to a group, only into groups it opened;
//   - the deal order is the shuffle of the seeded generator, and each
//     group's bytes are exactly the model's entry texts in that order, with
//     every line feed as CR LF and a CR LF after each.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "roster.h"
#include "shuffle.h"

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

// A group's expected record for one entry, built independently of the writer.
std::string recordOf(const std::string& text) {
    std::string record;
    for (char byte : text) {
        if (byte == '\n') {
            record += '\r';
        }
        record += byte;
    }
    record += "\r\n";
    return record;
}

// The roster as the format defines it: the data ends at the first 0x1A,
// every CR is dropped, and a line is at most 255 bytes up to and including
// a line feed.
struct RosterModel {
    bool accepted = false;
    int32_t entryCount = 0;
    int32_t groupSize = 0;
    std::vector<std::string> entryTexts;
};

std::vector<std::string> linesOf(const uint8_t* data, size_t size) {
    std::string text;
    for (size_t k = 0; k < size && data[k] != 0x1A; ++k) {
        if (data[k] != '\r') {
            text += static_cast<char>(data[k]);
        }
    }
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t length = std::min(text.size() - at, kLineBytes);
        size_t lineFeed = text.find('\n', at);
        if (lineFeed != std::string::npos && lineFeed < at + length) {
            length = lineFeed - at + 1;
        }
        lines.push_back(text.substr(at, length));
        at += length;
    }
    return lines;
}

// An entry's text: the line without its first byte, up to a NUL; the
// line's fifth byte a space (appended to a text of three bytes); cut at the
// first "|".
std::string entryTextOf(const std::string& line) {
    std::string text = line.substr(1);
    text.resize(std::min(text.size(), text.find('\0')));
    if (text.size() == 3) {
        text += ' ';
    } else if (text.size() > 3) {
        text[3] = ' ';
    }
    text.resize(std::min(text.size(), text.find('|')));
    return text;
}

RosterModel modelOf(const uint8_t* data, size_t size) {
    RosterModel model;
    const std::vector<std::string> lines = linesOf(data, size);
    // The header values themselves are read by the library's parser, which
    // its own tests pin down.
    if (lines.size() < 2 || !parseHeaderValue(lines[0].data(), lines[0].size(), model.entryCount) ||
        !parseHeaderValue(lines[1].data(), lines[1].size(), model.groupSize)) {
        return model;
    }
    if (model.entryCount < 1 || model.entryCount > kMaxEntries || model.groupSize == 0 ||
        lines.size() - 2 < static_cast<size_t>(model.entryCount)) {
        return model;
    }
    model.accepted = true;
    for (int32_t i = 0; i < model.entryCount; ++i) {
        model.entryTexts.push_back(entryTextOf(lines[2 + static_cast<size_t>(i)]));
    }
    return model;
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

void checkOrder(const Run& run) {
    static bool seen[kMaxEntries];
    static int32_t shuffled[kMaxEntries];
    std::memset(seen, 0, sizeof seen);
    require(run.order.count == run.entryCount);
    for (int32_t j = 0; j < run.order.count; ++j) {
        int32_t slot = run.order.index[j];
        require(slot >= 0 && slot < run.entryCount);
        require(!seen[slot]);
        seen[slot] = true;
    }
    DealOrder order{shuffled, run.entryCount};
    RandomSource random{};
    random.seed(kSeed);
    shuffleDealOrder(order, random);
    require(std::memcmp(shuffled, run.order.index, sizeof shuffled[0] * static_cast<size_t>(run.entryCount)) == 0);
}

void checkAccepted(const Run& run, const RosterModel& model) {
    require(run.entryCount == model.entryCount);
    require(run.groupSize == model.groupSize);
    require(run.groups.openedCount >= 1 && run.groups.openedCount <= kGroupCount);
    checkOrder(run);

    const int64_t size = run.groupSize < 0 ? -static_cast<int64_t>(run.groupSize) : run.groupSize;
    const int64_t dealt = run.entryCount < kGroupCount * size ? run.entryCount : kGroupCount * size;
    std::string expected[kGroupCount];
    int64_t recordsIn[kGroupCount] = {};
    for (int64_t j = 0; j < dealt; ++j) {
        const int64_t group = j / size;
        const int32_t entry = run.order.index[j];
        require(run.entries.entry[entry].length <= kMaxTextBytes);
        expected[group] += recordOf(model.entryTexts[static_cast<size_t>(entry)]);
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
    const RosterModel model = modelOf(data, size);
    if (outcome == kRosterRefused) {
        require(!model.accepted);
        checkRefused(run);
    } else {
        // In memory nothing can fail to be written.
        require(outcome == kCompleted);
        require(model.accepted);
        checkAccepted(run, model);
    }
    return 0;
}
