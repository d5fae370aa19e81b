// Shared by the settings suites: the settings screen made in code over real settings, an opener
// that keeps the links it is given, and finding and tapping rows as a user does. Main thread.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QUrl>
#include <memory>
#include <vector>

#include "Routing/RoutingTestSupport.h"
#include "kit/services/UserDefaults.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Strings.h"
#include "kit/ui/TableView.h"
#include "lumora/Analytics/Analytics.h"
#include "lumora/Scenes/Settings/RowMenuCell.h"
#include "lumora/Scenes/Settings/SettingsController.h"
#include "rx/MainScheduler.h"
#include "support/AnalyticsEventLog.h"
#include "support/Clicks.h"
#include "support/TemporaryHome.h"

namespace settings_testing {

inline QString text(const char* key) {
    return QString::fromStdString(kit::ui::localized(key));
}

// The screen of a test device, in a window, with animations and the main thread on virtual time.
class SettingsScreenTest : public routing_testing::VirtualTimeTest {
protected:
    void SetUp() override {
        VirtualTimeTest::SetUp();
        rx::setMainScheduler(clock);
        Analytics::setProvider(log);
        configure();
    }
    // A new screen in place of the one shown, as when the user opens the page again.
    void reopen() {
        window.reset();
        controller = std::make_shared<SettingsController>();
        configure();
    }
    void configure() {
        controller->viewModel = std::make_shared<SettingsViewModel>();
        controller->environment.opener = kit::ui::UrlOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        controller->environment.addresses = [this] {
            return SettingsAddresses::fromDefaults(*defaults);
        };
        controller->environment.mailDetails = [] { return testDevice(); };
    }
    void TearDown() override {
        window.reset();
        controller.reset();
        Analytics::reset();
        rx::setMainScheduler(nullptr);
        VirtualTimeTest::TearDown();
    }

    static SupportMailDetails testDevice() {
        SupportMailDetails device;
        device.machine = "x86_64";
        device.osVersion = "Debian GNU/Linux 12 (bookworm)";
        device.shortVersion = "0.1.0";
        device.preferredLanguages = {};
        device.deviceId = "5d0c8a6e-2f3b-4c1d-9e8f-7a6b5c4d3e2f";
        return device;
    }

    void show(QSize size = {390, 844}) {
        window = routing_testing::shownWindow(controller, size);
        settle();
    }
    void settle() {
        advance(1);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        advance(1);
    }
    RowMenuCell* cell(const char* key) const {
        return dynamic_cast<RowMenuCell*>(controller->tableView()->cellFor(text(key)));
    }
    void tap(const char* key) {
        RowMenuCell* row = cell(key);
        ASSERT_NE(row, nullptr) << key;
        test_support::click(row);
        settle();
    }
    kit::ui::AlertController* alert() const {
        return dynamic_cast<kit::ui::AlertController*>(controller->presentedViewController());
    }

    TemporaryHome home;
    std::shared_ptr<kit::services::UserDefaults> defaults =
        std::make_shared<kit::services::UserDefaults>(home.root() / "defaults.json");
    std::shared_ptr<test_support::AnalyticsEventLog> log =
        std::make_shared<test_support::AnalyticsEventLog>();
    std::shared_ptr<SettingsController> controller = std::make_shared<SettingsController>();
    std::vector<QUrl> opened;
    std::unique_ptr<kit::ui::Window> window;
};

}  // namespace settings_testing
