/*
 * The editor's reducer and its logging. A Step visitor handles each action: it updates State and
 * returns an Effect. `reducer()` wraps that in alert handling and binding handling. Each edit runs
 * either all at once or as a batch, photo by photo, with progress and a stop relay. A successful
 * edit opens the finish screen and ends with CleanUp; a failed edit shows an error alert. Every
 * effect is tagged under a per-kind cancel ID. The stream operators print actions and state in a
 * compact text form.
 */
#include "lumora/Scenes/Editor/EditorFeature.h"

#include <ostream>
#include <string>

#include "kit/ui/Strings.h"
#include "lumora/Analytics/Analytics.h"
#include "lumora/Analytics/ApplicationEvent.h"
#include "lumora/Logger/SLogger.h"
#include "lumora/Models/ErrorDescription.h"
#include "lumora/Models/LumoraError.h"
#include "lumora/Scenes/Editor/EditorEvent.h"
#include "lumora/Scenes/ErrorAlert.h"

namespace {

using Feature = EditorFeature;
using Action = Feature::Action;
using Effect = store::Effect<Action>;

// Rethrows the stored exception to inspect its type. A null error, a non-LumoraError, or any other
// kind all give false.
bool isNoAuthorization(const rx::Error& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const LumoraError& lumoraError) {
        return lumoraError.kind() == LumoraError::Kind::photoLibraryNoAuthorization;
    } catch (...) {
        return false;
    }
}

// Only a PreselectAssets opening action carries shared image infos. No action, or any other
// variant, gives an empty list, which OnAppear then filters out.
std::vector<SharedImageInfo> sharedInfos(const OptionalOpeningAction& action) {
    if (!action) return {};
    if (const auto* preselect = std::get_if<OpeningLinkHandler::PreselectAssets>(&*action))
        return preselect->info;
    return {};
}

// Sends `then` once `work` has completed, or `onError(error)` when it fails.
Effect afterCompletion(const rx::Completable& work, Action then,
                       std::function<Action(rx::Error)> onError) {
    // The follow-up action is emitted only after `work` completes; a failure is turned into an
    // action by `onError`.
    return Effect::fromObservable(work.andThen(rx::Observable<Action>::just(std::move(then))),
                                  std::move(onError));
}

// A long list runs photo by photo with progress; `ended` turns its result into the completion
// action the all-at-once edit sends, now with the count.
Effect batchEdit(const rx::PublishRelay<rx::Unit>& stop, const Feature::Assets& assets,
                 std::function<rx::Completable(const kit::photos::Asset&)> change,
                 std::function<Action(const BatchResult&)> ended) {
    // A progress event becomes BatchProgressed; the closing BatchResult goes through `ended`,
    // which builds the matching completion action carrying the error and the count.
    auto events = runAssetsBatch(assets, std::move(change), stop.asObservable())
                      .map([ended = std::move(ended)](const BatchEvent& event) -> Action {
                          if (const auto* progress = std::get_if<BatchProgress>(&event))
                              return Feature::BatchProgressed{*progress};
                          return ended(std::get<BatchResult>(event));
                      });
    return Effect::fromObservable(events);
}

Effect toFinishThenCleanUp(const EditorEnvironment& environment, EditType edit,
                           std::optional<BatchCount> changed) {
    // After the finish screen closes, CleanUp clears the selection. This effect shares the
    // handleSegue ID with the other screen-opening effects.
    return Effect::fromObservable(environment.toFinishScreenWithCompletion(edit, changed)
                                      .andThen(rx::Observable<Action>::just(Feature::CleanUp{})))
        .cancellable(Feature::CancelID::handleSegue, true);
}

void showError(Feature::State& state, const rx::Error& error,
               std::optional<BatchCount> changed = std::nullopt) {
    // Also clears `isProcessing`, so the screen stops showing work once the alert is up.
    state.alert = Feature::errorAlert(error, changed);
    state.isProcessing = false;
}

}  // namespace

EditorFeature::EditorFeature(EditorEnvironment environment)
    : environment_(std::move(environment)) {}

store::Reducer<EditorFeature::State, EditorFeature::Action> EditorFeature::reducer() const {
    // The feature is captured by copy. In the controller, the feature is a temporary whose
    // `reducer()` is called once, so a reference would outlive it.
    store::Reducer<State, Action> body = [feature = *this](State& state, const Action& action) {
        return feature.reduce(state, action);
    };
    // Alerts are handled around the body through `&State::alert`, and binding actions are handled
    // outermost.
    return store::withBindings<State, Action>(
        store::withAlert<Action>(&State::alert, std::move(body)));
}

