#include "roster.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform.h"

const char kRosterName[] = "quelm.txt";

namespace {

constexpr unsigned char kEndOfFileByte = 0x1A;
constexpr unsigned char kUtf8Mark[] = {0xEF, 0xBB, 0xBF};

void startReading(Roster& roster, int fd, const void* bytes, size_t size) {
    roster.fd = fd;
    roster.memory = static_cast<const unsigned char*>(bytes);
    roster.memoryLeft = size;
    roster.start = 0;
    roster.end = 0;
    roster.dataEnded = false;
    roster.atStart = true;
    roster.savedAsUtf16 = false;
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
    return readSome(roster.fd, to, room);
}

// Whether the first `length` raw bytes of a roster may yet turn out to be a
// byte order mark, so that more must be taken to tell.
bool mayBeginMark(const unsigned char* bytes, size_t length) {
    if (length == 1) {
        return bytes[0] == kUtf8Mark[0] || bytes[0] == 0xFF || bytes[0] == 0xFE;
    }
    return length == 2 && bytes[0] == kUtf8Mark[0] && bytes[1] == kUtf8Mark[1];
}

bool isUtf16Mark(const unsigned char* bytes, size_t length) {
    return length >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF));
}

// Takes the roster's first raw bytes, as many as it takes to tell whether
// it begins with a byte order mark (a pipe may hand them over one at a
// time), and deals with the mark: a UTF-8 one is dropped, a UTF-16 one ends
// the data and marks the roster. Same results as takeRawBytes.
[[gnu::noinline]] long takeFirstRawBytes(Roster& roster, unsigned char* to, size_t room) {
    roster.atStart = false;
    size_t taken = 0;
    long got = 0;
    do {
        got = takeRawBytes(roster, to + taken, room - taken);
        if (got < 0) {
            return got;
        }
        taken += static_cast<size_t>(got);
    } while (got > 0 && mayBeginMark(to, taken));
    if (isUtf16Mark(to, taken)) {
        roster.savedAsUtf16 = true;
        return 0;
    }
    if (taken >= sizeof kUtf8Mark && std::memcmp(to, kUtf8Mark, sizeof kUtf8Mark) == 0) {
        taken -= sizeof kUtf8Mark;
        std::memmove(to, to + sizeof kUtf8Mark, taken);
        if (taken == 0) {
            // Nothing after the mark yet: 0 here would read as the end.
            return takeRawBytes(roster, to, room);
        }
    }
    return static_cast<long>(taken);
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
// run calls it a few times, while the line reading around it runs per line.
[[gnu::noinline]] bool takeMoreData(Roster& roster) {
    if (roster.dataEnded) {
        return false;
    }
    if (sizeof roster.window - roster.end < kLineBytes) {
        // Only a reader going far past what a run reads gets here; entry
        // texts in the window would move with it.
        std::memmove(roster.window, roster.window + roster.start, roster.end - roster.start);
        roster.end -= roster.start;
        roster.start = 0;
        roster.nulFreeEnd = 0;
        roster.barFreeEnd = 0;
    }
    unsigned char* fresh = roster.window + roster.end;
    size_t room = sizeof roster.window - roster.end;
    size_t want = room < kReadBytes ? room : kReadBytes;
    long got = roster.atStart ? takeFirstRawBytes(roster, fresh, want) : takeRawBytes(roster, fresh, want);
    if (got < 0) {
        // A failed read ends the data, and the line it interrupted is lost.
        roster.readError = errno != 0 ? errno : EIO;
        roster.dataEnded = true;
        roster.start = roster.end = 0;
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
        if (roster.savedAsUtf16) {
            complain(complaint, 1, 0, "saved as UTF-16; save it as UTF-8 or plain text");
        } else if (roster.readError != 0) {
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
    int fd = openForReading(kRosterName);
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
        (void)closeFile(roster.fd);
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

}  // namespace

bool readLine(Roster& roster, Line& line) {
    size_t length = lineInWindow(roster);
    if (length == 0) {
        length = lineAfterMoreData(roster);
        if (length == 0) {
            return false;
        }
    }
    line.bytes = reinterpret_cast<char*>(roster.window + roster.start);
    line.length = length;
    line.number = roster.nextLine;
    roster.start += length;
    roster.lastLine = roster.nextLine;
    if (line.bytes[length - 1] == '\n') {
        ++roster.nextLine;
    }
    return true;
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

// Starts the entry text of a line whose text, `length` bytes at `text`,
// holds no NUL. The fifth byte of the line is a separator and becomes a
// space. A text of exactly three bytes ends there: it gains the space, as
// it would in storage that was zero-filled beforehand.
void startEntryText(char* text, size_t length, EntryText& entry) {
    entry.bytes = text;
    entry.length = static_cast<uint16_t>(length);
    entry.addsSpace = length == 3;
    if (length >= 4) {
        text[3] = ' ';
    }
}

// Ends the entry text before its first "|", `bar` bytes into it (the
// length when it has none). Looked for after the space is in place, a "|"
// that was the fifth byte is gone and cuts nothing.
void cutEntryTextAt(size_t bar, EntryText& entry) {
    if (bar < entry.length) {
        entry.length = static_cast<uint16_t>(bar);
        entry.addsSpace = false;
    }
}

// Counts one more entry read from a cut line. `afterHeader`: the read
// before it was the last header value, so the line began in the header.
void noteCutPiece(CutLines& cutLines, int32_t lineNumber, bool afterHeader) {
    if (cutLines.count > 0 && cutLines.cut[cutLines.count - 1].line == lineNumber) {
        ++cutLines.cut[cutLines.count - 1].entries;
        return;
    }
    // Every cut line holds an entry of its own, so the table has room.
    cutLines.cut[cutLines.count++] = CutLine{lineNumber, afterHeader ? 1 : 2, afterHeader, kLineReadWhole};
}

// Notes the cut lines among the entries just read. Their reads lie one
// after another in the window, and each entry text starts one byte into
// its read, so a read's length is the distance between two entry texts.
// A read of 255 bytes whose last is not a line feed is continued by the
// next; the normalising never changes that byte (only the fifth).
[[gnu::noinline]] void noteCutLines(const EntryTable& entries, int32_t stored, int32_t firstLine, bool continuesHeader,
                                    CutLines& cutLines) {
    int32_t line = firstLine;
    bool continues = continuesHeader;
    for (int32_t k = 0; k < stored; ++k) {
        if (continues) {
            noteCutPiece(cutLines, line, k == 0);
        }
        if (k + 1 < stored) {
            const char* read = entries.entry[k].bytes - 1;
            auto length = static_cast<size_t>(entries.entry[k + 1].bytes - entries.entry[k].bytes);
            continues = length == kLineBytes && read[kLineBytes - 1] != '\n';
            line += continues ? 0 : 1;
        }
    }
}

// Records what follows the last entry, the first 255 bytes of a line, or a
// further 255 of a cut one: more of its line, which the entry count leaves
// unread, or nothing.
[[gnu::noinline]] void noteRestOfLine(CutLines& cutLines, int32_t lineNumber, LineRest rest) {
    if (rest == kLineReadWhole) {
        return;
    }
    if (cutLines.count > 0 && cutLines.cut[cutLines.count - 1].line == lineNumber) {
        cutLines.cut[cutLines.count - 1].rest = rest;
    } else if (rest == kRestPastEntryCount) {
        cutLines.cut[cutLines.count++] = CutLine{lineNumber, 1, false, rest};
    }
}

// Whether more of the roster can be taken without waiting for it: from
// memory or a plain file, yes; from a pipe or a terminal, a read may wait
// for a writer that never writes.
bool takesWithoutWaiting(const Roster& roster) {
    return roster.fd < 0 || isPlainFile(roster.fd);
}

// Whether the line of the last line read goes on after it. Only a run whose
// last entry ends a 255-byte read without a line feed asks.
[[gnu::noinline]] LineRest restOfLine(Roster& roster) {
    if (roster.start < roster.end) {
        return kRestPastEntryCount;
    }
    if (!roster.dataEnded) {
        if (!takesWithoutWaiting(roster)) {
            return kRestNotKnown;
        }
        // Reads that bring only CRs bring nothing.
        while (takeMoreData(roster)) {
            if (roster.start < roster.end) {
                return kRestPastEntryCount;
            }
        }
    }
    return roster.readError != 0 ? kRestNotKnown : kLineReadWhole;
}

// The window offset of the first `byte` in window[from, to), or `to`.
// `freeEnd` keeps how far the window is known to lack the byte, and a search
// goes on to the window's end: a byte that is rare in the roster is then
// looked for once, not line by line. Lines are taken in order, so `from`
// never goes back.
size_t findInWindow(const Roster& roster, size_t& freeEnd, unsigned char byte, size_t from, size_t to) {
    if (to <= freeEnd) {
        return to;
    }
    size_t searchFrom = freeEnd > from ? freeEnd : from;
    const void* found = std::memchr(roster.window + searchFrom, byte, roster.end - searchFrom);
    freeEnd = found != nullptr ? static_cast<size_t>(static_cast<const unsigned char*>(found) - roster.window) : roster.end;
    return freeEnd < to ? freeEnd : to;
}

}  // namespace

void normaliseEntry(const Line& line, EntryText& entry) {
    // The first byte of the line is dropped unseen; the text is the rest up
    // to the first NUL.
    char* text = line.bytes + 1;
    size_t length = line.length - 1;
    if (const void* nul = std::memchr(text, '\0', length)) {
        length = static_cast<size_t>(static_cast<const char*>(nul) - text);
    }
    startEntryText(text, length, entry);
    const void* bar = std::memchr(text, '|', length);
    cutEntryTextAt(bar != nullptr ? static_cast<size_t>(static_cast<const char*>(bar) - text) : length, entry);
}

int32_t readEntries(Roster& roster, int32_t entryCount, EntryTable& entries, CutLines& cutLines,
                    Complaint& complaint) {
    int32_t stored = 0;
    cutLines.count = 0;
    // The first entry's read starts in this line; in the line of the last
    // header read when that read ended without a line feed.
    const int32_t firstLine = roster.nextLine;
    const bool continuesHeader = roster.nextLine == roster.lastLine;
    Line line{};
    while (stored < entryCount && stored < kMaxEntries && readLine(roster, line)) {
        // As normaliseEntry does, with the NUL and "|" found by searches
        // over the window rather than over each line.
        EntryText& entry = entries.entry[stored];
        auto textStart = static_cast<size_t>(reinterpret_cast<unsigned char*>(line.bytes) - roster.window) + 1;
        size_t textEnd = findInWindow(roster, roster.nulFreeEnd, '\0', textStart, textStart + line.length - 1);
        startEntryText(line.bytes + 1, textEnd - textStart, entry);
        cutEntryTextAt(findInWindow(roster, roster.barFreeEnd, '|', textStart, textEnd) - textStart, entry);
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
        return stored;
    }
    // Each read that ends in a line feed moves on a line, so entries that
    // span fewer lines than there are of them come from cut lines. Looked
    // at once here, the loop above pays nothing for it.
    if (stored > 0 && (continuesHeader || roster.lastLine - firstLine != stored - 1)) {
        noteCutLines(entries, stored, firstLine, continuesHeader, cutLines);
    }
    // The last entry's read ends where the window's undelivered data starts.
    const char* lastRead = stored > 0 ? entries.entry[stored - 1].bytes - 1 : nullptr;
    if (lastRead != nullptr &&
        static_cast<size_t>(reinterpret_cast<const char*>(roster.window) + roster.start - lastRead) == kLineBytes &&
        lastRead[kLineBytes - 1] != '\n') {
        // The last entry is 255 bytes of a line with no line feed yet.
        noteRestOfLine(cutLines, roster.lastLine, restOfLine(roster));
    }
    return stored;
}
