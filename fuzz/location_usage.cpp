// The stored history of used places: whatever the file holds, decoding answers or refuses, and
// what it answers encodes and decodes back to the same history.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "lumora/Platform/LocationUsage/LocationUsage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    std::string error;
    const auto usages = decodeLocationUsages(bytes, &error);
    if (!usages) {
        if (error.empty()) std::abort();
        return 0;
    }
    const auto encoded = encodeLocationUsages(*usages);
    if (!encoded) std::abort();
    const auto decoded = decodeLocationUsages(*encoded);
    if (!decoded || *decoded != *usages) std::abort();
    return 0;
}
