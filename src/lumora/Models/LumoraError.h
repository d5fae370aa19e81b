// The app's own failures, one localization key per case. Travels as a value or inside a
// std::exception_ptr; immutable after construction, so safe to share between threads.
#pragma once

#include <exception>
#include <string>

class LumoraError : public std::exception {
public:
    enum class Kind {
        unsupportedAsset,             // neither an image nor a video; carries an identifier
        photoLibraryNoAuthorization,  // the photo library is not (fully) authorized
        cannotGetImageData,           // no image data came back for an asset
        noAssetIdentifier,            // a copy was saved but its identifier is unknown
        noAsset,                      // the identifier of a saved copy finds no asset
        noInternet,                   // the place search has no network
        getLocationError,             // no coordinate could be obtained
    };

    static LumoraError unsupportedAsset(std::string identifier);
    static LumoraError photoLibraryNoAuthorization();
    static LumoraError cannotGetImageData();
    static LumoraError noAssetIdentifier();
    static LumoraError noAsset();
    static LumoraError noInternet();
    static LumoraError getLocationError();

    Kind kind() const { return kind_; }
    // The asset's identifier for unsupportedAsset; empty for every other case.
    const std::string& identifier() const { return identifier_; }

    std::string messageKey() const;
    // The text of the key in the language current at construction; for unsupportedAsset the
    // key is a format that receives the identifier.
    const std::string& localizedDescription() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    // Case by case; the identifier counts only for unsupportedAsset.
    friend bool operator==(const LumoraError& a, const LumoraError& b) {
        return a.kind_ == b.kind_ && a.identifier_ == b.identifier_;
    }

private:
    LumoraError(Kind kind, std::string identifier);

    Kind kind_;
    std::string identifier_;
    // Computed once up front: what() may not throw and may be called from any thread.
    std::string description_;
};
