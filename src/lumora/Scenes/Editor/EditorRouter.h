// The editor's navigation: the photo grid, the location screen and the finish screen, each
// opened with the configuration its view model takes. Main thread only.
#pragma once

#include <variant>

#include "lumora/Routing/Router.h"
#include "lumora/Scenes/Finish/FinishViewModel.h"
#include "lumora/Scenes/Location/LocationViewModel.h"
#include "lumora/Scenes/PhotoLibrary/PhotoLibraryViewModel.h"

struct EditorSegue {
    // Each request names the segue it is performed with.
    struct ToPhotoLibrary {
        static constexpr const char* kIdentifier = "toPhotoLibrary";
        PhotoLibraryViewModel::Configuration configuration;
    };
    struct ToSetLocation {
        static constexpr const char* kIdentifier = "toSetLocation";
        LocationViewModel::Configuration configuration;
    };
    struct ToFinish {
        static constexpr const char* kIdentifier = "toFinish";
        FinishViewModel::Configuration configuration;
    };

    static EditorSegue toPhotoLibrary(PhotoLibraryViewModel::Configuration configuration) {
        return {ToPhotoLibrary{std::move(configuration)}};
    }
    static EditorSegue toSetLocation(LocationViewModel::Configuration configuration) {
        return {ToSetLocation{std::move(configuration)}};
    }
    static EditorSegue toFinish(FinishViewModel::Configuration configuration) {
        return {ToFinish{std::move(configuration)}};
    }

    // The request's kIdentifier: "toPhotoLibrary", "toSetLocation" or "toFinish".
    QString identifier() const;

    std::variant<ToPhotoLibrary, ToSetLocation, ToFinish> request;
};

class EditorRouter final : public Router<EditorSegue> {
public:
    using Router::Router;
    void navigate(const Segue& segue) override;
    // "toSettings": the settings page, which takes no configuration.
    void toSettings();
};
