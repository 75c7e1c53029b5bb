// Faults around the built program: group files the disk will not take, a
// roster that cannot be read once open, a standard output that takes
// nothing, and rosters that go on far past what the header asks for. In
// each the program must end with the right exit code and message, write
// every file it can in full, and touch nothing it should not.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "groupdeal.h"
#include "program_runner.h"
#include "roster.h"
#include "shuffle.h"

namespace {

using Bytes = std::string;
using Files = std::map<std::string, Bytes>;

// A run that hangs is killed after this long and fails its test.
constexpr int kHangGuardSeconds = 20;

Bytes threeDigits(int number) {
    Bytes digits = std::to_string(number);
    return Bytes(3 - digits.size(), '0') + digits;
}

// Entry i's name: "Name<i>", filled with letters up to `width` bytes.
Bytes nameOf(int entry, size_t width) {
    Bytes name = "Name" + std::to_string(entry);
    for (size_t k = name.size(); k < width; ++k) {
        name += static_cast<char>('a' + (entry + static_cast<int>(k)) % 26);
    }
    return name;
}

// The roster line of entry i: "#NNN:name|remark".
Bytes entryLine(int entry, size_t nameWidth) {
    return "#" + threeDigits(entry) + ":" + nameOf(entry, nameWidth) + "|remark\n";
}

Bytes rosterHeader(int count, int groupSize) {
    return std::to_string(count) + "\n" + std::to_string(groupSize) + "\n";
}

Bytes rosterOf(int count, int groupSize, size_t nameWidth) {
    Bytes roster = rosterHeader(count, groupSize);
    for (int i = 0; i < count; ++i) {
        roster += entryLine(i, nameWidth);
    }
    return roster;
}

// The group files a run with seed 1 leaves for rosterOf(count, groupSize,
// nameWidth), groupSize above 0: the deal order from the library's shuffle,
// position j in group j / groupSize, sixteen groups at most.
Files dealtGroups(int count, int groupSize, size_t nameWidth) {
    std::vector<int32_t> indices(static_cast<size_t>(count));
    DealOrder order{indices.data(), count};
    RandomSource random{};
    random.seed(1);
    shuffleDealOrder(order, random);
    Files groups;
    for (int j = 0; j < count && j / groupSize < kGroupCount; ++j) {
        Bytes name = Bytes(1, static_cast<char>('A' + j / groupSize)) + ".txt";
        int entry = indices[static_cast<size_t>(j)];
        groups[name] += threeDigits(entry) + " " + nameOf(entry, nameWidth) + "\r\n";
    }
    return groups;
}

// Every name in the folder with its bytes, or what it is when it is not a
// plain file. The roster is left out: some are too big to hold twice.
Files filesIn(const ScratchFolder& folder) {
    Files files;
    for (const std::string& name : folder.names()) {
        if (name == "quelm.txt") {
            continue;
        }
        struct stat info {};
        lstat(folder.pathOf(name).c_str(), &info);
        if (S_ISLNK(info.st_mode)) {
            char target[256] = {};
            ssize_t length = readlink(folder.pathOf(name).c_str(), target, sizeof target - 1);
            files[name] = "<link to " + Bytes(target, length > 0 ? static_cast<size_t>(length) : 0) + ">";
        } else if (S_ISDIR(info.st_mode)) {
            files[name] = "<folder>";
        } else if (S_ISREG(info.st_mode)) {
            files[name] = folder.read(name);
        } else {
            files[name] = "<other>";
        }
    }
    return files;
}

ProgramResult runGuarded(const ScratchFolder& folder, const std::string& standardOutput = "") {
    ProgramOptions options;
    options.standardOutput = standardOutput;
    options.timeoutSeconds = kHangGuardSeconds;
    return runProgram(folder, options);
}

void expectCleanEnd(const ProgramResult& result, int exitCode, const Bytes& standardError) {
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitCode, exitCode);
    EXPECT_EQ(result.standardError, standardError);
}

// Most of these faults are made of what only Linux has (FIFOs, /dev/full,
// /proc, symbolic links) and its C library's error texts; a case built on
// them skips for a Windows program, naming what it lacks.
class Faults : public testing::Test {};

