/*
 * Reads and writes each desktop setting through whichever services were given, so a missing
 * service reads as off and makes its setter a no-op. Changes are written to the defaults first and
 * then pushed into the live tile service or analytics client.
 */
#include "lumora/Scenes/Settings/DesktopSettingsContext.h"

#include "kit/location/LocationManager.h"
#include "kit/maps/view/TileService.h"
#include "kit/photos/PhotoLibrary.h"
#include "kit/services/AnalyticsClient.h"
#include "kit/services/UserDefaults.h"
#include "lumora/AppDelegate.h"

namespace {

using kit::maps::MapType;

std::string configuredEndpoint(const kit::services::UserDefaults& defaults) {
    return defaults.string(AppDelegate::analyticsEndpointSetting).value_or(std::string{});
}

}  // namespace

DesktopSettingsContext::DesktopSettingsContext(Services services)
    : services_(std::move(services)) {}

std::string DesktopSettingsContext::consentedEndpoint(const kit::services::UserDefaults& defaults) {
    // Consent is checked first: without it the client gets an empty endpoint, even when one is
    // configured.
    if (!defaults.boolean(usageDataKey).value_or(false)) return {};
    return configuredEndpoint(defaults);
}

std::vector<std::filesystem::path> DesktopSettingsContext::photoFolders() const {
    return services_.library ? services_.library->grantedFolders()
                             : std::vector<std::filesystem::path>{};
}

bool DesktopSettingsContext::onlineMaps() const {
    // A live tile service decides when present; otherwise the setting is read straight from the
    // defaults.
    if (services_.tiles) return services_.tiles->source(MapType::standard).has_value();
    return services_.defaults &&
           kit::maps::TileService::sourceFromSettings(*services_.defaults, MapType::standard);
}

void DesktopSettingsContext::setOnlineMaps(bool on) {
    if (!services_.defaults) return;
    const std::string key = kit::maps::tileSettingsKey(MapType::standard);
    // On is the default source; an empty template keeps the standard map offline.
    if (on)
        services_.defaults->remove(key);
    else
        services_.defaults->setString(key, std::string{});
    // The defaults are written before this, so the tile service reads the new value when it
    // applies them.
    if (services_.tiles) services_.tiles->applySettings(*services_.defaults);
}

bool DesktopSettingsContext::positionAllowed() const {
    if (!services_.location) return false;
    const auto status = services_.location->authorizationStatus();
    // Only the two authorized statuses count; every other status reads as not allowed.
    return status == kit::location::AuthorizationStatus::authorizedWhenInUse ||
           status == kit::location::AuthorizationStatus::authorizedAlways;
}

void DesktopSettingsContext::setPositionAllowed(bool allowed) {
    if (services_.location) services_.location->setAuthorized(allowed);
}

DesktopSettingsUseCases::UsageData DesktopSettingsContext::usageData() const {
    // An empty or absent configured endpoint makes the row unavailable, whatever consent is
    // stored.
    if (!services_.defaults || configuredEndpoint(*services_.defaults).empty())
        return UsageData::unavailable;
    return services_.defaults->boolean(usageDataKey).value_or(false) ? UsageData::on
                                                                     : UsageData::off;
}

void DesktopSettingsContext::setUsageData(bool on) {
    // Unavailable also covers missing defaults, so the dereference below is only reached with
    // defaults present.
    if (usageData() == UsageData::unavailable) return;
    services_.defaults->setBool(usageDataKey, on);
    // The endpoint is recomputed from the flag just stored: the configured one when turned on,
    // empty when turned off.
    if (services_.analytics)
        services_.analytics->setEndpoint(consentedEndpoint(*services_.defaults));
}
