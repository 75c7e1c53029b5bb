// The clock of the test build of groupdeal that sanitized test runs use.
//
// That build is the program's own objects linked with -Wl,--wrap=time: the
// program's one call of time() comes here, and nothing else in the process
// is touched. A sanitized program must not run under libfaketime, which
// takes over clock_gettime for the whole process: the sanitizer's allocator
// reads that clock while it holds a lock, and libfaketime's first call looks
// symbols up with dlsym, which allocates and waits for that same lock.
//
// GROUPDEAL_PINNED_SECONDS gives the second to answer; without it the real
// clock answers, so the build still works as the program does.
#include <cerrno>
#include <cstdlib>
#include <ctime>

extern "C" {

time_t __real_time(time_t* out);  // NOLINT(bugprone-reserved-identifier): named by the linker's --wrap
time_t __wrap_time(time_t* out);  // NOLINT(bugprone-reserved-identifier)

time_t __wrap_time(time_t* out) {
    const char* pinned = std::getenv("GROUPDEAL_PINNED_SECONDS");
    if (pinned == nullptr || *pinned == '\0') {
        return __real_time(out);
    }
    errno = 0;
    char* end = nullptr;
    long long seconds = std::strtoll(pinned, &end, 10);
    if (errno != 0 || *end != '\0') {
        // A test that asks for an impossible second must not get a real one.
        std::abort();
    }
    auto answer = static_cast<time_t>(seconds);
    if (out != nullptr) {
        *out = answer;
    }
    return answer;
}

}  // extern "C"