// --- group files the disk will not take -----------------------------------

struct GroupFileFault {
    const char* name;
    Files links;                        // group file name -> link target
    std::vector<std::string> folders;   // group file names that are folders
    Bytes standardError;
};

// Names the case in test names and failures, rather than dumping its bytes.
void PrintTo(const GroupFileFault& fault, std::ostream* out) {
    *out << fault.name;
}

const Bytes kNoSpace = "No space left on device";

const GroupFileFault kGroupFileFaults[] = {
    {"full disk and a folder",
     {{"A.txt", "/dev/full"}},
     {"B.txt"},
     "groupdeal: A.txt: cannot write: " + kNoSpace + "\ngroupdeal: B.txt: cannot create: Is a directory\n"},
    {"every group on a full disk",
     {{"A.txt", "/dev/full"}, {"B.txt", "/dev/full"}, {"C.txt", "/dev/full"}, {"D.txt", "/dev/full"}},
     {},
     "groupdeal: A.txt: cannot write: " + kNoSpace + "\ngroupdeal: B.txt: cannot write: " + kNoSpace +
         "\ngroupdeal: C.txt: cannot write: " + kNoSpace + "\ngroupdeal: D.txt: cannot write: " + kNoSpace + "\n"},
    {"last group into a missing folder",
     {{"D.txt", "missing/D.txt"}},
     {},
     "groupdeal: D.txt: cannot create: No such file or directory\n"},
};

class GroupFileFaults : public Faults, public testing::WithParamInterface<GroupFileFault> {};

TEST_P(GroupFileFaults, EachFailureReportedAndEveryOtherGroupWrittenInFull) {
    const GroupFileFault& fault = GetParam();
    if (programIsWindows()) {
        GTEST_SKIP() << "a group file is a Linux symbolic link (to /dev/full or into a missing folder), which a "
                        "Windows program does not have";
    }
    ScratchFolder folder;
    folder.write("quelm.txt", rosterOf(10, 3, 5));
    Files expected = dealtGroups(10, 3, 5);
    for (const auto& link : fault.links) {
        folder.makeLink(link.first, link.second);
        expected[link.first] = "<link to " + link.second + ">";
    }
    for (const std::string& name : fault.folders) {
        folder.makeFolder(name);
        expected[name] = "<folder>";
    }
    ProgramResult result = runGuarded(folder);
    expectCleanEnd(result, 3, fault.standardError);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(filesIn(folder), expected);
}

// --- a roster that opens but cannot be read ----------------------------------

struct RosterReadFault {
    const char* name;
    const char* linkTarget;  // quelm.txt is a link to this; a folder when null
    Bytes standardError;
    const char* windowsLacks;  // why the case means nothing to a Windows program
};

void PrintTo(const RosterReadFault& fault, std::ostream* out) {
    *out << fault.name;
}

const RosterReadFault kRosterReadFaults[] = {
    {"a folder", nullptr, "groupdeal: quelm.txt:1: cannot read the entry count: Is a directory\n",
     "Windows will not open a folder as a file, so there this roster is one that cannot be opened"},
    {"a link to a folder", "elsewhere", "groupdeal: quelm.txt:1: cannot read the entry count: Is a directory\n",
     "the roster is a Linux symbolic link, which a Windows program does not have"},
    // The reader's own memory at address 0: opens, and every read fails.
    {"a link to unmapped memory", "/proc/self/mem",
     "groupdeal: quelm.txt:1: cannot read the entry count: Input/output error\n",
     "the roster is a link to /proc/self/mem, and Windows has no /proc"},
};

class RosterReadFaults : public Faults, public testing::WithParamInterface<RosterReadFault> {};

TEST_P(RosterReadFaults, RefusedWithTheReadErrorAndNoGroupFileTouched) {
    const RosterReadFault& fault = GetParam();
    if (programIsWindows()) {
        GTEST_SKIP() << fault.windowsLacks;
    }
    ScratchFolder folder;
    Files expected = {{"A.txt", "kept\r\n"}, {"P.txt", "kept too"}};
    for (const auto& file : expected) {
        folder.write(file.first, file.second);
    }
    if (fault.linkTarget == nullptr) {
        folder.makeFolder("quelm.txt");
    } else {
        folder.makeFolder("elsewhere");
        expected["elsewhere"] = "<folder>";
        folder.makeLink("quelm.txt", fault.linkTarget);
    }
    ProgramResult result = runGuarded(folder);
    expectCleanEnd(result, 2, fault.standardError);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(filesIn(folder), expected);
}

