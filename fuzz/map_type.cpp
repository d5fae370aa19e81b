// The stored map type setting: any bytes decode to a map type or to none, and a decoded type is
// stored in a form that decodes to it again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "lumora/Scenes/Location/Map/LocationMapViewModel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    const auto type = LocationMapViewModel::decodedMapType(bytes);
    if (!type) return 0;
    if (LocationMapViewModel::decodedMapType(LocationMapViewModel::encodedMapType(*type)) != type) {
        std::abort();
    }
    return 0;
}
