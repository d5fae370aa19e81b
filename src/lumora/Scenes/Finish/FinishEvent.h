// What the finish screen reports to analytics. Plain value.
#pragma once

#include "lumora/Analytics/AnalyticsEvent.h"

class FinishEvent : public AnalyticsEvent {
public:
    enum class Case { photoEditingFinished };

    static FinishEvent photoEditingFinished() { return FinishEvent(Case::photoEditingFinished); }

    // The name is fixed whatever the case, since the enum has a single case. No properties are
    // attached, and the event is logged every time it is sent rather than once.
    std::string name() const override { return "finish_screen_photo_editing_finished"; }
    std::optional<AnalyticsProperties> properties() const override { return std::nullopt; }
    bool logEventOnce() const override { return false; }

private:
    explicit FinishEvent(Case value) : case_(value) {}
    Case case_;
};
