// What the settings screen reports to analytics: one event per row tapped. Plain value.
#pragma once

#include "lumora/Analytics/AnalyticsEvent.h"

// An analytics event that carries only its case, with no properties.
class SettingsEvent : public AnalyticsEvent {
public:
    // One case per row of the support and privacy sections.
    enum class Case { contactSupportClicked, shareAppClicked, ppClicked, touClicked };

    static SettingsEvent contactSupportClicked() {
        return SettingsEvent(Case::contactSupportClicked);
    }
    static SettingsEvent shareAppClicked() { return SettingsEvent(Case::shareAppClicked); }
    static SettingsEvent ppClicked() { return SettingsEvent(Case::ppClicked); }
    static SettingsEvent touClicked() { return SettingsEvent(Case::touClicked); }

    Case eventCase() const { return case_; }
    std::string name() const override;
    std::optional<AnalyticsProperties> properties() const override { return std::nullopt; }
    // Every tap is logged, repeats included.
    bool logEventOnce() const override { return false; }

private:
    // Private, so events are made only through the four named factories.
    explicit SettingsEvent(Case value) : case_(value) {}
    Case case_;
};
