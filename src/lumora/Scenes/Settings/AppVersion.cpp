/*
 * Turns the build's version macros into optionals; a macro the build leaves undefined falls back
 * to an empty string, which reads as none.
 */
#include "lumora/Scenes/Settings/AppVersion.h"

#ifndef LUMORA_SHORT_VERSION
#define LUMORA_SHORT_VERSION ""
#endif
#ifndef LUMORA_BUILD_VERSION
#define LUMORA_BUILD_VERSION ""
#endif

namespace {

std::optional<std::string> nonEmpty(const char* text) {
    if (!text || !*text) return std::nullopt;
    return std::string(text);
}

}  // namespace

std::optional<std::string> appShortVersion() {
    return nonEmpty(LUMORA_SHORT_VERSION);
}

std::optional<std::string> appBuildVersion() {
    return nonEmpty(LUMORA_BUILD_VERSION);
}
