/*
 * Builds the desktop section of the settings table from the use cases and republishes it after
 * each change. A shared State owns the use cases, a behaviour relay with the latest section and a
 * relay of navigation actions. Row callbacks reach that state through weak pointers, so a row that
 * outlives the view model does nothing. Toggle rows flip the value read when the section was
 * built, then rebuild the whole section so every row shows fresh values.
 */
#include "lumora/Scenes/Settings/DesktopSettingsViewModel.h"

#include "kit/ui/Colors.h"
#include "kit/ui/Strings.h"
#include "lumora/Scenes/Settings/AppVersion.h"
#include "rx/BehaviorRelay.h"
#include "rx/PublishRelay.h"

namespace {

using UsageData = DesktopSettingsUseCases::UsageData;

std::string text(const char* key) {
    return kit::ui::localized(key);
}

// The home folder as "~", as a file manager shows it.
std::string shownFolder(const std::filesystem::path& folder) {
    std::string shown = folder.string();
    // Only a non-empty HOME is used, and the prefix must match whole path components: with
    // HOME=/home/me, /home/me/Pictures shows as ~/Pictures while /home/meg is left as it is.
    if (const char* home = std::getenv("HOME"); home && *home) {
        const std::string prefix(home);
        if (shown == prefix) return "~";
        if (shown.rfind(prefix + "/", 0) == 0) return "~" + shown.substr(prefix.size());
    }
    return shown;
}

std::string joined(const std::vector<std::filesystem::path>& folders) {
    std::string result;
    for (const auto& folder : folders) {
        // The separator goes only between folders: two folders give "a, b", none gives an empty
        // string.
        if (!result.empty()) result += ", ";
        result += shownFolder(folder);
    }
    return result;
}

RowMenuCellViewModel row(const char* key, std::optional<std::string> rightImage,
                         std::string detail) {
    RowMenuCellViewModel model;
    model.text = text(key);
    model.rightImage = std::move(rightImage);
    model.contentColor = kit::ui::namedColor("label");
    model.backgroundColor = kit::ui::namedColor("secondarySystemBackground");
    model.detail = std::move(detail);
    return model;
}

RowMenuCellViewModel toggle(const char* key, bool on, const char* onDetail, const char* offDetail) {
    // The right image is the switch symbol for the current state, and the detail says what the
    // setting is now.
    return row(key, on ? "switch.on" : "switch.off", text(on ? onDetail : offDetail));
}

}  // namespace

struct DesktopSettingsViewModel::State {
    explicit State(std::shared_ptr<DesktopSettingsUseCases> useCases)
        : useCases(std::move(useCases)) {}

    std::shared_ptr<DesktopSettingsUseCases> useCases;
    rx::BehaviorRelay<RowMenuSection> section{RowMenuSection{}};
    rx::PublishRelay<Action> actions;

    // Rows hold the state weakly: the state holds the rows.
    RowMenuSection build(const std::weak_ptr<State>& weak) const {
        RowMenuSection built;
        built.model = text("THIS_COMPUTER");
        // Without use cases the section keeps its title but has no rows.
        if (!useCases) return built;

        const auto folders = useCases->photoFolders();
        auto photoFolders = row("PHOTO_FOLDERS", "chevron.right",
                                folders.empty() ? text("PHOTO_FOLDERS_NONE") : joined(folders));
        photoFolders.onSelected = [weak] {
            if (auto self = weak.lock()) self->actions.accept(Action::choosePhotoFolders);
        };
        built.items.push_back(std::move(photoFolders));

        const bool maps = useCases->onlineMaps();
        auto onlineMaps = toggle("ONLINE_MAPS", maps, "ONLINE_MAPS_ON", "ONLINE_MAPS_OFF");
        // The captured value is the one shown, so choosing the row sets its opposite; the rebuild
        // afterwards captures the new value for the next choice.
        onlineMaps.onSelected = [weak, maps] {
            change(weak, [maps](DesktopSettingsUseCases& u) { u.setOnlineMaps(!maps); });
        };
        built.items.push_back(std::move(onlineMaps));

        const bool allowed = useCases->positionAllowed();
        auto position = toggle("USE_POSITION", allowed, "USE_POSITION_ON", "USE_POSITION_OFF");
        position.onSelected = [weak, allowed] {
            change(weak, [allowed](DesktopSettingsUseCases& u) { u.setPositionAllowed(!allowed); });
        };
        built.items.push_back(std::move(position));

        const UsageData usage = useCases->usageData();
        // An unavailable row still shows an off switch, but it is disabled and gets no callback,
        // so choosing it does nothing.
        auto usageData =
            usage == UsageData::unavailable
                ? row("USAGE_DATA", "switch.off", text("USAGE_DATA_UNAVAILABLE"))
                : toggle("USAGE_DATA", usage == UsageData::on, "USAGE_DATA_ON", "USAGE_DATA_OFF");
        usageData.enabled = usage != UsageData::unavailable;
        if (usageData.enabled) {
            const bool on = usage == UsageData::on;
            usageData.onSelected = [weak, on] {
                change(weak, [on](DesktopSettingsUseCases& u) { u.setUsageData(!on); });
            };
        }
        built.items.push_back(std::move(usageData));

        auto about =
            row("ABOUT", "chevron.right",
                kit::ui::localizedFormat("ABOUT_VERSION", appShortVersion().value_or("N/A")));
        about.onSelected = [weak] {
            if (auto self = weak.lock()) self->actions.accept(Action::showAbout);
        };
        built.items.push_back(std::move(about));
        return built;
    }

    static void change(const std::weak_ptr<State>& weak,
                       const std::function<void(DesktopSettingsUseCases&)>& apply) {
        // Nothing happens once the state is gone or holds no use cases.
        auto self = weak.lock();
        if (!self || !self->useCases) return;
        apply(*self->useCases);
        // The section is rebuilt from the use cases rather than patched, so a setter that changes
        // nothing leaves the row as it was.
        self->section.accept(self->build(weak));
    }
};

DesktopSettingsViewModel::DesktopSettingsViewModel(
    std::shared_ptr<DesktopSettingsUseCases> useCases)
    : state_(std::make_shared<State>(std::move(useCases))) {
    // Seeded before the observables are exposed, so a subscriber gets the current section at once
    // from the behaviour relay.
    state_->section.accept(state_->build(state_));
    section = state_->section.asObservable();
    actions = state_->actions.asObservable();
}

DesktopSettingsViewModel::~DesktopSettingsViewModel() = default;

void DesktopSettingsViewModel::refresh() {
    state_->section.accept(state_->build(state_));
}

std::string DesktopSettingsViewModel::aboutText() const {
    // Starts with the same version line the About row shows.
    std::string about =
        kit::ui::localizedFormat("ABOUT_VERSION", appShortVersion().value_or("N/A"));
    about += "\n\n" + text("ABOUT_DATA");
    about += "\n\nPlace data © GeoNames (geonames.org), CC BY 4.0.";
    about += "\n\nMade with Natural Earth. Free vector and raster map data @ naturalearthdata.com.";
    about += "\n\nSatellite imagery: NASA Blue Marble (NASA Earth Observatory).";
    about += "\n\nCountry and subdivision names from the iso-codes project.";
    // The map-tile notice is added only while online maps are on.
    if (state_->useCases && state_->useCases->onlineMaps())
        about += "\n\nMap tiles © OpenStreetMap contributors.";
    return about;
}
