// set-location, set-date and copy-without-location: the app's editing use cases, one per file
// so that each failure is reported against its own file.
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "kit/photos/Change.h"
#include "lumora/Logger/SLogger.h"
#include "lumora/Models/ErrorDescription.h"
#include "photos/Arguments.h"
#include "photos/FilesLibrary.h"
#include "photos/PhotoCommands.h"

namespace cli {
namespace {

using kit::photos::Asset;

// Runs `edit` on every asset of `selection`, one at a time; one failure line for each file that
// fails.
int editEach(const Command& command, Selection& selection,
             const std::function<rx::Completable(EditingUseCases&, const Asset&)>& edit,
             const std::function<void(const Asset&)>& done = {}) {
    // Each edit is waited for before the next starts, so files are edited one at a time, and done
    // runs only after a successful edit.
    const bool succeeded =
        forEachAsset(command, selection, [&](const std::string& name, const Asset& asset) {
            // Blocks until this asset's edit ends; an error reports this file and fails the
            // command, while later files are still edited.
            if (const auto error = waitFor(edit(selection.library->editing(), asset))) {
                reportFailure(command, name, localizedDescription(*error));
                return false;
            }
            SLogger::debug([&] { return std::string(command.name) + " " + asset.path.string(); });
            if (done) done(asset);
            return true;
        });
    return succeeded ? kExitOk : kExitFailed;
}

// Asks for the edit of every asset of `selection` at once, so that the library writes them as
// one batch, then reports each file's failure in order.
int editAll(const Command& command, Selection& selection,
            const std::function<rx::Completable(EditingUseCases&, const Asset&)>& edit) {
    // Every edit is started before any is waited for; the Running objects keep their subscriptions
    // until this function returns.
    std::vector<Running> running;
    for (const auto& item : selection.assets) {
        // Only entries that are assets get an edit, in selection order, which is the order
        // forEachAsset visits them, so next stays aligned with the current asset. With no existing
        // file there are no assets and the library is never touched.
        if (const auto* asset = std::get_if<Asset>(&item)) {
            running.emplace_back(edit(selection.library->editing(), *asset));
        }
    }
    auto next = running.begin();
    const bool succeeded =
        forEachAsset(command, selection, [&](const std::string& name, const Asset& asset) {
            // Waits for this asset's own edit, in turn, even when an earlier one failed.
            if (const auto error = (next++)->wait()) {
                reportFailure(command, name, localizedDescription(*error));
                return false;
            }
            SLogger::debug([&] { return std::string(command.name) + " " + asset.path.string(); });
            return true;
        });
    return succeeded ? kExitOk : kExitFailed;
}

int runSetLocation(int argc, char** argv) {
    const Command& command = kSetLocationCommand;
    // Both options take a value; any other dash-led argument is an unknown option.
    constexpr OptionSpec kOptions[] = {{"--lat", true}, {"--lon", true}};
    // argv + 1 skips the command's name.
    const Arguments arguments = parseArguments({argv + 1, argv + argc}, kOptions);
    // Help is answered before errors are looked at, so --help works alongside a bad option.
    if (arguments.help) {
        return printHelp(command,
                         "Writes the location into each FILE, replacing every coordinate it had\n"
                         "(EXIF GPS and XMP, in HEIC, HEIF and AVIF too; an XMP sidecar for RAW\n"
                         "and for the rare HEIF layouts Lumora cannot rewrite safely, which\n"
                         "lumora info names; the location of MP4 and MOV videos). Each file is\n"
                         "replaced atomically.\n"
                         "\n"
                         "  --lat LAT  latitude in degrees, -90 to 90, north positive\n"
                         "  --lon LON  longitude in degrees, -180 to 180, east positive\n");
    }
    if (!arguments.error.empty()) return usageError(command, arguments.error);
    const std::string* latitudeText = arguments.value("--lat");
    const std::string* longitudeText = arguments.value("--lon");
    if (latitudeText == nullptr) return usageError(command, "--lat is missing");
    if (longitudeText == nullptr) return usageError(command, "--lon is missing");
    // The checks go from missing to not a number to range: "--lat 91" fails with the range
    // message.
    const auto latitude = parseNumber(*latitudeText);
    const auto longitude = parseNumber(*longitudeText);
    if (!latitude) return usageError(command, "--lat " + *latitudeText + " is not a number");
    if (!longitude) return usageError(command, "--lon " + *longitudeText + " is not a number");
    if (*latitude < -90 || *latitude > 90) {
        return usageError(command, "--lat must be between -90 and 90");
    }
    if (*longitude < -180 || *longitude > 180) {
        return usageError(command, "--lon must be between -180 and 180");
    }
    // Files are looked at only once the location is valid, so a bad coordinate never builds a
    // library.
    if (arguments.operands.empty()) return usageError(command, "no FILE given");

    Selection selection = selectFiles(arguments.operands);
    const Location location{*latitude, *longitude};
    // The location is captured by value and each asset is passed on its own.
    return editAll(command, selection, [location](EditingUseCases& editing, const Asset& asset) {
        return editing.setLocation({asset}, location);
    });
}

int runSetDate(int argc, char** argv) {
    const Command& command = kSetDateCommand;
    // No options are declared, so any dash-led argument other than help and "--" is an error; "--"
    // lets a DATETIME or FILE that starts with a dash through.
    const Arguments arguments = parseArguments({argv + 1, argv + argc}, {});
    if (arguments.help) {
        return printHelp(
            command,
            "Writes DATETIME as the capture date of each FILE (EXIF DateTimeOriginal with its\n"
            "offset, or the video's creation time). DATETIME is ISO 8601:\n"
            "YYYY-MM-DDTHH:MM[:SS[.fff]] followed by Z or an offset such as +02:00; without an\n"
            "offset it is a time in the local time zone. The file records the same instant in\n"
            "the local time zone.\n");
    }
    if (!arguments.error.empty()) return usageError(command, arguments.error);
    // The first operand is the date-time and every later one is a FILE.
    if (arguments.operands.empty()) return usageError(command, "no DATETIME given");
    const auto date = parseDateTime(arguments.operands.front());
    if (!date) {
        return usageError(command, arguments.operands.front() + " is not an ISO 8601 date-time");
    }
    if (arguments.operands.size() < 2) return usageError(command, "no FILE given");

    Selection selection = selectFiles({arguments.operands.begin() + 1, arguments.operands.end()});
    return editAll(command, selection,
                   [date = *date](EditingUseCases& editing, const Asset& asset) {
                       return editing.setCreationDate(date, {asset});
                   });
}

// Notes the assets each change adds, so the copies can be named once they are made.
class InsertedAssets final : public kit::photos::ChangeObserver {
public:
    // The mutex guards the list because the library runs its own thread; identifiers accumulate
    // until take().
    void photoLibraryDidChange(const kit::photos::Change& change) override {
        std::lock_guard lock(mutex_);
        inserted_.insert(inserted_.end(), change.insertedIdentifiers().begin(),
                         change.insertedIdentifiers().end());
    }
    // Returns the noted identifiers and leaves the list empty.
    std::vector<std::string> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(inserted_, {});
    }

private:
    std::mutex mutex_;
    std::vector<std::string> inserted_;
};

int runCopyWithoutLocation(int argc, char** argv) {
    const Command& command = kCopyWithoutLocationCommand;
    const Arguments arguments = parseArguments({argv + 1, argv + argc}, {});
    if (arguments.help) {
        return printHelp(
            command,
            "Saves a copy of each FILE beside it as \"NAME (no location).EXT\" (with a\n"
            "number when that name is taken) that carries no coordinate anywhere,\n"
            "and prints the path of each copy. The originals are not changed.\n");
    }
    if (!arguments.error.empty()) return usageError(command, arguments.error);
    if (arguments.operands.empty()) return usageError(command, "no FILE given");

    Selection selection = selectFiles(arguments.operands);
    // Shared because the library holds the observer; registered only when a library exists.
    const auto inserted = std::make_shared<InsertedAssets>();
    if (selection.library) selection.library->library().registerChangeObserver(inserted);
    // The library tells its observers before it completes the change, so a finished copy's
    // identifier is already noted.
    return editEach(
        command, selection,
        [&inserted](EditingUseCases& editing, const Asset& asset) {
            // Drops identifiers noted before this copy, so what remains afterwards is this copy's
            // insertions alone.
            inserted->take();
            return editing.copyWithoutLocation({asset});
        },
        [&](const Asset&) {
            // Runs only after this copy succeeded; the copy's identifiers are noted by then, and
            // fetching them gives the new files to print.
            const auto copies = selection.library->library().fetchAssets(inserted->take());
            copies.enumerate([](const Asset& copy, std::size_t) {
                std::printf("%s\n", copy.path.c_str());
                return true;
            });
            // Flushes each path as soon as it is made, so a reader on a pipe sees it before the
            // command ends.
            std::fflush(stdout);
        });
}

}  // namespace

// Each command pairs its name, usage line and one-line summary with the function that runs it.
const Command kSetLocationCommand{"set-location", "set-location --lat LAT --lon LON FILE…",
                                  "Write a location into each file", runSetLocation};
const Command kSetDateCommand{"set-date", "set-date DATETIME FILE…",
                              "Write a capture date into each file", runSetDate};
const Command kCopyWithoutLocationCommand{
    "copy-without-location", "copy-without-location FILE…",
    "Save a copy of each file without its location and print its path", runCopyWithoutLocation};

}  // namespace cli
