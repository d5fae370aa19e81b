// A private workspace for the gallery: its own settings and index folders, and folders of sample
// photos drawn in code, so rendering never reads or changes the user's library. Main thread.
#pragma once

#include <QTemporaryDir>
#include <filesystem>
#include <memory>
#include <vector>

#include "lumora/Platform/PhotoLibrary/AssetImageSource.h"

class AppDelegate;

namespace gallery {

class SampleLibrary {
public:
    // Points the XDG folders at a temporary folder and draws the sample photos.
    SampleLibrary();
    ~SampleLibrary();
    SampleLibrary(const SampleLibrary&) = delete;
    SampleLibrary& operator=(const SampleLibrary&) = delete;

    bool isValid() const { return directory_.isValid(); }
    // Holds every photo; "Trips" and "Garden" below it are its albums.
    std::filesystem::path root() const;
    std::filesystem::path folder(const char* name) const;

    // An app whose library is the given folders: whole (all of root()), limited to `folders`,
    // or declined. Each has an index of its own; the app lives as long as this object.
    enum class Access { whole, limited, declined };
    AppDelegate& app(Access access, std::vector<std::filesystem::path> folders = {});

    // Thumbnails drawn in code, as the editor would have loaded them.
    static std::vector<AssetImagePtr> thumbnails(std::size_t count);

private:
    QTemporaryDir directory_;
    std::vector<std::unique_ptr<AppDelegate>> apps_;
    int indexes_ = 0;
};

}  // namespace gallery
