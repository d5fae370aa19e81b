/*
 * Turns the usage store's history and the embedding screen's selected location into the list's
 * sections. The two streams are combined and moved to the main scheduler. Each pair is rebuilt
 * into a favourites section and a recent section, and either is dropped when empty; an error in
 * the chain yields an empty list instead. Each row carries closures that flip the favourite flag
 * or delete the entry through the use cases, and one that passes the chosen place back through the
 * configuration's setter, each logging its analytics event.
 */
#include "lumora/Scenes/Location/List/LocationListViewModel.h"

#include "kit/ui/Colors.h"
#include "kit/ui/Strings.h"
#include "lumora/Analytics/Analytics.h"
#include "lumora/Scenes/Location/List/LocationListContext.h"
#include "lumora/Scenes/Location/LocationEvent.h"
#include "rx/CombineLatest.h"
#include "rx/MainScheduler.h"

namespace {

using Sections = std::vector<LocationListSection>;
using SetSelected = std::function<void(Location)>;
using UseCases = std::shared_ptr<const LocationListUseCases>;

LocationUsageCellViewModel row(const LocationUsageWithImage& pair,
                               const std::optional<Location>& selected, const UseCases& useCases,
                               const SetSelected& setSelected) {
    const LocationUsage& usage = pair.first;
    LocationUsageCellViewModel model;
    const auto lines = usage.address ? usage.address->displayLines() : std::nullopt;
    if (lines) {
        model.line1 = lines->first.value_or(usage.location.coordinateText());
        model.line2 = lines->second;
        model.line3 = lines->third;
    } else {
        model.line1 = usage.location.coordinateText();
    }
    model.mapSnapshot = pair.second;
    model.isFavorite = usage.isFavorite;
    // Both coordinates must be exactly equal, so a place even slightly off the selection is not
    // marked.
    model.isSelected = selected && selected->latitude == usage.location.latitude &&
                       selected->longitude == usage.location.longitude;
    model.id = usage.id;

    // The closure captures the usage as it was when the row was built, so it writes the opposite
    // of the flag shown on that row. The event names that transition; for example, a favourite row
    // logs a removal.
    model.toggleFavorite = [useCases, usage] {
        LocationUsage flipped = usage;
        flipped.isFavorite = !usage.isFavorite;
        useCases->updateRecentUsedLocation(flipped);
        Analytics::log(usage.isFavorite ? LocationEvent::usageRemoveFromFavorites()
                                        : LocationEvent::usageAddToFavorites());
    };
    kit::ui::SwipeAction remove;
    remove.style = kit::ui::SwipeAction::Style::destructive;
    remove.symbol = "trash";
    remove.background = kit::ui::namedColor("systemRed");
    remove.handler = [useCases, usage] {
        useCases->deleteRecentUsedLocation(usage);
        Analytics::log(LocationEvent::usageDelete());
    };
    model.trailingSwipeActions = {std::move(remove)};
    // Only the coordinates are passed on, as a fresh Location. Selecting a row without a setter
    // still logs the event.
    model.onSelected = [setSelected, location = usage.location] {
        Analytics::log(LocationEvent::usageSelected());
        if (setSelected) setSelected(Location{location.latitude, location.longitude});
    };
    return model;
}

Sections build(const std::vector<LocationUsageWithImage>& usages,
               const std::optional<Location>& selected, const UseCases& useCases,
               const SetSelected& setSelected) {
    LocationListSection favorites{SectionHeaderFooter::withHeader(kit::ui::localized("FAVORITES")),
                                  {}};
    LocationListSection recent{SectionHeaderFooter::withHeader(kit::ui::localized("RECENT")), {}};
    // The store's order is the display order.
    for (const auto& pair : usages) {
        (pair.first.isFavorite ? favorites : recent)
            .items.push_back(row(pair, selected, useCases, setSelected));
    }
    Sections result;
    // Favourites come first. An empty history gives an empty vector, which the list shows as its
    // empty-state note.
    if (!favorites.items.empty()) result.push_back(std::move(favorites));
    if (!recent.items.empty()) result.push_back(std::move(recent));
    return result;
}

}  // namespace

LocationListViewModel::LocationListViewModel(
    std::shared_ptr<const LocationListUseCases> useCases,
    const LocationViewModel::EmbedScreenConfiguration& configuration, rx::SchedulerPtr main) {
    // A null scheduler means the main scheduler.
    if (!main) main = rx::mainScheduler();
    const SetSelected setSelected = configuration.setSelectedLocation;
    // The store answers on the thread of the change (a pool thread for a new place); the rows
    // are built on the main thread, where the colours of the current appearance are read.
    using Latest = std::pair<std::vector<LocationUsageWithImage>, std::optional<Location>>;
    auto latest = rx::combineLatest(useCases->recentUsedLocations(), configuration.selectedLocation,
                                    [](const std::vector<LocationUsageWithImage>& usages,
                                       const std::optional<Location>& selected) {
                                        return Latest{usages, selected};
                                    });
    section = rx::Driver<Sections>::fromSafe(latest.observeOn(main)
                                                 .map([useCases, setSelected](const Latest& value) {
                                                     return build(value.first, value.second,
                                                                  useCases, setSelected);
                                                 })
                                                 .catchAndReturn(Sections{}));
}
