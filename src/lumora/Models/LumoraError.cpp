/*
 * Builds the app's own errors through one factory per kind, maps each kind to its localization
 * key, and fixes the displayed text in the constructor.
 */
#include "lumora/Models/LumoraError.h"

#include "kit/ui/Strings.h"

LumoraError::LumoraError(Kind kind, std::string identifier)
    : kind_(kind), identifier_(std::move(identifier)) {
    // Only unsupportedAsset formats its key with the identifier; the text is fixed in the language
    // current at this moment and does not follow later language changes.
    description_ = kind_ == Kind::unsupportedAsset
                       ? kit::ui::localizedFormat(messageKey(), std::string_view(identifier_))
                       : kit::ui::localized(messageKey());
}

LumoraError LumoraError::unsupportedAsset(std::string identifier) {
    return {Kind::unsupportedAsset, std::move(identifier)};
}
LumoraError LumoraError::photoLibraryNoAuthorization() {
    // Every kind except unsupportedAsset passes an empty identifier, so equality compares by kind
    // alone for these.
    return {Kind::photoLibraryNoAuthorization, {}};
}
LumoraError LumoraError::cannotGetImageData() {
    return {Kind::cannotGetImageData, {}};
}
LumoraError LumoraError::noAssetIdentifier() {
    return {Kind::noAssetIdentifier, {}};
}
LumoraError LumoraError::noAsset() {
    return {Kind::noAsset, {}};
}
LumoraError LumoraError::noInternet() {
    return {Kind::noInternet, {}};
}
LumoraError LumoraError::getLocationError() {
    return {Kind::getLocationError, {}};
}

std::string LumoraError::messageKey() const {
    switch (kind_) {
        case Kind::unsupportedAsset:
            return "UNSUPPORTED_DATA_FORMAT";
        case Kind::photoLibraryNoAuthorization:
            return "NEED_AUTHORISATION_FOR_PHOTO_LIBRARY";
        case Kind::cannotGetImageData:
            return "CANNOT_GET_IMAGE_DATA";
        case Kind::noAssetIdentifier:
            return "ASSET_ID_NOT_FOUND";
        case Kind::noAsset:
            return "SAVED_ASSET_NOT_FOUND";
        case Kind::noInternet:
            return "NO_INTERNET_CONNECTION";
        case Kind::getLocationError:
            return "CANNOT_GET_SEARCH_LOCATION";
    }
    // A Kind value outside the enumerators gives an empty key.
    return {};
}
