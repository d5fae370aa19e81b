// What an asset fetch asked for, kept with its result so a change can re-run it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/photos/AssetCollection.h"
#include "kit/photos/FetchResult.h"

namespace kit::photos::detail {

class Core;

struct AssetQuery {
    enum class Kind { collection, identifiers, creationInterval };
    Kind kind = Kind::collection;
    AssetCollection collection;
    std::vector<std::string> identifiers;
    std::int64_t fromMs = 0;  // half-open [fromMs, toMs)
    std::int64_t toMs = 0;
    FetchOptions options;
};

struct FetchState {
    AssetQuery query;
    std::vector<std::string> identifiers;
    std::shared_ptr<Core> core;  // null for an empty result
};

}  // namespace kit::photos::detail
