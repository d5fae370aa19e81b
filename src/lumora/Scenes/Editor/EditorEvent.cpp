/*
 * Maps each editor event case to its analytics name. Properties exist only for actionClicked: the
 * edit's analytics action and the asset count.
 */
#include "lumora/Scenes/Editor/EditorEvent.h"

std::string EditorEvent::name() const {
    switch (case_) {
        case Case::shown:
            return "editor_screen_shown";
        case Case::toPhotoLibraryClicked:
            return "editor_screen_to_photo_library_clicked";
        case Case::updateDateConfirmed:
            return "editor_screen_update_date_confirmed";
        case Case::actionClicked:
            return "editor_screen_action_clicked";
    }
    // Reached only when the case value is outside the enum, which gives an empty name.
    return {};
}

std::optional<AnalyticsProperties> EditorEvent::properties() const {
    if (case_ != Case::actionClicked) return std::nullopt;
    return AnalyticsProperties{{"action", edit_.analyticsAction()}, {"assetsCount", assetsCount_}};
}
