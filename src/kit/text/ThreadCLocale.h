// For the length of a scope the calling thread reads and writes numbers as the C locale does,
// whatever the process's locale. For libraries that format or parse numbers with the C library
// themselves (ffmpeg's muxers read ISO 6709 text with strtod). Affects no other thread.
#pragma once

#include <locale.h>

namespace kit::text {

class ThreadCLocale {
public:
    ThreadCLocale();
    ~ThreadCLocale();
    ThreadCLocale(const ThreadCLocale&) = delete;
    ThreadCLocale& operator=(const ThreadCLocale&) = delete;

private:
    locale_t previous_;  // null when the C locale could not be made
};

}  // namespace kit::text
