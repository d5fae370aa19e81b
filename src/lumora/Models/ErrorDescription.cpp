/*
 * Turns an exception_ptr into the text a screen shows, by rethrowing it and dispatching on its
 * type. A PlatformError from the photo library or its writer with a known code gets a localized
 * key. Its own description is kept as a detail below that; any other platform error shows its own
 * description alone.
 */
#include "lumora/Models/ErrorDescription.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include "kit/photos/LibraryError.h"
#include "kit/photos/writer/MetadataWriter.h"
#include "kit/ui/Strings.h"
#include "lumora/Models/LumoraError.h"
#include "lumora/Models/PlatformError.h"

namespace {

// The photo library and its writer describe failures in English for logs; people read what
// went wrong and what to do in their language, with the technical line kept as a detail.
const char* photoFailureKey(std::string_view domain, std::int64_t code) {
    using kit::photos::LibraryErrorCode;
    using kit::photos::WriteErrorCode;
    // The code is cast to the domain's enum; a number that matches no case falls out of the switch
    // and gets no key.
    if (domain == kit::photos::kWriteErrorDomain) {
        switch (static_cast<WriteErrorCode>(code)) {
            case WriteErrorCode::notFound:
                return "WRITE_ERROR_NOT_FOUND";
            case WriteErrorCode::unsupportedFormat:
                return "WRITE_ERROR_UNSUPPORTED";
            case WriteErrorCode::corruptFile:
                return "WRITE_ERROR_CORRUPT";
            case WriteErrorCode::ioFailure:
                return "WRITE_ERROR_IO";
            case WriteErrorCode::locationNotRemovable:
                return "WRITE_ERROR_LOCATION_NOT_REMOVABLE";
            case WriteErrorCode::invalidArgument:
                return "WRITE_ERROR_INVALID";
            case WriteErrorCode::changedMeanwhile:
                return "WRITE_ERROR_CHANGED_MEANWHILE";
            case WriteErrorCode::hardLinked:
                return "WRITE_ERROR_HARD_LINKED";
        }
        return nullptr;
    }
    if (domain == kit::photos::kLibraryErrorDomain) {
        switch (static_cast<LibraryErrorCode>(code)) {
            case LibraryErrorCode::accessDenied:
                return "LIBRARY_ERROR_ACCESS_DENIED";
            case LibraryErrorCode::assetNotFound:
                return "LIBRARY_ERROR_ASSET_NOT_FOUND";
            case LibraryErrorCode::fileMissing:
                return "LIBRARY_ERROR_FILE_MISSING";
            case LibraryErrorCode::invalidRequest:
                return "LIBRARY_ERROR_INVALID_REQUEST";
            case LibraryErrorCode::writeFailed:
                // A failed library write shares the writer's I/O text.
                return "WRITE_ERROR_IO";
            case LibraryErrorCode::ioFailure:
                return "LIBRARY_ERROR_IO";
        }
    }
    // An unknown domain, or an unknown library code, leaves the platform's own description in use.
    return nullptr;
}

std::string describe(const PlatformError& error) {
    const char* key = photoFailureKey(error.domain, error.code);
    if (!key) return error.localizedDescription;
    std::string text = kit::ui::localized(key);
    // The technical detail is added after a blank line only when there is one; an empty
    // description gives the localized text alone.
    if (!error.localizedDescription.empty()) {
        text += "\n\n";
        text += kit::ui::localizedFormat("ERROR_DETAILS", error.localizedDescription);
    }
    return text;
}

}  // namespace

std::string localizedDescription(const std::exception_ptr& error) {
    if (!error) return "Unknown error";
    try {
        // Rethrowing lets the catch clauses pick the type. The two app types come before
        // std::exception, because both derive from it and would otherwise get plain what().
        std::rethrow_exception(error);
    } catch (const LumoraError& lumoraError) {
        return lumoraError.localizedDescription();
    } catch (const PlatformError& platformError) {
        return describe(platformError);
    } catch (const std::exception& other) {
        return other.what();
    } catch (...) {
        return "Unknown error";
    }
}
