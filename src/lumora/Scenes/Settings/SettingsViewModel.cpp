/*
 * Builds the fixed support and privacy sections once. Each row's closure logs its analytics event
 * and then publishes its action through the relay that backs the actions stream.
 */
#include "lumora/Scenes/Settings/SettingsViewModel.h"

#include "kit/ui/Colors.h"
#include "kit/ui/Strings.h"
#include "lumora/Analytics/Analytics.h"
#include "lumora/Scenes/Settings/SettingsEvent.h"

namespace {

using Action = SettingsViewModel::Action;

// Every row gets the same label and secondary-background colours; only the title key, trailing
// symbol, event and action differ.
RowMenuCellViewModel row(const char* key, const char* rightImage, SettingsEvent event,
                         Action action, rx::PublishRelay<Action> relay) {
    RowMenuCellViewModel model;
    model.text = kit::ui::localized(key);
    model.rightImage = rightImage;
    model.contentColor = kit::ui::namedColor("label");
    model.backgroundColor = kit::ui::namedColor("secondarySystemBackground");
    model.onSelected = [event, action, relay] {
        Analytics::log(event);
        relay.accept(action);
    };
    return model;
}

}  // namespace

SettingsViewModel::SettingsViewModel() {
    std::vector<RowMenuSection> sections{
        {kit::ui::localized("SUPPORT"),
         {row("CONTACT_SUPPORT", "chevron.right", SettingsEvent::contactSupportClicked(),
              Action::toSupportEmail, actionRelay_),
          row("SHARE_APP", "square.and.arrow.up", SettingsEvent::shareAppClicked(),
              Action::shareApp, actionRelay_)}},
        {kit::ui::localized("PRIVACY"),
         {row("PRIVACY_POLICY", "chevron.right", SettingsEvent::ppClicked(), Action::toPP,
              actionRelay_),
          row("TOU", "chevron.right", SettingsEvent::touClicked(), Action::toToU, actionRelay_)}}};
    // just emits the list once, so the sections never change after construction.
    section = rx::Observable<std::vector<RowMenuSection>>::just(std::move(sections));
    actions = actionRelay_.asObservable();
}
