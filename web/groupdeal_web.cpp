// The page's side of the dealer: the same deal the program makes, called
// on roster bytes the page hands in, at a second typed on the page and read
// as the program reads the value of --at. The page reads the outcome
// through these functions: the exit code, the messages the program would
// print on standard error, the header, and each group file's bytes.
// Nothing here reads or writes a file.
#include <cstdint>
#include <cstdlib>

#include <emscripten/emscripten.h>

#include "run.h"

namespace {

// A run is over a mebibyte, so it lives in static storage, as in the
// program; each deal starts it afresh.
Run theRun;

// A buffer the page copies bytes into before a deal, kept from one deal to
// the next so a repeated deal allocates nothing.
struct Buffer {
    unsigned char* bytes;
    size_t capacity;
};

// The roster's bytes, and the text of the second to deal at as UTF-8.
Buffer roster = {nullptr, 0};
Buffer second = {nullptr, 0};

// The second of the last deal; -1 when its text was refused.
int64_t dealtSecond = -1;

// Room for `size` bytes in `buffer`; null when there is no memory for them.
unsigned char* roomFor(Buffer& buffer, size_t size) {
    if (size > buffer.capacity || buffer.bytes == nullptr) {
        std::free(buffer.bytes);
        buffer.capacity = size > 0 ? size : 1;
        buffer.bytes = static_cast<unsigned char*>(std::malloc(buffer.capacity));
        if (buffer.bytes == nullptr) {
            buffer.capacity = 0;
        }
    }
    return buffer.bytes;
}

bool validGroup(int group) {
    return group >= 0 && group < theRun.groups.openedCount;
}

}  // namespace

extern "C" {

// Room for `size` roster bytes, which the page copies in before a deal;
// null when there is no memory for them.
EMSCRIPTEN_KEEPALIVE unsigned char* groupdealRosterBuffer(size_t size) {
    return roomFor(roster, size);
}

// Room for the `size` bytes of the second's text, as typed.
EMSCRIPTEN_KEEPALIVE unsigned char* groupdealSecondBuffer(size_t size) {
    return roomFor(second, size);
}

// Deals the `rosterSize` bytes in the roster buffer as `groupdeal --at
// SECOND` would, SECOND being the `secondLength` bytes in the second's
// buffer: a second the program refuses is refused here with its message
// and exit code, before the roster is looked at. Returns the exit code.
EMSCRIPTEN_KEEPALIVE int groupdealDeal(size_t rosterSize, size_t secondLength) {
    dealtSecond = -1;
    return dealRosterInMemoryAt(theRun, roster.bytes, rosterSize, reinterpret_cast<const char*>(second.bytes),
                                secondLength, dealtSecond);
}

// The second the last deal was made at: at most 2^53 - 1, so a JavaScript
// number carries it exactly; -1 when the second's text was refused.
EMSCRIPTEN_KEEPALIVE double groupdealDealtSecond() {
    return static_cast<double>(dealtSecond);
}

EMSCRIPTEN_KEEPALIVE const char* groupdealMessages() {
    return theRun.messages.text;
}

EMSCRIPTEN_KEEPALIVE size_t groupdealMessagesLength() {
    return theRun.messages.length;
}

// The header, once it was read: 1, else 0 (then the counts mean nothing).
EMSCRIPTEN_KEEPALIVE int groupdealHeaderRead() {
    return theRun.headerRead ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int groupdealEntryCount() {
    return theRun.entryCount;
}

EMSCRIPTEN_KEEPALIVE int groupdealGroupSize() {
    return theRun.groupSize;
}

// How many group files the deal made, "A.txt" first.
EMSCRIPTEN_KEEPALIVE int groupdealGroupCount() {
    return theRun.groups.openedCount;
}

EMSCRIPTEN_KEEPALIVE const char* groupdealGroupBytes(int group) {
    return validGroup(group) ? theRun.groups.bytes + theRun.groups.begin[group] : nullptr;
}

EMSCRIPTEN_KEEPALIVE size_t groupdealGroupLength(int group) {
    return validGroup(group) ? theRun.groups.end[group] - theRun.groups.begin[group] : 0;
}

}  // extern "C"