// --- a standard output that takes nothing ------------------------------------

class UnopenedRosterOutputFaults : public Faults, public testing::WithParamInterface<const char*> {};

TEST_P(UnopenedRosterOutputFaults, ExitCodeOneAndNothingElse) {
    ScratchFolder folder;
    folder.write("A.txt", "kept");
    ProgramResult result = runGuarded(folder, GetParam());
    expectCleanEnd(result, 1, "");
    EXPECT_EQ(filesIn(folder), (Files{{"A.txt", "kept"}}));
}

// --- rosters far longer than the header asks for -----------------------------

// Writes the roster straight to the file, `repeat` times `body` after
// `head`, so that a roster of a hundred megabytes is never held whole.
void writeLongRoster(const ScratchFolder& folder, const Bytes& head, const Bytes& body, int repeat, const Bytes& tail) {
    std::ofstream out(folder.pathOf("quelm.txt"), std::ios::binary | std::ios::trunc);
    out << head;
    for (int k = 0; k < repeat; ++k) {
        out << body;
    }
    out << tail;
    out.close();
    ASSERT_TRUE(out) << "cannot write the long roster";
}

TEST_F(Faults, TenMillionSurplusLinesAreNeverRead) {
    // 10^7 surplus lines of 10 bytes: 100 MB after the ten entries.
    constexpr int kLinesPerBlock = 100000;
    Bytes block;
    for (int k = 0; k < kLinesPerBlock; ++k) {
        block += "#surplus!\n";
    }
    ScratchFolder folder;
    writeLongRoster(folder, rosterOf(10, 3, 5), block, 10000000 / kLinesPerBlock, "");
    ProgramResult result = runGuarded(folder);
    expectCleanEnd(result, 0, "");
    EXPECT_EQ(filesIn(folder), dealtGroups(10, 3, 5));
}

TEST_F(Faults, CarriageReturnsBeyondTheReadWindowAreDropped) {
    // Megabytes of CR before the header and inside an entry line: every read
    // of the window shrinks to little or nothing once the CRs are dropped,
    // and the lines still come out whole.
    const Bytes crs(kRosterWindowBytes + 4321, '\r');
    Bytes entries;
    for (int i = 0; i < 10; ++i) {
        Bytes line = entryLine(i, 5);
        entries += i == 4 ? line.substr(0, 7) + crs + crs + line.substr(7) : line;
    }
    ScratchFolder folder;
    folder.write("quelm.txt", crs + rosterHeader(10, 3) + entries);
    ProgramResult result = runGuarded(folder);
    expectCleanEnd(result, 0, "");
    EXPECT_EQ(filesIn(folder), dealtGroups(10, 3, 5));
}

// --- a FIFO roster that never ends -------------------------------------------

// Feeds a FIFO from a thread: waits for the program to open it, writes
// `roster` in odd-sized pieces, then either keeps the pipe open and silent
// or keeps writing surplus lines, until the program has gone or stop().
class FifoWriter {
public:
    FifoWriter(std::string path, Bytes roster, bool keepWriting)
        : path_(std::move(path)), roster_(std::move(roster)), keepWriting_(keepWriting),
          thread_([this] { feed(); }) {}
    ~FifoWriter() { stop(); }
    FifoWriter(const FifoWriter&) = delete;
    FifoWriter& operator=(const FifoWriter&) = delete;

