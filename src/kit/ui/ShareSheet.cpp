/*
 * Builds an alert whose message is the link and whose actions copy it, open it through the given
 * opener, or compose a mail carrying it. A final cancel action closes the alert without doing
 * anything.
 */
#include "kit/ui/ShareSheet.h"

#include <QClipboard>
#include <QGuiApplication>

namespace kit::ui {

std::shared_ptr<AlertController> makeShareSheet(const QUrl& url, const ShareSheetTexts& texts,
                                                UrlOpener opener) {
    const QString link = url.toString(QUrl::FullyEncoded);
    auto sheet = std::make_shared<AlertController>(texts.title, link);
    sheet->addAction({texts.copyLink, AlertActionStyle::normal, [link] {
                          if (QClipboard* clipboard = QGuiApplication::clipboard())
                              clipboard->setText(link);
                      }});
    sheet->addAction(
        {texts.openInBrowser, AlertActionStyle::normal, [opener, url] { opener.open(url); }});
    sheet->addAction({texts.sendByMail, AlertActionStyle::normal, [opener, link, texts] {
                          // Subject and link are percent-encoded so that characters such as & or ?
                          // inside them stay within their own query value.
                          const QByteArray mail =
                              "mailto:?subject=" + QUrl::toPercentEncoding(texts.mailSubject) +
                              "&body=" + QUrl::toPercentEncoding(link);
                          opener.open(QUrl::fromEncoded(mail, QUrl::StrictMode));
                      }});
    sheet->addAction({texts.close, AlertActionStyle::cancel, {}});
    return sheet;
}

}  // namespace kit::ui
