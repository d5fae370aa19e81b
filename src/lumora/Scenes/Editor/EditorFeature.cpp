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
using store::caseOf;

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

store::Effect<EditorFeature::Action> EditorFeature::reduce(State& state,
                                                           const Action& action) const {
    const auto& environment = environment_;

    if (const auto* view = caseOf<View>(action)) {
        if (const auto* go = std::get_if<GoToPhotoLibrary>(view)) {
            auto chosen =
                environment.handleAssetsSelection(go->preselected)
                    .map([](const Assets& assets) -> Action { return AssetsSelected{assets}; });
            return Effect::fromObservable(chosen.asObservable())
                .cancellable(CancelID::handleSegue, true);
        }
        if (std::holds_alternative<OnAppear>(*view)) {
            auto useCases = environment.useCases;
            auto selections =
                useCases->observeSharedAssets()
                    .map([](const OptionalOpeningAction& pending) { return sharedInfos(pending); })
                    .filter(
                        [](const std::vector<SharedImageInfo>& infos) { return !infos.empty(); })
                    .doOnNext([](const std::vector<SharedImageInfo>& infos) {
                        Analytics::log(ApplicationEvent::openFromShareExtension(
                            static_cast<int>(infos.size())));
                    })
                    .flatMapLatest([useCases](const std::vector<SharedImageInfo>& infos) {
                        return useCases->getAssets(infos)
                            .map([infos](const Assets& assets) -> Action {
                                return SharedAssetsFound{infos, assets};
                            })
                            .asObservable();
                    });
            return Effect::fromObservable(selections,
                                          [](rx::Error error) -> Action {
                                              SLogger::error("Shared image fail due to " +
                                                             localizedDescription(error));
                                              return ExtensionSharedImagePreselectFailed{error};
                                          })
                .cancellable(CancelID::sharedAssets, true);
        }
        // The three edits need a selection.
        if (state.assets.empty()) {
            state.alert = nothingSelectedAlert();
            return Effect::none();
        }
        if (const auto* go = std::get_if<GoToSetLocation>(view)) {
            return Effect::fromObservable(
                       environment.toSetLocationWithCompletion(go->images, go->assets)
                           .andThen(rx::Observable<Action>::just(CleanUp{})))
                .cancellable(CancelID::handleSegue, true);
        }
        if (const auto* change = std::get_if<ChangeDate>(view)) {
            state.alert = confirmationAlert(change->date, state.assets.size());
            return Effect::none();
        }
        state.isProcessing = true;
        return afterCompletion(
                   environment.useCases->copyWithoutLocation(state.assets),
                   DuplicateNoLocationCompleted{},
                   [](rx::Error error) -> Action { return DuplicateNoLocationCompleted{error}; })
            .cancellable(CancelID::duplicateNoLocation, true);
    }

    if (const auto* answer = caseOf<store::PresentationAction<Alert>>(action)) {
        const auto* chosen = answer->action();
        if (!chosen) return Effect::none();
        const auto date = std::get<ConfirmChangeDate>(*chosen).date;
        Analytics::log(EditorEvent::updateDateConfirmed());
        state.isProcessing = true;
        return afterCompletion(environment.useCases->setCreationDate(date, state.assets),
                               SetDateCompleted{},
                               [](rx::Error error) -> Action { return SetDateCompleted{error}; })
            .cancellable(CancelID::changeDate, true);
    }

    if (const auto* found = caseOf<SharedAssetsFound>(action)) {
        // Consumed only once found, so a failed lookup is tried again; and only if no newer
        // hand-off has come meanwhile, which its own lookup will select.
        environment.useCases->setSharedAssetsConsumed(
            OpeningLinkHandler::preselectAssets(found->infos));
        SLogger::info([&] {
            return "Shared photos selected: " + std::to_string(found->assets.size()) + " of " +
                   std::to_string(found->infos.size());
        });
        return reduce(state, AssetsSelected{found->assets});
    }

    if (const auto* selected = caseOf<AssetsSelected>(action)) {
        state.assets = selected->assets;
        auto images = environment.useCases->images(selected->assets, kThumbnailSize)
                          .map([](const Images& list) -> Action {
                              return ImagesFetched{list, {}};
                          });
        return Effect::fromObservable(images.asObservable(),
                                      [](rx::Error error) -> Action {
                                          return ImagesFetched{{}, error};
                                      })
            .cancellable(CancelID::imagesFetch, true);
    }

    if (const auto* fetched = caseOf<ImagesFetched>(action)) {
        if (fetched->error)
            showError(state, fetched->error);
        else
            state.images = fetched->images;
        return Effect::none();
    }

    if (const auto* completed = caseOf<DuplicateNoLocationCompleted>(action)) {
        if (completed->error) {
            showError(state, completed->error);
            return Effect::none();
        }
        return toFinishThenCleanUp(environment, EditType::deleteLocation());
    }

    if (const auto* completed = caseOf<SetDateCompleted>(action)) {
        if (completed->error) {
            showError(state, completed->error);
            return Effect::none();
        }
        return toFinishThenCleanUp(environment, EditType::update(EditScope::date));
    }

    if (const auto* failed = caseOf<ExtensionSharedImagePreselectFailed>(action)) {
        state.alert = sharedImageAlert(failed->error);
        return Effect::none();
    }

    if (caseOf<CleanUp>(action)) {
        state.isProcessing = false;
        state.assets.clear();
        state.images.clear();
    }
    return Effect::none();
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
                os << "cleanUp";
            }
        },
        action);
    return os;
}
