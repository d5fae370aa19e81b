/*
 * Passes a URL to a handler, by default QDesktopServices::openUrl, unless the URL is invalid or
 * empty or no handler is set.
 */
#include "kit/ui/UrlOpener.h"

#include <QDesktopServices>

namespace kit::ui {

UrlOpener::UrlOpener() : handler_([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {}

UrlOpener::UrlOpener(Handler handler) : handler_(std::move(handler)) {}

bool UrlOpener::open(const QUrl& url) const {
    if (!url.isValid() || url.isEmpty() || !handler_) return false;
    return handler_(url);
}

}  // namespace kit::ui
