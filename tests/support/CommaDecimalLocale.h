// Runs a scope the way a desktop with a decimal comma does: the process's C locale becomes
// German, as the application object makes it from LANG on such a desktop, so printf("%f") writes
// "0,5" and strtod stops at a point. The locale is built into the build tree by localedef, so the
// machine needs none installed. Not thread-safe: the C locale belongs to the whole process.
#pragma once

#include <clocale>
#include <cstdlib>
#include <string>

class CommaDecimalLocale {
public:
    CommaDecimalLocale() {
        if (const char* current = std::setlocale(LC_ALL, nullptr)) previous_ = current;
        ::setenv("LOCPATH", LUMORA_TEST_LOCALES, 1);
        active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr &&
                  std::string(std::localeconv()->decimal_point) == ",";
    }
    ~CommaDecimalLocale() {
        std::setlocale(LC_ALL, previous_.c_str());
        ::unsetenv("LOCPATH");
    }
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

    // False when the locale could not be made; a test then has nothing to show.
    bool active() const { return active_; }

private:
    std::string previous_ = "C";
    bool active_ = false;
};
