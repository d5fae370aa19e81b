/*
 * Runs the reverse and search command functions in-process, as a shell would, and checks their
 * exit codes and what they print in plain text and with --json. `run` turns a list of strings into
 * argc/argv and captures standard output and error by swapping the buffers of std::cout and
 * std::cerr around the call. The tests cover places that are found and places that are not,
 * command lines that must fail with exit code 2 and a usage line, and --server, where reverse asks
 * a loopback HTTP server. That server's scripted JSON is mapped onto placemark fields, and a
 * status 500 from it becomes exit code 1.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/maps/ReverseCommand.h"
#include "cli/maps/SearchCommand.h"
#include "support/LoopbackHttpServer.h"

namespace {

// What one command run left behind; exitCode stays -1 only if the command was never called.
struct Run {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a command function with its standard output and error captured.
Run run(int (*command)(int, char**), std::vector<std::string> arguments) {
    // Each char* points into a string of `arguments`, which is held by value, so the pointers stay
    // valid for the whole call; non-const data() gives the writable chars that argv expects.
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    // argv ends in a null entry, as it does for main, while argc below counts only the strings.
    argv.push_back(nullptr);
    std::ostringstream out, err;
    // Everything the command writes through std::cout and std::cerr lands in these string streams
    // until the old buffers are put back after the call.
    auto* oldOut = std::cout.rdbuf(out.rdbuf());
    auto* oldErr = std::cerr.rdbuf(err.rdbuf());
    Run result;
    result.exitCode = command(int(arguments.size()), argv.data());
    std::cout.rdbuf(oldOut);
    std::cerr.rdbuf(oldErr);
    result.out = out.str();
    result.err = err.str();
    return result;
}

// Each coordinate runs twice, once as text and once with --json, and the two answers must agree.
TEST(MapCommandsTest, ReverseNamesThePlaceOrNothing) {
    struct Case {
        std::vector<std::string> coordinate;
        const char* locality;  // null: no address
        const char* country;
    };
    const Case cases[] = {
        {{"48.8584", "2.2945"}, "Paris", "France"},
        {{"-33.8568", "151.2153"}, "Sydney", "Australia"},
        {{"0", "-140"}, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.coordinate[0] + " " + c.coordinate[1]);
        const auto text = run(runReverseCommand, {"reverse", c.coordinate[0], c.coordinate[1]});
        EXPECT_EQ(text.exitCode, 0) << text.err;
        const auto json =
            run(runReverseCommand, {"reverse", "--json", c.coordinate[0], c.coordinate[1]});
        EXPECT_EQ(json.exitCode, 0) << json.err;
        const auto parsed = nlohmann::json::parse(json.out);
        if (!c.locality) {
            EXPECT_EQ(text.out, "");
            EXPECT_NE(text.err.find("no address"), std::string::npos);
            EXPECT_TRUE(parsed.is_null());
            continue;
        }
        // Text output is one "key: value" line per field, so each expected line is searched for
        // with its newline.
        EXPECT_NE(text.out.find(std::string("locality: ") + c.locality + "\n"), std::string::npos)
            << text.out;
        EXPECT_NE(text.out.find(std::string("country: ") + c.country + "\n"), std::string::npos);
        EXPECT_EQ(text.err, "");
        EXPECT_EQ(parsed.at("locality"), c.locality);
        EXPECT_EQ(parsed.at("country"), c.country);
        // Without --server the answer carries no postal code key.
        EXPECT_FALSE(parsed.contains("postalCode"));
    }
}

TEST(MapCommandsTest, SearchListsPlacesBestFirstWithCoordinates) {
    const auto text = run(runSearchCommand, {"search", "Paris"});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    // rfind at position 0 is a starts-with test: the best match must be listed first, with its
    // title and subtitle before a tab and the latitude.
    EXPECT_EQ(text.out.rfind("Paris, France\t48.85", 0), 0u) << text.out;

    // A query of several words may come as separate arguments; --limit 3 must give exactly three
    // entries.
    const auto json = run(runSearchCommand, {"search", "--json", "--limit", "3", "new", "york"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    const auto list = nlohmann::json::parse(json.out);
    ASSERT_TRUE(list.is_array());
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].at("title"), "New York City");
    EXPECT_EQ(list[0].at("subtitle"), "New York, United States");
    EXPECT_NEAR(list[0].at("latitude").get<double>(), 40.71, 0.01);
    EXPECT_NEAR(list[0].at("longitude").get<double>(), -74.0, 0.01);

    // No match is not an error: exit code 0, an empty JSON array, and a notice on standard error.
    const auto none = run(runSearchCommand, {"search", "--json", "xqzzvkw"});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(nlohmann::json::parse(none.out), nlohmann::json::array());
    EXPECT_NE(none.err.find("no place matches"), std::string::npos);
}

// Missing or extra operands, words or commas instead of numbers, latitude above 90, longitude
// below -180, unknown flags, --server without a value and a zero limit must all exit with 2, print
// nothing on standard output and show the usage line.
TEST(MapCommandsTest, WrongCommandLinesAreUsageErrors) {
    const std::vector<std::vector<std::string>> reverse = {
        {"reverse"},
        {"reverse", "48.8"},
        {"reverse", "48.8", "2.3", "4"},
        {"reverse", "north", "2.3"},
        {"reverse", "91", "2.3"},
        {"reverse", "48.8", "-181"},
        {"reverse", "--xml", "48.8", "2.3"},
        {"reverse", "48,8", "2.3"},
        {"reverse", "--server"},
    };
    for (const auto& arguments : reverse) {
        const auto result = run(runReverseCommand, arguments);
        // The last argument is streamed so that a failure names its case.
        EXPECT_EQ(result.exitCode, 2) << arguments.back();
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("usage: lumora reverse"), std::string::npos);
    }
    const std::vector<std::vector<std::string>> search = {
        {"search"}, {"search", "--json"}, {"search", "--limit", "0", "x"}, {"search", "--x", "y"}};
    for (const auto& arguments : search) {
        const auto result = run(runSearchCommand, arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.back();
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("usage: lumora search"), std::string::npos);
    }
}

// With --server the command asks the server's /reverse path instead of the local gazetteer.
TEST(MapCommandsTest, ReverseAsksAServerWhenGivenOne) {
    lumora::test::LoopbackHttpServer server;
    server.respond("/reverse", lumora::test::ScriptedResponse::json(
                                   R"({"address":{"road":"Quai Branly","house_number":"5",
                                       "postcode":"75007","city":"Paris","country":"France",
                                       "country_code":"fr"}})"));
    const auto ok = run(runReverseCommand,
                        {"reverse", "--json", "--server", server.url("/"), "48.8584", "2.2945"});
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    const auto parsed = nlohmann::json::parse(ok.out);
    // road, house_number, postcode and country_code come back as thoroughfare, subThoroughfare,
    // postalCode and isoCountryCode, and the lower-case country code is upper-cased.
    EXPECT_EQ(parsed.at("thoroughfare"), "Quai Branly");
    EXPECT_EQ(parsed.at("subThoroughfare"), "5");
    EXPECT_EQ(parsed.at("postalCode"), "75007");
    EXPECT_EQ(parsed.at("isoCountryCode"), "FR");

    // Scripting /reverse again replaces the earlier answer, so this run sees the 500.
    server.respond("/reverse", lumora::test::ScriptedResponse::withStatus(500));
    const auto failed =
        run(runReverseCommand, {"reverse", "--server", server.url("/"), "48.8584", "2.2945"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.out, "");
    // A server failure is reported on standard error by error domain and code, with nothing on
    // standard output.
    EXPECT_NE(failed.err.find("MKErrorDomain 2"), std::string::npos) << failed.err;
}

}  // namespace
