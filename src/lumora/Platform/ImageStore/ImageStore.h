// Keeps JPEG images as files under names chosen by the caller (the map snapshots of remembered
// places). Stateless; works synchronously on the calling thread (for loadImage, the subscribing
// one). Writers and readers of the same name at once get whatever the file system gives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rx/Completable.h"
#include "rx/Single.h"

namespace di {
class Container;
}

// The encoded bytes of a JPEG file.
using JpegData = std::vector<std::uint8_t>;

class ImageStoreType {
public:
    virtual ~ImageStoreType() = default;

    // Absent when there is no file of that name or it holds no JPEG; fails only when the name
    // is refused or the folder cannot be determined.
    virtual rx::Single<std::optional<JpegData>> loadImage(const std::string& name) const = 0;
    // Writes at the call, replacing any file of that name; the stream has already completed.
    // Failures are logged and otherwise ignored.
    virtual rx::Completable saveImage(const JpegData& image, const std::string& name) const = 0;
    // Failures, a missing file among them, are logged as "deleteImage failed due to: ...".
    virtual void deleteImage(const std::string& name) const = 0;
};

class ImageStore : public ImageStoreType {
public:
    // Finds the folder on each call: it may not exist yet and is created when saving.
    using FolderProvider = std::function<std::filesystem::path()>;

    // kit::services::appDataDir()/"images".
    ImageStore();
    explicit ImageStore(FolderProvider folder);

    rx::Single<std::optional<JpegData>> loadImage(const std::string& name) const override;
    rx::Completable saveImage(const JpegData& image, const std::string& name) const override;
    void deleteImage(const std::string& name) const override;

    // A plain file name: not empty, not "." or "..", no "/" and no NUL, so that no name can
    // reach outside the folder.
    static bool isPlainName(const std::string& name);

private:
    // The file of `name`: "<folder>/<name>.jpg". Throws PlatformError for a refused name or a
    // folder that cannot be determined.
    std::filesystem::path fileFor(const std::string& name) const;

    FolderProvider folder_;
};

// Container-wide ImageStore answering for ImageStoreType.
void registerImageStore(di::Container& container);
