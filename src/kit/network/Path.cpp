/*
 * Gives each PathStatus its name and defines the PathSource destructor out of line; a value
 * outside the enum reads as "unsatisfied".
 */
#include "kit/network/Path.h"

namespace kit::network {

PathSource::~PathSource() = default;

std::string toString(PathStatus status) {
    switch (status) {
        case PathStatus::satisfied:
            return "satisfied";
        case PathStatus::unsatisfied:
            return "unsatisfied";
        case PathStatus::requiresConnection:
            return "requiresConnection";
    }
    return "unsatisfied";
}

}  // namespace kit::network
