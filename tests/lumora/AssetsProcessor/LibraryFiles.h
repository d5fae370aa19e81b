// Real files and a real photo library for the app's editing tests: JPEG and PNG made by Qt, a
// WAV written by hand, MP4 by ffmpeg, metadata set and read back by exiftool.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "kit/photos/PhotoLibrary.h"
#include "rx/Completable.h"
#include "support/PhotoFiles.h"

namespace editing_test {

namespace fs = std::filesystem;

bool haveTool(const std::string& name);

// Runs a command line; its standard output, or none when it exits non-zero.
std::optional<std::string> run(const std::string& command);

void writeImage(const fs::path& file, const char* format);  // "JPG" or "PNG"
void writeWav(const fs::path& file);
// False when ffmpeg is missing or fails.
bool writeVideo(const fs::path& file, const std::string& iso6709);
std::string bytesOf(const fs::path& file);

// exiftool -n -j -G of one file: group-qualified tag names to values.
nlohmann::json exifTags(const fs::path& file);
// The same for every file directly in `folder`, by file name, read in one run of exiftool.
std::map<std::string, nlohmann::json> exifTagsInFolder(const fs::path& folder);
bool hasTagContaining(const nlohmann::json& tags, const std::string& fragment);
// Sets tags with exiftool, e.g. {"-DateTimeOriginal=2020:01:02 03:04:05"}.
void setTags(const fs::path& file, const std::vector<std::string>& assignments);

using photo_files::localTime;

// The failure of a finished stream, or none; waits for the library's thread, not a clock.
std::optional<rx::Error> await(const rx::Completable& completable);

template <class E>
std::optional<E> errorAs(const std::optional<rx::Error>& error) {
    if (!error) return std::nullopt;
    try {
        std::rethrow_exception(*error);
    } catch (const E& e) {
        return e;
    } catch (...) {
        return std::nullopt;
    }
}

// A library over <temp>/Photos (and its subfolders), writing through the real metadata writer.
class LibraryFixture : public ::testing::Test {
protected:
    LibraryFixture();
    ~LibraryFixture() override;

    fs::path photos() const { return root_ / "Photos"; }
    fs::path root() const { return root_; }

    // Opens the library with the grant and waits until its folders are indexed.
    std::shared_ptr<kit::photos::PhotoLibrary> open(
        kit::photos::FolderGrant::Scope scope = kit::photos::FolderGrant::Scope::wholeLibrary);
    // Every asset of the library, oldest first.
    std::vector<kit::photos::Asset> allAssets() const;
    kit::photos::Asset assetNamed(const std::string& filename) const;
    std::vector<std::string> filesInPhotos() const;
    // Returns once every change handed to the library so far has been carried out: a list's
    // stream may fail before its other assets are done.
    void drain() const;

    std::shared_ptr<kit::photos::PhotoLibrary> library_;

private:
    fs::path root_;
};

}  // namespace editing_test
