#include "rx/Scheduler.h"

namespace rx {

Scheduler::~Scheduler() = default;

}  // namespace rx
