// The page's side of the dealer: the same deal the program makes, called
// on roster bytes the page hands in, at a second the page chooses. The page
// reads the outcome through these functions: the exit code, the messages
// the program would print on standard error, the header, and each group
// file's bytes. Nothing here reads or writes a file.
#include <cstdint>
#include <cstdlib>

#include <emscripten/emscripten.h>

#include "run.h"

namespace {

// A run is over a mebibyte, so it lives in static storage, as in the
// program; each deal starts it afresh.
Run theRun;

// The roster bytes of the next deal, kept from one deal to the next so a
// repeated deal of the same roster allocates nothing.
unsigned char* rosterBytes = nullptr;
size_t rosterCapacity = 0;

bool validGroup(int group) {
    return group >= 0 && group < theRun.groups.openedCount;
}

}  // namespace

extern "C" {

// Room for `size` roster bytes, which the page copies in before a deal;
// null when there is no memory for them.
EMSCRIPTEN_KEEPALIVE unsigned char* groupdealRosterBuffer(size_t size) {
    if (size > rosterCapacity || rosterBytes == nullptr) {
        std::free(rosterBytes);
        rosterCapacity = size > 0 ? size : 1;
        rosterBytes = static_cast<unsigned char*>(std::malloc(rosterCapacity));
        if (rosterBytes == nullptr) {
            rosterCapacity = 0;
        }
    }
    return rosterBytes;
}

// Deals the `size` bytes in the roster buffer as the program would with
// its clock at `seconds` (a whole number; a double carries every second of
// the field exactly, and JavaScript numbers cross as doubles). Returns the
// exit code.
EMSCRIPTEN_KEEPALIVE int groupdealDeal(size_t size, double seconds) {
    return dealRosterInMemory(theRun, rosterBytes, size, static_cast<int64_t>(seconds));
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
