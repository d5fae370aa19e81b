/*
 * Each textChanged puts the newly scheduled fire into the serial disposable, which disposes the
 * previous one, so only the last wait can run.
 */
#include "lumora/Scenes/Location/Map/MapSearch/SearchTextDebounce.h"

SearchTextDebounce::SearchTextDebounce(rx::SchedulerPtr scheduler, std::function<void()> fire,
                                       rx::Scheduler::Duration pause)
    : scheduler_(std::move(scheduler)), fire_(std::move(fire)), pause_(pause) {}

SearchTextDebounce::~SearchTextDebounce() {
    // Cancels a pending fire, so fire_ does not run after this object is gone.
    waiting_.dispose();
}

void SearchTextDebounce::textChanged() {
    waiting_.set(scheduler_->scheduleAfter(pause_, fire_));
}