// With no buttons, `makeAlertController` adds a localized "OK" cancel button.
EditorFeature::AlertState EditorFeature::nothingSelectedAlert() {
    return {kit::ui::localized("NOTHING_SELECTED_TITLE"),
            kit::ui::localized("NOTHING_SELECTED_TEXT"),
            {}};
}

// The count goes into the title as an int64. The single destructive "UPDATE" button carries the
// date back as ConfirmChangeDate. Since no button is a cancel, `makeAlertController` adds a
// "CANCEL" button.
EditorFeature::AlertState EditorFeature::confirmationAlert(Date date, std::size_t count) {
    return {kit::ui::localizedFormat("UPDATE_DATE_ALERT_TITLE", static_cast<std::int64_t>(count)),
            std::nullopt,
            {{kit::ui::localized("UPDATE"), store::ButtonRole::Destructive,
              Alert{ConfirmChangeDate{date}}}}};
}

EditorFeature::AlertState EditorFeature::errorAlert(const rx::Error& error,
                                                    std::optional<BatchCount> changed) {
    auto alert = errorAlertState<Alert>(error);
    if (changed) {
        // For example, the message "Disk full" and a batch count of 3 of 10 give "Disk full", a
        // blank line, then the count text. Without a message, only the count text is shown.
        std::string message = alert.message ? *alert.message + "\n\n" : std::string();
        alert.message = message + batchCountText(*changed);
    }
    return alert;
}

// A missing photo library authorization gets a message saying only full access is supported; any
// other error shows its own description.
EditorFeature::AlertState EditorFeature::sharedImageAlert(const rx::Error& error) {
    return {kit::ui::localized("ERROR_EXTENSION_SHARED_IMAGE_TITLE"),
            isNoAuthorization(error)
                ? kit::ui::localized("ERROR_EXTENSION_SHARED_IMAGE_ONLY_FULL_ACCESS_SUPPORTED")
                : localizedDescription(error),
            {}};
}

namespace {

// One reducer step. Every action and every view action has an overload of its own and there is
// no catch-all, so an action added without its handling does not compile.
struct Step {
    // The fields are references into one `reduce` call; a Step never outlives that call.
    const EditorEnvironment& environment;
    const rx::PublishRelay<rx::Unit>& batchStop;
    Feature::State& state;

    // View actions are dispatched again with this same visitor, so each view case has its own
    // overload below.
    Effect operator()(const Feature::View& view) const { return std::visit(*this, view); }

    Effect operator()(const Feature::GoToPhotoLibrary& go) const {
        // The selection Single never fails, so no error mapping is given; an empty choice still
        // becomes AssetsSelected.
        auto chosen = environment.handleAssetsSelection(go.preselected)
                          .map([](const Feature::Assets& assets) -> Action {
                              return Feature::AssetsSelected{assets};
                          });
        return Effect::fromObservable(chosen.asObservable())
            .cancellable(Feature::CancelID::handleSegue, true);
    }

    Effect operator()(const Feature::OnAppear&) const {
        auto useCases = environment.useCases;
        // Empty hand-offs are dropped before logging. `flatMapLatest` drops an older lookup as
        // soon as a newer hand-off arrives.
        auto selections =
            useCases->observeSharedAssets()
                .map([](const OptionalOpeningAction& pending) { return sharedInfos(pending); })
                .filter([](const std::vector<SharedImageInfo>& infos) { return !infos.empty(); })
                .doOnNext([](const std::vector<SharedImageInfo>& infos) {
                    Analytics::log(
                        ApplicationEvent::openFromShareExtension(static_cast<int>(infos.size())));
                })
                .flatMapLatest([useCases](const std::vector<SharedImageInfo>& infos) {
                    return useCases->getAssets(infos)
                        .map([infos](const Feature::Assets& assets) -> Action {
                            return Feature::SharedAssetsFound{infos, assets};
                        })
                        .asObservable();
                });
        // A failed lookup is logged and becomes ExtensionSharedImagePreselectFailed, which shows
        // the shared image alert.
        return Effect::fromObservable(
                   selections,
                   [](rx::Error error) -> Action {
                       SLogger::error("Shared image fail due to " + localizedDescription(error));
                       return Feature::ExtensionSharedImagePreselectFailed{error};
                   })
            .cancellable(Feature::CancelID::sharedAssets, true);
    }

