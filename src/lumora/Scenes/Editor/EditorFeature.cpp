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

std::vector<SharedImageInfo> sharedInfos(const OptionalOpeningAction& action) {
    if (!action) return {};
    if (const auto* preselect = std::get_if<OpeningLinkHandler::PreselectAssets>(&*action))
        return preselect->info;
    return {};
}

// Sends `then` once `work` has completed, or `onError(error)` when it fails.
Effect afterCompletion(const rx::Completable& work, Action then,
                       std::function<Action(rx::Error)> onError) {
    return Effect::fromObservable(work.andThen(rx::Observable<Action>::just(std::move(then))),
                                  std::move(onError));
}

Effect toFinishThenCleanUp(const EditorEnvironment& environment, EditType edit) {
    return Effect::fromObservable(environment.toFinishScreenWithCompletion(edit).andThen(
                                      rx::Observable<Action>::just(Feature::CleanUp{})))
        .cancellable(Feature::CancelID::handleSegue, true);
}

void showError(Feature::State& state, const rx::Error& error) {
    state.alert = Feature::errorAlert(error);
    state.isProcessing = false;
}

}  // namespace

EditorFeature::EditorFeature(EditorEnvironment environment)
    : environment_(std::move(environment)) {}

store::Reducer<EditorFeature::State, EditorFeature::Action> EditorFeature::reducer() const {
    store::Reducer<State, Action> body = [feature = *this](State& state, const Action& action) {
        return feature.reduce(state, action);
    };
    return store::withBindings<State, Action>(
        store::withAlert<Action>(&State::alert, std::move(body)));
}

EditorFeature::AlertState EditorFeature::nothingSelectedAlert() {
    return {kit::ui::localized("NOTHING_SELECTED_TITLE"),
            kit::ui::localized("NOTHING_SELECTED_TEXT"),
            {}};
}

EditorFeature::AlertState EditorFeature::confirmationAlert(Date date, std::size_t count) {
    return {kit::ui::localizedFormat("UPDATE_DATE_ALERT_TITLE", static_cast<std::int64_t>(count)),
            std::nullopt,
            {{kit::ui::localized("UPDATE"), store::ButtonRole::Destructive,
              Alert{ConfirmChangeDate{date}}}}};
}

