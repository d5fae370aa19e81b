/*
 * Gives each MediaType its lowercase name; unknown and any value outside the enum read as
 * "unknown".
 */
#include "kit/photos/Asset.h"

namespace kit::photos {

std::string_view mediaTypeName(MediaType type) {
    switch (type) {
        case MediaType::image:
            return "image";
        case MediaType::video:
            return "video";
        case MediaType::audio:
            return "audio";
        case MediaType::unknown:
            break;
    }
    return "unknown";
}

}  // namespace kit::photos
