/*
 * Builds a throwaway photo library over the folders of the named files and turns each name into an
 * asset of it or a reason. selectFiles resolves the names and builds one FilesLibrary over their
 * distinct parent folders. That library grants itself access, indexes only the named files and
 * waits until done. Each path is then matched to an asset. forEachAsset replays that result in
 * name order, and Running turns an rx stream into a blocking wait. The index lives in a temporary
 * folder that is removed when the library is destroyed.
 */
#include "photos/FilesLibrary.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <stdexcept>

#include "Command.h"

namespace cli {
namespace {

namespace fs = std::filesystem;
using kit::photos::Asset;

}  // namespace

// The index lives in a private folder that goes with the command. The app's index in the data
// dir holds the user's grant and the identifiers the app has handed out; a command that names
// other folders must change neither, and commands may run side by side. The app still sees every
// edit: its own index follows the files by size and time.
FilesLibrary::FilesLibrary(const std::vector<fs::path>& folders,
                           std::optional<std::vector<fs::path>> files) {
    // mkdtemp replaces XXXXXX with a unique suffix and creates the folder; a failure throws with
    // the system's reason.
    std::string pattern = (fs::temp_directory_path() / "lumora-cli-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a folder for the index in " +
                                 fs::temp_directory_path().string() + ": " + std::strerror(errno));
    }
    indexFolder_ = pattern;

    kit::photos::PhotoLibraryOptions options;
    options.databaseFile = indexFolder_ / "library.sqlite";
    // A command reads the folders once, just now; following them would only cost watches.
    options.watchFolders = false;
    // A file named in a folder of thousands costs one file's indexing, not the folder's.
    if (files) {
        // Sorted so the filter can binary-search; the paths compare in the canonical form
        // existingFile produced.
        std::sort(files->begin(), files->end());
        options.onlyFiles = [files = std::move(*files)](const fs::path& file) {
            return std::binary_search(files.begin(), files.end(), file);
        };
    }
    const kit::photos::FolderGrant grant{kit::photos::FolderGrant::Scope::wholeLibrary, folders};
    // The first folder stands as the pictures folder; with none, the index folder does.
    options.picturesFolder = folders.empty() ? indexFolder_ : folders.front();
    // The prompt answers at once with the grant for every folder, so no one is asked.
    options.prompt = [grant](std::function<void(kit::photos::FolderGrant)> reply) { reply(grant); };
    library_ = std::make_shared<kit::photos::PhotoLibrary>(std::move(options));

    // Blocks until the authorization callback fires; granted_ is true only for authorized.
    std::promise<kit::photos::AuthorizationStatus> answered;
    library_->requestAuthorization(
        [&answered](kit::photos::AuthorizationStatus status) { answered.set_value(status); });
    granted_ = answered.get_future().get() == kit::photos::AuthorizationStatus::authorized;
    library_->waitUntilIndexed();
    editing_ = std::make_unique<EditingUseCases>(std::make_shared<AssetsProcessor>(library_));
}

// The editing use cases go first because their processor shares the library; the index folder goes
// last, and a failure to remove it is ignored.
FilesLibrary::~FilesLibrary() {
    editing_.reset();
    library_.reset();
    std::error_code ec;
    fs::remove_all(indexFolder_, ec);
}

std::variant<fs::path, std::string> existingFile(const std::string& file) {
    std::error_code ec;
    // canonical fails for a missing file, and its message becomes the reason.
    fs::path path = fs::canonical(file, ec);
    if (ec) return ec.message();
    if (fs::is_directory(path, ec)) return std::string("is a folder, not a file");
    if (!fs::is_regular_file(path, ec)) return std::string("is not a regular file");
    return path;
}

std::map<std::string, Asset> FilesLibrary::assetsIn(const fs::path& folder) const {
    std::map<std::string, Asset> byPath;
    const auto albums = library_->fetchAssetCollections(
        kit::photos::CollectionType::album, kit::photos::CollectionSubtype::albumRegular);
    for (const auto& album : albums.objects()) {
        // Only the album for exactly this folder counts, so assets in its subfolders are left out.
        if (album.folder != folder) continue;
        library_->fetchAssets(album).enumerate([&](const Asset& asset, std::size_t) {
            byPath.emplace(asset.path.string(), asset);
            return true;
        });
    }
    return byPath;
}

bool forEachAsset(const Command& command, const Selection& selection,
                  const std::function<bool(const std::string&, const kit::photos::Asset&)>& each) {
    bool succeeded = true;
    for (std::size_t i = 0; i < selection.names.size(); ++i) {
        const std::string& name = selection.names[i];
        if (const auto* asset = std::get_if<kit::photos::Asset>(&selection.assets[i])) {
            // each runs before the &&, so every file is visited even after a failure.
            succeeded = each(name, *asset) && succeeded;
        } else {
            reportFailure(command, name, std::get<std::string>(selection.assets[i]));
            succeeded = false;
        }
    }
    return succeeded;
}

Selection selectFiles(std::vector<std::string> names) {
    Selection selection;
    selection.names = std::move(names);
    std::vector<std::variant<fs::path, std::string>> paths;
    std::vector<fs::path> folders;
    std::vector<fs::path> files;
    for (const std::string& name : selection.names) {
        paths.push_back(existingFile(name));
        if (const auto* path = std::get_if<fs::path>(&paths.back())) {
            files.push_back(*path);
            const fs::path folder = path->parent_path();
            // Distinct folders keep first-seen order, so the first named file's folder becomes the
            // pictures folder.
            if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
                folders.push_back(folder);
            }
        }
    }
    if (!folders.empty()) selection.library = std::make_unique<FilesLibrary>(folders, files);

    std::map<std::string, Asset> byPath;
    // Assets are looked up only when access was granted; otherwise every existing file gets the
    // folder reason below.
    if (selection.library && selection.library->granted()) {
        for (const fs::path& folder : folders) byPath.merge(selection.library->assetsIn(folder));
    }
    for (const auto& path : paths) {
        if (const auto* reason = std::get_if<std::string>(&path)) {
            selection.assets.emplace_back(*reason);
        } else if (!selection.library->granted()) {
            selection.assets.emplace_back(std::string("its folder cannot be read"));
        } else if (const auto found = byPath.find(std::get<fs::path>(path).string());
                   found != byPath.end()) {
            selection.assets.emplace_back(found->second);
        } else {
            // Hidden files, XMP sidecars and whatever is no photo or video are never assets.
            selection.assets.emplace_back(
                std::string("is not a photo or video of the library (or is hidden)"));
        }
    }
    return selection;
}

Running::Running(const rx::Completable& work) {
    // The promise is shared with both callbacks, so either can fulfil it whenever the stream ends.
    auto done = std::make_shared<std::promise<std::optional<rx::Error>>>();
    done_ = done->get_future();
    subscription_ = work.subscribe([done] { done->set_value(std::nullopt); },
                                   [done](rx::Error error) { done->set_value(std::move(error)); });
}

std::optional<rx::Error> Running::wait() {
    return done_.get();
}

// The temporary Running waits before it is destroyed, so the subscription lasts until the stream
// ends.
std::optional<rx::Error> waitFor(const rx::Completable& work) {
    return Running(work).wait();
}

}  // namespace cli
