/*
 * Resolves a chosen search completion to a single map item. It first looks the place up by its
 * gazetteer id. When that id no longer names a place with the same title, it searches by name and
 * region instead. It also converts gazetteer places into placemarks.
 */
#include "kit/maps/LocalSearch.h"

#include "kit/maps/Gazetteer.h"

namespace kit::maps {

// Locality repeats the name because a gazetteer entry is itself a populated place; street, house
// number and postal code stay empty, since a gazetteer place carries none of them.
Placemark placemarkFor(const GazetteerPlace& place) {
    Placemark placemark;
    placemark.name = place.name;
    placemark.locality = place.name;
    placemark.country = place.country;
    placemark.administrativeArea = place.subdivision;
    placemark.isoCountryCode = place.countryCode;
    placemark.coordinate = place.coordinate;
    return placemark;
}

LocalSearch::LocalSearch(SearchCompletion completion, std::shared_ptr<Gazetteer> gazetteer)
    : completion_(std::move(completion)), gazetteer_(std::move(gazetteer)) {}

void LocalSearch::start(Completion completion) const {
    std::string whyNot;
    // An injected gazetteer wins; otherwise the process-wide one is used, and its failure reason
    // fills whyNot for the error text.
    const auto gazetteer = gazetteer_ ? gazetteer_ : Gazetteer::shared(&whyNot);
    if (!gazetteer) {
        completion({}, MapError{kMapErrorDomain, map_error::unknown,
                                "Place search is not available: " + whyNot + "."});
        return;
    }
    auto place = gazetteer->place(completion_.placeId);
    // Ids belong to one gazetteer file; a rebuilt one may number the place differently, so a
    // mismatch looks the place up by what the user saw.
    if (!place || place->name != completion_.title) {
        place.reset();
        // Only the first 50 candidates are checked, and one must equal both the saved title and,
        // through regionText(), the saved subtitle, so two same-named places in different regions
        // stay apart.
        for (auto& candidate : gazetteer->complete(completion_.title, 50)) {
            if (candidate.name == completion_.title &&
                candidate.regionText() == completion_.subtitle) {
                place = std::move(candidate);
                break;
            }
        }
    }
    if (!place) {
        completion({}, MapError{kMapErrorDomain, map_error::placemarkNotFound,
                                "The place \"" + completion_.title + "\" was not found."});
        return;
    }
    completion({MapItem{place->name, placemarkFor(*place)}}, std::nullopt);
}

}  // namespace kit::maps
