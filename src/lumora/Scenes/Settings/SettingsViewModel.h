// The settings screen's logic: the support and privacy sections with their menu rows, built
// once, and the actions the rows ask the screen to carry out. Each row reports its analytics
// event before its action goes out. Both streams deliver on the thread that taps a row (the
// main thread).
#pragma once

#include <vector>

#include "lumora/Scenes/Settings/RowMenuCellViewModel.h"
#include "rx/Observable.h"
#include "rx/PublishRelay.h"

class SettingsViewModel {
public:
    enum class Action { toSupportEmail, shareApp, toPP, toToU };

    SettingsViewModel();

    // One constant value: the support section, then the privacy section.
    rx::Observable<std::vector<RowMenuSection>> section;
    rx::Observable<Action> actions;

private:
    rx::PublishRelay<Action> actionRelay_;
};
