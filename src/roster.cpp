#include "roster.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "byte_classes.h"
#include "messages.h"
#include "platform.h"

const char kRosterName[] = "quelm.txt";

namespace {

constexpr unsigned char kEndOfFileByte = 0x1A;
constexpr unsigned char kUtf8Mark[] = {0xEF, 0xBB, 0xBF};

void startReading(Roster& roster, int fd, const void* bytes, size_t size) {
    roster.fd = fd;
    roster.memory = static_cast<const unsigned char*>(bytes);
    roster.memoryLeft = size;
    roster.memoryPiece = kReadBytes;
    roster.lineStart = 0;
    roster.kept = 0;
    roster.pending = 0;
    roster.blockStart = 0;
    roster.blockEnd = 0;
    roster.marks = 0;
    roster.end = 0;
    roster.dataEnded = false;
    roster.atStart = true;
    roster.savedAsUtf16 = false;
    roster.readError = 0;
    roster.nextLine = 1;
    roster.lastLine = 0;
}

// Takes up to `room` raw bytes into `to`; 0 at the end of the data, -1 on a
// read error.
long takeRawBytes(Roster& roster, unsigned char* to, size_t room) {
    if (roster.fd < 0) {
        size_t count = roster.memoryLeft < room ? roster.memoryLeft : room;
        count = count < roster.memoryPiece ? count : roster.memoryPiece;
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

// Makes room for a read of kReadBytes behind the data. The line being
// taken closes up: its raw bytes move down behind its kept ones, and the
// CRs dropped from it go. Delivered lines stay where they are, as entry
// texts point into them, unless a reader going far past what a run reads
// has filled the window with them: then they are given up.
void makeRoom(Roster& roster) {
    if (kRosterWindowBytes - roster.end >= kReadBytes) {
        return;
    }
    // The block being visited now starts where the raw bytes do; the marks
    // before that have all been visited.
    if (roster.blockStart < roster.pending) {
        size_t passed = roster.pending - roster.blockStart;
        roster.marks = passed < kMarkBlockBytes ? roster.marks >> passed : 0;
        roster.blockStart = roster.pending;
    }
    size_t rawBytes = roster.end - roster.pending;
    if (roster.lineStart + roster.kept + rawBytes + kReadBytes > kRosterWindowBytes) {
        std::memmove(roster.window, roster.window + roster.lineStart, roster.kept);
        roster.lineStart = 0;
    }
    size_t to = roster.lineStart + roster.kept;
    std::memmove(roster.window + to, roster.window + roster.pending, rawBytes);
    size_t shift = roster.pending - to;
    roster.pending -= shift;
    roster.blockStart -= shift;
    roster.blockEnd -= shift;
    roster.end -= shift;
}

// Takes further bytes into the window as they come. False once nothing
// more can come: the data has ended or a read has failed. Kept out of
// line: a run calls it once or a few times, while the line reading around
// it runs per byte that matters.
[[gnu::noinline]] bool takeMoreData(Roster& roster) {
    if (roster.dataEnded) {
        return false;
    }
    makeRoom(roster);
    unsigned char* fresh = roster.window + roster.end;
    size_t room = kRosterWindowBytes - roster.end;
    size_t want = room < kReadBytes ? room : kReadBytes;
    long got = roster.atStart ? takeFirstRawBytes(roster, fresh, want) : takeRawBytes(roster, fresh, want);
    if (got < 0) {
        // A failed read ends the data, and the line it interrupted is lost.
        roster.readError = errno != 0 ? errno : EIO;
        roster.dataEnded = true;
        return false;
    }
    if (got == 0) {
        roster.dataEnded = true;
        return false;
    }
    roster.end += static_cast<size_t>(got);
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
    (void)formatTextList(complaint.reason, sizeof complaint.reason, format, arguments);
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

void setMemoryPiece(Roster& roster, size_t pieceBytes) {
    roster.memoryPiece = pieceBytes > 0 ? pieceBytes : 1;
}

void closeRoster(Roster& roster) {
    // Nothing was written to the roster, so a failed close loses nothing.
    if (roster.fd >= 0) {
        (void)closeFile(roster.fd);
        roster.fd = -1;
    }
}

namespace {

// The marks of the block of bytes taken in that starts at `start`: at most
// 64 bytes, fewer where the data taken in so far ends. Sets `blockEnd`.
inline uint64_t markBlockAt(const Roster& roster, size_t start, size_t& blockEnd) {
    const size_t count = roster.end - start;
    uint64_t marks = markBlock(roster.window + start);
    if (count < kMarkBlockBytes) {
        blockEnd = roster.end;
        return marks & ((uint64_t{1} << count) - 1);
    }
    blockEnd = start + kMarkBlockBytes;
    return marks;
}

// The window offset of the next marked byte not yet visited, marking
// further blocks as needed but none that starts at `limit` or later. When
// no marked byte comes first, blockEnd: then either blockEnd >= limit, or
// blockEnd == end and every byte taken in has been looked at. The visiting
// state is the caller's: the roster's own, or copies held while a line is
// taken.
inline size_t nextMark(const Roster& roster, size_t limit, uint64_t& marks, size_t& blockStart, size_t& blockEnd) {
    while (marks == 0 && blockEnd < limit && blockEnd < roster.end) {
        blockStart = blockEnd;
        marks = markBlockAt(roster, blockStart, blockEnd);
    }
    return marks != 0 ? blockStart + static_cast<size_t>(__builtin_ctzll(marks)) : blockEnd;
}

// Puts the raw bytes window[pending, upTo) of the line being taken in place
// behind its `kept` bytes, at lineStart. They stand there already until a
// CR has been dropped; after that, the line moves down by the CRs dropped
// before it.
inline void keepRawBytes(Roster& roster, size_t& pending, size_t& kept, size_t upTo) {
    const size_t count = upTo - pending;
    const size_t to = roster.lineStart + kept;
    if (to != pending && count > 0) {
        std::memmove(roster.window + to, roster.window + pending, count);
    }
    kept += count;
    pending = upTo;
}

// Where an entry text taken from a line ends, given a "|" or NUL found
// `offset` bytes into the line: the first byte is dropped unseen, and a
// "|" as fifth byte becomes the space.
inline bool endsEntryText(unsigned char byte, size_t offset) {
    return offset != 0 && (byte == '\0' || (byte == '|' && offset != 4));
}

}  // namespace

namespace {

// Takes further bytes for the line being taken, whose visiting state the
// caller holds: the state goes into the roster for the read, which may move
// the bytes, and comes back. False when nothing more came.
inline bool takeMoreForLine(Roster& roster, size_t& pending, size_t kept, uint64_t& marks, size_t& blockStart,
                            size_t& blockEnd) {
    roster.pending = pending;
    roster.kept = kept;
    roster.marks = marks;
    roster.blockStart = blockStart;
    roster.blockEnd = blockEnd;
    const bool more = takeMoreData(roster);
    pending = roster.pending;
    marks = roster.marks;
    blockStart = roster.blockStart;
    blockEnd = roster.blockEnd;
    return more;
}

// readLine, inlined where entries are read line after line.
[[gnu::always_inline]] inline bool takeLine(Roster& roster, Line& line) {
    // The visiting state is held here while the line is taken, and in the
    // roster only across reads, which may move the bytes.
    size_t pending = roster.pending;
    size_t kept = 0;
    uint64_t marks = roster.marks;
    size_t blockStart = roster.blockStart;
    size_t blockEnd = roster.blockEnd;
    // Where the line ends in the raw bytes, and where a text taken from it
    // would end; kLineBytes while no "|" or NUL has been found to end it.
    size_t lineEnd = 0;
    size_t textEnd = kLineBytes;
    for (;;) {
        // The raw offset at which the line holds 255 bytes.
        const size_t limit = pending + (kLineBytes - kept);
        const size_t at = nextMark(roster, limit, marks, blockStart, blockEnd);
        if (at >= limit) {
            lineEnd = limit;
            break;
        }
        if (at == roster.end) {
            if (takeMoreForLine(roster, pending, kept, marks, blockStart, blockEnd)) {
                continue;
            }
            if (roster.readError != 0) {
                return false;
            }
            lineEnd = roster.end;  // a last line without a line feed, or none
            break;
        }
        const unsigned char byte = roster.window[at];
        marks &= marks - 1;
        if (byte == '\n') {
            lineEnd = at + 1;
            break;
        }
        if (byte == '\r') {
            keepRawBytes(roster, pending, kept, at);
            pending = at + 1;
        } else if (byte == kEndOfFileByte) {
            roster.end = at;
            roster.dataEnded = true;
            blockEnd = at;
            marks = 0;
        } else if (textEnd == kLineBytes && endsEntryText(byte, kept + (at - pending))) {
            textEnd = kept + (at - pending);
        }
    }
    keepRawBytes(roster, pending, kept, lineEnd);
    roster.pending = pending;
    roster.kept = 0;
    roster.marks = marks;
    roster.blockStart = blockStart;
    roster.blockEnd = blockEnd;
    if (kept == 0) {
        return false;  // the data has ended
    }
    line.bytes = reinterpret_cast<char*>(roster.window + roster.lineStart);
    line.length = kept;
    line.number = roster.nextLine;
    line.textEnd = textEnd < kept ? textEnd : kept;
    roster.lineStart += kept;
    roster.lastLine = roster.nextLine;
    if (line.bytes[kept - 1] == '\n') {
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

// Turns an entry line into its entry text, in place. The text is the line
// after its first byte, up to the end the line reading found (before a NUL
// or a "|"). Its fourth byte, the line's fifth, is a separator and becomes
// a space; a text of exactly three bytes ends there and gains the space, as
// it would in storage that was zero-filled beforehand.
void takeEntryText(const Line& line, EntryText& entry) {
    char* text = line.bytes + 1;
    size_t length = line.textEnd - 1;
    entry.bytes = text;
    entry.length = static_cast<uint16_t>(length);
    entry.addsSpace = length == 3;
    entry.restLength = static_cast<uint8_t>(line.length - line.textEnd);
    if (length >= 4) {
        text[3] = ' ';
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

// Whether the line of the last line read goes on after it: whether any
// byte but a CR comes before the data ends. Only a run whose last entry
// ends a 255-byte read without a line feed asks.
[[gnu::noinline]] LineRest restOfLine(Roster& roster) {
    for (;;) {
        const size_t at = nextMark(roster, roster.pending + 1, roster.marks, roster.blockStart, roster.blockEnd);
        if (at > roster.pending) {
            return kRestPastEntryCount;  // a byte that is not marked
        }
        if (at < roster.end) {
            const unsigned char byte = roster.window[at];
            if (byte == kEndOfFileByte) {
                roster.end = at;
                roster.blockEnd = at;
                roster.marks = 0;
                roster.dataEnded = true;
                return kLineReadWhole;
            }
            if (byte != '\r') {
                return kRestPastEntryCount;
            }
            roster.marks &= roster.marks - 1;
            roster.pending = at + 1;
            continue;
        }
        // Every byte taken in has been looked at. Reads that bring only
        // CRs bring nothing.
        if (roster.dataEnded) {
            break;
        }
        if (!takesWithoutWaiting(roster)) {
            return kRestNotKnown;
        }
        if (!takeMoreData(roster)) {
            break;
        }
    }
    return roster.readError != 0 ? kRestNotKnown : kLineReadWhole;
}

}  // namespace

int32_t readEntries(Roster& roster, int32_t entryCount, EntryTable& entries, CutLines& cutLines,
                    Complaint& complaint) {
    int32_t stored = 0;
    cutLines.count = 0;
    // The first entry's read starts in this line; in the line of the last
    // header read when that read ended without a line feed.
    const int32_t firstLine = roster.nextLine;
    const bool continuesHeader = roster.nextLine == roster.lastLine;
    Line line{};
    while (stored < entryCount && stored < kMaxEntries && takeLine(roster, line)) {
        takeEntryText(line, entries.entry[stored]);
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
        static_cast<size_t>(reinterpret_cast<const char*>(roster.window) + roster.lineStart - lastRead) == kLineBytes &&
        lastRead[kLineBytes - 1] != '\n') {
        // The last entry is 255 bytes of a line with no line feed yet.
        noteRestOfLine(cutLines, roster.lastLine, restOfLine(roster));
    }
    return stored;
}
