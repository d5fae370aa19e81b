/*
 * Stores each JPEG as "<name>.jpg" in a folder that the provider supplies on every call. Every
 * operation passes through fileFor, which refuses names that are not plain and turns a failing or
 * empty folder into a PlatformError. Loading fails only for those errors and treats unreadable or
 * non-JPEG files as absent. Saving and deleting log every failure instead of passing it on.
 */
#include "lumora/Platform/ImageStore/ImageStore.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "di/Container.h"
#include "kit/services/XdgDirs.h"
#include "lumora/Logger/SLogger.h"
#include "lumora/Models/PlatformError.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kErrorDomain = "LumoraImageStoreErrorDomain";

PlatformError errorFrom(const std::error_code& code) {
    return PlatformError(kErrorDomain, code.value(), code.message());
}

bool isJpeg(const JpegData& data) {
    // Only the first three bytes are checked, the marker every JPEG file opens with; anything
    // shorter counts as no JPEG.
    return data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

}  // namespace

ImageStore::ImageStore() : ImageStore([] { return kit::services::appDataDir() / "images"; }) {}

ImageStore::ImageStore(FolderProvider folder) : folder_(std::move(folder)) {}

bool ImageStore::isPlainName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

fs::path ImageStore::fileFor(const std::string& name) const {
    if (!isPlainName(name)) {
        throw PlatformError(kErrorDomain, static_cast<std::int64_t>(std::errc::invalid_argument),
                            "Not a plain file name: \"" + name + "\"");
    }
    fs::path folder;
    try {
        // Any exception from the provider becomes a PlatformError, the only type the callers
        // catch.
        folder = folder_();
    } catch (const std::exception& error) {
        throw PlatformError(kErrorDomain, static_cast<std::int64_t>(std::errc::io_error),
                            error.what());
    }
    if (folder.empty()) {
        throw PlatformError(kErrorDomain, static_cast<std::int64_t>(std::errc::io_error),
                            "No folder for images");
    }
    // For example, name "home" in folder "/d/images" gives "/d/images/home.jpg".
    return folder / (name + ".jpg");
}

rx::Single<std::optional<JpegData>> ImageStore::loadImage(const std::string& name) const {
    using Result = rx::Single<std::optional<JpegData>>;
    // The store is copied into the closure, folder provider included, so the deferred read does
    // not depend on this object still existing at subscription.
    return Result::deferred([self = *this, name]() -> Result {
        fs::path file;
        try {
            file = self.fileFor(name);
        } catch (const PlatformError& error) {
            return Result::error(std::make_exception_ptr(error));
        }
        std::ifstream in(file, std::ios::binary);
        // A file that cannot be opened, including a missing one, gives an absent image, not a
        // failure.
        if (!in) return Result::just(std::nullopt);
        JpegData data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A read error or bytes that do not start like a JPEG also give absent, so an empty or
        // damaged file is never returned.
        if (in.bad() || !isJpeg(data)) return Result::just(std::nullopt);
        return Result::just(std::move(data));
    });
}

rx::Completable ImageStore::saveImage(const JpegData& image, const std::string& name) const {
    try {
        const fs::path file = fileFor(name);
        std::error_code ec;
        // The folder may not exist yet; create_directories makes it and any parents, and leaves ec
        // clear when they already exist.
        fs::create_directories(file.parent_path(), ec);
        if (ec) throw errorFrom(ec);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()),
                  static_cast<std::streamsize>(image.size()));
        // Closing flushes the buffer, so checking the stream afterwards also catches failures that
        // only appear at the flush.
        out.close();
        if (!out)
            throw PlatformError(kErrorDomain, static_cast<std::int64_t>(std::errc::io_error),
                                "Cannot write " + file.string());
    } catch (const PlatformError& error) {
        SLogger::error([&] { return "saveImage failed due to: " + error.localizedDescription; });
    }
    return rx::Completable::empty();
}

void ImageStore::deleteImage(const std::string& name) const {
    try {
        const fs::path file = fileFor(name);
        std::error_code ec;
        // remove returns false without an error when nothing was there; that case becomes a
        // no-such-file error so it is logged too.
        if (!fs::remove(file, ec) && !ec) {
            ec = std::make_error_code(std::errc::no_such_file_or_directory);
        }
        if (ec) throw errorFrom(ec);
    } catch (const PlatformError& error) {
        SLogger::error([&] { return "deleteImage failed due to: " + error.localizedDescription; });
    }
}

void registerImageStore(di::Container& container) {
    container
        .registerFactory<ImageStore>(di::Scope::container,
                                     [](di::Resolver&) { return std::make_shared<ImageStore>(); })
        .implements<ImageStoreType>();
}
