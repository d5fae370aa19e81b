// The independent readers and makers the writer's tests rely on: exiftool and ffmpeg, run as
// child processes. Blocking; any thread.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace writer_test {

struct ToolRun {
    int exitCode = -1;
    std::string out;
};

// Runs argv[0] from PATH with stdin closed; stderr goes to the test log.
ToolRun run(const std::vector<std::string>& argv);

// `exiftool -j -G -n` of one file: group-qualified tag names to values.
nlohmann::json tagsOf(const std::filesystem::path& file);
// The same for many files in one exiftool run, keyed by file name.
std::vector<nlohmann::json> tagsOfAll(const std::vector<std::filesystem::path>& files);

// Tags that describe the file rather than its contents (name, size, dates, permissions).
nlohmann::json withoutFileTags(nlohmann::json tags);
// Tags whose name contains any of `parts` removed.
nlohmann::json without(nlohmann::json tags, const std::vector<std::string>& parts);

// Decoded frames as raw RGB (images) or per-frame checksums (video), through ffmpeg.
std::string pixelsOf(const std::filesystem::path& file);

std::string bytesOf(const std::filesystem::path& file);

// A small test-pattern image or video in the format the extension names.
void makeMedia(const std::filesystem::path& file);

}  // namespace writer_test
