/*
 * Builds the settings screen as one full-size table fed by two optional view models. Their section
 * streams are merged, and each emission is stored before it is mapped to table sections. A tapped
 * row's position is looked up in that stored copy to run the row's closure. The actions the rows
 * publish come back through subscriptions into handle(), which reads addresses and mail details
 * from the environment at that moment. viewDidLoad uses the table that loadView creates.
 */
#include "lumora/Scenes/Settings/SettingsController.h"

#include <QVBoxLayout>

#include "kit/ui/AlertController.h"
#include "kit/ui/Colors.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/ShareSheet.h"
#include "kit/ui/Strings.h"
#include "kit/ui/TableView.h"
#include "kit/ui/View.h"
#include "lumora/Scenes/Settings/AboutController.h"
#include "lumora/Scenes/Settings/RowMenuCell.h"
#include "rx/CombineLatest.h"
#include "rx/MainScheduler.h"

namespace {

QString text(const char* key) {
    return QString::fromStdString(kit::ui::localized(key));
}

// Each section's title is both its identity and its header, and each row's identity is its title
// text. The item keeps a copy of the row model and applies it whenever the table configures a
// cell.
std::vector<kit::ui::Section> tableSections(const std::vector<RowMenuSection>& sections) {
    std::vector<kit::ui::Section> table;
    for (const RowMenuSection& section : sections) {
        kit::ui::Section rows;
        rows.identity = QString::fromStdString(section.model);
        rows.header = QString::fromStdString(section.model);
        for (const RowMenuCellViewModel& item : section.items) {
            rows.items.push_back(kit::ui::Item::make<RowMenuCell>(
                QString::fromStdString(item.identity()),
                [item](RowMenuCell& cell) { cell.setViewModel(item); }));
        }
        table.push_back(std::move(rows));
    }
    return table;
}

}  // namespace

SettingsController::SettingsController() = default;
SettingsController::~SettingsController() = default;

kit::ui::TableView* SettingsController::tableView() const {
    return tableView_;
}

