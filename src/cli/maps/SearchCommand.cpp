/*
 * Joins every non-option argument into one query with single spaces, reads --limit and --json, and
 * asks the shared gazetteer for up to limit completions. Results go to stdout as tab-separated
 * lines or a JSON array; usage errors, a missing gazetteer and empty results are reported on
 * stderr.
 */
#include "SearchCommand.h"

#include <cmath>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "MapCommandSupport.h"
#include "kit/maps/Gazetteer.h"

namespace {

constexpr const char* kUsage = "usage: lumora search [--json] [--limit N] QUERY...";

int usage(const std::string& message) {
    std::cerr << "lumora search: " << message << '\n' << kUsage << '\n';
    return 2;
}

}  // namespace

int runSearchCommand(int argc, char** argv) {
    bool json = false;
    std::size_t limit = 10;
    std::string query;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--json") {
            json = true;
        } else if (argument == "--limit") {
            // The value is consumed even when it looks like an option, so "--limit -5" fails the
            // range check. A trailing --limit with no value fails too.
            const auto value = i + 1 < argc ? cli::maps::parseNumber(argv[++i]) : std::nullopt;
            // 2.5 is rejected, and 1e3 passes as 1000.
            if (!value || *value < 1 || *value > 1000 || *value != std::floor(*value))
                return usage("--limit takes a whole number from 1 to 1000");
            limit = std::size_t(*value);
        } else if (argument == "--help" || argument == "-h") {
            std::cout << kUsage
                      << "\nLists the places matching QUERY, best first. \"Place, Region\" or "
                         "\"Place Country\"\n(\"Paris, Texas\", \"Berlin Germany\") lists "
                         "that region's or country's places first.\n";
            return 0;
        } else if (cli::maps::isOption(argument)) {
            return usage("unknown option " + argument);
        } else {
            // "lumora search Paris, Texas" arrives as two arguments and becomes the query "Paris,
            // Texas".
            if (!query.empty()) query += ' ';
            query += argument;
        }
    }
    if (query.empty()) return usage("a QUERY is needed");

    std::string whyNot;
    const auto gazetteer = kit::maps::Gazetteer::shared(&whyNot);
    // whyNot holds the reason the gazetteer could not be loaded; the command exits 1.
    if (!gazetteer) {
        std::cerr << "lumora search: " << whyNot
                  << " (build the project, or set LUMORA_DATA_DIR to the folder holding it)\n";
        return 1;
    }
    const auto places = gazetteer->complete(query, limit);
    if (json) {
        auto list = nlohmann::json::array();
        for (const auto& place : places) {
            list.push_back({{"title", place.name},
                            {"subtitle", place.searchSubtitle()},
                            {"latitude", place.coordinate.latitude},
                            {"longitude", place.coordinate.longitude},
                            {"countryCode", place.countryCode},
                            {"population", place.population}});
        }
        std::cout << list.dump(2) << '\n';
    } else {
        for (const auto& place : places) {
            std::cout << place.name << ", " << place.searchSubtitle() << '\t'
                      << place.coordinate.latitude << ", " << place.coordinate.longitude << '\n';
        }
    }
    // No match still exits 0; JSON mode prints [] before this note.
    if (places.empty()) std::cerr << "lumora search: no place matches \"" << query << "\"\n";
    return 0;
}
