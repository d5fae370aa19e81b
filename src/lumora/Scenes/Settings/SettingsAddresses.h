// The four addresses the settings screen links to, each a user-defaults setting with a default,
// and how a text becomes a link the screen may open. Plain values; read on the main thread.
#pragma once

#include <QUrl>
#include <optional>
#include <string>

namespace kit::services {
class UserDefaults;
}

struct SettingsAddresses {
    static constexpr const char* supportEmailKey = "supportEmail";
    static constexpr const char* appStoreUrlKey = "appStoreURL";
    static constexpr const char* privacyPolicyUrlKey = "privacyPolicyURL";
    static constexpr const char* termsOfUseUrlKey = "termsOfUseURL";

    std::string supportEmail = "support@lumora.app";
    std::string appStoreURL = "https://lumora.app/download";
    std::string privacyPolicyURL = "https://lumora.app/privacy";
    std::string termsOfUseURL = "https://lumora.app/terms";

    // A key that is missing keeps its default; an empty one stays empty (and opens nothing).
    static SettingsAddresses fromDefaults(const kit::services::UserDefaults& defaults);

    friend bool operator==(const SettingsAddresses&, const SettingsAddresses&) = default;
};

// A web address with its scheme and host, or none.
std::optional<QUrl> webUrl(const std::string& address);
