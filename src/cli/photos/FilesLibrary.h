// The photo library a photo command works on: the folders of the files it names, indexed by the
// app's own library code, with the app's assets processor for edits. Blocking; use it from one
// thread (the library runs its own thread behind it).
#pragma once

#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Command.h"
#include "kit/photos/PhotoLibrary.h"
#include "lumora/Platform/AssetsProcessor/AssetsProcessorUseCases.h"
#include "rx/Completable.h"

namespace cli {

// The editing use cases the app's scenes use, over one assets processor.
class EditingUseCases final : public SetLocationForAssetsFromHolder,
                              public SetCreationDateForAssetsFromHolder,
                              public CopyAssetsWithoutLocationFromHolder {
public:
    explicit EditingUseCases(std::shared_ptr<AssetsProcessorRepositoryType> processor)
        : processor_(std::move(processor)) {}
    std::shared_ptr<AssetsProcessorRepositoryType> assetsProcessor() const override {
        return processor_;
    }

private:
    std::shared_ptr<AssetsProcessorRepositoryType> processor_;
};

class FilesLibrary {
public:
    // Grants `folders` as the whole library and returns once they are indexed, with their
    // subfolders; given `files`, only those are read.
    explicit FilesLibrary(const std::vector<std::filesystem::path>& folders,
                          std::optional<std::vector<std::filesystem::path>> files = std::nullopt);
    ~FilesLibrary();
    FilesLibrary(const FilesLibrary&) = delete;
    FilesLibrary& operator=(const FilesLibrary&) = delete;

    // The assets directly in `folder`, by path.
    std::map<std::string, kit::photos::Asset> assetsIn(const std::filesystem::path& folder) const;

    kit::photos::PhotoLibrary& library() { return *library_; }
    const std::shared_ptr<kit::photos::PhotoLibrary>& sharedLibrary() const { return library_; }
    bool granted() const { return granted_; }
    EditingUseCases& editing() { return *editing_; }

private:
    std::filesystem::path indexFolder_;
    std::shared_ptr<kit::photos::PhotoLibrary> library_;
    std::unique_ptr<EditingUseCases> editing_;
    bool granted_ = false;
};

// The files a command names, as assets of the library made of their folders.
struct Selection {
    std::unique_ptr<FilesLibrary> library;  // none when no named file exists
    std::vector<std::string> names;
    // For each name, in order: its asset, or the reason it is not one.
    std::vector<std::variant<kit::photos::Asset, std::string>> assets;
};
Selection selectFiles(std::vector<std::string> names);

// Calls `each` for every named file that is an asset, in order, and reports every other file as
// a failure of `command`. `each` returns false when it failed that file (and reported it).
// True when every file succeeded.
bool forEachAsset(
    const Command& command, const Selection& selection,
    const std::function<bool(const std::string& name, const kit::photos::Asset& asset)>& each);

// For a file named on the command line: its absolute, symlink-free path, or why there is none.
std::variant<std::filesystem::path, std::string> existingFile(const std::string& file);

// A stream subscribed to, whose end can be waited for.
class Running {
public:
    explicit Running(const rx::Completable& work);
    Running(Running&&) = default;
    Running& operator=(Running&&) = default;
    // Waits for the stream to end; its failure, if any. Once.
    std::optional<rx::Error> wait();

private:
    std::future<std::optional<rx::Error>> done_;
    rx::Disposable subscription_;
};

inline Running start(const rx::Completable& work) {
    return Running(work);
}

// Waits for the stream to end; its failure, if any.
std::optional<rx::Error> waitFor(const rx::Completable& work);

}  // namespace cli
