#include "command_line.h"

#include <cstdio>
#include <cstring>

namespace {

// The usage and version texts end their lines in LF on every platform:
// standard output is binary, so they are the same bytes everywhere.
constexpr char kUsage[] =
    "Usage: groupdeal [--at SECOND]\n"
    "       groupdeal --help | --version\n"
    "\n"
    "Deals the entries of the roster quelm.txt in the current folder at random\n"
    "into the group files A.txt to P.txt beside it, seeded from the clock.\n"
    "\n"
    "  --at SECOND  deal as a run whose clock reads SECOND, without reading the\n"
    "               clock: to repeat a deal, or to let others check one.\n"
    "               SECOND is a whole number of seconds since 1970-01-01\n"
    "               00:00:00 UTC, in digits only, from 0 to 9007199254740991.\n"
    "  --help       print this text\n"
    "  --version    print the version\n"
    "\n"
    "The roster is a text file:\n"
    "  line 1   how many entries to deal, 1 to 1000\n"
    "  line 2   how many entries go into each group (not 0)\n"
    "  then one entry a line: its first byte is dropped, its fifth becomes a\n"
    "  space, and it ends before the first \"|\", so \"#001:Ada Byron|chess club\"\n"
    "  becomes \"001 Ada Byron\". Lines after the entry count are not read.\n"
    "\n"
    "Exit codes:\n"
    "  0  the group files were written (warnings, if any, on standard error)\n"
    "  1  quelm.txt cannot be opened\n"
    "  2  the roster or the command line was refused; standard error says why\n"
    "  3  a group file could not be written in full\n"
    "\n"
    "Any other argument is ignored. The manual page groupdeal(1) has the rest.\n";

constexpr char kVersion[] =
    "groupdeal " GROUPDEAL_VERSION "\n"
    "Copyright (c) 2026 the groupdeal authors\n"
    "MIT License\n";

// The option that gives the second to deal at, and what it takes.
constexpr char kAtOption[] = "--at";
constexpr char kSecondsAllowed[] = "a whole number of seconds from 0 to 9007199254740991";

// How much of a refused value a message quotes: more than the longest
// value allowed, so a near miss shows whole, while a pasted page of text
// cannot make the line long.
constexpr size_t kQuotedBytes = 32;
constexpr size_t kQuotedRoom = 4 * kQuotedBytes + 40;

// A value as a message quotes it, always on one line and in plain ASCII:
// in double quotes, with '"' and '\' escaped by a backslash and every other
// byte outside the printable ASCII range as \xNN; past kQuotedBytes bytes
// it is cut, and the count of its bytes follows. A null value is "no
// value". It takes at most kQuotedRoom bytes.
void quoteValue(char* to, size_t room, const char* text, size_t length) {
    if (text == nullptr) {
        (void)std::snprintf(to, room, "no value");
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
            (void)std::snprintf(to + used, room - used, "\\x%02x", static_cast<unsigned>(byte));
            used += 4;
        } else {
            to[used++] = static_cast<char>(byte);
        }
    }
    to[used++] = '"';
    to[used] = '\0';
    if (length > kQuotedBytes) {
        (void)std::snprintf(to + used, room - used, "... (%llu bytes)", static_cast<unsigned long long>(length));
    }
}

// The --at option among the arguments: whether it was given, and its value
// (null when --at is the last argument). Refused, with its message, when it
// is given more than once.
bool findSecondArgument(int argumentCount, const char* const* arguments, bool& given, const char*& value,
                        Messages& messages) {
    given = false;
    value = nullptr;
    constexpr size_t kOptionLength = sizeof kAtOption - 1;
    for (int k = 1; k < argumentCount; ++k) {
        const char* argument = arguments[k];
        const char* found = nullptr;
        if (std::strcmp(argument, kAtOption) == 0) {
            // The next argument is the value, whatever it looks like.
            found = k + 1 < argumentCount ? arguments[++k] : nullptr;
        } else if (std::strncmp(argument, kAtOption, kOptionLength) == 0 && argument[kOptionLength] == '=') {
            found = argument + kOptionLength + 1;
        } else {
            continue;
        }
        if (given) {
            char first[kQuotedRoom];
            char second[kQuotedRoom];
            quoteValue(first, sizeof first, value, value != nullptr ? std::strlen(value) : 0);
            quoteValue(second, sizeof second, found, found != nullptr ? std::strlen(found) : 0);
            char reason[2 * kQuotedRoom + 48];
            (void)std::snprintf(reason, sizeof reason, "given twice (%s, then %s); give it once", first, second);
            report(messages, kAtOption, 0, reason, 0);
            return false;
        }
        given = true;
        value = found;
    }
    return true;
}

// The second the command line asks for, if any: true when the run may go
// on, with `given` and `seconds` set; false with the one message why not.
bool readSecondArgument(int argumentCount, const char* const* arguments, bool& given, int64_t& seconds,
                        Messages& messages) {
    const char* value = nullptr;
    if (!findSecondArgument(argumentCount, arguments, given, value, messages)) {
        return false;
    }
    if (!given) {
        return true;
    }
    if (value == nullptr) {
        char reason[96];
        (void)std::snprintf(reason, sizeof reason, "no value follows it; give %s", kSecondsAllowed);
        report(messages, kAtOption, 0, reason, 0);
        return false;
    }
    return readSecond(value, std::strlen(value), seconds, messages);
}

}  // namespace

bool readCommandLine(int argumentCount, const char* const* arguments, CommandLine& commandLine, Messages& messages) {
    commandLine = CommandLine{nullptr, 0, false, 0};
    for (int k = 1; k < argumentCount; ++k) {
        if (std::strcmp(arguments[k], "--help") == 0) {
            commandLine.text = kUsage;
            commandLine.textLength = sizeof kUsage - 1;
            return true;
        }
        if (std::strcmp(arguments[k], "--version") == 0) {
            commandLine.text = kVersion;
            commandLine.textLength = sizeof kVersion - 1;
            return true;
        }
    }
    return readSecondArgument(argumentCount, arguments, commandLine.secondGiven, commandLine.seconds, messages);
}

bool readSecond(const char* text, size_t length, int64_t& seconds, Messages& messages) {
    int64_t value = 0;
    bool allowed = length > 0;
    for (size_t k = 0; k < length && allowed; ++k) {
        auto digit = static_cast<int64_t>(static_cast<unsigned char>(text[k])) - '0';
        // A digit that would take the value past the latest second refuses
        // it and ends the loop, so nothing overflows however many follow.
        allowed = digit >= 0 && digit <= 9 && value <= (kLatestSecond - digit) / 10;
        value = value * 10 + digit;
    }
    if (!allowed) {
        char quoted[kQuotedRoom];
        quoteValue(quoted, sizeof quoted, text, length);
        char reason[kQuotedRoom + 96];
        (void)std::snprintf(reason, sizeof reason, "%s is not %s", quoted, kSecondsAllowed);
        report(messages, kAtOption, 0, reason, 0);
        return false;
    }
    seconds = value;
    return true;
}
