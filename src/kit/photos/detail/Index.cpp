/*
 * Keeps a library's file index in SQLite: one row per photo or video keyed by path, plus folder
 * album identifiers, access grants and settings. The owning connection builds and migrates the
 * schema first, and the constructor then prepares the statements that scanning runs most often. A
 * scan compares the stored fingerprints with what is on disk, then calls upsert, move or remove
 * for each file, and the removeUnder and fingerprintsUnder methods for whole folders. Reads go
 * through record and query. Every reused statement is reset before it is bound and again after its
 * last step, so no statement stays open between calls.
 */
#include "kit/photos/detail/Index.h"

#include <algorithm>

namespace kit::photos::detail {
namespace {

// Each statement uses IF NOT EXISTS, so running the schema on an existing file changes nothing.
// Columns added later are handled by migrate.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS assets(
    id TEXT PRIMARY KEY,
    path TEXT NOT NULL UNIQUE,
    folder TEXT NOT NULL,
    filename TEXT NOT NULL,
    media_type INTEGER NOT NULL,
    raw INTEGER NOT NULL,
    screenshot INTEGER NOT NULL,
    creation_ms INTEGER NOT NULL,
    lat REAL,
    lon REAL,
    size INTEGER NOT NULL,
    mtime_ns INTEGER NOT NULL,
    sidecar_mtime_ns INTEGER NOT NULL,
    added_ms INTEGER NOT NULL,
    device INTEGER NOT NULL DEFAULT 0,
    inode INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS assets_folder ON assets(folder, creation_ms);
CREATE INDEX IF NOT EXISTS assets_creation ON assets(creation_ms);
CREATE TABLE IF NOT EXISTS folders(path TEXT PRIMARY KEY, id TEXT NOT NULL UNIQUE);
CREATE TABLE IF NOT EXISTS grants(folder TEXT PRIMARY KEY);
CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY, value TEXT NOT NULL);
)sql";

// Thirty days in milliseconds: 2,592,000,000. The Recently Added album binds now minus this.
constexpr std::int64_t kRecentlyAddedMs = 30LL * 24 * 3600 * 1000;

// Rows strictly below `folder`: paths between "folder/" and "folder0" ('0' follows '/').
constexpr const char* kUnder = "(path > ?1 || '/' AND path < ?1 || '0')";

// Builds the WHERE clause for a collection. Parameter slots are fixed: ?1 is the album folder and
// ?2 the recently-added cutoff, and query binds only the slots its predicate uses. Albums and the
// user library keep both asset media types. RAW and screenshot albums filter only on their flag.
// Any other subtype gets "0", which matches no row.
std::string predicateFor(const AssetCollection& collection) {
    if (collection.type == CollectionType::album) return "folder = ?1 AND media_type IN (1, 2)";
    switch (collection.subtype) {
        case CollectionSubtype::smartAlbumUserLibrary:
            return "media_type IN (1, 2)";
        case CollectionSubtype::smartAlbumRAW:
            return "raw = 1";
        case CollectionSubtype::smartAlbumVideos:
            return "media_type = 2";
        case CollectionSubtype::smartAlbumRecentlyAdded:
            return "media_type IN (1, 2) AND added_ms >= ?2";
        case CollectionSubtype::smartAlbumScreenshots:
            return "screenshot = 1";
        default:
            return "0";
    }
}

}  // namespace

