/*
 * Validates a link's query and turns the comma-separated assetIds value into descriptors, all or
 * nothing: any malformed piece or an oversized list rejects the whole link.
 */
#include "lumora/Library/OpeningLinkHandler.h"

#include <algorithm>
#include <string>

#include "lumora/Logger/SLogger.h"

namespace {

// Splits on separator and drops empty pieces: "a,,b," gives "a" and "b", and empty text gives no
// pieces.
std::vector<std::string_view> nonEmptyPieces(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::optional<std::vector<SharedImageInfo>> invalidLink() {
    SLogger::error("Invalid URL or album path missing");
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<SharedImageInfo>> OpeningLinkHandler::parse(
    const URLComponents& components) {
    if (!components.queryItems) return invalidLink();

    const auto& items = *components.queryItems;
    // Only the first item named assetIds counts when a link repeats it.
    const auto item = std::find_if(items.begin(), items.end(), [](const URLQueryItem& candidate) {
        return candidate.name == assetIdsItemName;
    });
    // An item written without "=" is invalid, but "assetIds=" is valid and yields no descriptors.
    if (item == items.end() || !item->value) return invalidLink();

    const std::vector<std::string_view> pieces = nonEmptyPieces(*item->value, ',');
    // Checked before any piece is parsed, so an oversized link costs no descriptor parsing.
    if (pieces.size() > maxSharedImages) {
        SLogger::error("The link names " + std::to_string(pieces.size()) + " photos; at most " +
                       std::to_string(maxSharedImages) + " can be handed over at once");
        return std::nullopt;
    }
    std::vector<SharedImageInfo> descriptors;
    descriptors.reserve(pieces.size());
    for (std::string_view piece : pieces) {
        auto info = SharedImageInfo::parse(piece);
        if (!info) return invalidLink();
        descriptors.push_back(std::move(*info));
    }
    return descriptors;
}
