// Replaces FILE with version FIRST, FIRST+1, ... for ever, each SIZE bytes of one letter, and
// prints each version's number once it is in place, so a test can kill it at a point its output
// chooses. With CUT_AFTER and CUT_BYTES, after CUT_AFTER versions no file of it may grow past
// CUT_BYTES: the kernel kills it (SIGXFSZ) in the middle of writing the next one.
#include <sys/resource.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "kit/files/DurableFile.h"

namespace {

int number(std::string_view text) {
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 6) {
        std::fprintf(stderr, "usage: %s FILE FIRST SIZE [CUT_AFTER CUT_BYTES]\n", argv[0]);
        return 2;
    }
    const std::string file = argv[1];
    const int first = number(argv[2]);
    const int size = number(argv[3]);
    const int cutAfter = argc == 6 ? number(argv[4]) : -1;
    for (int version = first;; ++version) {
        if (version - first == cutAfter) {
            const auto cut = static_cast<rlim_t>(number(argv[5]));
            const rlimit limit{cut, cut};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        const std::string bytes(static_cast<std::size_t>(size),
                                static_cast<char>('A' + version % 26));
        if (const int error = kit::files::writeFile(file, bytes, 0644)) {
            std::fprintf(stderr, "version %d: error %d\n", version, error);
            return 1;
        }
        std::printf("%d\n", version);
        std::fflush(stdout);
    }
}
