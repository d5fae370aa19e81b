#include "kit/text/ThreadCLocale.h"

namespace kit::text {

ThreadCLocale::ThreadCLocale()
    : cLocale_(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))),
      previous_(cLocale_ ? uselocale(cLocale_) : static_cast<locale_t>(nullptr)) {}

ThreadCLocale::~ThreadCLocale() {
    if (!cLocale_) return;
    uselocale(previous_);
    freelocale(cLocale_);
}

}  // namespace kit::text
