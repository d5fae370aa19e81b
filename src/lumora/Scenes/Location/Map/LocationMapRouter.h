// The map source's navigation: opening the map search with where its chosen place goes.
// Main thread only.
#pragma once

#include <QString>

#include "lumora/Routing/Router.h"
#include "lumora/Scenes/Location/Map/MapSearch/MapSearchViewModel.h"

struct LocationMapSegue {
    struct ToSearch {
        MapSearchViewModel::Configuration configuration;
    };

    static LocationMapSegue toSearch(MapSearchViewModel::Configuration configuration) {
        return {ToSearch{std::move(configuration)}};
    }

    // "toSearch".
    QString identifier() const { return QStringLiteral("toSearch"); }

    ToSearch request;
};

class LocationMapRouter final : public Router<LocationMapSegue> {
public:
    using Router::Router;
    void navigate(const Segue& segue) override;
};
