// Opens URLs the way the desktop opens them: web pages in the browser, "mailto:" links in the
// mail program. Screens hold one opener; tests make one with their own handler to see which URL
// would have been opened. Main thread only.
#pragma once

#include <QUrl>
#include <functional>

namespace kit::ui {

class UrlOpener {
public:
    // Answers whether some program took the URL.
    using Handler = std::function<bool(const QUrl&)>;

    // The desktop's handlers.
    UrlOpener();
    explicit UrlOpener(Handler handler);

    // False for an invalid or empty URL, which never reaches the handler.
    bool open(const QUrl& url) const;

private:
    Handler handler_;
};

}  // namespace kit::ui
