// info and index: what the library reads from files, on standard output.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "kit/photos/writer/MetadataWriter.h"
#include "lumora/Logger/SLogger.h"
#include "photos/Arguments.h"
#include "photos/FilesLibrary.h"
#include "photos/PhotoCommands.h"

namespace cli {
namespace {

namespace fs = std::filesystem;
using kit::photos::Asset;
using kit::photos::CollectionSubtype;
using kit::photos::CollectionType;
using kit::photos::MediaType;

// The one option both commands accept, shared by info and index.
constexpr OptionSpec kJsonOption[] = {{"--json", false}};

using Json = nlohmann::json;

// File names are bytes; one that is not UTF-8 is printed with U+FFFD where it is not.
void printJson(const Json& document) {
    // Indent of four, and ensure_ascii off so valid non-ASCII stays as raw UTF-8; the replace
    // handler substitutes invalid bytes where dump would otherwise throw.
    const std::string json = document.dump(4, ' ', false, Json::error_handler_t::replace) + "\n";
    std::fwrite(json.data(), 1, json.size(), stdout);
}

// argv[0] is skipped before parsing. Help is checked before parse errors, so --help prints help
// even alongside an unknown option.
int runInfo(int argc, char** argv) {
    const Command& command = kInfoCommand;
    const Arguments arguments = parseArguments({argv + 1, argv + argc}, kJsonOption);
    if (arguments.help) {
        return printHelp(command,
                         "For each FILE: its media type (image, video, audio or unknown), its\n"
                         "creation date in ISO 8601 with the local time zone's offset, and its\n"
                         "latitude and longitude in degrees, or null when it has no location;\n"
                         "and where edits of it go: the file itself, or its XMP sidecar and why.\n"
                         "\n"
                         "  --json  one JSON array of objects with the keys file, mediaType,\n"
                         "          creationDate, writesTo, latitude and longitude\n");
    }
    if (!arguments.error.empty()) return usageError(command, arguments.error);
    if (arguments.operands.empty()) return usageError(command, "no FILE given");
    const bool json = arguments.has("--json");

    const Selection selection = selectFiles(arguments.operands);
    // Collected across all files and printed once after the loop, so the output is a single array,
    // or [] when no file reaches the callback.
    Json objects = Json::array();
    const bool succeeded =
        forEachAsset(command, selection, [&](const std::string& name, const Asset& asset) {
            const std::string type(kit::photos::mediaTypeName(asset.mediaType));
            const std::string date = formatDateTime(asset.creationDate);
            // Where an edit of the file would go, and why when that is a sidecar.
            const std::string sidecarReason = kit::photos::sidecarReason(asset.path);
            // An empty sidecar reason means edits go into the file itself, unless its format has
            // no write target at all.
            std::string writesTo = "the file";
            if (!sidecarReason.empty()) {
                // The text becomes the sidecar's file name followed by the reason in parentheses.
                writesTo = kit::photos::sidecarPathFor(asset.path).filename().string() + " (" +
                           sidecarReason + ")";
            } else if (kit::photos::writeTargetFor(asset.path) ==
                       kit::photos::WriteTarget::unsupported) {
                writesTo = "nowhere (a format Lumora cannot write)";
            }
            if (json) {
                // Latitude and longitude start as null so both keys are always present; they are
                // overwritten only when the asset has a location.
                Json object = {{"file", name},         {"mediaType", type},
                               {"creationDate", date}, {"writesTo", writesTo},
                               {"latitude", nullptr},  {"longitude", nullptr}};
                if (asset.location) {
                    object["latitude"] = asset.location->latitude;
                    object["longitude"] = asset.location->longitude;
                }
                objects.push_back(std::move(object));
            } else {
                const std::string latitude =
                    asset.location ? formatNumber(asset.location->latitude) : "null";
                const std::string longitude =
                    asset.location ? formatNumber(asset.location->longitude) : "null";
                std::printf(
                    "%s\n  media type: %s\n  creation date: %s\n  latitude: %s\n"
                    "  longitude: %s\n  edits go into: %s\n",
                    name.c_str(), type.c_str(), date.c_str(), latitude.c_str(), longitude.c_str(),
                    writesTo.c_str());
            }
            SLogger::debug(
                [&] { return "info " + asset.path.string() + " is " + asset.localIdentifier; });
            // The callback never stops the loop; succeeded is only what forEachAsset reports.
            return true;
        });
    // Printed even when a file failed, so the partial results still appear while the exit code
    // reports the failure.
    if (json) printJson(objects);
    return succeeded ? kExitOk : kExitFailed;
}

// Pairs an album with its unfiltered asset count, taken when it was fetched.
struct AlbumCount {
    kit::photos::AssetCollection album;
    std::size_t count = 0;
};

int runIndex(int argc, char** argv) {
    const Command& command = kIndexCommand;
    const Arguments arguments = parseArguments({argv + 1, argv + argc}, kJsonOption);
    if (arguments.help) {
        return printHelp(command,
                         "Reads DIR and its subfolders the way the Lumora window reads a library\n"
                         "folder, then counts its photos and videos by media type and in each\n"
                         "album: the smart albums, and one album per folder that holds photos or\n"
                         "videos. Other files (music, documents) are no assets, and hidden files\n"
                         "and folders are left out.\n"
                         "\n"
                         "  --json  one JSON object with the keys folder, assets, mediaTypes and\n"
                         "          albums\n");
    }
    if (!arguments.error.empty()) return usageError(command, arguments.error);
    // Zero operands and two or more both fail here.
    if (arguments.operands.size() != 1) return usageError(command, "give exactly one DIR");

    std::error_code ec;
    // canonical fails on a path that does not exist; is_directory then separates a file from a
    // folder. If that call sets ec, its message is shown; otherwise "is not a folder".
    const fs::path folder = fs::canonical(arguments.operands.front(), ec);
    if (ec || !fs::is_directory(folder, ec)) {
        reportFailure(command, arguments.operands.front(),
                      ec ? ec.message() : std::string("is not a folder"));
        return kExitFailed;
    }
    FilesLibrary files({folder});
    if (!files.granted()) {
        reportFailure(command, arguments.operands.front(), "cannot be read");
        return kExitFailed;
    }
    kit::photos::PhotoLibrary& library = files.library();

    std::vector<AlbumCount> albums;
    // Everything in a fresh index counts as recently added, so that album says nothing here.
    const auto smartAlbums =
        library.fetchAssetCollections(CollectionType::smartAlbum, CollectionSubtype::any);
    for (const auto& album : smartAlbums.objects()) {
        if (album.subtype == CollectionSubtype::smartAlbumRecentlyAdded) continue;
        // Smart album counts are listed but never added to total or byType; those come only from
        // folder albums.
        albums.push_back({album, library.fetchAssets(album).count()});
    }
    constexpr MediaType kTypes[] = {MediaType::image, MediaType::video, MediaType::audio,
                                    MediaType::unknown};
    // Parallel to kTypes and zeroed, so byType[t] counts kTypes[t].
    std::size_t byType[std::size(kTypes)] = {};
    std::size_t total = 0;
    const auto folderAlbums =
        library.fetchAssetCollections(CollectionType::album, CollectionSubtype::albumRegular);
    for (const auto& album : folderAlbums.objects()) {
        // Each folder album takes one fetch per media type plus one unfiltered: an album with
        // three images and one video adds 3 to image, 1 to video and 4 to total.
        for (std::size_t t = 0; t < std::size(kTypes); ++t) {
            kit::photos::FetchOptions options;
            options.mediaType = kTypes[t];
            byType[t] += library.fetchAssets(album, options).count();
        }
        AlbumCount counted{album, library.fetchAssets(album).count()};
        total += counted.count;
        albums.push_back(std::move(counted));
    }
    SLogger::debug(
        [&] { return "index " + folder.string() + ": " + std::to_string(total) + " files"; });

    if (arguments.has("--json")) {
        Json types = Json::object();
        for (std::size_t t = 0; t < std::size(kTypes); ++t) {
            // The counts are cast so they are stored as signed JSON integers.
            types[std::string(kit::photos::mediaTypeName(kTypes[t]))] =
                static_cast<std::int64_t>(byType[t]);
        }
        Json list = Json::array();
        for (const AlbumCount& entry : albums) {
            Json object = {
                {"title", entry.album.localizedTitle.value_or("")},
                {"type", entry.album.type == CollectionType::smartAlbum ? "smartAlbum" : "album"},
                {"subtype", static_cast<std::int64_t>(entry.album.subtype)},
                {"count", static_cast<std::int64_t>(entry.count)}};
            // Only folder albums carry a folder key; smart albums have none.
            if (entry.album.type == CollectionType::album)
                object["folder"] = entry.album.folder.string();
            list.push_back(std::move(object));
        }
        printJson(Json{{"folder", folder.string()},
                       {"assets", static_cast<std::int64_t>(total)},
                       {"mediaTypes", std::move(types)},
                       {"albums", std::move(list)}});
        return kExitOk;
    }

    std::printf("%s\nassets: %zu\nmedia types:\n", folder.c_str(), total);
    for (std::size_t t = 0; t < std::size(kTypes); ++t) {
        std::printf("  %s: %zu\n", std::string(kit::photos::mediaTypeName(kTypes[t])).c_str(),
                    byType[t]);
    }
    std::printf("albums:\n");
    for (const AlbumCount& entry : albums) {
        const std::string title = entry.album.localizedTitle.value_or("");
        if (entry.album.type == CollectionType::smartAlbum) {
            // The subtype is cast to long long to match %lld, whatever the enum's underlying type.
            std::printf("  %s (smart album %lld): %zu\n", title.c_str(),
                        static_cast<long long>(entry.album.subtype), entry.count);
        } else {
            std::printf("  %s (folder %s): %zu\n", title.c_str(), entry.album.folder.c_str(),
                        entry.count);
        }
    }
    return kExitOk;
}

}  // namespace

// Name, usage line, one-line summary and runner, in that order.
const Command kInfoCommand{"info", "info [--json] FILE…",
                           "Print the media type, creation date and location of each file",
                           runInfo};
const Command kIndexCommand{"index", "index DIR [--json]",
                            "Count the files of a folder by media type and by album", runIndex};

}  // namespace cli
