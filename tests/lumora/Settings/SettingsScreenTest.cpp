// The settings screen rendered offscreen: its sections and rows as a user sees them, and what
// tapping each row does: the support mail to the mail program, the share sheet, the documents
// in the browser, and nothing (or the mail alert) when an address is unusable.
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>

#include "Settings/SettingsTestSupport.h"
#include "kit/ui/AlertController.h"
#include "lumora/Library/URLComponents.h"

namespace {

using namespace settings_testing;

// Each row is checked three ways: its label text, whether it is visible, and its index path. A row
// that exists but sits in the wrong section or slot still fails. Section headers are compared with
// the title in capitals.
TEST_F(SettingsScreenTest, ShowsTheTitledSectionsWithTheirRows) {
    show();
    EXPECT_EQ(controller->title(), text("SETTINGS"));
    kit::ui::TableView* table = controller->tableView();
    // configure() gives the controller a plain SettingsViewModel, so only the support and privacy
    // sections are expected here.
    ASSERT_EQ(table->sections().size(), 2u) << "no desktop rows without their view model";
    const char* rows[][2] = {{"CONTACT_SUPPORT", "SHARE_APP"}, {"PRIVACY_POLICY", "TOU"}};
    const char* titles[] = {"SUPPORT", "PRIVACY"};
    for (int s = 0; s < 2; ++s) {
        ASSERT_NE(table->headerLabel(s), nullptr);
        EXPECT_EQ(table->headerLabel(s)->text(), text(titles[s]).toUpper());
        for (int r = 0; r < 2; ++r) {
            RowMenuCell* row = cell(rows[s][r]);
            ASSERT_NE(row, nullptr) << rows[s][r];
            EXPECT_TRUE(row->isVisible());
            EXPECT_EQ(row->rowTextLabel()->text(), text(rows[s][r]));
            // indexPathFor looks a row up by its shown text, so {s, r} is the section and the row
            // within it. For example, "TOU" must come back as {1, 1}.
            EXPECT_EQ(table->indexPathFor(text(rows[s][r])), (kit::ui::IndexPath{s, r}));
        }
    }
    // Top to bottom in that order.
    EXPECT_LT(cell("CONTACT_SUPPORT")->mapTo(table, QPoint()).y(),
              cell("SHARE_APP")->mapTo(table, QPoint()).y());
    // Comparing y offsets mapped into the table checks the drawn order, not only the model order.
    // This pair spans the section boundary, so the privacy section must be laid out below the
    // support one.
    EXPECT_LT(cell("SHARE_APP")->mapTo(table, QPoint()).y(),
              cell("PRIVACY_POLICY")->mapTo(table, QPoint()).y());
    // The grab must yield a real image. It is saved as settings.png under the temporary home, so
    // each run leaves a picture of the rendered page.
    const QImage shot = window->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    shot.save(QString::fromStdString((home.root() / "settings.png").string()));
}

// The address comes from defaults and the details from testDevice(), which has no build version
// and no preferred languages. So the body reads "0.1.0-N/A" and "Country: N/A".
TEST_F(SettingsScreenTest, ContactSupportOpensTheMailOfThisDeviceWithItsExactBody) {
    defaults->setString(SettingsAddresses::supportEmailKey, "help+lumora@example.org");
    show();
    tap("CONTACT_SUPPORT");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(log->names(), std::vector<std::string>{"settings_screen_contact_support_clicked"});
    // The link is parsed back from its encoded form and its path is percent-decoded, so the check
    // is on what a mail program reads. The plus in the address must come back as a plus.
    const auto components = URLComponents::parse(opened[0].toEncoded().toStdString());
    ASSERT_TRUE(components && components->queryItems);
    EXPECT_EQ(components->scheme, std::optional<std::string>("mailto"));
    EXPECT_EQ(percentDecoded(components->path),
              std::optional<std::string>("help+lumora@example.org"));
    EXPECT_EQ(*components->queryItems,
              (std::vector<URLQueryItem>{
                  {"subject", "Lumora Feedback Form"},
                  {"body",
                   "\n\nmodel: x86_64 \nOS version: Debian GNU/Linux 12 (bookworm) \nApp version: "
                   "0.1.0-N/A \nCountry: N/A \nuId: 5d0c8a6e-2f3b-4c1d-9e8f-7a6b5c4d3e2f"}}));
    // A usable address opens the mail directly, with no "cannot send" alert presented.
    EXPECT_EQ(alert(), nullptr);
}

// Each case writes its address to defaults just before the tap. environment.addresses reads
// defaults on every call, so the new value reaches the screen that is already shown, without
// reopen().
TEST_F(SettingsScreenTest, RowsOpenTheirAddressesAndUnusableOnesDoNothingButTheMailAlert) {
    const struct {
        const char* row;
        const char* key;
        std::string address;
        std::optional<std::string> opens;  // none: nothing is opened
        bool mailAlert;
    } cases[] = {
        {"PRIVACY_POLICY", SettingsAddresses::privacyPolicyUrlKey, "https://example.org/pp?a=1",
         "https://example.org/pp?a=1", false},
        {"TOU", SettingsAddresses::termsOfUseUrlKey, "https://example.org/terms",
         "https://example.org/terms", false},
        {"PRIVACY_POLICY", SettingsAddresses::privacyPolicyUrlKey, "not a link", std::nullopt,
         false},
        {"TOU", SettingsAddresses::termsOfUseUrlKey, "", std::nullopt, false},
        {"SHARE_APP", SettingsAddresses::appStoreUrlKey, "example.org/no-scheme", std::nullopt,
         false},
        {"CONTACT_SUPPORT", SettingsAddresses::supportEmailKey, "no address", std::nullopt, true},
    };
    show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row + std::string(" ") + c.address);
        opened.clear();
        defaults->setString(c.key, c.address);
        tap(c.row);
        // opened is cleared for each case, so this counts only what this tap handed to the opener.
        // That is one link for a usable address, and none for plain text, an empty string, a link
        // without a scheme or a bad mail address.
        ASSERT_EQ(opened.size(), c.opens ? 1u : 0u);
        if (c.opens) {
            EXPECT_EQ(opened[0].toString().toStdString(), *c.opens);
        }
        // Only the bad mail address raises an alert: "cannot send email", with no message and a
        // single normal OK action. Tapping OK and settling must dismiss it, or the check below
        // fails and the next case taps under a presented alert.
        if (c.mailAlert) {
            ASSERT_NE(alert(), nullptr);
            EXPECT_EQ(alert()->alertTitle(), text("CANNOT_SEND_EMAIL"));
            EXPECT_EQ(alert()->message(), QString());
            ASSERT_EQ(alert()->actions().size(), 1u);
            EXPECT_EQ(alert()->actions()[0].style, kit::ui::AlertActionStyle::normal);
            ASSERT_TRUE(alert()->tapAction(text("OK")));
            settle();
        }
        EXPECT_EQ(alert(), nullptr) << "no sheet or alert is left";
    }
}