// migrate must run before any statement is prepared, because the prepared SQL names the device and
// inode columns. Preparing against an older file without them would fail. A non-owner skips
// migration and relies on the owner having opened first.
Index::Index(const std::filesystem::path& file, bool owner) : db_(file) {
    if (owner) migrate();
    fingerprint_ = std::make_unique<Statement>(
        db_,
        "SELECT id, size, mtime_ns, sidecar_mtime_ns, device, inode FROM assets WHERE path = ?1");
    // On a path conflict the row keeps its id, folder, filename and added_ms. Only the content and
    // identity columns change, and RETURNING id gives back the kept identifier.
    upsert_ = std::make_unique<Statement>(db_, R"sql(
        INSERT INTO assets(id, path, folder, filename, media_type, raw, screenshot, creation_ms,
                           lat, lon, size, mtime_ns, sidecar_mtime_ns, added_ms, device, inode)
        VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)
        ON CONFLICT(path) DO UPDATE SET
            media_type = excluded.media_type, raw = excluded.raw,
            screenshot = excluded.screenshot, creation_ms = excluded.creation_ms,
            lat = excluded.lat, lon = excluded.lon, size = excluded.size,
            mtime_ns = excluded.mtime_ns, sidecar_mtime_ns = excluded.sidecar_mtime_ns,
            device = excluded.device, inode = excluded.inode
        RETURNING id)sql");
    // Slots ?2 to ?16 mirror upsert's so that bindRecord serves both. ?1 is the old path and ?14
    // is left unused, which keeps added_ms. RETURNING gives a row only when `from` was indexed.
    move_ = std::make_unique<Statement>(db_, R"sql(
        UPDATE assets SET path = ?2, folder = ?3, filename = ?4, media_type = ?5, raw = ?6,
            screenshot = ?7, creation_ms = ?8, lat = ?9, lon = ?10, size = ?11, mtime_ns = ?12,
            sidecar_mtime_ns = ?13, device = ?15, inode = ?16
        WHERE path = ?1 RETURNING id)sql");
    remove_ = std::make_unique<Statement>(db_, "DELETE FROM assets WHERE path = ?1 RETURNING id");
    record_ = std::make_unique<Statement>(db_, R"sql(
        SELECT id, path, folder, filename, media_type, raw, screenshot, creation_ms, lat, lon,
               size, mtime_ns, sidecar_mtime_ns, added_ms
        FROM assets WHERE id = ?1)sql");
    creation_ = std::make_unique<Statement>(
        db_, "SELECT creation_ms, media_type FROM assets WHERE id = ?1");
}

Index::~Index() = default;

void Index::migrate() {
    db_.exec(kSchema);
    // Indexes made before files were known by device and inode learn them at the next change.
    {
        Statement columns(db_, "SELECT 1 FROM pragma_table_info('assets') WHERE name = 'inode'");
        if (!columns.step()) {
            db_.exec("ALTER TABLE assets ADD COLUMN device INTEGER NOT NULL DEFAULT 0");
            db_.exec("ALTER TABLE assets ADD COLUMN inode INTEGER NOT NULL DEFAULT 0");
        }
    }
    // Earlier versions indexed every file; only photos and videos are assets.
    db_.exec("DELETE FROM assets WHERE media_type NOT IN (1, 2)");
}

// Returns nothing for an unindexed path. The statement is reset on both exits so it can be bound
// again on the next call.
std::optional<Fingerprint> Index::fingerprint(const std::string& path) {
    Statement& s = fingerprint_->reset().bind(1, path);
    if (!s.step()) {
        s.reset();
        return std::nullopt;
    }
    Fingerprint f{s.text(0), s.int64(1), s.int64(2), s.int64(3), s.int64(4), s.int64(5)};
    s.reset();
    return f;
}

// Loads the whole table in one pass. Path is UNIQUE, so no key is overwritten.
std::unordered_map<std::string, Fingerprint> Index::allFingerprints() {
    Statement s(db_,
                "SELECT path, id, size, mtime_ns, sidecar_mtime_ns, device, inode FROM assets");
    std::unordered_map<std::string, Fingerprint> result;
    while (s.step()) {
        result[s.text(0)] =
            Fingerprint{s.text(1), s.int64(2), s.int64(3), s.int64(4), s.int64(5), s.int64(6)};
    }
    return result;
}

// Matches the folder's own path exactly as well as everything under it. For folder "/a/b",
// "/a/b/x.jpg" matches, but "/a/bc/x.jpg" does not, because "/a/bc" sorts after "/a/b0".
std::unordered_map<std::string, Fingerprint> Index::fingerprintsUnder(const std::string& folder) {
    Statement s(db_, (std::string("SELECT path, id, size, mtime_ns, sidecar_mtime_ns, device, "
                                  "inode FROM assets WHERE path = ?1 OR ") +
                      kUnder)
                         .c_str());
    s.bind(1, folder);
    std::unordered_map<std::string, Fingerprint> result;
    while (s.step()) {
        result[s.text(0)] =
            Fingerprint{s.text(1), s.int64(2), s.int64(3), s.int64(4), s.int64(5), s.int64(6)};
    }
    return result;
}