    // The three edits need a selection; without one they only say so.
    bool nothingSelected() const {
        // Sets the nothing-selected alert as a side effect, so each caller just returns no effect.
        if (!state.assets.empty()) return false;
        state.alert = Feature::nothingSelectedAlert();
        return true;
    }

    Effect operator()(const Feature::GoToSetLocation& go) const {
        if (nothingSelected()) return Effect::none();
        // Opens the location screen with the images and assets from the view action; the state's
        // selection is only used to check that something is selected.
        return Effect::fromObservable(
                   environment.toSetLocationWithCompletion(go.images, go.assets)
                       .andThen(rx::Observable<Action>::just(Feature::CleanUp{})))
            .cancellable(Feature::CancelID::handleSegue, true);
    }

    Effect operator()(const Feature::ChangeDate& change) const {
        if (nothingSelected()) return Effect::none();
        // Only asks for confirmation. The date is written when the alert's answer arrives,
        // carrying this same date.
        state.alert = Feature::confirmationAlert(change.date, state.assets.size());
        return Effect::none();
    }

    Effect operator()(const Feature::DuplicateWithoutLocation&) const {
        if (nothingSelected()) return Effect::none();
        // Set before choosing a path, so both the batch and the all-at-once path start with the
        // screen busy.
        state.isProcessing = true;
        if (runsAsBatch(state.assets.size())) {
            // Progress starts at zero of the selection's size. Each asset is then copied on its
            // own so the stop relay can end the batch between photos.
            state.batch = BatchProgress{0, state.assets.size()};
            auto useCases = environment.useCases;
            return batchEdit(
                       batchStop, state.assets,
                       [useCases](const kit::photos::Asset& asset) {
                           return useCases->copyWithoutLocation({asset});
                       },
                       [](const BatchResult& result) -> Action {
                           return Feature::DuplicateNoLocationCompleted{result.error, result.count};
                       })
                .cancellable(Feature::CancelID::duplicateNoLocation, true);
        }
        // All at once: success sends the completion with no error and no count, and a failure
        // sends it with the error.
        return afterCompletion(environment.useCases->copyWithoutLocation(state.assets),
                               Feature::DuplicateNoLocationCompleted{},
                               [](rx::Error error) -> Action {
                                   return Feature::DuplicateNoLocationCompleted{error};
                               })
            .cancellable(Feature::CancelID::duplicateNoLocation, true);
    }

    Effect operator()(const store::PresentationAction<Feature::Alert>& answer) const {
        // A dismissal carries no action and changes nothing.
        const auto* chosen = answer.action();
        if (!chosen) return Effect::none();
        // ConfirmChangeDate is the only alert action this feature builds, so the chosen action is
        // always one.
        const auto date = std::get<Feature::ConfirmChangeDate>(*chosen).date;
        Analytics::log(EditorEvent::updateDateConfirmed());
        state.isProcessing = true;
        // Same split as duplication: a batch reports progress under the changeDate ID, and a
        // single call reports one completion.
        if (runsAsBatch(state.assets.size())) {
            state.batch = BatchProgress{0, state.assets.size()};
            auto useCases = environment.useCases;
            return batchEdit(
                       batchStop, state.assets,
                       [useCases, date](const kit::photos::Asset& asset) {
                           return useCases->setCreationDate(date, {asset});
                       },
                       [](const BatchResult& result) -> Action {
                           return Feature::SetDateCompleted{result.error, result.count};
                       })
                .cancellable(Feature::CancelID::changeDate, true);
        }
        return afterCompletion(
                   environment.useCases->setCreationDate(date, state.assets),
                   Feature::SetDateCompleted{},
                   [](rx::Error error) -> Action { return Feature::SetDateCompleted{error}; })
            .cancellable(Feature::CancelID::changeDate, true);
    }

    // Written by the binding reducer around this one.
    Effect operator()(const store::BindingAction<Feature::State>&) const { return Effect::none(); }

    Effect operator()(const Feature::SharedAssetsFound& found) const {
        // Consumed only once found, so a failed lookup is tried again; and only if no newer
        // hand-off has come meanwhile, which its own lookup will select.
        environment.useCases->setSharedAssetsConsumed(
            OpeningLinkHandler::preselectAssets(found.infos));
        // The message is built lazily, so it costs nothing when info logging is off.
        SLogger::info([&] {
            return "Shared photos selected: " + std::to_string(found.assets.size()) + " of " +
                   std::to_string(found.infos.size());
        });
        // Continues exactly as a manual selection would, including the thumbnail fetch.
        return (*this)(Feature::AssetsSelected{found.assets});
    }

