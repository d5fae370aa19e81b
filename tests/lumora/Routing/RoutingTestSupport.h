// Shared by the navigation suites: animations on virtual time and shown phone-sized windows.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "kit/ui/Animation.h"
#include "kit/ui/Window.h"
#include "rx/VirtualTimeScheduler.h"

namespace routing_testing {

// SetUp installs the clock as the animation scheduler and TearDown removes it, so subclasses that
// override either must call the base version.
class VirtualTimeTest : public ::testing::Test {
protected:
    void SetUp() override { kit::ui::setAnimationScheduler(clock); }
    void TearDown() override { kit::ui::setAnimationScheduler(nullptr); }
    // Converts fractional seconds to nanoseconds before running the virtual clock forward; 0.5
    // becomes 500000000 ns.
    void advance(double seconds) {
        clock->advanceBy(std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::duration<double>(seconds)));
    }
    std::shared_ptr<rx::VirtualTimeScheduler> clock = std::make_shared<rx::VirtualTimeScheduler>();
};

inline std::unique_ptr<kit::ui::Window> shownWindow(kit::ui::ViewControllerPtr root,
                                                    QSize size = {390, 844}) {
    auto window = std::make_unique<kit::ui::Window>();
    // The window counts as shown, so layout and visibility work, but it never appears on screen.
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->resize(size);
    window->setRootViewController(std::move(root));
    window->makeKeyAndVisible();
    return window;
}

}  // namespace routing_testing
