// The identifier of this installation, kept in the keychain under "DeviceId" so it survives
// launches. Call on the main thread at launch.
#pragma once

#include <string>

namespace kit::services {
class Keychain;
}

// Reads "DeviceId"; when absent, takes the vendor identifier or a new random UUID, lower-cases
// it and stores it before returning it.
std::string deviceIdentifier(kit::services::Keychain& keychain);

inline constexpr const char* deviceIdKeychainKey = "DeviceId";