    Effect operator()(const Feature::AssetsSelected& selected) const {
        // Replaces the selection before the thumbnails arrive; the old images stay until
        // ImagesFetched.
        state.assets = selected.assets;
        auto images = environment.useCases->images(selected.assets, Feature::kThumbnailSize)
                          .map([](const Feature::Images& list) -> Action {
                              return Feature::ImagesFetched{list, {}};
                          });
        // A failed fetch becomes ImagesFetched with the error and no images.
        return Effect::fromObservable(images.asObservable(),
                                      [](rx::Error error) -> Action {
                                          return Feature::ImagesFetched{{}, error};
                                      })
            .cancellable(Feature::CancelID::imagesFetch, true);
    }

    Effect operator()(const Feature::ImagesFetched& fetched) const {
        // On error the previous images are kept and an alert is shown.
        if (fetched.error)
            showError(state, fetched.error);
        else
            state.images = fetched.images;
        return Effect::none();
    }

    Effect operator()(const Feature::DuplicateNoLocationCompleted& completed) const {
        return ended(completed.error, completed.changed, EditType::deleteLocation());
    }

    Effect operator()(const Feature::SetDateCompleted& completed) const {
        return ended(completed.error, completed.changed, EditType::update(EditScope::date));
    }

    // Clears the batch state first, so neither outcome leaves progress on screen. An error keeps
    // the selection and shows the count of what changed. Success goes to the finish screen, then
    // CleanUp.
    Effect ended(const rx::Error& error, std::optional<BatchCount> changed, EditType edit) const {
        state.batch.reset();
        state.isStoppingBatch = false;
        if (error) {
            showError(state, error, changed);
            return Effect::none();
        }
        return toFinishThenCleanUp(environment, edit, changed);
    }

    Effect operator()(const Feature::BatchProgressed& progressed) const {
        // Progress that arrives after the batch has ended is ignored, so no stale bar reappears.
        if (state.batch) state.batch = progressed.progress;
        return Effect::none();
    }

    // The stop goes to the running batch, which still reports the photo in flight and then ends
    // with its count; cancelling the effect instead would lose that count.
    Effect operator()(const Feature::CancelBatch&) const {
        // With no batch, or a stop already sent, nothing happens, so repeated taps send only one
        // stop.
        if (!state.batch || state.isStoppingBatch) return Effect::none();
        state.isStoppingBatch = true;
        auto stop = batchStop;
        // Deferred, so the stop is sent when the effect runs, not while the reducer is still
        // mutating state.
        return Effect::fromObservable(rx::Observable<Action>::deferred([stop] {
            stop.accept(rx::Unit{});
            return rx::Observable<Action>::empty();
        }));
    }

    Effect operator()(const Feature::ExtensionSharedImagePreselectFailed& failed) const {
        state.alert = Feature::sharedImageAlert(failed.error);
        return Effect::none();
    }

    // Resets the selection and the busy flag after the finish or location screen closes.
    Effect operator()(const Feature::CleanUp&) const {
        state.isProcessing = false;
        state.assets.clear();
        state.images.clear();
        return Effect::none();
    }
};

}  // namespace

store::Effect<EditorFeature::Action> EditorFeature::reduce(State& state,
                                                           const Action& action) const {
    // A fresh Step is built for each action, pointing at this feature's environment, its stop
    // relay and the state being reduced.
    return std::visit(Step{environment_, batchStop_, state}, action);
}

