// The roster file "quelm.txt": opening it, reading it as text line by line,
// parsing the two header values and normalising entry lines into entry
// texts.
//
// Reading as text means: every CR byte is dropped, the first 0x1A byte ends
// the data, and one line read delivers at most 255 bytes, up to and
// including a line feed. A longer line arrives in 255-byte pieces, each a
// line of its own. The translation is done here rather than by the C
// library, so that every platform reads a roster the same way.
//
// Editors on Windows may save a text file with a byte order mark in front.
// A roster that begins with the UTF-8 mark (EF BB BF) is read as if it
// began right after it. One that begins with a UTF-16 mark (FF FE or FE FF)
// is refused: its text is two bytes a character and would read as garbage.
// No other byte is treated differently.
#ifndef GROUPDEAL_ROSTER_H
#define GROUPDEAL_ROSTER_H

#include <cstddef>
#include <cstdint>

#include "groupdeal.h"

extern const char kRosterName[];

// Longest line read, not counting the NUL a line buffer would add.
constexpr size_t kLineBytes = 255;
// How much is asked for per read: two header lines and 1000 entry lines of
// 255 bytes, each with a CR, and room to spare. A roster of ordinary size
// comes in with one read; the bytes are then looked at once, as its lines
// are taken, and bytes past the entry count are never looked at.
constexpr size_t kReadBytes = (kMaxEntries + 2) * (kLineBytes + 1) + 4096;
// How much of the roster the window holds. Entry texts stay in the window
// where they were read, so the data is moved only when a read no longer
// fits behind it: all a run keeps (two header lines and at most 1000 entry
// lines of at most 255 bytes) and a read fit twice over.
constexpr size_t kRosterWindowBytes = size_t{1} << 20;
// The window's bytes past its end: a block of marks is taken 64 bytes at a
// time, wherever the data ends.
constexpr size_t kWindowSlackBytes = 64;

// An open roster. Bytes come from a file descriptor, or from memory when
// `fd` is -1; either way they are taken into `window` as they come and are
// translated there in place as lines are taken: CRs dropped, the data cut
// at the first 0x1A.
//
// Delivered lines lie one after another in window[0, lineStart). Behind
// them the line being taken: its first `kept` bytes already in place at
// lineStart, then raw bytes from `pending` to `end`, of which those before
// the first marked byte not yet visited belong to the line as they are.
// The marks of window[blockStart, blockEnd) that are left to visit are the
// set bits of `marks`; no byte past blockEnd has been looked at.
struct Roster {
    int fd;
    const unsigned char* memory;  // in-memory roster bytes not taken in yet
    size_t memoryLeft;
    size_t memoryPiece;           // most bytes taken from memory at once
    size_t lineStart;             // where the line being taken begins
    size_t kept;                  // its bytes already in place
    size_t pending;               // raw bytes of it from here on, to be moved behind the kept ones
    size_t blockStart;            // the block whose marks are being visited
    size_t blockEnd;
    uint64_t marks;               // its marked bytes not yet visited, bit k for blockStart + k
    size_t end;                   // window[0, end) holds all bytes taken in
    bool dataEnded;               // no byte will come after window[end]
    bool atStart;                 // no byte taken in yet: a byte order mark may come
    bool savedAsUtf16;            // it began with a UTF-16 byte order mark: no data
    int readError;                // errno of a failed read; every later read fails
    int32_t nextLine;             // file line in which the next line read starts
    int32_t lastLine;             // file line of the last successful line read
    unsigned char window[kRosterWindowBytes + kWindowSlackBytes];
};

// One line read: `length` bytes (1 to 255) in the roster's window.
// `textEnd` is where an entry text taken from it ends: at the first NUL
// from its second byte on, or the first "|" other than its first and fifth
// byte, whichever comes first; at `length` when it holds neither.
struct Line {
    char* bytes;
    size_t length;
    int32_t number;  // file line the read started in, counting from 1
    size_t textEnd;
};

// Opens "quelm.txt" in the working directory for reading. False, with
// errno set, when it cannot be opened.
bool openRoster(Roster& roster);
// Reads a roster held in memory, as if it were the file.
void openRosterInMemory(Roster& roster, const void* bytes, size_t size);
// Has the reader take a roster held in memory at most `pieceBytes` at a
// time, as a pipe may hand over a file, rather than in reads of
// kReadBytes. The tests and the fuzz target use it to put the bytes that
// matter on either side of every point where a read ends.
void setMemoryPiece(Roster& roster, size_t pieceBytes);
void closeRoster(Roster& roster);

// Takes the next line. False when no byte is left or a read failed; a line
// that a read error cuts short is not delivered.
bool readLine(Roster& roster, Line& line);

// The header value of a line: blanks, an optional sign, decimal digits, the
// rest ignored. False when the line holds no number. Values beyond 32 bits
// wrap as the file format has always read them.
bool parseHeaderValue(const char* bytes, size_t length, int32_t& value);

// Reads the two header lines into `entryCount` and `groupSize`. False, with
// the complaint filled in, when the roster was saved as UTF-16, a line is
// missing or unreadable, holds no number, or gives a value outside the
// limits: an entry count of 1 to 1000 and a group size other than 0.
bool readHeader(Roster& roster, int32_t& entryCount, int32_t& groupSize, Complaint& complaint);

// Reads entry lines into entries 0, 1, ... until `entryCount` are stored.
// Each line becomes its entry text in place: its first byte is dropped, its
// fifth byte becomes a space, and the text ends before the first "|" (or a
// NUL); a line without "|" keeps its line feed. Returns how many were
// stored; when that falls short, the complaint says why: the roster ended
// early, or a read failed. The texts point into the roster's window and stay
// valid while the roster does. `cutLines` gets every roster line that was
// too long for one line read and gave at least one entry. When the entry
// count is reached right after the first 255 bytes of a line, the reader
// looks whether the line goes on: at the bytes it already holds, else by
// reading on where that cannot wait (a file or memory). From a pipe it does
// not wait for more just to tell.
int32_t readEntries(Roster& roster, int32_t entryCount, EntryTable& entries, CutLines& cutLines,
                    Complaint& complaint);

#endif
