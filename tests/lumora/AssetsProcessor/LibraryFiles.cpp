/*
 * Builds real media files and a real photo library in a temporary folder for tests. Files come
 * from photo_files, a hand-built WAV and ffmpeg, and tags are written and read by running exiftool
 * through the shell, so every path and argument goes through quoted first. LibraryFixture makes a
 * unique temporary root. open builds a PhotoLibrary over root/Photos that writes through
 * MetadataWriterAdapter, then blocks until authorization is answered and indexing ends. allAssets,
 * assetNamed and drain use library_, so open must come first; the destructor releases the library
 * before deleting the folder.
 */
#include "AssetsProcessor/LibraryFiles.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <future>
#include <iterator>
#include <set>
#include <variant>

#include "kit/photos/writer/MetadataWriter.h"

namespace editing_test {
namespace {

// Makes text a single shell word: each embedded single quote becomes '\'', which closes the quote,
// adds an escaped quote and reopens it, so it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

// The result is always engaged, carrying the writer error's domain, code and description over
// unchanged.
std::optional<kit::photos::LibraryError> libraryError(const kit::photos::WriteError& error) {
    return kit::photos::LibraryError{error.domain, error.code, error.localizedDescription};
}

// The real Exiv2/libav writer behind the library's writer interface; dates keep UTC.
class MetadataWriterAdapter final : public kit::photos::AssetFileWriter {
public:
    std::optional<kit::photos::LibraryError> setLocation(
        const fs::path& file, const std::optional<kit::photos::GeoPoint>& location) override {
        auto result = kit::photos::setLocation(file, location);
        if (auto* e = std::get_if<kit::photos::WriteError>(&result)) return libraryError(*e);
        return std::nullopt;
    }
    std::optional<kit::photos::LibraryError> setCreationDate(
        const fs::path& file, std::chrono::system_clock::time_point date) override {
        auto result = kit::photos::setCreationDate(file, date, std::chrono::minutes{0});
        if (auto* e = std::get_if<kit::photos::WriteError>(&result)) return libraryError(*e);
        return std::nullopt;
    }
    CopyResult createCopyWithoutLocation(const fs::path& file) override {
        auto result = kit::photos::copyWithoutLocation(file);
        if (auto* e = std::get_if<kit::photos::WriteError>(&result)) {
            // A failed copy yields an empty path together with the error.
            return {{}, libraryError(*e)};
        }
        return {std::get<fs::path>(result), std::nullopt};
    }
};

}  // namespace

bool haveTool(const std::string& name) {
    // command -v exits 0 only when the name resolves; its output is discarded.
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::optional<std::string> run(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    std::array<char, 4096> buffer{};
    // Reads until fread returns 0, appending only the bytes actually read.
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        out.append(buffer.data(), n);
    // pclose yields the command's exit status; any non-zero status discards even output already
    // read.
    if (::pclose(pipe) != 0) return std::nullopt;
    return out;
}

void writeImage(const fs::path& file, const char* format) {
    ASSERT_TRUE(photo_files::writePhoto(file, format, 32, 24)) << file;
}

void writeWav(const fs::path& file) {
    fs::create_directories(file.parent_path());
    const std::uint32_t samples = 800;
    auto le32 = [](std::uint32_t v) {
        return std::string{char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff),
                           char(v >> 24)};
    };
    auto le16 = [](std::uint16_t v) { return std::string{char(v & 0xff), char(v >> 8)}; };
    // A 44-byte PCM header: the RIFF size is 36 plus data bytes (1636), mono, 8000 Hz, byte rate
    // 16000 (8000 × 2), block align 2 and 16 bits. It is followed by 800 zero samples, 0.1 s of
    // silence.
    std::string wav = "RIFF" + le32(36 + samples * 2) + "WAVEfmt " + le32(16) + le16(1) + le16(1) +
                      le32(8000) + le32(16000) + le16(2) + le16(16) + "data" + le32(samples * 2) +
                      std::string(samples * 2, '\0');
    std::ofstream(file, std::ios::binary) << wav;
}

bool writeVideo(const fs::path& file, const std::string& iso6709) {
    if (!haveTool("ffmpeg")) return false;
    fs::create_directories(file.parent_path());
    // Encodes 0.2 s of black 16x16 video with a fixed creation time; -y overwrites, and only the
    // exit status is kept.
    return run("ffmpeg -v error -y -f lavfi -i color=c=black:s=16x16:d=0.2 -c:v mpeg4 "
               "-metadata creation_time=2020-05-06T07:08:09Z -metadata location=" +
               quoted(iso6709) + " " + quoted(file.string()))
        .has_value();
}

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

nlohmann::json exifTags(const fs::path& file) {
    // -n gives numeric values, -j a JSON array with one object per file, and -G group-prefixed
    // keys; at(0) takes the single file's object.
    const auto out = run("exiftool -q -n -j -G " + quoted(file.string()));
    if (!out) throw std::runtime_error("exiftool failed on " + file.string());
    return nlohmann::json::parse(*out).at(0);
}

std::map<std::string, nlohmann::json> exifTagsInFolder(const fs::path& folder) {
    const auto out = run("exiftool -q -n -j -G " + quoted(folder.string()));
    if (!out) throw std::runtime_error("exiftool failed on " + folder.string());
    std::map<std::string, nlohmann::json> tags;
    // Keys are bare file names, so entries are found by name rather than by full path.
    for (auto& file : nlohmann::json::parse(*out))
        tags[fs::path(file.at("SourceFile").get<std::string>()).filename().string()] = file;
    return tags;
}

bool hasTagContaining(const nlohmann::json& tags, const std::string& fragment) {
    for (const auto& item : tags.items()) {
        // Matches a substring of tag names only; values are ignored.
        if (item.key().find(fragment) != std::string::npos) return true;
    }
    return false;
}

void setTags(const fs::path& file, const std::vector<std::string>& assignments) {
    std::string command = "exiftool -q -overwrite_original";
    for (const auto& a : assignments) command += " " + quoted(a);
    // -overwrite_original rewrites the file in place without leaving a backup copy.
    ASSERT_TRUE(run(command + " " + quoted(file.string()))) << command;
}

std::optional<rx::Error> await(const rx::Completable& completable) {
    // The promise lives in a shared_ptr so callbacks arriving after a timeout still own it;
    // disposable keeps the subscription alive until return.
    auto done = std::make_shared<std::promise<std::optional<rx::Error>>>();
    auto disposable = completable.subscribe([done] { done->set_value(std::nullopt); },
                                            [done](rx::Error e) { done->set_value(e); });
    auto future = done->get_future();
    if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "the stream never finished";
        return std::nullopt;
    }
    return future.get();
}