void SettingsController::loadView() {
    auto* view = new QWidget;
    kit::ui::setBackgroundColor(view, kit::ui::namedColor("systemBackground"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    tableView_ = new kit::ui::TableView(view);
    column->addWidget(tableView_);
    setView(view);
}

void SettingsController::viewDidLoad() {
    setTitle(text("SETTINGS"));
    navigationItem().setBackButtonTitle(QString());

    using Sections = std::vector<RowMenuSection>;
    // Without the main view model the screen starts from one empty list, so a desktop section
    // alone can still show.
    rx::Observable<Sections> sections =
        viewModel ? viewModel->section : rx::Observable<Sections>::just({});
    if (desktopViewModel) {
        // combineLatest emits once both streams have emitted, then again on each change of either;
        // the desktop section is always appended last.
        sections = rx::combineLatest(sections, desktopViewModel->section,
                                     [](Sections part, const RowMenuSection& desktop) {
                                         part.push_back(desktop);
                                         return part;
                                     });
    }
    // The table reports rows by position; the sections it shows are kept to find the model.
    tableView_->onSelected = [this](const kit::ui::IndexPath& path, const kit::ui::Item&) {
        // Any section or row position outside the stored copy is ignored rather than indexed.
        if (path.section < 0 || path.section >= static_cast<int>(shown_.size())) return;
        const auto& items = shown_[static_cast<std::size_t>(path.section)].items;
        if (path.item < 0 || path.item >= static_cast<int>(items.size())) return;
        const RowMenuCellViewModel& row = items[static_cast<std::size_t>(path.item)];
        // A copy: a toggle row's choice replaces the rows.
        if (auto onSelected = row.onSelected; onSelected && row.enabled) onSelected();
    };
    // doOnNext stores each emission before it is mapped, so shown_ matches what the table was
    // given and the selection handler above can index into it.
    adapter_ = std::make_unique<kit::ui::TableAdapter>(
        tableView_,
        sections.doOnNext([this](const Sections& latest) { shown_ = latest; }).map(tableSections),
        true);

    // Actions are handled for as long as bag_, owned by the controller, keeps the subscriptions.
    if (viewModel) {
        viewModel->actions
            .subscribe([this](const SettingsViewModel::Action& action) { handle(action); })
            .disposed(bag_);
    }
    if (desktopViewModel) {
        desktopViewModel->actions
            .subscribe([this](const DesktopSettingsViewModel::Action& action) { handle(action); })
            .disposed(bag_);
    }
}

void SettingsController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Another screen may have changed a setting (the photo folders, the position) meanwhile.
    if (desktopViewModel) desktopViewModel->refresh();
}

SettingsAddresses SettingsController::addresses() const {
    return environment.addresses ? environment.addresses() : SettingsAddresses{};
}

void SettingsController::handle(SettingsViewModel::Action action) {
    using Action = SettingsViewModel::Action;
    switch (action) {
        case Action::toSupportEmail: {
            // Without a mail-details source the body is built from empty details, so its fields
            // read empty or N/A.
            const SupportMailDetails details =
                environment.mailDetails ? environment.mailDetails() : SupportMailDetails{};
            const auto url = supportMailUrl(addresses().supportEmail, kSupportMailSubject,
                                            supportMailBody(details));
            // An address that is not a plain mail address yields no link, and the user sees an
            // alert instead.
            if (!url) {
                presentAlert(text("CANNOT_SEND_EMAIL"), QString());
                return;
            }
            // No mail program taking it is not reported.
            environment.opener.open(*url);
            return;
        }
        case Action::shareApp: {
            // An address that fails webUrl shows no share sheet.
            const auto url = webUrl(addresses().appStoreURL);
            if (!url) return;
            kit::ui::ShareSheetTexts texts{text("SHARE_APP"),          text("COPY_LINK"),
                                           text("OPEN_IN_BROWSER"),    text("SEND_BY_EMAIL"),
                                           text("SHARE_MAIL_SUBJECT"), text("CLOSE")};
            present(kit::ui::makeShareSheet(*url, texts, environment.opener), true);
            return;
        }
        // The two document rows open their link only when it passes webUrl; otherwise the tap does
        // nothing.
        case Action::toPP:
            if (const auto url = webUrl(addresses().privacyPolicyURL))
                environment.opener.open(*url);
            return;
        case Action::toToU:
            if (const auto url = webUrl(addresses().termsOfUseURL)) environment.opener.open(*url);
            return;
    }
}

void SettingsController::handle(DesktopSettingsViewModel::Action action) {
    using Action = DesktopSettingsViewModel::Action;
    switch (action) {
        case Action::choosePhotoFolders: {
            // When no photo library was resolved this closure is never set, and the row does
            // nothing.
            if (!environment.choosePhotoFolders) return;
            // The completion holds the view model weakly and hops to the main scheduler, because
            // done may run on any thread and after the model is gone.
            std::weak_ptr<DesktopSettingsViewModel> weak = desktopViewModel;
            environment.choosePhotoFolders(*this, [weak] {
                rx::mainScheduler()->schedule([weak] {
                    if (auto model = weak.lock()) model->refresh();
                });
            });
            return;
        }
        case Action::showAbout: {
            const std::string about = desktopViewModel->aboutText();
            // A page of its own where there is a navigation to come back through.
            if (kit::ui::NavigationController* navigation = navigationController()) {
                navigation->pushViewController(std::make_shared<AboutController>(about), true);
            } else {
                // Without a navigation controller the notices appear in an alert.
                presentAlert(text("ABOUT"), QString::fromStdString(about));
            }
            return;
        }
    }
}

void SettingsController::presentAlert(const QString& title, const QString& message) {
    // A single OK action with an empty handler.
    auto alert = std::make_shared<kit::ui::AlertController>(title, message);
    alert->addAction({text("OK"), kit::ui::AlertActionStyle::normal, {}});
    present(alert, true);
}
