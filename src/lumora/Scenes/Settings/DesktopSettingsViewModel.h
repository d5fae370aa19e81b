// The settings a desktop user needs, as one more section of the settings table: the photo
// folders, online maps, this computer's position, usage data and "About". Toggle rows switch
// their setting when chosen and say what they are now. Main thread.
#pragma once

#include <memory>
#include <string>

#include "lumora/Scenes/Settings/DesktopSettingsUseCases.h"
#include "lumora/Scenes/Settings/RowMenuCellViewModel.h"
#include "rx/Observable.h"

class DesktopSettingsViewModel {
public:
    enum class Action { choosePhotoFolders, showAbout };

    explicit DesktopSettingsViewModel(std::shared_ptr<DesktopSettingsUseCases> useCases);
    ~DesktopSettingsViewModel();

    // The current section, again after every change.
    rx::Observable<RowMenuSection> section;
    rx::Observable<Action> actions;

    // Reads every setting again (after a change made outside the rows, such as the folders).
    void refresh();

    // The version and the notices the bundled and online data ask to be shown.
    std::string aboutText() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};
