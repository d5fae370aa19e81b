// The SQLite index of a library: one row per file, folder album identifiers, grants, settings.
// Not thread-safe; Core serialises every use.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kit/photos/Asset.h"
#include "kit/photos/detail/Query.h"
#include "kit/photos/detail/Sqlite.h"

namespace kit::photos::detail {

struct FileRecord {
    std::string id;
    std::string path;
    std::string folder;
    std::string filename;
    MediaType type = MediaType::unknown;
    bool raw = false;
    bool screenshot = false;
    std::int64_t creationMs = 0;
    std::optional<GeoPoint> location;
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;
    std::int64_t sidecarMtimeNs = 0;
    std::int64_t addedMs = 0;
    // Which file this is, whatever its name: a rename or move keeps both.
    std::int64_t device = 0;
    std::int64_t inode = 0;
};

struct Fingerprint {
    std::string id;
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;
    std::int64_t sidecarMtimeNs = 0;
    std::int64_t device = 0;
    std::int64_t inode = 0;
};

class Index {
public:
    // `owner`: this connection creates and migrates the schema; a second, reading connection to
    // the same file passes false and is opened after the first.
    explicit Index(const std::filesystem::path& file, bool owner = true);
    ~Index();

    Database& db() { return db_; }

    std::optional<Fingerprint> fingerprint(const std::string& path);
    // Keyed by path.
    std::unordered_map<std::string, Fingerprint> allFingerprints();

    // Inserts or updates the row of `record.path`. An existing row keeps its identifier and the
    // time it was first added; a new row takes `record.id`. Returns the row's identifier.
    std::string upsert(const FileRecord& record);
    std::optional<std::string> remove(const std::string& path);
    // Every row at or below `folder`; returns their identifiers.
    std::vector<std::string> removeUnder(const std::string& folder);
    // The rows at or below `folder`, keyed by path.
    std::unordered_map<std::string, Fingerprint> fingerprintsUnder(const std::string& folder);
    // Gives the row of `from` the path and contents of `record`, keeping its identifier and the
    // time it was first added; returns the identifier, or nothing when `from` has no row.
    std::optional<std::string> move(const std::string& from, const FileRecord& record);
    // The album of a folder whose files all moved to `to` becomes the album of `to`, unless
    // `to` has one already.
    void moveFolderAlbum(const std::string& from, const std::string& to);

    std::optional<FileRecord> record(const std::string& id);
    std::vector<std::string> query(const AssetQuery& query, std::int64_t nowMs);

    // Folders holding at least one file, with their album identifiers (made on first sight).
    std::vector<std::pair<std::string, std::string>> folderAlbums();

    std::optional<std::string> setting(const std::string& key);
    void setSetting(const std::string& key, const std::string& value);
    std::vector<std::string> grants();
    void setGrants(const std::vector<std::string>& folders);

private:
    void migrate();

    Database db_;
    std::unique_ptr<Statement> fingerprint_;
    std::unique_ptr<Statement> upsert_;
    std::unique_ptr<Statement> remove_;
    std::unique_ptr<Statement> move_;
    std::unique_ptr<Statement> record_;
    std::unique_ptr<Statement> creation_;
};

}  // namespace kit::photos::detail
