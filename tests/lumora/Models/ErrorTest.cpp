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
        EXPECT_NE(error.localizedDescription(), key) << "no text for " << key;
        EXPECT_STREQ(error.what(), error.localizedDescription().c_str());
    }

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

TEST_F(ErrorTest, LumoraErrorsCompareCaseByCase) {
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
        EXPECT_EQ(localizedDescription(std::current_exception()),
                  kit::ui::localized("CANNOT_GET_SEARCH_LOCATION"));
    }
}

TEST_F(ErrorTest, PlatformErrorsCompareAllFields) {
    const PlatformError error("NSCocoaErrorDomain", 4866, "bad");
    EXPECT_EQ(error, PlatformError("NSCocoaErrorDomain", 4866, "bad"));
    EXPECT_NE(error, PlatformError("NSCocoaErrorDomain", 4865, "bad"));
    EXPECT_NE(error, PlatformError("NSURLErrorDomain", 4866, "bad"));
    EXPECT_NE(error, PlatformError("NSCocoaErrorDomain", 4866, "worse"));
    EXPECT_STREQ(error.what(), "bad");
}

}  // namespace
