/*
 * Reports no vendor identifier, since this platform provides none.
 */
#include "kit/services/DeviceIdentity.h"

namespace kit::services {

std::optional<std::string> vendorIdentifier() {
    return std::nullopt;
}

}  // namespace kit::services
