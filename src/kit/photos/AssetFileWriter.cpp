/*
 * Provides a writer that refuses every edit, and the default batch used by any writer. The batch
 * forwards each edit to its writer as soon as it is called and keeps the results in call order.
 * The index it returns addresses that result in failure() until commit() hands all results over
 * and starts a fresh list.
 */
#include "kit/photos/AssetFileWriter.h"

#include <utility>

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
        // An empty path together with the error: no copy was made.
        return {{}, readOnly()};
    }
};

// Each edit done when it is handed over; commit() only reports.
class ImmediateBatch final : public AssetFileWriter::Batch {
public:
    // Holds a reference, so the writer must outlive the batch.
    explicit ImmediateBatch(AssetFileWriter& writer) : writer_(writer) {}

    std::size_t setLocation(const std::filesystem::path& file,
                            const std::optional<GeoPoint>& location) override {
        // Edits in place make no copy, so the result records the edited file itself together with
        // its error.
        return add({file, writer_.setLocation(file, location)});
    }
    std::size_t setCreationDate(const std::filesystem::path& file,
                                std::chrono::system_clock::time_point date) override {
        return add({file, writer_.setCreationDate(file, date)});
    }
    std::size_t createCopyWithoutLocation(const std::filesystem::path& file) override {
        return add(writer_.createCopyWithoutLocation(file));
    }
    std::optional<LibraryError> failure(std::size_t place) const override {
        // An index past the list, including one handed out before the last commit(), reports no
        // failure.
        return place < done_.size() ? done_[place].error : std::nullopt;
    }
    // Emptying the list means the next edit gets index 0 again.
    std::vector<AssetFileWriter::CopyResult> commit() override { return std::exchange(done_, {}); }

private:
    std::size_t add(AssetFileWriter::CopyResult result) {
        done_.push_back(std::move(result));
        return done_.size() - 1;
    }

    AssetFileWriter& writer_;
    std::vector<AssetFileWriter::CopyResult> done_;
};

}  // namespace

AssetFileWriter::Batch::~Batch() = default;

AssetFileWriter::~AssetFileWriter() = default;

// The batch refers to this writer, so the writer must outlive it.
std::unique_ptr<AssetFileWriter::Batch> AssetFileWriter::beginBatch() {
    return std::make_unique<ImmediateBatch>(*this);
}

std::shared_ptr<AssetFileWriter> makeReadOnlyWriter() {
    return std::make_shared<ReadOnlyWriter>();
}

}  // namespace kit::photos
