// Parses the links that hand shared photos over to the app: the "assetIds" query item lists one
// "filename*milliseconds" descriptor per photo. Pure value code; safe on any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <variant>
#include <vector>

#include "lumora/Library/URLComponents.h"
#include "lumora/Models/SharedImageInfo.h"

class OpeningLinkHandler {
public:
    OpeningLinkHandler() = delete;

    struct PreselectAssets {
        std::vector<SharedImageInfo> info;
        bool operator==(const PreselectAssets&) const = default;
    };
    // What an opening link asks of the app; a link can ask for one thing only.
    using Action = std::variant<PreselectAssets>;

    static Action preselectAssets(std::vector<SharedImageInfo> info) {
        return PreselectAssets{std::move(info)};
    }

    // The descriptors of a valid link, in link order (possibly none); none for an invalid link
    // or one naming more than maxSharedImages photos, which is logged.
    static std::optional<std::vector<SharedImageInfo>> parse(const URLComponents& components);

    static constexpr const char* assetIdsItemName = "assetIds";
    // More photos than a file manager's selection holds, few enough that the library lookup
    // and the log stay bounded.
    static constexpr std::size_t maxSharedImages = 10'000;
};
