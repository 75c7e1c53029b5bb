// groupdeal: deals the entries of the roster "quelm.txt" at random into the
// group files "A.txt" to "P.txt" beside it. Arguments are ignored.
#include "run.h"

int main() {
    return runInWorkingDirectory();
}
