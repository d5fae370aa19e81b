// Analytics events of the application shell.
#pragma once

#include "lumora/Analytics/AnalyticsEvent.h"

// Application-shell event with two kinds; the constructor is private, so values come only from the
// two factories, and firstLaunch passes a count of zero that nothing reads.
class ApplicationEvent : public AnalyticsEvent {
public:
    static ApplicationEvent firstLaunch();
    static ApplicationEvent openFromShareExtension(int imageCount);

    std::string name() const override;
    std::optional<AnalyticsProperties> properties() const override;
    bool logEventOnce() const override;

private:
    enum class Kind { firstLaunch, openFromShareExtension };
    ApplicationEvent(Kind kind, int imageCount) : kind_(kind), imageCount_(imageCount) {}

    Kind kind_;
    int imageCount_ = 0;
};
