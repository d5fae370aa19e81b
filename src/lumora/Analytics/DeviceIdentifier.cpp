/*
 * Returns the stored installation identifier, creating and storing one on the first call.
 */
#include "lumora/Analytics/DeviceIdentifier.h"

#include <algorithm>
#include <cctype>

#include "kit/services/DeviceIdentity.h"
#include "kit/services/Keychain.h"
#include "kit/text/Uuid.h"
#include "lumora/Logger/SLogger.h"

std::string deviceIdentifier(kit::services::Keychain& keychain) {
    // A stored value is returned as is, without lower-casing.
    if (auto stored = keychain.get(deviceIdKeychainKey)) return *stored;

    // value_or evaluates its argument eagerly, so a random UUID is generated even when a vendor
    // identifier exists.
    std::string identifier = kit::services::vendorIdentifier().value_or(kit::text::randomUuid());
    std::transform(identifier.begin(), identifier.end(), identifier.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // On a failed write the identifier is still returned, but the next call finds nothing stored
    // and derives one again.
    if (!keychain.set(deviceIdKeychainKey, identifier)) {
        SLogger::error("Cannot store the device identifier in the keychain");
    }
    return identifier;
}
