/*
 * Records the edits and creations a performChanges block asks for. Each creation gets a fresh
 * identifier up front, so the caller can keep the placeholder before anything is written.
 */
#include "kit/photos/ChangeRequest.h"

#include "kit/text/Uuid.h"

namespace kit::photos {
namespace {

std::string newAssetIdentifier() {
    // A random UUID plus a fixed suffix, so each creation's identifier differs from every other.
    return kit::text::randomUuid() + "/L0/001";
}

}  // namespace

// At most one request per asset identifier. Asking again returns the same request, so later
// setters add to or overwrite the earlier ones.
AssetChangeRequest& ChangeRequests::changeRequest(const Asset& asset) {
    for (AssetChangeRequest& existing : changes_) {
        if (existing.asset().localIdentifier == asset.localIdentifier) return existing;
    }
    // Deque emplace_back keeps references to earlier elements valid, so references already handed
    // out stay usable.
    return changes_.emplace_back(asset);
}

AssetCreationRequest& ChangeRequests::creationRequestForAssetFromFile(
    const std::filesystem::path& file, const std::filesystem::path& folder) {
    auto& request =
        creations_.emplace_back(AssetCreationRequest::Source::file, newAssetIdentifier());
    request.file = file;
    request.folder = folder;
    return request;
}

AssetCreationRequest& ChangeRequests::creationRequestForAssetFromData(
    std::vector<std::uint8_t> data, std::string filename, const std::filesystem::path& folder) {
    auto& request =
        creations_.emplace_back(AssetCreationRequest::Source::data, newAssetIdentifier());
    request.data = std::move(data);
    request.filename = std::move(filename);
    request.folder = folder;
    return request;
}

AssetCreationRequest& ChangeRequests::creationRequestForCopyWithoutLocation(const Asset& asset) {
    auto& request = creations_.emplace_back(AssetCreationRequest::Source::copyWithoutLocation,
                                            newAssetIdentifier());
    // Only the source path is recorded; folder stays empty because the copy is placed beside the
    // original.
    request.file = asset.path;
    return request;
}

}  // namespace kit::photos
