/*
 * Tests `alertFolderPrompt` and `presentLibraryFoldersChoice`. The fixture shows a root view
 * controller in a key window and runs UI animations on a virtual clock, so alerts appear and
 * dismiss only as `clock_` advances. `ask` drives one prompt with a stub folder chooser and taps a
 * button by its title. The tests check the grant that each button produces, a decline when nothing
 * is on screen, no alert when `LUMORA_LIBRARY_DIR` is set, and replacing a library's grant.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <future>
#include <optional>

#include "kit/photos/PhotoLibrary.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Window.h"
#include "lumora/Platform/PhotoLibrary/PhotoLibraryAccessPrompt.h"
#include "rx/VirtualTimeScheduler.h"

namespace {

using kit::photos::FolderGrant;

class AccessPromptTest : public ::testing::Test {
protected:
    // Clears the variable so a setting left by another test cannot bypass the alert.
    void SetUp() override {
        ::unsetenv("LUMORA_LIBRARY_DIR");
        kit::ui::setAnimationScheduler(clock_);
        window_.setRootViewController(root_);
        window_.makeKeyAndVisible();
    }
    void TearDown() override {
        // Puts animations back on the default scheduler and clears the variable that one test
        // sets.
        kit::ui::setAnimationScheduler(nullptr);
        ::unsetenv("LUMORA_LIBRARY_DIR");
    }

    // Asks from another thread's point of view: the alert only shows once `clock_` runs.
    std::optional<FolderGrant> ask(std::function<kit::ui::ViewController*()> top,
                                   std::vector<std::filesystem::path> chosen, const char* button) {
        std::optional<FolderGrant> answer;
        // Answers at once with the prepared folders and ignores the parent widget and title.
        kit::ui::FolderChooser chooser = [chosen](QWidget*, const QString&,
                                                  kit::ui::FolderChoice done) { done(chosen); };
        alertFolderPrompt(std::move(top), chooser,
                          clock_)([&answer](FolderGrant grant) { answer = std::move(grant); });
        // The prompt must not answer before the clock has run.
        EXPECT_FALSE(answer) << "answered before the alert was shown";
        // 500ms lets the presentation animation finish.
        clock_->advanceBy(std::chrono::milliseconds(500));
        // With no button, no alert is expected, and the answer is returned as it stands.
        if (button) {
            auto* alert = dynamic_cast<kit::ui::AlertController*>(root_->presentedViewController());
            if (!alert) {
                ADD_FAILURE() << "no alert";
                return answer;
            }
            // `tapAction` fails when no button has that title.
            EXPECT_TRUE(alert->tapAction(QString::fromUtf8(button)));
            clock_->advanceBy(std::chrono::milliseconds(500));
            // The tap dismisses the alert once its animation has run.
            EXPECT_EQ(root_->presentedViewController(), nullptr);
        }
        return answer;
    }

    std::shared_ptr<rx::VirtualTimeScheduler> clock_ = std::make_shared<rx::VirtualTimeScheduler>();
    kit::ui::Window window_;
    kit::ui::ViewControllerPtr root_ = std::make_shared<kit::ui::ViewController>();
};

TEST_F(AccessPromptTest, TheChoiceInTheAlertBecomesTheGrant) {
    const std::filesystem::path trips = "/home/someone/Trips";
    struct Case {
        const char* button;
        std::vector<std::filesystem::path> chosenInDialog;
        FolderGrant::Scope scope;
        std::vector<std::filesystem::path> folders;
    };
    // Choosing a folder but returning nothing from the dialog declines, just as "Don't Allow"
    // does.
    const Case cases[] = {
        {"Use my Pictures folder", {}, FolderGrant::Scope::wholeLibrary, {}},
        {"Choose a folder…", {trips}, FolderGrant::Scope::selectedFolders, {trips}},
        {"Choose a folder…", {}, FolderGrant::Scope::declined, {}},
        {"Don't Allow", {}, FolderGrant::Scope::declined, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.chosenInDialog.empty() ? "" : " (chosen)"));
        auto grant = ask([this] { return root_.get(); }, c.chosenInDialog, c.button);
        ASSERT_TRUE(grant);
        EXPECT_EQ(grant->scope, c.scope);
        EXPECT_EQ(grant->folders, c.folders);
    }
}

TEST_F(AccessPromptTest, DeclinesWithNothingOnScreenAndAsksNoOneWhenAFolderIsConfigured) {
    // No top view controller means there is nothing to present on, so the prompt declines without
    // asking.
    auto nothingShown = ask([] { return nullptr; }, {}, nullptr);
    ASSERT_TRUE(nothingShown);
    EXPECT_EQ(nothingShown->scope, FolderGrant::Scope::declined);

    ::setenv("LUMORA_LIBRARY_DIR", "/srv/photos", 1);
    std::optional<FolderGrant> configured;
    // With the variable set, the answer comes synchronously as the whole library at that folder,
    // nothing is presented, and the empty chooser is never called.
    alertFolderPrompt([this] { return root_.get(); }, {},
                      clock_)([&configured](FolderGrant grant) { configured = std::move(grant); });
    ASSERT_TRUE(configured);
    EXPECT_EQ(configured->scope, FolderGrant::Scope::wholeLibrary);
    EXPECT_EQ(configured->folders, std::vector<std::filesystem::path>{"/srv/photos"});
    EXPECT_EQ(root_->presentedViewController(), nullptr);
}

// From a screen without access the user chooses the folders again; the library takes the new
// grant, and declining leaves the old one.
TEST_F(AccessPromptTest, ChoosingAgainReplacesTheGrant) {
    // The process id keeps the directory apart from other runs.
    const auto root =
        std::filesystem::temp_directory_path() / ("lumora-access-" + std::to_string(::getpid()));
    const auto trips = root / "Trips";
    std::filesystem::create_directories(trips);
    kit::photos::PhotoLibraryOptions options;
    options.databaseFile = root / "index.sqlite";
    options.picturesFolder = root;
    options.watchFolders = false;
    // The library's own prompt replies with a default `FolderGrant`, which leaves the status
    // denied, as the first check shows.
    options.prompt = [](std::function<void(FolderGrant)> reply) { reply(FolderGrant{}); };
    auto library = std::make_shared<kit::photos::PhotoLibrary>(options);
    // The status once everything queued before it has run.
    auto status = [&library] {
        // Blocks until the callback fulfils the promise, so the status reflects all earlier queued
        // work.
        std::promise<kit::photos::AuthorizationStatus> answer;
        library->requestAuthorization(kit::photos::AccessLevel::readWrite,
                                      [&answer](auto status) { answer.set_value(status); });
        return answer.get_future().get();
    };
    ASSERT_EQ(status(), kit::photos::AuthorizationStatus::denied);

    kit::ui::FolderChooser chooser = [trips](QWidget*, const QString&, kit::ui::FolderChoice done) {
        done({trips});
    };
    // "Don't Allow" goes first and keeps the denied grant; the folder choice that follows replaces
    // it, giving limited status on Trips only.
    for (const char* button : {"Don't Allow", "Choose a folder…"}) {
        presentLibraryFoldersChoice(*root_, library, chooser);
        auto* alert = dynamic_cast<kit::ui::AlertController*>(root_->presentedViewController());
        ASSERT_TRUE(alert);
        ASSERT_TRUE(alert->tapAction(QString::fromUtf8(button)));
        clock_->advanceBy(std::chrono::milliseconds(500));
    }
    EXPECT_EQ(status(), kit::photos::AuthorizationStatus::limited);
    EXPECT_EQ(library->grantedFolders(), std::vector<std::filesystem::path>{trips});
    // The library is released before its database and folders are removed.
    library.reset();
    std::filesystem::remove_all(root);
}

}  // namespace
