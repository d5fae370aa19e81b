// The editor's state machine: the selection and its thumbnails, the three edits and the photos
// handed over from outside the app. The reducer runs on the main thread only.
#pragma once

#include <chrono>
#include <iosfwd>
#include <optional>
#include <variant>
#include <vector>

#include "kit/photos/Asset.h"
#include "lumora/Models/EditScope.h"
#include "lumora/Models/SharedImageInfo.h"
#include "lumora/Platform/AssetsProcessor/AssetsBatch.h"
#include "lumora/Platform/PhotoLibrary/AssetImageSource.h"
#include "lumora/Scenes/Editor/EditorEnvironment.h"
#include "rx/Observer.h"
#include "rx/PublishRelay.h"
#include "store/Alert.h"
#include "store/Binding.h"
#include "store/Reducer.h"

class EditorFeature {
public:
    using Date = std::chrono::system_clock::time_point;
    using Assets = std::vector<kit::photos::Asset>;
    using Images = std::vector<AssetImagePtr>;

    enum class CancelID { imagesFetch, handleSegue, duplicateNoLocation, changeDate, sharedAssets };

    // The answers of the editor's alerts.
    struct ConfirmChangeDate {
        Date date;
        bool operator==(const ConfirmChangeDate&) const = default;
    };
    using Alert = std::variant<ConfirmChangeDate>;
    using AlertState = store::AlertState<Alert>;

    struct State {
        std::optional<AlertState> alert;
        Assets assets;
        // One thumbnail per asset once loaded; the previous selection's until then.
        Images images;
        EditScope editScope = EditScope::location;
        Date selectedDate = std::chrono::system_clock::now();
        bool isProcessing = false;
        // While an edit of more than kBatchThreshold photos runs: its progress, and whether
        // Cancel has asked it to stop after the current photo.
        std::optional<BatchProgress> batch;
        bool isStoppingBatch = false;

        bool operator==(const State&) const = default;
    };

    // What the screen sends.
    struct GoToPhotoLibrary {
        Assets preselected;
        bool operator==(const GoToPhotoLibrary&) const = default;
    };
    struct GoToSetLocation {
        Images images;
        Assets assets;
        bool operator==(const GoToSetLocation&) const = default;
    };
    struct ChangeDate {
        Date date;
        bool operator==(const ChangeDate&) const = default;
    };
    struct OnAppear {
        bool operator==(const OnAppear&) const = default;
    };
    struct DuplicateWithoutLocation {
        bool operator==(const DuplicateWithoutLocation&) const = default;
    };
    // Cancel of a running batch edit: the current photo ends, no further one starts.
    struct CancelBatch {
        bool operator==(const CancelBatch&) const = default;
    };
    using View = std::variant<GoToPhotoLibrary, GoToSetLocation, ChangeDate, OnAppear,
                              DuplicateWithoutLocation, CancelBatch>;

    // What effects send back. A null error means success.
    struct AssetsSelected {
        Assets assets;
        bool operator==(const AssetsSelected&) const = default;
    };
    struct ImagesFetched {
        Images images;
        rx::Error error;
        bool operator==(const ImagesFetched&) const = default;
    };
    // A batch edit ends with how many photos it changed, after a failure or Cancel too.
    struct DuplicateNoLocationCompleted {
        rx::Error error;
        std::optional<BatchCount> changed = std::nullopt;
        bool operator==(const DuplicateNoLocationCompleted&) const = default;
    };
    struct SetDateCompleted {
        rx::Error error;
        std::optional<BatchCount> changed = std::nullopt;
        bool operator==(const SetDateCompleted&) const = default;
    };
    // A photo of the running batch edit has ended.
    struct BatchProgressed {
        BatchProgress progress;
        bool operator==(const BatchProgressed&) const = default;
    };
    // The library's photos behind a hand-off; selected like AssetsSelected, and the hand-off
    // marked consumed here on the main thread.
    struct SharedAssetsFound {
        std::vector<SharedImageInfo> infos;
        Assets assets;
        bool operator==(const SharedAssetsFound&) const = default;
    };
    struct ExtensionSharedImagePreselectFailed {
        rx::Error error;
        bool operator==(const ExtensionSharedImagePreselectFailed&) const = default;
    };
    struct CleanUp {
        bool operator==(const CleanUp&) const = default;
    };

    using Action = std::variant<store::PresentationAction<Alert>, View, store::BindingAction<State>,
                                AssetsSelected, SharedAssetsFound, ImagesFetched,
                                DuplicateNoLocationCompleted, SetDateCompleted, BatchProgressed,
                                ExtensionSharedImagePreselectFailed, CleanUp>;

    // The size thumbnails of the selection are requested at.
    static constexpr kit::photos::PixelSize kThumbnailSize{300, 300};

    explicit EditorFeature(EditorEnvironment environment);

    // The whole reducer: bindings written first, the alert cleared after its answer.
    store::Reducer<State, Action> reducer() const;

    // One step, without the binding and alert handling reducer() adds.
    store::Effect<Action> reduce(State& state, const Action& action) const;

    // The alerts the reducer shows, for screens and tests that compare against them.
    static AlertState nothingSelectedAlert();
    static AlertState confirmationAlert(Date date, std::size_t count);
    // A batch edit's failure also says how many photos it changed.
    static AlertState errorAlert(const rx::Error& error,
                                 std::optional<BatchCount> changed = std::nullopt);
    static AlertState sharedImageAlert(const rx::Error& error);

private:
    EditorEnvironment environment_;
    // Tells the batch edit now running to stop after its current photo; the reducer's copies of
    // this feature share it.
    rx::PublishRelay<rx::Unit> batchStop_;
};

// Readable test failures.
std::ostream& operator<<(std::ostream& os, const EditorFeature::State& state);
std::ostream& operator<<(std::ostream& os, const EditorFeature::Action& action);
std::ostream& operator<<(std::ostream& os, const EditorFeature::View& action);
std::ostream& operator<<(std::ostream& os, const EditorFeature::ConfirmChangeDate& action);
