/*
 * Classifies files handed in from outside. describe stats, opens and probes each file once for a
 * link-safe name, a capture date and a media kind; sortDroppedFiles buckets the results by kind
 * and by whether the resolved path lies under a resolved library folder; droppedFilesMessage turns
 * the rejected buckets into localized text.
 */
#include "lumora/Library/SharedFiles.h"

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <system_error>

#include "kit/photos/detail/MediaProbe.h"
#include "kit/ui/Strings.h"

namespace fs = std::filesystem;

namespace {

// namesOf lists this many names, then a localized count of the rest.
constexpr std::size_t kNamesShown = 3;

// Seconds and nanoseconds to whole milliseconds: 1 s and 500000000 ns give 1500.
std::int64_t modificationMs(const struct stat& info) {
    return (static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec) /
           1'000'000;
}

fs::path realPath(const fs::path& path) {
    std::error_code error;
    fs::path real = fs::weakly_canonical(path, error);
    // When the path cannot be resolved, falls back to lexical normalization so the comparison
    // still runs.
    return error ? path.lexically_normal() : real;
}

// Compares whole components, not text: under folder /p/lib, /p/lib/a.jpg is inside and
// /p/library/a.jpg is not; /p/lib itself is not inside, since a further component is required.
bool isInside(const fs::path& file, const fs::path& folder) {
    auto f = file.begin();
    for (auto part = folder.begin(); part != folder.end(); ++part, ++f) {
        if (part->empty()) continue;  // the trailing "" of "folder/"
        if (f == file.end() || *f != *part) return false;
    }
    return f != file.end();
}

std::string namesOf(const std::vector<fs::path>& files) {
    std::string names;
    for (std::size_t i = 0; i < files.size() && i < kNamesShown; ++i) {
        if (!names.empty()) names += ", ";
        names += files[i].filename().string();
    }
    if (files.size() > kNamesShown) {
        names += ' ';
        names += kit::ui::localizedFormat("DROP_AND_MORE",
                                          static_cast<std::int64_t>(files.size() - kNamesShown));
    }
    return names;
}

struct Described {
    std::optional<SharedImageInfo> info;
    kit::photos::MediaType type = kit::photos::MediaType::unknown;
};

// One read of the file gives both its descriptor and its kind.
Described describe(const fs::path& file, std::string* error) {
    const auto fail = [error](std::string reason) -> Described {
        if (error) *error = std::move(reason);
        // An empty Described has no info and an unknown type, so sortDroppedFiles files it under
        // notMedia.
        return {};
    };
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return fail("no such file");
    if (!S_ISREG(info.st_mode)) return fail("not a regular file");
    if (!std::ifstream(file, std::ios::binary)) return fail("cannot be read");

    // The stem drops only the last extension: "IMG.1.jpg" gives "IMG.1".
    const std::string name = file.stem().string();
    // The link separates descriptors with "," and name from date with "*".
    if (name.empty() || name.find_first_of("*,") != std::string::npos) {
        return fail("its name cannot be carried in a lumora:// link (it holds ',' or '*')");
    }
    // The sidecar sits beside the file with .xmp appended, e.g. photo.jpg.xmp.
    fs::path sidecar = file;
    sidecar += ".xmp";
    const auto probed = kit::photos::detail::probe(file, sidecar);
    const std::int64_t ms = probed.creationMs.value_or(modificationMs(info));
    return {
        SharedImageInfo{name, std::chrono::system_clock::time_point(std::chrono::milliseconds(ms))},
        probed.kind.type};
}

}  // namespace

std::optional<SharedImageInfo> sharedImageInfo(const fs::path& file, std::string* error) {
    return describe(file, error).info;
}

DroppedFiles sortDroppedFiles(const std::vector<fs::path>& files,
                              const std::vector<fs::path>& libraryFolders) {
    std::vector<fs::path> folders;
    folders.reserve(libraryFolders.size());
    // Folders are resolved once, before the loop, rather than for every file.
    for (const fs::path& folder : libraryFolders) folders.push_back(realPath(folder));

    DroppedFiles dropped;
    for (const fs::path& file : files) {
        Described described = describe(file, nullptr);
        const bool media = described.type == kit::photos::MediaType::image ||
                           described.type == kit::photos::MediaType::video;
        // Unreadable files and names that cannot travel in a link go to notMedia too.
        if (!media || !described.info) {
            dropped.notMedia.push_back(file);
            continue;
        }
        const fs::path real = realPath(file);
        bool inside = false;
        for (const fs::path& folder : folders) inside = inside || isInside(real, folder);
        // Rejected files keep the path as dropped, not the resolved one, so messages name what the
        // user dropped.
        if (inside)
            dropped.images.push_back(std::move(*described.info));
        else
            dropped.outsideLibrary.push_back(file);
    }
    return dropped;
}

std::optional<std::string> droppedFilesMessage(const DroppedFiles& dropped) {
    std::string message;
    const auto add = [&message](const char* key, const std::vector<fs::path>& files) {
        if (files.empty()) return;
        if (!message.empty()) message += "\n\n";
        message += kit::ui::localizedFormat(key, static_cast<std::int64_t>(files.size()));
        message += "\n";
        message += namesOf(files);
    };
    add("DROP_OUTSIDE_LIBRARY", dropped.outsideLibrary);
    add("DROP_NOT_MEDIA", dropped.notMedia);
    // No message when nothing was rejected, including an empty drop.
    if (message.empty()) return std::nullopt;
    return message;
}
