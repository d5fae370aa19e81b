/*
 * Adapts the metadata writer's free functions and its WriteBatch to the library's AssetFileWriter
 * interface. Each WriteError becomes a LibraryError, and each path-or-error result becomes a
 * CopyResult. Single edits call the free functions directly. beginBatch() returns a
 * MetadataWriteBatch that forwards every edit to its own WriteBatch and hands back that edit's
 * place number. failure() and the position in commit()'s results both refer to that place.
 * Creation dates travel with the local zone offset in force at that date.
 */
#include "kit/photos/WriterAdapter.h"

#include <ctime>
#include <variant>

#include "kit/photos/writer/MetadataWriter.h"
#include "kit/photos/writer/WriteBatch.h"

namespace kit::photos {
namespace {

// Always yields a value; the optional only matches what the callers return. Domain, code and
// description are carried over field by field.
std::optional<LibraryError> toLibraryError(const WriteError& error) {
    return LibraryError{error.domain, error.code, error.localizedDescription};
}

// localtime_r fills tm_gmtoff with the zone's offset east of UTC at that instant, daylight saving
// included; for example, 7200 seconds becomes 120 minutes. If the conversion fails, the offset is
// zero, which writes the date as UTC.
std::chrono::minutes localOffsetAt(std::chrono::system_clock::time_point date) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) return std::chrono::minutes{0};
    return std::chrono::duration_cast<std::chrono::minutes>(std::chrono::seconds{local.tm_gmtoff});
}

// An error gives an empty path together with the converted error; a success moves the path out
// with no error.
AssetFileWriter::CopyResult toCopyResult(WriteResult<std::filesystem::path> result) {
    if (const auto* error = std::get_if<WriteError>(&result)) return {{}, toLibraryError(*error)};
    return {std::get<std::filesystem::path>(std::move(result)), std::nullopt};
}

class MetadataWriteBatch final : public AssetFileWriter::Batch {
public:
    std::size_t setLocation(const std::filesystem::path& file,
                            const std::optional<GeoPoint>& location) override {
        return batch_.setLocation(file, location);
    }
    std::size_t setCreationDate(const std::filesystem::path& file,
                                std::chrono::system_clock::time_point date) override {
        return batch_.setCreationDate(file, date, localOffsetAt(date));
    }
    std::size_t createCopyWithoutLocation(const std::filesystem::path& file) override {
        return batch_.copyWithoutLocation(file);
    }
    std::optional<LibraryError> failure(std::size_t place) const override {
        if (const auto error = batch_.failure(place)) return toLibraryError(*error);
        return std::nullopt;
    }
    // Results keep the order of batch_.commit(), so index N still matches the place returned when
    // the Nth edit was staged.
    std::vector<AssetFileWriter::CopyResult> commit() override {
        std::vector<AssetFileWriter::CopyResult> results;
        for (auto& result : batch_.commit()) results.push_back(toCopyResult(std::move(result)));
        return results;
    }

private:
    WriteBatch batch_;
};

class MetadataFileWriter final : public AssetFileWriter {
public:
    // Each batch owns a fresh WriteBatch, so batches share no state with each other or with this
    // writer.
    std::unique_ptr<Batch> beginBatch() override { return std::make_unique<MetadataWriteBatch>(); }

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
        return toCopyResult(copyWithoutLocation(file));
    }
};

}  // namespace

std::shared_ptr<AssetFileWriter> makeMetadataFileWriter() {
    return std::make_shared<MetadataFileWriter>();
}

}  // namespace kit::photos
