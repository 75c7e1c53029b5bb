#include "groups.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif
#ifndef O_BINARY
#define O_BINARY 0
#endif

namespace {

const char kGroupFileNames[kGroupCount][6] = {
    "A.txt", "B.txt", "C.txt", "D.txt", "E.txt", "F.txt", "G.txt", "H.txt",
    "I.txt", "J.txt", "K.txt", "L.txt", "M.txt", "N.txt", "O.txt", "P.txt",
};

void recordFailure(GroupFiles& groups, int group, const char* step) {
    if (groups.error[group] == 0) {
        groups.error[group] = errno != 0 ? errno : EIO;
        groups.failedStep[group] = step;
    }
}

void startGroups(GroupFiles& groups, int32_t entryCount, int32_t groupSize, bool onDisk) {
    groups.openedCount = countOpenedGroups(entryCount, groupSize);
    groups.onDisk = onDisk;
    for (int g = 0; g < kGroupCount; ++g) {
        groups.stream[g] = -1;
        groups.error[g] = 0;
        groups.failedStep[g] = nullptr;
        groups.begin[g] = 0;
        groups.end[g] = 0;
    }
}

#ifdef _WIN32
// Windows refuses to open a folder as a file with EACCES; name the folder as
// the cause, so the message is the same as on other systems.
void nameFolderRefusal(const char* name) {
    int refusal = errno;
    struct _stat info{};
    bool isFolder = refusal == EACCES && _stat(name, &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFDIR;
    errno = isFolder ? EISDIR : refusal;
}
#endif

// How many leading bytes of `text` (at most `room`) are copied as they are:
// those before its first line feed or its NUL.
size_t plainPrefix(const char* text, size_t room) {
    size_t length = strnlen(text, room);
    const void* lineFeed = std::memchr(text, '\n', length);
    return lineFeed != nullptr ? static_cast<size_t>(static_cast<const char*>(lineFeed) - text) : length;
}

// Appends one entry record: the slot's text, with each line feed as CR LF,
// and a CR LF after it. The first `plain` bytes of the text are known to
// hold neither, so they are copied without a look.
char* appendRecord(char* to, const char* slot, size_t plain) {
    const char* text = slot;
    const char* stop = slot + (kSlotBytes - 1);
    for (;;) {
        std::memcpy(to, text, plain);
        to += plain;
        text += plain;
        if (text == stop || *text != '\n') {
            break;
        }
        *to++ = '\r';
        *to++ = '\n';
        ++text;
        if (text == stop || *text == '\0') {
            break;
        }
        plain = plainPrefix(text, static_cast<size_t>(stop - text));
    }
    *to++ = '\r';
    *to++ = '\n';
    return to;
}

// Writes all of `bytes`, going on after short writes.
bool writeAll(int fd, const char* bytes, size_t length) {
    while (length > 0) {
        long wrote = static_cast<long>(write(fd, bytes, static_cast<unsigned>(length)));
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            if (wrote == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        bytes += wrote;
        length -= static_cast<size_t>(wrote);
    }
    return true;
}

}  // namespace

const char* groupFileName(int group) {
    return kGroupFileNames[group];
}

int32_t countOpenedGroups(int32_t entryCount, int32_t groupSize) {
    // The remaining count steps down by the group size and wraps as 32-bit
    // two's complement, so a negative size counts up until it overflows.
    int32_t opened = 1;
    uint32_t remaining = static_cast<uint32_t>(entryCount);
    for (int g = 1; g < kGroupCount; ++g) {
        remaining -= static_cast<uint32_t>(groupSize);
        if (static_cast<int32_t>(remaining) <= 0) {
            break;
        }
        ++opened;
    }
    return opened;
}

void openGroupFiles(GroupFiles& groups, int32_t entryCount, int32_t groupSize) {
    startGroups(groups, entryCount, groupSize, true);
    for (int g = 0; g < groups.openedCount; ++g) {
        groups.stream[g] = open(kGroupFileNames[g], O_WRONLY | O_CREAT | O_TRUNC | O_BINARY, 0666);
        if (groups.stream[g] < 0) {
#ifdef _WIN32
            nameFolderRefusal(kGroupFileNames[g]);
#endif
            recordFailure(groups, g, "create");
        }
    }
}

void openGroupsInMemory(GroupFiles& groups, int32_t entryCount, int32_t groupSize) {
    startGroups(groups, entryCount, groupSize, false);
}

void dealEntries(GroupFiles& groups, const EntryTable& entries, const DealOrder& order, int32_t groupSize,
                 const uint8_t* plainLengths) {
    // Group g takes deal positions g * |groupSize| up to the next group's
    // first; the size's magnitude is taken in 64 bits, as -2^31 has none in 32.
    int64_t magnitude = groupSize < 0 ? -int64_t{groupSize} : int64_t{groupSize};
    char* to = groups.bytes;
    int64_t first = 0;
    for (int group = 0; group < kGroupCount && first < order.count; ++group) {
        int64_t last = first + magnitude < order.count ? first + magnitude : order.count;
        groups.begin[group] = static_cast<size_t>(to - groups.bytes);
        for (int64_t j = first; j < last; ++j) {
            int32_t entry = order.index[j];
            const char* slot = entries.slot[entry];
            size_t plain = plainLengths != nullptr ? plainLengths[entry] : plainPrefix(slot, kSlotBytes - 1);
            to = appendRecord(to, slot, plain);
        }
        groups.end[group] = static_cast<size_t>(to - groups.bytes);
        first = last;
    }
    if (!groups.onDisk) {
        return;
    }
    for (int g = 0; g < groups.openedCount; ++g) {
        size_t length = groups.end[g] - groups.begin[g];
        if (groups.stream[g] >= 0 && length > 0 && !writeAll(groups.stream[g], groups.bytes + groups.begin[g], length)) {
            recordFailure(groups, g, "write");
        }
    }
}

bool closeGroupFiles(GroupFiles& groups) {
    bool complete = true;
    for (int g = 0; g < groups.openedCount; ++g) {
        if (groups.stream[g] >= 0 && close(groups.stream[g]) != 0) {
            recordFailure(groups, g, "close");
        }
        groups.stream[g] = -1;
        if (groups.error[g] != 0) {
            complete = false;
        }
    }
    return complete;
}
