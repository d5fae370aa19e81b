// The search field's typing pause: each change of the text restarts the wait, and only a wait
// that runs out fires, so a burst of typing leads to one query. Main thread only.
#pragma once

#include <chrono>
#include <functional>

#include "rx/Scheduler.h"
#include "rx/SerialDisposable.h"

class SearchTextDebounce {
public:
    static constexpr std::chrono::milliseconds kPause{300};

    SearchTextDebounce(rx::SchedulerPtr scheduler, std::function<void()> fire,
                       rx::Scheduler::Duration pause = kPause);
    ~SearchTextDebounce();
    SearchTextDebounce(const SearchTextDebounce&) = delete;
    SearchTextDebounce& operator=(const SearchTextDebounce&) = delete;

    // Cancels the wait in progress and starts a new one.
    void textChanged();

private:
    rx::SchedulerPtr scheduler_;
    std::function<void()> fire_;
    rx::Scheduler::Duration pause_;
    rx::SerialDisposable waiting_;
};