namespace {

// Binds slots 2 to 13, 15 and 16. Slot 1 (the id or the old path) and slot 14 (added_ms) are left
// to the caller. Latitude and longitude are both bound as NULL when there is no location, and the
// flags are stored as 0 or 1.
void bindRecord(Statement& s, const FileRecord& r) {
    s.bind(2, r.path).bind(3, r.folder).bind(4, r.filename);
    s.bind(5, static_cast<std::int64_t>(r.type)).bind(6, std::int64_t{r.raw});
    s.bind(7, std::int64_t{r.screenshot}).bind(8, r.creationMs);
    s.bind(9, r.location ? std::optional<double>(r.location->latitude) : std::nullopt);
    s.bind(10, r.location ? std::optional<double>(r.location->longitude) : std::nullopt);
    s.bind(11, r.size).bind(12, r.mtimeNs).bind(13, r.sidecarMtimeNs);
    s.bind(15, r.device).bind(16, r.inode);
}

}  // namespace

std::optional<std::string> Index::move(const std::string& from, const FileRecord& record) {
    Statement& s = move_->reset().bind(1, from);
    bindRecord(s, record);
    std::optional<std::string> id;
    if (s.step()) id = s.text(0);
    s.reset();
    return id;
}

// Re-keys the album only when no asset row still names `from` as its folder and `to` has no album
// yet. OR IGNORE drops the update rather than failing on a constraint conflict.
void Index::moveFolderAlbum(const std::string& from, const std::string& to) {
    Statement s(db_,
                "UPDATE OR IGNORE folders SET path = ?2 WHERE path = ?1 AND NOT EXISTS "
                "(SELECT 1 FROM assets WHERE folder = ?1) AND NOT EXISTS "
                "(SELECT 1 FROM folders WHERE path = ?2)");
    s.bind(1, from).bind(2, to).run();
}

// If the step yields no row, the record's own id is returned as the row's identifier.
std::string Index::upsert(const FileRecord& r) {
    Statement& s = upsert_->reset();
    s.bind(1, r.id);
    bindRecord(s, r);
    s.bind(14, r.addedMs);
    std::string id = s.step() ? s.text(0) : r.id;
    s.reset();
    return id;
}

std::optional<std::string> Index::remove(const std::string& path) {
    Statement& s = remove_->reset().bind(1, path);
    std::optional<std::string> id;
    if (s.step()) id = s.text(0);
    s.reset();
    return id;
}

// Deletes the folder's own path and everything under it. The identifiers come back in whatever
// order SQLite deletes the rows.
std::vector<std::string> Index::removeUnder(const std::string& folder) {
    Statement s(
        db_,
        (std::string("DELETE FROM assets WHERE path = ?1 OR ") + kUnder + " RETURNING id").c_str());
    s.bind(1, folder);
    std::vector<std::string> ids;
    while (s.step()) ids.push_back(s.text(0));
    return ids;
}

// Fills a FileRecord from the row with that id. device and inode are not selected, so they keep
// their zero defaults.
std::optional<FileRecord> Index::record(const std::string& id) {
    Statement& s = record_->reset().bind(1, id);
    // Reset on every path: an open statement would pin the connection's view of the index.
    if (!s.step()) {
        s.reset();
        return std::nullopt;
    }
    FileRecord r;
    r.id = s.text(0);
    r.path = s.text(1);
    r.folder = s.text(2);
    r.filename = s.text(3);
    r.type = static_cast<MediaType>(s.int64(4));
    r.raw = s.int64(5) != 0;
    r.screenshot = s.int64(6) != 0;
    r.creationMs = s.int64(7);
    // A location is set only when both coordinates are non-NULL.
    if (!s.isNull(8) && !s.isNull(9)) r.location = GeoPoint{s.real(8), s.real(9)};
    r.size = s.int64(10);
    r.mtimeNs = s.int64(11);
    r.sidecarMtimeNs = s.int64(12);
    r.addedMs = s.int64(13);
    s.reset();
    return r;
}

