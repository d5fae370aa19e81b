// The bundled string tables as the app sees them through kit/ui/Strings.h.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/ui/Strings.h"
#include "kit/ui/detail/StringCatalog.h"

namespace {

// Every key the app shows. Keys that take an argument are listed in kFormatKeys as well.
const std::vector<std::string> kAllKeys = {
    "ADJUST",
    "ALBUM",
    "ALL",
    "ASSET_ID_NOT_FOUND",
    "CANCEL",
    "CANNOT_GET_IMAGE_DATA",
    "CANNOT_GET_SEARCH_LOCATION",
    "CANNOT_SEND_EMAIL",
    "CHANGE_DATE",
    "CHOOSE_LOCATION",
    "CLOSE",
    "CONFIRM_SELECTED",
    "CONTACT_SUPPORT",
    "DATE_TIME",
    "DUPLICATE_WITHOUT_LOCATION",
    "EDIT_LOCATION",
    "ERROR",
    "ERROR_EXTENSION_SHARED_IMAGE_ONLY_FULL_ACCESS_SUPPORTED",
    "ERROR_EXTENSION_SHARED_IMAGE_TITLE",
    "FAVORITES",
    "FILTER",
    "FIND_PLACE_OR_ENTER_COORDINATES",
    "GO_TO_SETTINGS",
    "INITIAL_MAP_PLACEMENT",
    "LOCATION",
    "LOCATION_DENIED_TEXT",
    "LOCATION_SOURCE_LIST",
    "LOCATION_SOURCE_MAP",
    "LOCATION_SOURCE_PHOTOS",
    "MAP_HYBRID",
    "MAP_SATELLITE",
    "MAP_STANDARD",
    "MOVE_PIN_SET_LOCATION",
    "NEED_AUTHORISATION_FOR_PHOTO_LIBRARY",
    "NOTHING_SELECTED_TEXT",
    "NOTHING_SELECTED_TITLE",
    "NO_INTERNET_CONNECTION",
    "OK",
    "OTHER",
    "PHOTO_COPY_SAVED",
    "PHOTO_DATE_UPDATED",
    "PHOTO_LOCATIONS_UPDATED",
    "PRIVACY",
    "PRIVACY_POLICY",
    "RECENT",
    "RESET",
    "SAVED_ASSET_NOT_FOUND",
    "SELECT_DATE",
    "SELECT_PHOTOS",
    "SHARE_APP",
    "SHOW_COORDINATE_ON_MAP",
    "SUGGESTED",
    "SUPPORT",
    "SWITCH_ALBUM",
    "TAP_TO_CHANGE",
    "TOU",
    "TO_FILTERS",
    "UNSUPPORTED_DATA_FORMAT",
    "UPDATE",
    "UPDATE_DATE_ALERT_TITLE",
    "UPDATE_LOCATION_ALERT_TITLE",
    "UPDATE_PHOTOS",
    "USE_THIS_LOCATION",
    "WITHOUT_GPS_INFO",
    "WITH_GPS_INFO",
};

// Keys whose texts take an argument. Each must also appear in kAllKeys.
const std::vector<std::string> kFormatKeys = {"ALBUM", "FILTER", "UNSUPPORTED_DATA_FORMAT",
                                              "UPDATE_DATE_ALERT_TITLE",
                                              "UPDATE_LOCATION_ALERT_TITLE"};

bool isFormatKey(const std::string& key) {
    return std::find(kFormatKeys.begin(), kFormatKeys.end(), key) != kFormatKeys.end();
}

// The process-wide language and warning handler are shared by all tests of this binary.
class StringsTest : public ::testing::Test {
protected:
    // Language and warning handler are process-wide, so SetUp installs a collector and TearDown
    // clears it and restores English for the next test.
    void SetUp() override {
        kit::ui::setWarningHandler(
            [this](const std::string& message) { warnings.push_back(message); });
    }
    void TearDown() override {
        kit::ui::setWarningHandler({});
        kit::ui::setLanguage("en");
    }

