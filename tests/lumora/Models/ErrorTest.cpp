/*
 * Checks how failures become user text. Each LumoraError case maps to a string-table key, and that
 * key's text in the current language is both its description and its what(). PlatformError values
 * from the writer and photo-library domains are rewritten from the tables with the original
 * message appended as a detail, while other domains pass through unchanged. localizedDescription
 * of an exception_ptr picks the text by the thrown type. The fixture pins the language so that
 * tests which switch it leave no trace.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "kit/ui/Strings.h"
#include "lumora/Models/ErrorDescription.h"
#include "lumora/Models/LumoraError.h"
#include "lumora/Models/PlatformError.h"

namespace {

class ErrorTest : public ::testing::Test {
protected:
    // Resetting in both SetUp and TearDown keeps a test that switched to German from changing the
    // language seen by the next one.
    void SetUp() override { kit::ui::setLanguage("en"); }
    void TearDown() override { kit::ui::setLanguage("en"); }
};

TEST_F(ErrorTest, EachCaseDescribesItselfWithTheTextOfItsKey) {
    const std::vector<std::pair<LumoraError, std::string>> cases = {
        {LumoraError::photoLibraryNoAuthorization(), "NEED_AUTHORISATION_FOR_PHOTO_LIBRARY"},
        {LumoraError::cannotGetImageData(), "CANNOT_GET_IMAGE_DATA"},
        {LumoraError::noAssetIdentifier(), "ASSET_ID_NOT_FOUND"},
        {LumoraError::noAsset(), "SAVED_ASSET_NOT_FOUND"},
        {LumoraError::noInternet(), "NO_INTERNET_CONNECTION"},
        {LumoraError::getLocationError(), "CANNOT_GET_SEARCH_LOCATION"},
    };
    for (const auto& [error, key] : cases) {
        EXPECT_EQ(error.messageKey(), key);
        EXPECT_EQ(error.localizedDescription(), kit::ui::localized(key));
        // A text equal to its key is treated here as a missing table entry.
        EXPECT_NE(error.localizedDescription(), key) << "no text for " << key;
        EXPECT_STREQ(error.what(), error.localizedDescription().c_str());
    }

    // The unsupported-asset case carries an identifier, which appears inside its sentence.
    const auto unsupported = LumoraError::unsupportedAsset("N/A");
    EXPECT_EQ(unsupported.messageKey(), "UNSUPPORTED_DATA_FORMAT");
    EXPECT_EQ(unsupported.localizedDescription(),
              "\u201cN/A\u201d is neither a photo nor a video and cannot be edited.");
    EXPECT_STREQ(unsupported.what(), unsupported.localizedDescription().c_str());
}

TEST_F(ErrorTest, DescriptionFollowsTheLanguageInUse) {
    kit::ui::setLanguage("de");
    EXPECT_EQ(LumoraError::noInternet().localizedDescription(), "Keine Internetverbindung.");
    EXPECT_EQ(LumoraError::unsupportedAsset("song.m4a").localizedDescription(),
              "\u201esong.m4a\u201c ist weder ein Foto noch ein Video und kann nicht bearbeitet "
              "werden.");
}

// The photo library's and writer's failures read as what happened and what to do, in the
// language in use, with their technical line kept as a detail; other platforms' stay as they are.
TEST_F(ErrorTest, PhotoFailuresAreDescribedFromTheStringTables) {
    struct Case {
        const char* domain;
        std::int64_t code;
        const char* key;
    };
    // Codes from two domains can share a key: library code 3301 reads as the writer's I/O failure.
    const Case cases[] = {
        {"LumoraWriterErrorDomain", 1, "WRITE_ERROR_NOT_FOUND"},
        {"LumoraWriterErrorDomain", 3, "WRITE_ERROR_CORRUPT"},
        {"LumoraWriterErrorDomain", 4, "WRITE_ERROR_IO"},
        {"LumoraWriterErrorDomain", 7, "WRITE_ERROR_CHANGED_MEANWHILE"},
        {"LumoraWriterErrorDomain", 8, "WRITE_ERROR_HARD_LINKED"},
        {"LumoraPhotoLibraryErrorDomain", 3311, "LIBRARY_ERROR_ACCESS_DENIED"},
        {"LumoraPhotoLibraryErrorDomain", 3201, "LIBRARY_ERROR_ASSET_NOT_FOUND"},
        {"LumoraPhotoLibraryErrorDomain", 3301, "WRITE_ERROR_IO"},
    };
    // Both languages are run so that every key must have table text in each, not just in English.
    for (const char* language : {"en", "de"}) {
        kit::ui::setLanguage(language);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(language) + " " + c.key);
            // The platform message is the same in every case, so the suffix check proves that it
            // is appended through the ERROR_DETAILS format.
            const std::string text = localizedDescription(
                std::make_exception_ptr(PlatformError(c.domain, c.code, "rename: No space left")));
            EXPECT_TRUE(text.starts_with(kit::ui::localized(c.key))) << text;
            EXPECT_NE(kit::ui::localized(c.key), c.key) << "no text";
            EXPECT_TRUE(
                text.ends_with(kit::ui::localizedFormat("ERROR_DETAILS", "rename: No space left")))
                << text;
        }
    }
    kit::ui::setLanguage("de");
    // Compares against the German sentence itself, so an English text under the German language
    // would not pass.
    EXPECT_TRUE(localizedDescription(
                    std::make_exception_ptr(PlatformError("LumoraWriterErrorDomain", 4, "x")))
                    .starts_with("Die Fotodatei konnte nicht geschrieben werden."));
    // A code nobody knows, and other domains, keep their own description.
    for (const PlatformError& other : {PlatformError("LumoraWriterErrorDomain", 999, "odd"),
                                       PlatformError("NSURLErrorDomain", -1009, "odd")}) {
        EXPECT_EQ(localizedDescription(std::make_exception_ptr(other)), "odd");
    }
}

TEST_F(ErrorTest, LumoraErrorsCompareCaseByCase) {
    // Unsupported-asset errors also compare their identifiers, so "a", "b" and an empty identifier
    // are three distinct values.
    const std::vector<LumoraError> distinct = {
        LumoraError::unsupportedAsset("a.mp3"),
        LumoraError::unsupportedAsset("b.mp3"),
        LumoraError::unsupportedAsset(""),
        LumoraError::photoLibraryNoAuthorization(),
        LumoraError::cannotGetImageData(),
        LumoraError::noAssetIdentifier(),
        LumoraError::noAsset(),
        LumoraError::noInternet(),
        LumoraError::getLocationError(),
    };
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        for (std::size_t j = 0; j < distinct.size(); ++j) {
            EXPECT_EQ(distinct[i] == distinct[j], i == j) << i << " vs " << j;
        }
    }
    EXPECT_EQ(LumoraError::unsupportedAsset("a.mp3"), LumoraError::unsupportedAsset("a.mp3"));
    EXPECT_EQ(LumoraError::unsupportedAsset("a.mp3").identifier(), "a.mp3");
    EXPECT_EQ(LumoraError::noAsset().kind(), LumoraError::Kind::noAsset);
}

TEST_F(ErrorTest, DescriptionOfAnyFailureInAnExceptionPointer) {
    const PlatformError platform("NSURLErrorDomain", -1009,
                                 "The Internet connection appears to be offline.");
    struct Case {
        std::exception_ptr error;
        std::string expected;
    };
    // Dispatch by type: a LumoraError gives its table text, a PlatformError its message and any
    // other std::exception its what(). A thrown int or a null pointer gives the fixed "Unknown
    // error".
    const std::vector<Case> cases = {
        {std::make_exception_ptr(LumoraError::noInternet()), "No internet connection."},
        {std::make_exception_ptr(LumoraError::unsupportedAsset("x")),
         LumoraError::unsupportedAsset("x").localizedDescription()},
        {std::make_exception_ptr(platform), "The Internet connection appears to be offline."},
        {std::make_exception_ptr(std::runtime_error("disk full")), "disk full"},
        {std::make_exception_ptr(42), "Unknown error"},
        {nullptr, "Unknown error"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(localizedDescription(c.error), c.expected);
    }

    // A LumoraError stays one when caught as a std::exception and rethrown.
    try {
        throw LumoraError::getLocationError();
    } catch (const std::exception&) {
        // current_exception holds the thrown object, not the std::exception that the handler
        // named, so it still reads as a LumoraError.
        EXPECT_EQ(localizedDescription(std::current_exception()),
                  kit::ui::localized("CANNOT_GET_SEARCH_LOCATION"));
    }
}

TEST_F(ErrorTest, PlatformErrorsCompareAllFields) {
    // Domain, code and message each take part in equality, and what() returns the message.
    const PlatformError error("NSCocoaErrorDomain", 4866, "bad");
    EXPECT_EQ(error, PlatformError("NSCocoaErrorDomain", 4866, "bad"));
    EXPECT_NE(error, PlatformError("NSCocoaErrorDomain", 4865, "bad"));
    EXPECT_NE(error, PlatformError("NSURLErrorDomain", 4866, "bad"));
    EXPECT_NE(error, PlatformError("NSCocoaErrorDomain", 4866, "worse"));
    EXPECT_STREQ(error.what(), "bad");
}

}  // namespace
