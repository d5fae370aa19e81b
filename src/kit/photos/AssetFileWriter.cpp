#include "kit/photos/AssetFileWriter.h"

namespace kit::photos {
namespace {

LibraryError readOnly() {
    return LibraryError::make(LibraryErrorCode::writeFailed, "This library cannot write files.");
}

class ReadOnlyWriter final : public AssetFileWriter {
public:
    std::optional<LibraryError> setLocation(const std::filesystem::path&,
                                            const std::optional<GeoPoint>&) override {
        return readOnly();
    }
    std::optional<LibraryError> setCreationDate(const std::filesystem::path&,
                                                std::chrono::system_clock::time_point) override {
        return readOnly();
    }
    CopyResult createCopyWithoutLocation(const std::filesystem::path&) override {
        return {{}, readOnly()};
    }
};

}  // namespace

AssetFileWriter::~AssetFileWriter() = default;

std::shared_ptr<AssetFileWriter> makeReadOnlyWriter() {
    return std::make_shared<ReadOnlyWriter>();
}

}  // namespace kit::photos
