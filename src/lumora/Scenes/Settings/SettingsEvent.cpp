/*
 * Maps each event case to its fixed analytics name.
 */
#include "lumora/Scenes/Settings/SettingsEvent.h"

std::string SettingsEvent::name() const {
    switch (case_) {
        case Case::contactSupportClicked:
            return "settings_screen_contact_support_clicked";
        case Case::shareAppClicked:
            return "settings_screen_share_app_clicked";
        case Case::ppClicked:
            return "settings_screen_pp_clicked";
        case Case::touClicked:
            return "settings_screen_tou_clicked";
    }
    // Reached only with a value outside the enumeration; the name is then empty.
    return {};
}