namespace {

// Printed as milliseconds since the epoch; a date 1.5 s after the epoch prints as "1500ms".
std::ostream& printDate(std::ostream& os, EditorFeature::Date date) {
    return os
           << std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count()
           << "ms";
}

// Prints local identifiers, comma separated: two assets print as "[a, b]".
std::ostream& printAssets(std::ostream& os, const EditorFeature::Assets& assets) {
    os << "[";
    for (std::size_t i = 0; i < assets.size(); ++i)
        os << (i ? ", " : "") << assets[i].localIdentifier;
    return os << "]";
}

// A null error prints as "success".
std::string errorText(const rx::Error& error) {
    return error ? "error \"" + localizedDescription(error) + "\"" : "success";
}

// No count prints nothing; 3 of 10 prints ", changed 3/10".
std::string changedText(const std::optional<BatchCount>& changed) {
    if (!changed) return {};
    return ", changed " + std::to_string(changed->changed) + "/" + std::to_string(changed->total);
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const EditorFeature::ConfirmChangeDate& action) {
    os << "confirmChangeDate(";
    return printDate(os, action.date) << ")";
}

std::ostream& operator<<(std::ostream& os, const EditorFeature::State& state) {
    os << "{assets ";
    printAssets(os, state.assets) << ", images " << state.images.size() << ", scope "
                                  << (state.editScope == EditScope::location ? "location" : "date")
                                  << ", date ";
    // `isProcessing` prints as 0 or 1, since no boolalpha is set on the stream.
    printDate(os, state.selectedDate) << ", processing " << state.isProcessing;
    if (state.batch) os << ", batch " << state.batch->done << "/" << state.batch->total;
    if (state.isStoppingBatch) os << ", stopping";
    // The alert prints with its own operator.
    if (state.alert) os << ", " << *state.alert;
    return os << "}";
}

std::ostream& operator<<(std::ostream& os, const EditorFeature::View& action) {
    using F = EditorFeature;
    std::visit(
        [&os](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            // The final `static_assert` makes a new View case without its own branch fail to
            // compile.
            if constexpr (std::is_same_v<T, F::GoToPhotoLibrary>) {
                printAssets(os << "view(goToPhotoLibrary(", value.preselected) << "))";
            } else if constexpr (std::is_same_v<T, F::GoToSetLocation>) {
                printAssets(os << "view(goToSetLocation(" << value.images.size() << " images, ",
                            value.assets)
                    << "))";
            } else if constexpr (std::is_same_v<T, F::ChangeDate>) {
                printDate(os << "view(changeDate(", value.date) << "))";
            } else if constexpr (std::is_same_v<T, F::OnAppear>) {
                os << "view(onAppear)";
            } else if constexpr (std::is_same_v<T, F::DuplicateWithoutLocation>) {
                os << "view(duplicateWithoutLocation)";
            } else {
                static_assert(std::is_same_v<T, F::CancelBatch>);
                os << "view(cancelBatch)";
            }
        },
        action);
    return os;
}

std::ostream& operator<<(std::ostream& os, const EditorFeature::Action& action) {
    using F = EditorFeature;
    std::visit(
        [&os](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, store::PresentationAction<F::Alert>>) {
                // A dismissal has no action and prints as "alert(dismissed)".
                if (const auto* chosen = value.action())
                    os << "alert(presented(" << std::get<F::ConfirmChangeDate>(*chosen) << "))";
                else
                    os << "alert(dismissed)";
            } else if constexpr (std::is_same_v<T, F::View>) {
                os << value;
            } else if constexpr (std::is_same_v<T, store::BindingAction<F::State>>) {
                os << value;
            } else if constexpr (std::is_same_v<T, F::AssetsSelected>) {
                printAssets(os << "assetsSelected(", value.assets) << ")";
            } else if constexpr (std::is_same_v<T, F::SharedAssetsFound>) {
                printAssets(os << "sharedAssetsFound(" << value.infos.size() << " infos, ",
                            value.assets)
                    << ")";
            } else if constexpr (std::is_same_v<T, F::ImagesFetched>) {
                os << "imagesFetched("
                   << (value.error ? errorText(value.error)
                                   : std::to_string(value.images.size()) + " images")
                   << ")";
            } else if constexpr (std::is_same_v<T, F::DuplicateNoLocationCompleted>) {
                os << "duplicateNoLocationCompleted(" << errorText(value.error)
                   << changedText(value.changed) << ")";
            } else if constexpr (std::is_same_v<T, F::SetDateCompleted>) {
                os << "setDateCompleted(" << errorText(value.error) << changedText(value.changed)
                   << ")";
            } else if constexpr (std::is_same_v<T, F::BatchProgressed>) {
                os << "batchProgressed(" << value.progress.done << "/" << value.progress.total
                   << ")";
            } else if constexpr (std::is_same_v<T, F::ExtensionSharedImagePreselectFailed>) {
                os << "extensionSharedImagePreselectFailed(" << errorText(value.error) << ")";
            } else {
                // As with the view printer, an action case without its own branch fails to compile
                // here.
                static_assert(std::is_same_v<T, F::CleanUp>);
                os << "cleanUp";
            }
        },
        action);
    return os;
}
