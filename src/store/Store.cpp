/*
 * Defines the default schedulers that a Store takes when its constructor is given none.
 */
#include "store/Store.h"

#include "rx/MainScheduler.h"
#include "rx/ThreadPoolScheduler.h"

namespace store {

Schedulers Schedulers::standard() {
    return {rx::mainScheduler(), rx::ThreadPoolScheduler::shared()};
}

}  // namespace store
