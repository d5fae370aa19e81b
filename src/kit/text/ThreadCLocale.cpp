#include "kit/text/ThreadCLocale.h"

namespace kit::text {

namespace {

// Made once and kept for the process: probing and writing switch to it for every file.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

}  // namespace

ThreadCLocale::ThreadCLocale()
    : previous_(cLocale() ? uselocale(cLocale()) : static_cast<locale_t>(nullptr)) {}

ThreadCLocale::~ThreadCLocale() {
    if (previous_) uselocale(previous_);
}

}  // namespace kit::text