LibraryFixture::LibraryFixture() {
    std::string pattern = (fs::temp_directory_path() / "lumora-editing-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer in place, creating a directory only this fixture
    // uses.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    // Resolves symlinks in the temporary path so photos() yields a canonical path.
    root_ = fs::canonical(pattern);
    fs::create_directories(photos());
}

LibraryFixture::~LibraryFixture() {
    // The library is released first, before its database and folders are removed; removal errors
    // are ignored.
    library_.reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
}

std::shared_ptr<kit::photos::PhotoLibrary> LibraryFixture::open(
    kit::photos::FolderGrant::Scope scope) {
    kit::photos::PhotoLibraryOptions options;
    options.databaseFile = root_ / "index" / "library.sqlite";
    options.picturesFolder = root_ / "Pictures";
    options.watchFolders = false;
    options.writer = std::make_shared<MetadataWriterAdapter>();
    const kit::photos::FolderGrant grant{scope, {photos()}};
    // The prompt answers at once with the fixed grant for photos(), so authorization needs no
    // user.
    options.prompt = [grant](std::function<void(kit::photos::FolderGrant)> reply) { reply(grant); };
    library_ = std::make_shared<kit::photos::PhotoLibrary>(std::move(options));
    auto answered = std::make_shared<std::promise<void>>();
    library_->requestAuthorization(
        [answered](kit::photos::AuthorizationStatus) { answered->set_value(); });
    // Blocks until the authorization callback fires; only then is indexing awaited.
    answered->get_future().wait();
    library_->waitUntilIndexed();
    return library_;
}

std::vector<kit::photos::Asset> LibraryFixture::allAssets() const {
    std::vector<kit::photos::Asset> assets;
    const kit::photos::CreationDateRange everything{
        std::chrono::system_clock::from_time_t(0),
        std::chrono::system_clock::from_time_t(std::time_t{4'000'000'000})};
    library_->fetchAssets(everything).enumerate([&](const kit::photos::Asset& asset, std::size_t) {
        assets.push_back(asset);
        return true;
    });
    return assets;
}

kit::photos::Asset LibraryFixture::assetNamed(const std::string& filename) const {
    for (auto& asset : allAssets()) {
        // Returns the first exact, case-sensitive name match, or throws if none matches.
        if (asset.originalFilename == filename) return asset;
    }
    throw std::runtime_error("no asset named " + filename);
}

void LibraryFixture::drain() const {
    auto done = std::make_shared<std::promise<void>>();
    // An empty change batch; its completion is what is waited on, and its error is ignored.
    library_->performChanges(
        [](kit::photos::ChangeRequests&) {},
        [done](std::optional<kit::photos::LibraryError>) { done->set_value(); });
    done->get_future().wait();
}

std::vector<std::string> LibraryFixture::filesInPhotos() const {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(photos())) {
        // The set sorts and deduplicates the paths, which are relative to photos(), e.g.
        // other/IMG_0002.jpg.
        if (entry.is_regular_file()) names.insert(fs::relative(entry.path(), photos()).string());
    }
    return {names.begin(), names.end()};
}

}  // namespace editing_test