// The sheet is opened anew for each action, because every action, CLOSE included, must leave
// nothing presented.
TEST_F(SettingsScreenTest, ShareSheetCopiesAndOpensTheStoreLink) {
    defaults->setString(SettingsAddresses::appStoreUrlKey, "https://example.org/get?from=app&v=1");
    show();
    for (const char* action : {"COPY_LINK", "OPEN_IN_BROWSER", "SEND_BY_EMAIL", "CLOSE"}) {
        SCOPED_TRACE(action);
        opened.clear();
        // The clipboard is cleared on each pass, so only COPY_LINK can leave the link there, and
        // CLOSE must leave it empty.
        QGuiApplication::clipboard()->clear();
        tap("SHARE_APP");
        ASSERT_NE(alert(), nullptr);
        EXPECT_EQ(alert()->alertTitle(), text("SHARE_APP"));
        EXPECT_EQ(alert()->message(), QStringLiteral("https://example.org/get?from=app&v=1"));
        ASSERT_TRUE(alert()->tapAction(text(action)));
        settle();
        EXPECT_EQ(alert(), nullptr);
        const QString copied = QGuiApplication::clipboard()->text();
        if (action == std::string("COPY_LINK")) {
            EXPECT_EQ(copied, QStringLiteral("https://example.org/get?from=app&v=1"));
            EXPECT_TRUE(opened.empty());
        } else if (action == std::string("OPEN_IN_BROWSER")) {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://example.org/get?from=app&v=1")));
        } else if (action == std::string("SEND_BY_EMAIL")) {
            ASSERT_EQ(opened.size(), 1u);
            const auto mail = URLComponents::parse(opened[0].toEncoded().toStdString());
            ASSERT_TRUE(mail && mail->queryItems);
            EXPECT_EQ(mail->scheme, std::optional<std::string>("mailto"));
            ASSERT_EQ(mail->queryItems->size(), 2u);
            // The second query item must carry the store link unchanged as the body. The first
            // item is not checked here.
            EXPECT_EQ((*mail->queryItems)[1],
                      (URLQueryItem{"body", "https://example.org/get?from=app&v=1"}));
        } else {
            EXPECT_TRUE(opened.empty());
            EXPECT_TRUE(copied.isEmpty());
        }
    }
    // Four passes give four events, one for each tap on the row, whichever action follows.
    EXPECT_EQ(log->count("settings_screen_share_app_clicked"), 4u);
}

}  // namespace
