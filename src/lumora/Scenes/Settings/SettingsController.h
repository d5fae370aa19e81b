// The settings screen: a table of menu rows under section titles (support, privacy, then this
// computer's settings), and what the rows ask for: the support mail, the share sheet, the two
// documents in the browser, the choice of photo folders and the "About" notices.
// Main thread only.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "kit/ui/UrlOpener.h"
#include "kit/ui/ViewController.h"
#include "lumora/Scenes/Settings/DesktopSettingsViewModel.h"
#include "lumora/Scenes/Settings/SettingsAddresses.h"
#include "lumora/Scenes/Settings/SettingsViewModel.h"
#include "lumora/Scenes/Settings/SupportMail.h"
#include "rx/DisposeBag.h"

namespace kit::ui {
class TableAdapter;
class TableView;
}  // namespace kit::ui

// What the screen needs from outside; each part may be left empty.
struct SettingsEnvironment {
    kit::ui::UrlOpener opener;
    // Read when a row is chosen, so a changed setting counts at once.
    std::function<SettingsAddresses()> addresses;
    std::function<SupportMailDetails()> mailDetails;
    // Shows the choice of photo folders over `presenter`; `done` runs on any thread once a new
    // choice has been applied.
    std::function<void(kit::ui::ViewController& presenter, std::function<void()> done)>
        choosePhotoFolders;
};

class SettingsController : public kit::ui::ViewController {
public:
    SettingsController();
    ~SettingsController() override;

    std::shared_ptr<SettingsViewModel> viewModel;
    std::shared_ptr<DesktopSettingsViewModel> desktopViewModel;
    SettingsEnvironment environment;

    kit::ui::TableView* tableView() const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void handle(SettingsViewModel::Action action);
    void handle(DesktopSettingsViewModel::Action action);

protected:
    void loadView() override;

private:
    SettingsAddresses addresses() const;
    void presentAlert(const QString& title, const QString& message);

    QPointer<kit::ui::TableView> tableView_;
    // Declared before the adapter, whose subscription writes it, so it outlives that.
    std::vector<RowMenuSection> shown_;
    std::unique_ptr<kit::ui::TableAdapter> adapter_;
    rx::DisposeBag bag_;
};
