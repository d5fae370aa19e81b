/*
 * Keeps the installed main scheduler in a mutex-guarded global; reads fall back to the shared
 * ImmediateScheduler while nothing, or nullptr, is installed.
 */
#include "rx/MainScheduler.h"

#include <mutex>

#include "rx/ImmediateScheduler.h"

namespace rx {
namespace {

std::mutex mutex;
SchedulerPtr installed;

}  // namespace

SchedulerPtr mainScheduler() {
    std::lock_guard lock(mutex);
    return installed ? installed : ImmediateScheduler::instance();
}

void setMainScheduler(SchedulerPtr scheduler) {
    std::lock_guard lock(mutex);
    installed = std::move(scheduler);
}

}  // namespace rx
