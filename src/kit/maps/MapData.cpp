/*
 * Finds a named map data file by probing an ordered list of folders and returning the first
 * regular file found there.
 */
#include "kit/maps/MapData.h"

#include <cstdlib>
#include <system_error>
#include <vector>

namespace kit::maps {

namespace {

std::filesystem::path executableDir() {
    std::error_code error;
    // /proc/self/exe exists only on Linux; elsewhere, or when reading it fails, the empty path
    // drops this candidate folder.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : exe.parent_path();
}

}  // namespace

std::optional<std::filesystem::path> mapDataFile(std::string_view name) {
    std::vector<std::filesystem::path> folders;
    if (const char* dir = std::getenv("LUMORA_DATA_DIR"); dir && *dir) folders.emplace_back(dir);
    if (const auto exe = executableDir(); !exe.empty())
        folders.push_back(exe.parent_path() / "share" / "lumora");
#ifdef LUMORA_BUILD_DATA_DIR
    folders.emplace_back(LUMORA_BUILD_DATA_DIR);
#endif
    for (const auto& folder : folders) {
        std::error_code error;
        // Errors from is_regular_file are ignored, so an unreadable folder just moves on to the
        // next one.
        const auto path = folder / name;
        if (std::filesystem::is_regular_file(path, error)) return path;
    }
    return std::nullopt;
}

}  // namespace kit::maps
