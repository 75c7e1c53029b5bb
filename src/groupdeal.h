// Records shared by the steps of a deal: the tables a run owns and hands
// from the roster reader to the shuffle and on to the group writer.
#ifndef GROUPDEAL_GROUPDEAL_H
#define GROUPDEAL_GROUPDEAL_H

#include <cstddef>
#include <cstdint>

// A roster holds 1 to kMaxEntries entries.
constexpr int32_t kMaxEntries = 1000;
// An entry text has at most 254 bytes: a line read of 255 less its first.
constexpr int kMaxTextBytes = 254;
// Sixteen group files, "A.txt" to "P.txt"; entries dealt past them go nowhere.
constexpr int kGroupCount = 16;

// One entry text: `length` bytes at `bytes`, then a space when `addsSpace`
// is set. The bytes are those of its entry line, normalised where the line
// was read, so the text is never copied. A text holds a line feed only as
// its last byte (a line read ends at its first line feed), bar the one case
// that `addsSpace` marks: a text of three bytes, whose fourth, the space,
// lies past the end of its line.
struct EntryText {
    const char* bytes;
    uint16_t length;
    bool addsSpace;
};

// Entry texts, entry i being the (i + 1)-th entry line of the roster.
struct EntryTable {
    EntryText entry[kMaxEntries];
};

// The order of the deal: position j names the entry dealt j-th.
// `index` has room for `count` indices.
struct DealOrder {
    int32_t* index;
    int32_t count;
};

// The run's one generator: a 32-bit linear congruential state whose
// outputs are bits 16 to 30 of each new state.
struct RandomSource {
    uint32_t state;

    // Sets the state to `value` and steps once, discarding that output.
    void seed(uint32_t value);
    // Steps the state and returns the next output, 0 to 32767.
    int32_t next();
    // Seeds from the current time in whole seconds since the epoch.
    void seedFromClock();
};

// Why a run cannot go on, as the run driver prints it: one line naming a
// file, a line of it when there is one, the reason and the system's error.
struct Complaint {
    const char* file;
    int32_t line;        // 0 when the complaint is about the whole file
    int systemError;     // errno behind the complaint, 0 when none
    char reason[120];
};

#endif
