// The usage list's logic: the remembered places in a favourites and a recent section, each row
// marked when it is the location screen's selection, with the star, delete and select actions
// that write to the store and the selection and report to analytics. `section` delivers on the
// main scheduler and never fails; the row closures are called on the main thread.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "lumora/Platform/LocationUsage/LocationUsageRepository.h"
#include "lumora/Scenes/AlbumsList/SectionHeaderFooter.h"
#include "lumora/Scenes/Location/List/LocationUsageCellViewModel.h"
#include "lumora/Scenes/Location/LocationViewModel.h"
#include "rx/Driver.h"
#include "rx/Scheduler.h"

class LocationListUseCases;

struct LocationListSection {
    SectionHeaderFooter model;
    std::vector<LocationUsageCellViewModel> items;
};

class LocationListViewModel {
public:
    // `main` delivers the sections (the app's main scheduler when null); tests pass virtual time.
    LocationListViewModel(std::shared_ptr<const LocationListUseCases> useCases,
                          const LocationViewModel::EmbedScreenConfiguration& configuration,
                          rx::SchedulerPtr main = nullptr);

    // Rebuilt on every change of the history or of the selection: "FAVORITES" first, then
    // "RECENT", each in store order and left out when empty. An error reads as no places.
    rx::Driver<std::vector<LocationListSection>> section;
};
