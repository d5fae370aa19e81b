// Resolves a search completion to the place it names. The offline gazetteer answers at once,
// on the calling thread; the completion handler may therefore run before start() returns.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/maps/MapError.h"
#include "kit/maps/Placemark.h"
#include "kit/maps/SearchCompletion.h"

namespace kit::maps {

class Gazetteer;

struct MapItem {
    std::string name;
    Placemark placemark;  // coordinate always present

    friend bool operator==(const MapItem&, const MapItem&) = default;
};

class LocalSearch {
public:
    // Items (the place first) or an error; placemarkNotFound when the place is gone.
    using Completion = std::function<void(std::vector<MapItem>, std::optional<MapError>)>;

    // Null gazetteer: Gazetteer::shared().
    explicit LocalSearch(SearchCompletion completion, std::shared_ptr<Gazetteer> gazetteer = {});

    void start(Completion completion) const;

private:
    SearchCompletion completion_;
    std::shared_ptr<Gazetteer> gazetteer_;
};

// The placemark the maps kit gives for a gazetteer place.
struct GazetteerPlace;
Placemark placemarkFor(const GazetteerPlace& place);

}  // namespace kit::maps
