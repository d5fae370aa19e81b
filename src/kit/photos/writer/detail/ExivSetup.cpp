#include "kit/photos/writer/detail/ExivSetup.h"

#include <exiv2/exiv2.hpp>
#include <mutex>

namespace kit::photos::detail {
namespace {

std::mutex& xmpToolkitMutex() {
    static std::mutex mutex;
    return mutex;
}

// The XMP toolkit inside Exiv2 keeps global state; Exiv2 serialises it through this callback.
void lockXmpToolkit(void* data, bool lock) {
    auto* mutex = static_cast<std::mutex*>(data);
    if (lock) {
        mutex->lock();
    } else {
        mutex->unlock();
    }
}

}  // namespace

void initExiv2() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Failures reach the caller as errors; Exiv2's own warnings would only be noise on stderr.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(lockXmpToolkit, &xmpToolkitMutex());
        Exiv2::enableBMFF(true);
    });
}

}  // namespace kit::photos::detail
