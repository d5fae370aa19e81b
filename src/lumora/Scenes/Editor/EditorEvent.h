// What the editor screen reports to analytics. Plain value.
#pragma once

#include <cstdint>

#include "lumora/Analytics/AnalyticsEvent.h"
#include "lumora/Models/EditScope.h"

// The constructor is private, so events can only come from the four factories below.
class EditorEvent : public AnalyticsEvent {
public:
    static EditorEvent shown() { return EditorEvent(Case::shown); }
    static EditorEvent toPhotoLibraryClicked() { return EditorEvent(Case::toPhotoLibraryClicked); }
    static EditorEvent updateDateConfirmed() { return EditorEvent(Case::updateDateConfirmed); }
    static EditorEvent actionClicked(EditType edit, std::int64_t assetsCount) {
        return EditorEvent(Case::actionClicked, edit, assetsCount);
    }

    std::string name() const override;
    std::optional<AnalyticsProperties> properties() const override;
    // Editor events are logged every time they happen, not just once.
    bool logEventOnce() const override { return false; }

private:
    enum class Case { shown, toPhotoLibraryClicked, updateDateConfirmed, actionClicked };
    // The defaults fill the edit and count for cases that carry neither; `properties` reads them
    // only for actionClicked.
    explicit EditorEvent(Case value, EditType edit = EditType::update(EditScope::location),
                         std::int64_t assetsCount = 0)
        : case_(value), edit_(edit), assetsCount_(assetsCount) {}

    // The case alone decides the name and whether any properties exist.
    Case case_;
    EditType edit_;
    std::int64_t assetsCount_;
};
