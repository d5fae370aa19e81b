// The version of this build of Lumora, as the build system stamped it. Any thread.
#pragma once

#include <optional>
#include <string>

// The release number ("0.1.0"); none when the build did not say.
std::optional<std::string> appShortVersion();
// The build number; none unless the build was given one (LUMORA_BUILD_VERSION).
std::optional<std::string> appBuildVersion();
