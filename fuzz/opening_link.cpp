// The way a shared photo comes in: a lumora:// link split into its parts, its "assetIds"
// descriptors read, and the day window the library is searched in. A link that reads is built
// again the way `lumora share` builds one and must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ShareCommand.h"
#include "lumora/Library/OpeningLinkHandler.h"
#include "lumora/Library/URLComponents.h"
#include "lumora/Logger/SLogger.h"
#include "lumora/Platform/AssetsProcessor/SharedImageLookup.h"

namespace {

// Names that survive the trip through QString unchanged.
bool printableAscii(const std::vector<SharedImageInfo>& infos) {
    for (const SharedImageInfo& info : infos) {
        for (const char c : info.filename) {
            if (c < 0x20 || c > 0x7E) return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SLogger::setSink([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto components = URLComponents::parse(text);
    if (!components) return 0;
    const auto infos = OpeningLinkHandler::parse(*components);
    if (!infos) return 0;

    if (const auto window = sharedImageDayWindow(*infos)) {
        if (!(window->from < window->to)) std::abort();
    }

    if (!printableAscii(*infos)) return 0;
    const auto rebuilt = URLComponents::parse(cli::shareUrl(*infos));
    if (!rebuilt) std::abort();
    const auto again = OpeningLinkHandler::parse(*rebuilt);
    if (!again || *again != *infos) std::abort();
    return 0;
}
