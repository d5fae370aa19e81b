// Where the library's edits meet the files: writes metadata into a file or makes a copy.
// Called on the library's queue, one call at a time; implementations block on file I/O.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "kit/photos/GeoPoint.h"
#include "kit/photos/LibraryError.h"

namespace kit::photos {

class AssetFileWriter {
public:
    struct CopyResult {
        std::filesystem::path path;  // the new file, when no error
        std::optional<LibraryError> error;
    };

    // Edits made durable together: each is prepared when handed over and put in place by
    // commit(), which returns one result per edit in order (an edit's path is its file, a
    // copy's the new file).
    class Batch {
    public:
        virtual ~Batch();
        virtual std::size_t setLocation(const std::filesystem::path& file,
                                        const std::optional<GeoPoint>& location) = 0;
        virtual std::size_t setCreationDate(const std::filesystem::path& file,
                                            std::chrono::system_clock::time_point date) = 0;
        virtual std::size_t createCopyWithoutLocation(const std::filesystem::path& file) = 0;
        // Why the edit at `place` failed already while it was prepared, if it did.
        virtual std::optional<LibraryError> failure(std::size_t place) const = 0;
        virtual std::vector<CopyResult> commit() = 0;
    };

    virtual ~AssetFileWriter();

    // By default a batch makes each edit at once through the calls below.
    virtual std::unique_ptr<Batch> beginBatch();

    // Replaces every coordinate in the file, or removes them all for std::nullopt.
    virtual std::optional<LibraryError> setLocation(const std::filesystem::path& file,
                                                    const std::optional<GeoPoint>& location) = 0;
    virtual std::optional<LibraryError> setCreationDate(
        const std::filesystem::path& file, std::chrono::system_clock::time_point date) = 0;
    // A copy beside the original with no coordinate left in it; the original is untouched.
    virtual CopyResult createCopyWithoutLocation(const std::filesystem::path& file) = 0;
};

// Refuses every write; the library's stand-in until a real writer is given.
std::shared_ptr<AssetFileWriter> makeReadOnlyWriter();

}  // namespace kit::photos
