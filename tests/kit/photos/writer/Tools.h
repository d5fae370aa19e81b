// The independent readers and makers the writer's tests rely on: exiftool and ffmpeg, run as
// child processes. Blocking; any thread.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "kit/photos/writer/MetadataWriter.h"

namespace writer_test {

struct ToolRun {
    int exitCode = -1;
    std::string out;
};

// Runs argv[0] from PATH with stdin closed; stderr goes to the test log.
ToolRun run(const std::vector<std::string>& argv);

// `exiftool -j -G -n` of one file: group-qualified tag names to values.
nlohmann::json tagsOf(const std::filesystem::path& file);
// `exiftool -j -a -G1 -u -n`: every tag, unknown and duplicate ones included, by its specific
// group (GPS, XMP-exif, Keys, UserData...), so that nothing a reader could find is hidden.
nlohmann::json everyTagOf(const std::filesystem::path& file);
// The same for many files in one exiftool run, keyed by file name.
std::vector<nlohmann::json> tagsOfAll(const std::vector<std::filesystem::path>& files);

// Tags that describe the file rather than its contents (name, size, dates, permissions), by
// either group family.
nlohmann::json withoutFileTags(nlohmann::json tags);
// Tags whose name contains any of `parts` removed.
nlohmann::json without(nlohmann::json tags, const std::vector<std::string>& parts);

// Decoded frames as raw RGB (images) or per-frame checksums (video), through ffmpeg.
std::string pixelsOf(const std::filesystem::path& file);

std::string bytesOf(const std::filesystem::path& file);

// A small test-pattern image or video in the format the extension names (HEIC only when
// canMakeHeic()).
void makeMedia(const std::filesystem::path& file);
bool canMakeHeic();

// A private folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::vector<std::string> namesIn(const std::filesystem::path& folder);
mode_t modeOf(const std::filesystem::path& file);

// Tags as a camera and an earlier tool leave them: make and model, a capture date, an old GPS
// fix in EXIF and XMP, keywords (IPTC where the format has it).
void tagLikeACamera(const std::filesystem::path& file);

// Whether any tag names a coordinate.
bool mentionsLocation(const nlohmann::json& tags);

template <class T>
const kit::photos::WriteError* errorOf(const kit::photos::WriteResult<T>& result) {
    return std::get_if<kit::photos::WriteError>(&result);
}

template <class T>
std::string describe(const kit::photos::WriteResult<T>& result) {
    const auto* error = errorOf(result);
    return error ? error->localizedDescription : std::string("ok");
}

}  // namespace writer_test
