/*
 * Lays stored user-defaults strings over the built-in link addresses, and turns a text into a web
 * link only when it parses strictly and has both a scheme and a host.
 */
#include "lumora/Scenes/Settings/SettingsAddresses.h"

#include "kit/services/UserDefaults.h"

SettingsAddresses SettingsAddresses::fromDefaults(const kit::services::UserDefaults& defaults) {
    SettingsAddresses addresses;
    const auto read = [&](const char* key, std::string& value) {
        // Only a present value overwrites, so a stored empty string replaces the default with
        // empty.
        if (auto stored = defaults.string(key)) value = *stored;
    };
    read(supportEmailKey, addresses.supportEmail);
    read(appStoreUrlKey, addresses.appStoreURL);
    read(privacyPolicyUrlKey, addresses.privacyPolicyURL);
    read(termsOfUseUrlKey, addresses.termsOfUseURL);
    return addresses;
}

std::optional<QUrl> webUrl(const std::string& address) {
    if (address.empty()) return std::nullopt;
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) return std::nullopt;
    return url;
}
