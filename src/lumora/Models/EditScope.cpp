/*
 * Names scopes and edit kinds: localized scope titles, finish-screen text keys, and analytics
 * actions.
 */
#include "lumora/Models/EditScope.h"

#include "kit/ui/Strings.h"

const std::vector<EditScope>& allEditScopes() {
    static const std::vector<EditScope> scopes{EditScope::location, EditScope::date};
    return scopes;
}

std::string editScopeTitle(EditScope scope) {
    // Any scope other than location gets the date-and-time title.
    return kit::ui::localized(scope == EditScope::location ? "LOCATION" : "DATE_TIME");
}

std::string EditType::finishTextKey() const {
    // Deletion is checked first, because its stored scope is location and would otherwise report a
    // location update.
    if (deleteLocation_) return "PHOTO_COPY_SAVED";
    return scope_ == EditScope::location ? "PHOTO_LOCATIONS_UPDATED" : "PHOTO_DATE_UPDATED";
}

std::string EditType::analyticsAction() const {
    if (deleteLocation_) return "delete_location";
    return scope_ == EditScope::location ? "update_location" : "update_date";
}
