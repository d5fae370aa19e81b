// The location screen's navigation: the three sources swapped in below the segmented control,
// each with the same shared selection, and the finish screen. Main thread only.
#pragma once

#include <variant>

#include "lumora/Routing/Router.h"
#include "lumora/Scenes/Finish/FinishViewModel.h"
#include "lumora/Scenes/Location/LocationViewModel.h"

struct LocationSegue {
    using EmbedScreenConfiguration = LocationViewModel::EmbedScreenConfiguration;

    // Each request names the segue it is performed with.
    struct ToMap {
        static constexpr const char* kIdentifier = "toLocationMap";
        EmbedScreenConfiguration configuration;
    };
    struct ToList {
        static constexpr const char* kIdentifier = "toLocationList";
        EmbedScreenConfiguration configuration;
    };
    struct ToPhotos {
        static constexpr const char* kIdentifier = "toLocationPhotos";
        EmbedScreenConfiguration configuration;
    };
    struct ToFinish {
        static constexpr const char* kIdentifier = "toFinish";
        FinishViewModel::Configuration configuration;
    };

    static LocationSegue toMap(EmbedScreenConfiguration configuration) {
        return {ToMap{std::move(configuration)}};
    }
    static LocationSegue toList(EmbedScreenConfiguration configuration) {
        return {ToList{std::move(configuration)}};
    }
    static LocationSegue toPhotos(EmbedScreenConfiguration configuration) {
        return {ToPhotos{std::move(configuration)}};
    }
    static LocationSegue toFinish(FinishViewModel::Configuration configuration) {
        return {ToFinish{std::move(configuration)}};
    }

    // The request's kIdentifier: "toLocationMap", "toLocationList", "toLocationPhotos" or
    // "toFinish".
    QString identifier() const;

    std::variant<ToMap, ToList, ToPhotos, ToFinish> request;
};

class LocationRouter final : public Router<LocationSegue> {
public:
    using Router::Router;
    void navigate(const Segue& segue) override;
};