std::vector<std::string> Index::query(const AssetQuery& q, std::int64_t nowMs) {
    const FetchOptions& options = q.options;
    std::vector<std::string> ids;
    // Looks up each identifier on its own. Unknown ids and ids of the wrong media type are dropped
    // silently.
    if (q.kind == AssetQuery::Kind::identifiers) {
        // Asked-for order, unless a sort is asked for too.
        std::vector<std::pair<std::int64_t, std::string>> found;
        for (const std::string& id : q.identifiers) {
            Statement& s = creation_->reset().bind(1, id);
            if (s.step() && (!options.mediaType ||
                             s.int64(1) == static_cast<std::int64_t>(*options.mediaType))) {
                found.emplace_back(s.int64(0), id);
            }
            s.reset();
        }
        // The sort is stable, so ties in creation time keep the asked-for order. For a(100),
        // b(300), c(100) the result is b, a, c, and with fetchLimit 2 it is b, a. The limit
        // applies after sorting.
        if (options.sortByCreationDateDescending) {
            std::stable_sort(found.begin(), found.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
        }
        for (auto& [ms, id] : found) {
            if (options.fetchLimit && ids.size() >= *options.fetchLimit) break;
            ids.push_back(std::move(id));
        }
        return ids;
    }

    std::string sql = "SELECT id FROM assets WHERE ";
    if (q.kind == AssetQuery::Kind::collection) {
        sql += predicateFor(q.collection);
    } else {
        // The interval is half-open: fromMs is included and toMs is excluded.
        sql += "creation_ms >= ?3 AND creation_ms < ?4";
    }
    if (options.mediaType) sql += " AND media_type = ?5";
    // Filename breaks ties between equal creation times, so paging through results sees a stable
    // order.
    sql += options.sortByCreationDateDescending ? " ORDER BY creation_ms DESC, filename DESC"
                                                : " ORDER BY creation_ms ASC, filename ASC";
    if (options.fetchLimit) sql += " LIMIT ?6";
    Statement s(db_, sql.c_str());
    // Only the parameters whose slots appear in the built SQL are bound. The remaining slot
    // numbers are simply absent from the statement text.
    if (q.kind == AssetQuery::Kind::collection && q.collection.type == CollectionType::album) {
        s.bind(1, q.collection.folder.string());
    }
    if (q.kind == AssetQuery::Kind::collection &&
        q.collection.subtype == CollectionSubtype::smartAlbumRecentlyAdded) {
        s.bind(2, nowMs - kRecentlyAddedMs);
    }
    if (q.kind == AssetQuery::Kind::creationInterval) s.bind(3, q.fromMs).bind(4, q.toMs);
    if (options.mediaType) s.bind(5, static_cast<std::int64_t>(*options.mediaType));
    if (options.fetchLimit) s.bind(6, static_cast<std::int64_t>(*options.fetchLimit));
    while (s.step()) ids.push_back(s.text(0));
    return ids;
}

// INSERT OR IGNORE gives a random identifier only to folders with no row yet. The SELECT then
// lists only folders that still hold assets, sorted by path.
std::vector<std::pair<std::string, std::string>> Index::folderAlbums() {
    // Album identifiers outlive the folder's files, so a refilled folder keeps its album.
    db_.exec(
        "INSERT OR IGNORE INTO folders(path, id) "
        "SELECT folder, hex(randomblob(16)) || '/L0/020' FROM assets GROUP BY folder");
    Statement s(db_,
                "SELECT path, id FROM folders WHERE path IN (SELECT DISTINCT folder FROM assets) "
                "ORDER BY path");
    std::vector<std::pair<std::string, std::string>> result;
    while (s.step()) result.emplace_back(s.text(0), s.text(1));
    return result;
}

// Returns nothing when the key has never been set.
std::optional<std::string> Index::setting(const std::string& key) {
    Statement s(db_, "SELECT value FROM settings WHERE key = ?1");
    s.bind(1, key);
    if (!s.step()) return std::nullopt;
    return s.text(0);
}

void Index::setSetting(const std::string& key, const std::string& value) {
    Statement s(db_, "INSERT OR REPLACE INTO settings(key, value) VALUES(?1, ?2)");
    s.bind(1, key).bind(2, value).run();
}

std::vector<std::string> Index::grants() {
    Statement s(db_, "SELECT folder FROM grants ORDER BY folder");
    std::vector<std::string> folders;
    while (s.step()) folders.push_back(s.text(0));
    return folders;
}

// Replaces the whole grant set. The delete and all inserts are committed together, and duplicate
// folders in the input collapse to one row.
void Index::setGrants(const std::vector<std::string>& folders) {
    Transaction t(db_);
    db_.exec("DELETE FROM grants");
    Statement s(db_, "INSERT OR IGNORE INTO grants(folder) VALUES(?1)");
    for (const std::string& f : folders) s.reset().bind(1, f).run();
    t.commit();
}

}  // namespace kit::photos::detail