EditorFeature::AlertState EditorFeature::errorAlert(const rx::Error& error) {
    return errorAlertState<Alert>(error);
}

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
    const EditorEnvironment& environment;
    Feature::State& state;

    Effect operator()(const Feature::View& view) const { return std::visit(*this, view); }

    Effect operator()(const Feature::GoToPhotoLibrary& go) const {
        auto chosen = environment.handleAssetsSelection(go.preselected)
                          .map([](const Feature::Assets& assets) -> Action {
                              return Feature::AssetsSelected{assets};
                          });
        return Effect::fromObservable(chosen.asObservable())
            .cancellable(Feature::CancelID::handleSegue, true);
    }

    Effect operator()(const Feature::OnAppear&) const {
        auto useCases = environment.useCases;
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
        if (!state.assets.empty()) return false;
        state.alert = Feature::nothingSelectedAlert();
        return true;
    }

    Effect operator()(const Feature::GoToSetLocation& go) const {
        if (nothingSelected()) return Effect::none();
        return Effect::fromObservable(
                   environment.toSetLocationWithCompletion(go.images, go.assets)
                       .andThen(rx::Observable<Action>::just(Feature::CleanUp{})))
            .cancellable(Feature::CancelID::handleSegue, true);
    }

    Effect operator()(const Feature::ChangeDate& change) const {
        if (nothingSelected()) return Effect::none();
        state.alert = Feature::confirmationAlert(change.date, state.assets.size());
        return Effect::none();
    }

    Effect operator()(const Feature::DuplicateWithoutLocation&) const {
        if (nothingSelected()) return Effect::none();
        state.isProcessing = true;
        return afterCompletion(environment.useCases->copyWithoutLocation(state.assets),
                               Feature::DuplicateNoLocationCompleted{},
                               [](rx::Error error) -> Action {
                                   return Feature::DuplicateNoLocationCompleted{error};
                               })
            .cancellable(Feature::CancelID::duplicateNoLocation, true);
    }

    Effect operator()(const store::PresentationAction<Feature::Alert>& answer) const {
        const auto* chosen = answer.action();
        if (!chosen) return Effect::none();
        const auto date = std::get<Feature::ConfirmChangeDate>(*chosen).date;
        Analytics::log(EditorEvent::updateDateConfirmed());
        state.isProcessing = true;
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
        SLogger::info([&] {
            return "Shared photos selected: " + std::to_string(found.assets.size()) + " of " +
                   std::to_string(found.infos.size());
        });
        return (*this)(Feature::AssetsSelected{found.assets});
    }

    Effect operator()(const Feature::AssetsSelected& selected) const {
        state.assets = selected.assets;
        auto images = environment.useCases->images(selected.assets, Feature::kThumbnailSize)
                          .map([](const Feature::Images& list) -> Action {
                              return Feature::ImagesFetched{list, {}};
                          });
        return Effect::fromObservable(images.asObservable(),
                                      [](rx::Error error) -> Action {
                                          return Feature::ImagesFetched{{}, error};
                                      })
            .cancellable(Feature::CancelID::imagesFetch, true);
    }

    Effect operator()(const Feature::ImagesFetched& fetched) const {
        if (fetched.error)
            showError(state, fetched.error);
        else
            state.images = fetched.images;
        return Effect::none();
    }

    Effect operator()(const Feature::DuplicateNoLocationCompleted& completed) const {
        if (completed.error) {
            showError(state, completed.error);
            return Effect::none();
        }
        return toFinishThenCleanUp(environment, EditType::deleteLocation());
    }

    Effect operator()(const Feature::SetDateCompleted& completed) const {
        if (completed.error) {
            showError(state, completed.error);
            return Effect::none();
        }
        return toFinishThenCleanUp(environment, EditType::update(EditScope::date));
    }

    Effect operator()(const Feature::ExtensionSharedImagePreselectFailed& failed) const {
        state.alert = Feature::sharedImageAlert(failed.error);
        return Effect::none();
    }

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
    return std::visit(Step{environment_, state}, action);
}

namespace {

std::ostream& printDate(std::ostream& os, EditorFeature::Date date) {
    return os
           << std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count()
           << "ms";
}

std::ostream& printAssets(std::ostream& os, const EditorFeature::Assets& assets) {
    os << "[";
    for (std::size_t i = 0; i < assets.size(); ++i)
        os << (i ? ", " : "") << assets[i].localIdentifier;
    return os << "]";
}

std::string errorText(const rx::Error& error) {
    return error ? "error \"" + localizedDescription(error) + "\"" : "success";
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
    printDate(os, state.selectedDate) << ", processing " << state.isProcessing;
    if (state.alert) os << ", " << *state.alert;
    return os << "}";
}

std::ostream& operator<<(std::ostream& os, const EditorFeature::View& action) {
    using F = EditorFeature;
    std::visit(
        [&os](const auto& value) {
            using T = std::decay_t<decltype(value)>;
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
            } else {
                static_assert(std::is_same_v<T, F::DuplicateWithoutLocation>);
                os << "view(duplicateWithoutLocation)";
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
                os << "duplicateNoLocationCompleted(" << errorText(value.error) << ")";
            } else if constexpr (std::is_same_v<T, F::SetDateCompleted>) {
                os << "setDateCompleted(" << errorText(value.error) << ")";
            } else if constexpr (std::is_same_v<T, F::ExtensionSharedImagePreselectFailed>) {
                os << "extensionSharedImagePreselectFailed(" << errorText(value.error) << ")";
            } else {
                static_assert(std::is_same_v<T, F::CleanUp>);
                os << "cleanUp";
            }
        },
        action);
    return os;
}