    void stop() {
        stopped_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    bool wroteRoster() const { return wroteRoster_; }

private:
    void feed() {
        // The program's end of the pipe closes while this thread may still
        // write: the write must fail with EPIPE, not end the tests. Blocking
        // the signal in this thread alone leaves the program, forked from
        // the main thread, with the usual disposition.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        int fd = -1;
        // Non-blocking, so that a program that never opens the FIFO cannot
        // hold the test; ENXIO means no reader yet.
        while (!stopped_ && (fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
            if (errno != ENXIO) {
                return;
            }
            usleep(1000);
        }
        if (fd < 0) {
            return;
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        constexpr size_t kPiece = 4093;
        wroteRoster_ = writeAll(fd, roster_, kPiece);
        const Bytes surplus = "#surplus, never to be read\n";
        while (!stopped_ && wroteRoster_) {
            if (keepWriting_) {
                // Blocks while the pipe is full; ends with EPIPE once the
                // program has closed its end.
                if (!writeAll(fd, surplus, surplus.size())) {
                    break;
                }
            } else {
                usleep(1000);
            }
        }
        close(fd);
    }

    static bool writeAll(int fd, const Bytes& bytes, size_t piece) {
        for (size_t at = 0; at < bytes.size();) {
            size_t length = std::min(piece, bytes.size() - at);
            ssize_t wrote = write(fd, bytes.data() + at, length);
            if (wrote < 0 && errno == EINTR) {
                continue;
            }
            if (wrote <= 0) {
                return false;
            }
            at += static_cast<size_t>(wrote);
        }
        return true;
    }

    std::string path_;
    Bytes roster_;
    bool keepWriting_;
    std::atomic<bool> stopped_{false};
    std::atomic<bool> wroteRoster_{false};
    std::thread thread_;
};

class FifoRosters : public Faults, public testing::WithParamInterface<bool> {};

TEST_P(FifoRosters, ReadsOnlyTheLinesItNeedsAndFinishes) {
    if (programIsWindows()) {
        GTEST_SKIP() << "the roster is a FIFO, which a Windows program does not have";
    }
    // 1000 entries of about 100 bytes: more than a pipe holds, so lines
    // arrive split across reads.
    constexpr size_t kNameWidth = 90;
    ScratchFolder folder;
    ASSERT_EQ(mkfifo(folder.pathOf("quelm.txt").c_str(), 0644), 0);
    FifoWriter writer(folder.pathOf("quelm.txt"), rosterOf(1000, 100, kNameWidth), GetParam());
    ProgramResult result = runGuarded(folder);
    writer.stop();
    EXPECT_TRUE(writer.wroteRoster());
    expectCleanEnd(result, 0, "");
    EXPECT_EQ(filesIn(folder), dealtGroups(1000, 100, kNameWidth));
}

// --- a run that hangs ---------------------------------------------------------

TEST_F(Faults, AHungRunIsKilledAtItsLimitAndFailsTheTest) {
    // A FIFO roster that nobody ever writes to: opening it waits for a
    // writer forever. The runner must kill the run at its limit and fail
    // the test with a message that says so, instead of holding the suite.
    if (programIsWindows()) {
        GTEST_SKIP() << "the roster is a FIFO, which a Windows program does not have";
    }
    ScratchFolder folder;
    ASSERT_EQ(mkfifo(folder.pathOf("quelm.txt").c_str(), 0644), 0);
    ProgramOptions options;
    options.timeoutSeconds = 1;
    ProgramResult result;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_NONFATAL_FAILURE(result = runProgram(folder, options), "was still running after 1 s, the limit for one run");
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.signal, SIGKILL);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(filesIn(folder), Files{});
}

std::string testName(const char* text) {
    std::string name;
    for (const char* at = text; *at != '\0'; ++at) {
        name += std::isalnum(static_cast<unsigned char>(*at)) != 0 ? *at : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Faults, GroupFileFaults, testing::ValuesIn(kGroupFileFaults),
                         [](const testing::TestParamInfo<GroupFileFault>& info) { return testName(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Faults, RosterReadFaults, testing::ValuesIn(kRosterReadFaults),
                         [](const testing::TestParamInfo<RosterReadFault>& info) { return testName(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Faults, UnopenedRosterOutputFaults, testing::Values("closed", "/dev/full"),
                         [](const testing::TestParamInfo<const char*>& info) { return testName(info.param); });
INSTANTIATE_TEST_SUITE_P(Faults, FifoRosters, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "WriterKeepsWriting" : "WriterStaysSilent");
});

}  // namespace
