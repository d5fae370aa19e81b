// The desktop's share sheet for one link: the link itself, and buttons to copy it to the
// clipboard, open it in the browser or send it by mail. Presented like an alert; each button
// closes the sheet. Main thread only.
#pragma once

#include <QString>
#include <QUrl>
#include <memory>

#include "kit/ui/AlertController.h"
#include "kit/ui/UrlOpener.h"

namespace kit::ui {

struct ShareSheetTexts {
    QString title;
    QString copyLink;
    QString openInBrowser;
    QString sendByMail;
    QString mailSubject;
    QString close;
};

std::shared_ptr<AlertController> makeShareSheet(const QUrl& url, const ShareSheetTexts& texts,
                                                UrlOpener opener = UrlOpener());

}  // namespace kit::ui