    std::vector<std::string> warnings;
};

TEST_F(StringsTest, EveryKeyHasATextInEveryBundledLanguage) {
    for (const std::string language : {"en", "de"}) {
        SCOPED_TRACE(language);
        // binary_search below relies on keys() returning the table's keys sorted.
        const auto bundled = kit::ui::detail::bundledCatalog().keys(language);
        kit::ui::setLanguage(language);
        ASSERT_EQ(kit::ui::currentLanguage(), language);
        for (const auto& key : kAllKeys) {
            SCOPED_TRACE(key);
            EXPECT_TRUE(std::binary_search(bundled.begin(), bundled.end(), key));
            const auto text = kit::ui::localized(key);
            EXPECT_FALSE(text.empty());
            // A format must use its argument in every plural form, and a plain text must not
            // carry a placeholder that would show up on screen.
            for (const std::int64_t count : {1, 3}) {
                const auto formatted = kit::ui::localizedFormat(key, count);
                EXPECT_EQ(formatted.find("%1"), std::string::npos);
                EXPECT_EQ(formatted.find(std::to_string(count)) != std::string::npos,
                          isFormatKey(key));
            }
        }
    }
    // No warnings means no key fell through to being returned as itself.
    EXPECT_TRUE(warnings.empty());
}

TEST_F(StringsTest, LanguagesShowTheirOwnTexts) {
    // "de_DE.UTF-8" normalizes to the bundled German table.
    kit::ui::setLanguage("de_DE.UTF-8");
    EXPECT_EQ(kit::ui::currentLanguage(), "de");
    EXPECT_EQ(kit::ui::localized("NOTHING_SELECTED_TITLE"), "Nichts ausgewählt");

    // French is not bundled, so the English fallback is selected.
    kit::ui::setLanguage("fr_FR.UTF-8");
    EXPECT_EQ(kit::ui::currentLanguage(), "en");
    EXPECT_EQ(kit::ui::localized("NOTHING_SELECTED_TITLE"), "Nothing selected");
}

TEST_F(StringsTest, CountFormatsPickThePluralForm) {
    struct Case {
        std::string language;
        std::string key;
        std::int64_t count;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"en", "UPDATE_DATE_ALERT_TITLE", 1, "Change the date of 1 photo?"},
        {"en", "UPDATE_DATE_ALERT_TITLE", 3, "Change the date of 3 photos?"},
        {"en", "UPDATE_LOCATION_ALERT_TITLE", 1, "Change the location of 1 photo?"},
        {"en", "UPDATE_LOCATION_ALERT_TITLE", 3, "Change the location of 3 photos?"},
        {"de", "UPDATE_DATE_ALERT_TITLE", 1, "Datum von 1 Foto ändern?"},
        {"de", "UPDATE_DATE_ALERT_TITLE", 3, "Datum von 3 Fotos ändern?"},
        {"de", "UPDATE_LOCATION_ALERT_TITLE", 1, "Ort von 1 Foto ändern?"},
        {"de", "UPDATE_LOCATION_ALERT_TITLE", 3, "Ort von 3 Fotos ändern?"},
    };
    for (const auto& c : cases) {
        kit::ui::setLanguage(c.language);
        EXPECT_EQ(kit::ui::localizedFormat(c.key, c.count), c.expected)
            << c.language << " " << c.key << " " << c.count;
    }
}

TEST_F(StringsTest, TextFormatsInsertTheText) {
    struct Case {
        std::string language;
        std::string key;
        std::string argument;
        std::string expected;
    };
    // Text arguments land inside language-specific quotes: curly double quotes in English,
    // low-then-high quotes in German.
    const std::vector<Case> cases = {
        {"en", "UNSUPPORTED_DATA_FORMAT", "N/A",
         "\u201cN/A\u201d is neither a photo nor a video and cannot be edited."},
        {"de", "UNSUPPORTED_DATA_FORMAT", "song.m4a",
         "\u201esong.m4a\u201c ist weder ein Foto noch ein Video und kann nicht bearbeitet "
         "werden."},
        {"en", "ALBUM", "-", "Album: -"},
        {"de", "FILTER", "Alle", "Filter: Alle"},
    };
    for (const auto& c : cases) {
        kit::ui::setLanguage(c.language);
        EXPECT_EQ(kit::ui::localizedFormat(c.key, c.argument), c.expected)
            << c.language << " " << c.key;
    }
}

// All three lookups of an unknown key return the key. Together they log one warning, and a
// different missing key logs a second.
TEST_F(StringsTest, MissingKeyReturnsItselfAndWarnsOncePerKey) {
    kit::ui::setLanguage("de");
    EXPECT_EQ(kit::ui::localized("NOT_A_KEY_OF_ANY_TABLE"), "NOT_A_KEY_OF_ANY_TABLE");
    EXPECT_EQ(kit::ui::localizedFormat("NOT_A_KEY_OF_ANY_TABLE", 2), "NOT_A_KEY_OF_ANY_TABLE");
    EXPECT_EQ(kit::ui::localizedFormat("NOT_A_KEY_OF_ANY_TABLE", "x"), "NOT_A_KEY_OF_ANY_TABLE");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("NOT_A_KEY_OF_ANY_TABLE"), std::string::npos);

    kit::ui::localized("ANOTHER_MISSING_KEY");
    EXPECT_EQ(warnings.size(), 2u);
}

}  // namespace
