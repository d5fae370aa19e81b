/*
 * Parses the snapshot command line into map snapshot options, then renders one image and writes it
 * as a PNG. Each option is checked as it is read, and the first bad one ends the command with exit
 * code 2 and the usage text; required options are checked after the loop. Rendering goes through
 * an OfflineSnapshotter whose completion callback fills a promise, so the command blocks on the
 * future until an image or an error arrives. A GUI application is made first when none exists, and
 * a network tile service is set up only with --online.
 */
#include "SnapshotCommand.h"

#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <cstdlib>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "MapCommandSupport.h"
#include "kit/maps/view/OfflineSnapshotter.h"
#include "kit/maps/view/TileService.h"
#include "kit/network/Path.h"
#include "kit/services/UserDefaults.h"

namespace {

constexpr const char* kUsage =
    "usage: lumora snapshot --center LAT,LON --span DEG --size WxH"
    " [--type standard|satellite|hybrid] [--scale N] [--dark] [--online] OUT.png";

// Prints the message and the usage to stderr; the 2 it returns becomes the command's exit code for
// a wrong command line.
int usage(const std::string& message) {
    std::cerr << "lumora snapshot: " << message << '\n' << kUsage << '\n';
    return 2;
}

std::optional<kit::maps::Coordinate> parseCenter(const std::string& text) {
    // Splits at the first comma: "48.8584,2.2945" gives latitude 48.8584 and longitude 2.2945; a
    // missing number or one outside ±90 or ±180 yields nothing.
    const auto comma = text.find(',');
    if (comma == std::string::npos) return std::nullopt;
    const auto lat = cli::maps::parseNumber(std::string_view(text).substr(0, comma));
    const auto lon = cli::maps::parseNumber(std::string_view(text).substr(comma + 1));
    if (!lat || !lon || *lat < -90 || *lat > 90 || *lon < -180 || *lon > 180) return std::nullopt;
    return kit::maps::Coordinate{*lat, *lon};
}

std::optional<std::pair<int, int>> parseSize(const std::string& text) {
    // Splits at the first 'x'; each side must be a whole number from 1 to 8192, so "80x80" passes
    // while "80.5x80" and "0x80" do not.
    const auto x = text.find('x');
    if (x == std::string::npos) return std::nullopt;
    const auto w = cli::maps::parseNumber(std::string_view(text).substr(0, x));
    const auto h = cli::maps::parseNumber(std::string_view(text).substr(x + 1));
    const auto whole = [](const std::optional<double>& v) {
        // The range test runs before the comparison with the int cast, so the cast only sees
        // values that fit in an int, and the comparison rejects fractions.
        return v && *v >= 1 && *v <= 8192 && *v == static_cast<int>(*v);
    };
    if (!whole(w) || !whole(h)) return std::nullopt;
    return std::pair{static_cast<int>(*w), static_cast<int>(*h)};
}

std::optional<kit::maps::MapType> parseType(const std::string& text) {
    if (text == "standard") return kit::maps::MapType::standard;
    if (text == "satellite") return kit::maps::MapType::satellite;
    if (text == "hybrid") return kit::maps::MapType::hybrid;
    return std::nullopt;
}

// Text drawing needs a GUI application; a command-line run has none and no display.
std::unique_ptr<QGuiApplication> ensureGuiApplication() {
    // An existing application is left alone and nothing is returned to own.
    if (QCoreApplication::instance()) return nullptr;
    // Chooses the offscreen platform only when the environment names none, so a QT_QPA_PLATFORM
    // the user set still wins.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Static because QGuiApplication keeps references to argc and argv, which must outlive it.
    static int argc = 1;
    static char name[] = "lumora";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace

int runSnapshotCommand(int argc, char** argv) {
    kit::maps::SnapshotOptions options;
    std::optional<kit::maps::Coordinate> center;
    std::optional<double> span;
    std::optional<std::pair<int, int>> size;
    bool dark = false, online = false;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Consumes the next argument as this option's value whatever it looks like, so "--span
        // --dark" tries to read "--dark" as the span; at the end of argv it yields nothing.
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        if (argument == "--center") {
            const auto text = value();
            // The assignment inside the test stores the parsed centre, and a nullopt from
            // parseCenter fails the option.
            if (!text || !(center = parseCenter(*text)))
                return usage("--center takes LAT,LON in degrees, e.g. 48.8584,2.2945");
        } else if (argument == "--span") {
            const auto text = value();
            span = text ? cli::maps::parseNumber(*text) : std::nullopt;
            if (!span || *span <= 0 || *span > 180)
                return usage("--span takes degrees greater than 0, up to 180");
        } else if (argument == "--size") {
            const auto text = value();
            if (!text || !(size = parseSize(*text)))
                return usage("--size takes WxH in points, e.g. 80x80");
        } else if (argument == "--type") {
            const auto text = value();
            const auto type = text ? parseType(*text) : std::nullopt;
            if (!type) return usage("--type is standard, satellite or hybrid");
            options.mapType = *type;
        } else if (argument == "--scale") {
            const auto text = value();
            const auto scale = text ? cli::maps::parseNumber(*text) : std::nullopt;
            if (!scale || *scale <= 0 || *scale > 4) return usage("--scale takes a number up to 4");
            options.scale = *scale;
        } else if (argument == "--dark") {
            dark = true;
        } else if (argument == "--online") {
            online = true;
        } else if (argument == "--help" || argument == "-h") {
            std::cout << kUsage
                      << "\nDraws the region around the centre, SPAN degrees high and "
                         "wide, into a PNG file.\n";
            return 0;
        } else if (cli::maps::isOption(argument)) {
            return usage("unknown option " + argument);
        } else if (output.empty()) {
            output = argument;
        } else {
            return usage("one output file only");
        }
    }
    // Required options are checked only after the loop, so they may come in any order.
    if (!center) return usage("--center is needed");
    if (!span) return usage("--span is needed");
    if (!size) return usage("--size is needed");
    if (output.empty()) return usage("an output file OUT.png is needed");
    options.center = *center;
    // One span sets both deltas, so --span 0.01 draws a region 0.01 degrees high and 0.01 degrees
    // wide.
    options.latitudeDelta = options.longitudeDelta = *span;
    options.width = size->first;
    options.height = size->second;

    // Held until the function returns, so the application exists for the whole render.
    const auto application = ensureGuiApplication();
    kit::maps::OfflineSnapshotter::Options settings{kit::maps::MapRenderer(), nullptr, nullptr,
                                                    dark};
    if (online) {
        // The closure keeps its own copy of path, so the tile service can still ask whether the
        // network path is satisfied after this block ends.
        auto path = kit::network::makeNetlinkPathSource();
        settings.tiles = kit::maps::TileService::fromSettings(
            kit::services::UserDefaults(kit::services::UserDefaults::defaultPath()),
            [path] { return path->current() == kit::network::PathStatus::satisfied; });
    }
    kit::maps::OfflineSnapshotter snapshotter(std::move(settings));
    // Bridges the completion callback to this thread: get() below blocks until the callback sets
    // the value. The callback holds done by reference, so it must run before this function
    // returns, which that wait ensures.
    std::promise<std::pair<std::optional<QImage>, std::optional<kit::maps::MapError>>> done;
    snapshotter.start(
        options, [&done](std::optional<QImage> image, std::optional<kit::maps::MapError> error) {
            done.set_value({std::move(image), std::move(error)});
        });
    auto [image, error] = done.get_future().get();
    // Without an image the error's description is shown, or "no image" when the snapshotter gave
    // neither.
    if (!image) {
        std::cerr << "lumora snapshot: "
                  << (error ? error->localizedDescription : std::string("no image")) << '\n';
        return 1;
    }
    // Written as PNG whatever the output file's extension.
    if (!image->save(QString::fromStdString(output), "PNG")) {
        std::cerr << "lumora snapshot: cannot write " << output << '\n';
        return 1;
    }
    // Only the output path goes to stdout, and only on success.
    std::cout << output << '\n';
    return 0;
}
