#include "roster.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif
#ifndef O_BINARY
#define O_BINARY 0
#endif

const char kRosterName[] = "quelm.txt";

namespace {

constexpr unsigned char kEndOfFileByte = 0x1A;

void startReading(Roster& roster, int fd, const void* bytes, size_t size) {
    roster.fd = fd;
    roster.memory = static_cast<const unsigned char*>(bytes);
    roster.memoryLeft = size;
    roster.start = 0;
    roster.end = 0;
    roster.dataEnded = false;
    roster.readError = 0;
    roster.nextLine = 1;
    roster.lastLine = 0;
    roster.nulFreeEnd = 0;
    roster.barFreeEnd = 0;
}

// Takes up to `room` raw bytes into `to`; 0 at the end of the data, -1 on a
// read error.
long takeRawBytes(Roster& roster, unsigned char* to, size_t room) {
    if (roster.fd < 0) {
        size_t count = roster.memoryLeft < room ? roster.memoryLeft : room;
        std::memcpy(to, roster.memory, count);
        roster.memory += count;
        roster.memoryLeft -= count;
        return static_cast<long>(count);
    }
    for (;;) {
        long got = static_cast<long>(read(roster.fd, to, static_cast<unsigned>(room)));
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

// Drops every CR from `bytes` in place; returns the length left.
size_t dropCarriageReturns(unsigned char* bytes, size_t length) {
    auto* cr = static_cast<unsigned char*>(std::memchr(bytes, '\r', length));
    if (cr == nullptr) {
        return length;
    }
    unsigned char* to = cr;
    const unsigned char* from = cr + 1;
    const unsigned char* stop = bytes + length;
    while (from < stop) {
        const auto* next = static_cast<const unsigned char*>(std::memchr(from, '\r', static_cast<size_t>(stop - from)));
        const unsigned char* keepEnd = next != nullptr ? next : stop;
        size_t keep = static_cast<size_t>(keepEnd - from);
        std::memmove(to, from, keep);
        to += keep;
        from = keepEnd + 1;
    }
    return static_cast<size_t>(to - bytes);
}

// Takes further bytes into the window, translated. False once nothing more
// can come: the data has ended or a read has failed. Kept out of line: a
// run calls it once or twice, while the line reading around it runs per line.
[[gnu::noinline]] bool takeMoreData(Roster& roster) {
    if (roster.dataEnded) {
        return false;
    }
    if (roster.start > 0) {
        std::memmove(roster.window, roster.window + roster.start, roster.end - roster.start);
        roster.end -= roster.start;
        roster.nulFreeEnd = roster.nulFreeEnd > roster.start ? roster.nulFreeEnd - roster.start : 0;
        roster.barFreeEnd = roster.barFreeEnd > roster.start ? roster.barFreeEnd - roster.start : 0;
        roster.start = 0;
    }
    unsigned char* fresh = roster.window + roster.end;
    long got = takeRawBytes(roster, fresh, sizeof roster.window - roster.end);
    if (got < 0) {
        // A failed read ends the data, and the line it interrupted is lost.
        roster.readError = errno != 0 ? errno : EIO;
        roster.dataEnded = true;
        roster.start = roster.end = roster.nulFreeEnd = roster.barFreeEnd = 0;
        return false;
    }
    if (got == 0) {
        roster.dataEnded = true;
        return false;
    }
    size_t length = static_cast<size_t>(got);
    if (const void* eof = std::memchr(fresh, kEndOfFileByte, length)) {
        length = static_cast<size_t>(static_cast<const unsigned char*>(eof) - fresh);
        roster.dataEnded = true;
    }
    roster.end += dropCarriageReturns(fresh, length);
    return true;
}

void complain(Complaint& complaint, int32_t line, int systemError, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

void complain(Complaint& complaint, int32_t line, int systemError, const char* format, ...) {
    complaint.file = kRosterName;
    complaint.line = line;
    complaint.systemError = systemError;
    va_list arguments;
    va_start(arguments, format);
    // A reason longer than the field is cut short, still terminated.
    (void)std::vsnprintf(complaint.reason, sizeof complaint.reason, format, arguments);
    va_end(arguments);
}

bool isBlank(unsigned char byte) {
    return byte == ' ' || (byte >= 0x09 && byte <= 0x0D);
}

bool isDigit(unsigned char byte) {
    return byte >= '0' && byte <= '9';
}

// Reads one header line into `value`; `what` names it in a complaint.
bool readHeaderValue(Roster& roster, int32_t& value, const char* what, Complaint& complaint) {
    Line line{};
    if (!readLine(roster, line)) {
        int32_t where = roster.lastLine + 1;
        if (roster.readError != 0) {
            complain(complaint, where, roster.readError, "cannot read the %s", what);
        } else {
            complain(complaint, where, 0, "%s missing: the roster ends before it", what);
        }
        return false;
    }
    if (!parseHeaderValue(line.bytes, line.length, value)) {
        complain(complaint, line.number, 0, "%s is not a number", what);
        return false;
    }
    return true;
}

}  // namespace

bool openRoster(Roster& roster) {
    int fd = open(kRosterName, O_RDONLY | O_BINARY);
    if (fd < 0) {
        return false;
    }
    startReading(roster, fd, nullptr, 0);
    return true;
}

void openRosterInMemory(Roster& roster, const void* bytes, size_t size) {
    startReading(roster, -1, bytes, size);
}

void closeRoster(Roster& roster) {
    // Nothing was written to the roster, so a failed close loses nothing.
    if (roster.fd >= 0) {
        close(roster.fd);
        roster.fd = -1;
    }
}

namespace {

// The length of the next line when the window holds all of it, else 0.
size_t lineInWindow(const Roster& roster) {
    const unsigned char* at = roster.window + roster.start;
    size_t available = roster.end - roster.start;
    size_t scan = available < kLineBytes ? available : kLineBytes;
    if (const void* lineFeed = std::memchr(at, '\n', scan)) {
        return static_cast<size_t>(static_cast<const unsigned char*>(lineFeed) - at) + 1;
    }
    return available >= kLineBytes ? kLineBytes : 0;
}

// The length of the next line, taking in more data until the window holds
// all of it; 0 when there is no further line.
[[gnu::noinline]] size_t lineAfterMoreData(Roster& roster) {
    while (takeMoreData(roster)) {
        if (size_t length = lineInWindow(roster)) {
            return length;
        }
    }
    if (roster.readError != 0) {
        return 0;
    }
    return roster.end - roster.start;  // a last line without a line feed, or none
}

// readLine, in a form the entry loop below takes in line.
bool takeLine(Roster& roster, Line& line) {
    size_t length = lineInWindow(roster);
    if (length == 0) {
        length = lineAfterMoreData(roster);
        if (length == 0) {
            return false;
        }
    }
    line.bytes = reinterpret_cast<const char*>(roster.window + roster.start);
    line.length = length;
    line.number = roster.nextLine;
    roster.start += length;
    roster.lastLine = roster.nextLine;
    if (line.bytes[length - 1] == '\n') {
        ++roster.nextLine;
    }
    return true;
}

}  // namespace

bool readLine(Roster& roster, Line& line) {
    return takeLine(roster, line);
}

bool parseHeaderValue(const char* bytes, size_t length, int32_t& value) {
    const auto* at = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* stop = at + length;
    while (at < stop && isBlank(*at)) {
        ++at;
    }
    bool negative = false;
    if (at < stop && (*at == '+' || *at == '-')) {
        negative = *at == '-';
        ++at;
    }
    if (at == stop || !isDigit(*at)) {
        return false;
    }
    // The value is the low 32 bits of a 64-bit reading; one that overflows
    // 64 bits saturates, to -1, or to 0 after a minus sign.
    constexpr uint64_t kLastSafe = UINT64_MAX / 10;
    uint64_t accumulator = 0;
    bool overflow = false;
    for (; at < stop && isDigit(*at); ++at) {
        if (accumulator > kLastSafe) {
            overflow = true;
            break;
        }
        accumulator = accumulator * 10 + static_cast<uint64_t>(*at - '0');
    }
    uint32_t low = static_cast<uint32_t>(accumulator);
    if (overflow) {
        low = negative ? 0U : UINT32_MAX;
    } else if (negative) {
        low = 0U - low;
    }
    value = static_cast<int32_t>(low);
    return true;
}

bool readHeader(Roster& roster, int32_t& entryCount, int32_t& groupSize, Complaint& complaint) {
    if (!readHeaderValue(roster, entryCount, "entry count", complaint)) {
        return false;
    }
    int32_t entryLine = roster.lastLine;
    if (!readHeaderValue(roster, groupSize, "group size", complaint)) {
        return false;
    }
    if (entryCount < 1 || entryCount > kMaxEntries) {
        complain(complaint, entryLine, 0, "entry count must be from 1 to %d, not %d", static_cast<int>(kMaxEntries),
                 static_cast<int>(entryCount));
        return false;
    }
    if (groupSize == 0) {
        complain(complaint, roster.lastLine, 0, "group size must not be 0");
        return false;
    }
    return true;
}

namespace {

// Copies an entry text that holds no NUL into `slot` with its fourth byte
// (the line's fifth) made a space. Returns the length of the text stored.
size_t copyEntryText(const char* text, size_t length, char* slot) {
    std::memcpy(slot, text, length);
    slot[length] = '\0';
    // A text of exactly three bytes has its terminator at the fourth: the
    // space then ends the text, as it would in a slot that was zero-filled
    // beforehand.
    if (length >= 3) {
        slot[3] = ' ';
        if (length == 3) {
            slot[4] = '\0';
            length = 4;
        }
    }
    return length;
}

// The offset of the first `byte` in window[from, to), or `to` when there
// is none. `freeEnd` records how far the window is known to lack the byte,
// and the search goes on to the window's end, so that a byte which is rare
// in the roster is searched for once rather than line by line.
size_t findInWindow(const Roster& roster, size_t& freeEnd, unsigned char byte, size_t from, size_t to) {
    if (to <= freeEnd) {
        return to;
    }
    size_t searchFrom = freeEnd > from ? freeEnd : from;
    const void* found = std::memchr(roster.window + searchFrom, byte, roster.end - searchFrom);
    freeEnd = found != nullptr ? static_cast<size_t>(static_cast<const unsigned char*>(found) - roster.window) : roster.end;
    return freeEnd < to ? freeEnd : to;
}

// normaliseEntry for a line just read from the window that holds no NUL,
// finding its "|" in the window. Returns how many leading bytes of the text
// stored come before its line feed (all of them when it has none).
size_t storeEntryFromWindow(Roster& roster, const Line& line, char* slot) {
    const char* text = line.bytes + 1;
    size_t length = line.length - 1;
    size_t stored = copyEntryText(text, length, slot);
    auto textStart = static_cast<size_t>(reinterpret_cast<const unsigned char*>(text) - roster.window);
    size_t textEnd = textStart + length;
    size_t bar = findInWindow(roster, roster.barFreeEnd, '|', textStart, textEnd) - textStart;
    if (bar == 3 && length > 3) {
        bar = findInWindow(roster, roster.barFreeEnd, '|', textStart + 4, textEnd) - textStart;  // now the space
    }
    if (bar < length) {
        slot[bar] = '\0';
        stored = bar;
    }
    // A line read holds a line feed only as its last byte; it stays in the
    // text unless the "|" came before it or, as the fourth byte, it became
    // the space.
    bool keepsLineFeed = stored >= length && length != 4 && length != 0 && text[length - 1] == '\n';
    return keepsLineFeed ? length - 1 : stored;
}

}  // namespace

void normaliseEntry(const Line& line, char* slot) {
    // The first byte of the line is dropped unseen; the text is the rest up
    // to the first NUL.
    const char* text = line.bytes + 1;
    size_t length = line.length - 1;
    if (const void* nul = std::memchr(text, '\0', length)) {
        length = static_cast<size_t>(static_cast<const char*>(nul) - text);
    }
    size_t stored = copyEntryText(text, length, slot);
    if (void* bar = std::memchr(slot, '|', stored)) {
        *static_cast<char*>(bar) = '\0';
    }
}

int32_t readEntries(Roster& roster, int32_t entryCount, EntryTable& entries, Complaint& complaint,
                    uint8_t* plainLengths) {
    int32_t stored = 0;
    Line line{};
    while (stored < entryCount && stored < kMaxEntries && takeLine(roster, line)) {
        char* slot = entries.slot[stored];
        // The NUL search of normaliseEntry is needed only where the window
        // has a NUL.
        auto lineStart = static_cast<size_t>(reinterpret_cast<const unsigned char*>(line.bytes) - roster.window);
        size_t lineEnd = lineStart + line.length;
        size_t plain = 0;
        if (findInWindow(roster, roster.nulFreeEnd, '\0', lineStart, lineEnd) == lineEnd) {
            plain = storeEntryFromWindow(roster, line, slot);
        } else {
            normaliseEntry(line, slot);
            plain = std::strcspn(slot, "\n");
        }
        if (plainLengths != nullptr) {
            plainLengths[stored] = static_cast<uint8_t>(plain);
        }
        ++stored;
    }
    if (stored < entryCount) {
        int32_t where = roster.lastLine > 0 ? roster.lastLine : 1;
        if (roster.readError != 0) {
            complain(complaint, where, roster.readError, "cannot read past entry %d of %d", static_cast<int>(stored),
                     static_cast<int>(entryCount));
        } else {
            complain(complaint, where, 0, "only %d of the %d entries the header promises", static_cast<int>(stored),
                     static_cast<int>(entryCount));
        }
    }
    return stored;
}
