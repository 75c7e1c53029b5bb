#include "messages.h"

#include <cstring>

#include "placement.h"
#include "platform.h"
#include "roster.h"

namespace {

// Standard output carries this message, or the usage or version asked for,
// and nothing else: scripts look for it byte for byte, CR LF included.
constexpr char kUnopenedMessage[] = "can't open -quelm.txt-\r\n";

// Nothing can be done about a console that does not take a message: the
// exit code still tells the outcome.
void writeMessage(int fd, const char* text, size_t length) {
    (void)writeAll(fd, text, length);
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
        (void)formatText(span, sizeof span, "line %d", static_cast<int>(last.line));
    } else {
        (void)formatText(span, sizeof span, "lines %d to %d", static_cast<int>(cutLines.cut[first].line),
                         static_cast<int>(last.line));
    }
    char reason[200];
    const char* more = lines == 1 ? "more line over 255 bytes was cut" : "more lines over 255 bytes were cut";
    if (last.rest == kLineReadWhole) {
        (void)formatText(reason, sizeof reason, "%d %s into %d entries (%s)", static_cast<int>(lines), more,
                         static_cast<int>(entries), span);
    } else {
        // The last line's reading stopped at the entry count, or at what a
        // pipe had handed over: only the entries read are counted.
        char rest[64] = "";
        if (last.rest == kRestPastEntryCount) {
            (void)formatText(rest, sizeof rest, ", the rest of line %d lies past the entry count",
                             static_cast<int>(last.line));
        }
        (void)formatText(reason, sizeof reason, "%d %s: %d %s read from %s (%s)%s", static_cast<int>(lines), more,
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
            (void)formatText(reason, sizeof reason, "%s into %d entries", kCut, static_cast<int>(cut.entries));
        } else {
            (void)formatText(reason, sizeof reason, "%s: %d %s read from it%s%s", kCut, static_cast<int>(cut.entries),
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
void reportLeftOut(Messages& messages, int32_t entryCount, int32_t dealtCount, int32_t groupSize) {
    int32_t leftOut = entryCount - dealtCount;
    if (leftOut == 0) {
        return;
    }
    auto magnitude = static_cast<long long>(groupMagnitude(groupSize));
    char reason[160];
    (void)formatText(reason, sizeof reason, "%d of %d entries %s in no group (at most %d groups of %lld) and %s left out",
                     static_cast<int>(leftOut), static_cast<int>(entryCount), leftOut == 1 ? "fits" : "fit",
                     kGroupCount, magnitude, leftOut == 1 ? "was" : "were");
    report(messages, kRosterName, 0, reason, 0);
}

// Where formatText writes: `room` bytes at `to`, of which `length` are
// taken or would be. A byte that does not fit with the terminating zero is
// counted but not written, as snprintf counts it.
struct TextOut {
    char* to;
    size_t room;
    size_t length;
};

void putByte(TextOut& out, char byte) {
    if (out.length + 1 < out.room) {
        out.to[out.length] = byte;
    }
    ++out.length;
}

// One conversion of a format, after its '%': a 0 to pad with, a width, a
// precision (-1 when none is given), how many l's, and the conversion's
// letter.
struct Conversion {
    bool padWithZeros;
    int width;
    long precision;
    int longs;
    char letter;
};

long readDigits(const char*& at) {
    long value = 0;
    for (; *at >= '0' && *at <= '9'; ++at) {
        value = value * 10 + (*at - '0');
    }
    return value;
}

// Reads the conversion that starts at `at`, just past its '%', and leaves
// `at` on its letter.
Conversion readConversion(const char*& at) {
    Conversion conversion{*at == '0', 0, -1, 0, '\0'};
    conversion.width = static_cast<int>(readDigits(at));
    if (*at == '.') {
        ++at;
        conversion.precision = readDigits(at);
    }
    for (; *at == 'l'; ++at) {
        ++conversion.longs;
    }
    conversion.letter = *at;
    return conversion;
}

// Writes `magnitude` in `base`, after a '-' when `negative`, padded to the
// conversion's width with spaces before or zeros after the sign.
void putNumber(TextOut& out, const Conversion& conversion, unsigned long long magnitude, bool negative, unsigned base) {
    char digits[24];
    int count = 0;
    do {
        digits[count++] = "0123456789abcdef"[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    const char pad = conversion.padWithZeros ? '0' : ' ';
    int shown = count + (negative ? 1 : 0);
    if (negative && pad == '0') {
        putByte(out, '-');
    }
    for (; shown < conversion.width; ++shown) {
        putByte(out, pad);
    }
    if (negative && pad == ' ') {
        putByte(out, '-');
    }
    while (count > 0) {
        putByte(out, digits[--count]);
    }
}

void putSigned(TextOut& out, const Conversion& conversion, va_list& arguments) {
    long long value = conversion.longs == 0   ? va_arg(arguments, int)
                      : conversion.longs == 1 ? va_arg(arguments, long)
                                              : va_arg(arguments, long long);
    const bool negative = value < 0;
    // The magnitude in unsigned arithmetic, where the most negative value
    // has one too.
    const unsigned long long magnitude =
        negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    putNumber(out, conversion, magnitude, negative, 10);
}

void putUnsigned(TextOut& out, const Conversion& conversion, va_list& arguments) {
    unsigned long long value = conversion.longs == 0   ? va_arg(arguments, unsigned)
                               : conversion.longs == 1 ? va_arg(arguments, unsigned long)
                                                       : va_arg(arguments, unsigned long long);
    putNumber(out, conversion, value, false, conversion.letter == 'x' ? 16 : 10);
}

void putString(TextOut& out, const Conversion& conversion, va_list& arguments) {
    const char* text = va_arg(arguments, const char*);
    for (long k = 0; text[k] != '\0' && (conversion.precision < 0 || k < conversion.precision); ++k) {
        putByte(out, text[k]);
    }
}

}  // namespace

int formatTextList(char* to, size_t room, const char* format, va_list given) {
    // A copy of its own, which the steps below can take by reference on
    // every system, whatever a va_list is there.
    va_list arguments;
    va_copy(arguments, given);
    TextOut out{to, room, 0};
    for (const char* at = format; *at != '\0'; ++at) {
        if (*at != '%') {
            putByte(out, *at);
            continue;
        }
        ++at;
        const Conversion conversion = readConversion(at);
        if (conversion.letter == 'd') {
            putSigned(out, conversion, arguments);
        } else if (conversion.letter == 'u' || conversion.letter == 'x') {
            putUnsigned(out, conversion, arguments);
        } else if (conversion.letter == 's') {
            putString(out, conversion, arguments);
        } else if (conversion.letter == '\0') {
            break;
        } else {
            putByte(out, conversion.letter);  // %%, and nothing else the program writes
        }
    }
    va_end(arguments);
    if (room > 0) {
        to[out.length < room ? out.length : room - 1] = '\0';
    }
    return static_cast<int>(out.length);
}

int formatText(char* to, size_t room, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int length = formatTextList(to, room, format, arguments);
    va_end(arguments);
    return length;
}

void quoteValue(char* to, size_t room, const char* text, size_t length) {
    if (text == nullptr) {
        (void)formatText(to, room, "no value");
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
            (void)formatText(to + used, room - used, "\\x%02x", static_cast<unsigned>(byte));
            used += 4;
        } else {
            to[used++] = static_cast<char>(byte);
        }
    }
    to[used++] = '"';
    to[used] = '\0';
    if (length > kQuotedBytes) {
        (void)formatText(to + used, room - used, "... (%llu bytes)", static_cast<unsigned long long>(length));
    }
}

// Every message but the unopened roster's goes to standard error as one
// line; it is added to the run's messages, which the caller prints or shows.
void report(Messages& messages, const char* file, int32_t line, const char* reason, int systemError) {
    char where[16] = "";
    if (line > 0) {
        (void)formatText(where, sizeof where, ":%d", static_cast<int>(line));
    }
    char* text = messages.text + messages.length;
    size_t room = sizeof messages.text - messages.length;
    if (room > kMessageLineBytes) {
        room = kMessageLineBytes;
    }
    int length = formatText(text, room, "groupdeal: %s%s: %s%s%s\n", file, where, reason,
                            systemError != 0 ? ": " : "", systemError != 0 ? std::strerror(systemError) : "");
    if (length <= 0) {
        return;
    }
    size_t used = static_cast<size_t>(length) < room ? static_cast<size_t>(length) : room - 1;
    text[used - 1] = '\n';  // a message cut short still ends its line
    messages.length += used;
}

void reportComplaint(Messages& messages, const Complaint& complaint) {
    report(messages, complaint.file, complaint.line, complaint.reason, complaint.systemError);
}

void reportDealWarnings(Messages& messages, const CutLines& cutLines, int32_t entryCount, int32_t dealtCount,
                        int32_t groupSize) {
    reportCutLines(messages, cutLines);
    reportLeftOut(messages, entryCount, dealtCount, groupSize);
}

void reportGroupFailures(Messages& messages, const GroupFiles& groups) {
    for (int g = 0; g < groups.openedCount; ++g) {
        if (groups.error[g] != 0) {
            char reason[32];
            (void)formatText(reason, sizeof reason, "cannot %s", groups.failedStep[g]);
            char path[kMaxFolderBytes + 8];
            groupFilePath(groups, g, path);
            report(messages, path, 0, reason, groups.error[g]);
        }
    }
}

void printMessages(const Messages& messages) {
    writeMessage(kStandardError, messages.text, messages.length);
}

// A reader of standard output that has gone away must not turn the exit
// code into a signal.
void printOnStandardOutput(const char* text, size_t length) {
    ignoreBrokenPipes();
    writeMessage(kStandardOutput, text, length);
}

void printUnopenedRoster() {
    printOnStandardOutput(kUnopenedMessage, sizeof kUnopenedMessage - 1);
}
