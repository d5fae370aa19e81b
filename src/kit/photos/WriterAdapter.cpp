#include "kit/photos/WriterAdapter.h"

#include <ctime>
#include <variant>

#include "kit/photos/writer/MetadataWriter.h"

namespace kit::photos {
namespace {

std::optional<LibraryError> toLibraryError(const WriteError& error) {
    return LibraryError{error.domain, error.code, error.localizedDescription};
}

std::chrono::minutes localOffsetAt(std::chrono::system_clock::time_point date) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) return std::chrono::minutes{0};
    return std::chrono::duration_cast<std::chrono::minutes>(std::chrono::seconds{local.tm_gmtoff});
}

class MetadataFileWriter final : public AssetFileWriter {
public:
    std::optional<LibraryError> setLocation(const std::filesystem::path& file,
                                            const std::optional<GeoPoint>& location) override {
        const auto result = kit::photos::setLocation(file, location);
        if (const auto* error = std::get_if<WriteError>(&result)) return toLibraryError(*error);
        return std::nullopt;
    }

    std::optional<LibraryError> setCreationDate(
        const std::filesystem::path& file, std::chrono::system_clock::time_point date) override {
        const auto result = kit::photos::setCreationDate(file, date, localOffsetAt(date));
        if (const auto* error = std::get_if<WriteError>(&result)) return toLibraryError(*error);
        return std::nullopt;
    }

    CopyResult createCopyWithoutLocation(const std::filesystem::path& file) override {
        auto result = copyWithoutLocation(file);
        if (const auto* error = std::get_if<WriteError>(&result)) {
            return {{}, toLibraryError(*error)};
        }
        return {std::get<std::filesystem::path>(std::move(result)), std::nullopt};
    }
};

}  // namespace

std::shared_ptr<AssetFileWriter> makeMetadataFileWriter() {
    return std::make_shared<MetadataFileWriter>();
}

}  // namespace kit::photos
