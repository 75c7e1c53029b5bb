// What the program says, and where: every message but the unopened
// roster's goes to standard error as one line,
//   groupdeal: FILE[:LINE]: REASON[: SYSTEM ERROR]
// collected first, so that the program prints them and the page shows the
// very same bytes. Standard output carries only the unopened roster's
// message and the texts asked for on the command line.
#ifndef GROUPDEAL_MESSAGES_H
#define GROUPDEAL_MESSAGES_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "groupdeal.h"
#include "groups.h"
#include "schedule.h"

// The longest message line a run writes, line end included.
constexpr size_t kMessageLineBytes = 512;

// What a run has to say on standard error, one "groupdeal: ..." line each:
// the reason a roster or a command line was refused, or warnings (one per
// cut line, one for entries left out) and the group files that failed.
struct Messages {
    size_t length;
    // Cut lines, the left-out warning, then for each of up to 50 rounds its
    // folder and group files (or the group files beside the roster), and
    // rounds.txt with its warning.
    char text[(kMaxEntries + kMostRounds * (kGroupCount + 1) + 4) * kMessageLineBytes];
};

// Writes `format` with its arguments into `to`, as snprintf does: at most
// `room` bytes, the text cut short and still terminated when it does not
// fit, and the length of the whole text returned. It takes only the
// conversions the program writes, %d, %u and %x (after an l or ll, a width
// and a 0 to pad with), %s (with a .N to take at most N bytes) and %%, and
// writes them alike on every system, without the C library's locale or its
// floating-point formatting.
int formatText(char* to, size_t room, const char* format, ...) __attribute__((format(printf, 3, 4)));
int formatTextList(char* to, size_t room, const char* format, va_list given)
    __attribute__((format(printf, 3, 0)));

// How much of a value a message quotes: more than the longest value an
// option takes but a list, so a near miss shows whole, while a pasted page
// of text cannot make the line long.
constexpr size_t kQuotedBytes = 32;
constexpr size_t kQuotedRoom = 4 * kQuotedBytes + 40;

// A value as a message quotes it, always on one line and in plain ASCII:
// in double quotes, with '"' and '\' escaped by a backslash and every other
// byte outside the printable ASCII range as \xNN; past kQuotedBytes bytes
// it is cut, and the count of its bytes follows. A null value is "no
// value". It takes at most kQuotedRoom bytes.
void quoteValue(char* to, size_t room, const char* text, size_t length);

// Adds one line about `file` (and its `line`, when above 0) giving
// `reason`, and the system's words for `systemError` when it is not 0. A
// line longer than kMessageLineBytes is cut short, still ending its line.
void report(Messages& messages, const char* file, int32_t line, const char* reason, int systemError);

// The one line that says why the roster was refused.
void reportComplaint(Messages& messages, const Complaint& complaint);

// The warnings of a deal: each roster line that was cut into several
// entries (the first ten by name, the rest summed up in one line), and the
// entries that fit in no group and were left out: those past the first
// `dealtCount` of the deal order, which only sixteen groups of the group
// size can leave.
void reportDealWarnings(Messages& messages, const CutLines& cutLines, int32_t entryCount, int32_t dealtCount,
                        int32_t groupSize);

// One line for each group file that failed, naming the step that failed.
void reportGroupFailures(Messages& messages, const GroupFiles& groups);

// Writes the collected lines to standard error.
void printMessages(const Messages& messages);

// Writes `text` to standard output: the unopened roster's message, the
// usage or the version.
void printOnStandardOutput(const char* text, size_t length);

// The message of a roster that cannot be opened, on standard output.
void printUnopenedRoster();

#endif
