/*
 * Runs exiftool on one file through a shell pipe and returns the first JSON object it prints, or
 * null on any failure.
 */
#include "ExifTool.h"

#include <cstdio>
#include <string>

namespace kit::photos::testing {

nlohmann::json exifToolTags(const std::filesystem::path& file) {
    // Single-quotes the path for the shell, writing each embedded quote as close, escaped quote,
    // reopen, so the name reaches exiftool as one argument.
    std::string quoted = "'";
    for (char c : file.string()) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += "'";
    const std::string command = "exiftool -j -n -G " + quoted + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return nullptr;
    std::string out;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    if (::pclose(pipe) != 0) return nullptr;
    auto parsed = nlohmann::json::parse(out, nullptr, false);
    if (!parsed.is_array() || parsed.empty()) return nullptr;
    return parsed[0];
}

}  // namespace kit::photos::testing
