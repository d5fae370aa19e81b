/*
 * Renders each registered screen at each requested size into a PNG. For every pair it swaps the
 * animation scheduler for a virtual clock, then builds and shows the window offscreen. It pumps
 * events and that clock until animations end, then captures the window with its open popups and
 * destroys it. Screens and sizes are walked in list order, and the first write failure stops the
 * run.
 */
#include "kit/ui/Gallery.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <chrono>

#include "kit/ui/Animation.h"
#include "kit/ui/Window.h"
#include "rx/VirtualTimeScheduler.h"

namespace kit::ui {
namespace {

void settle(rx::VirtualTimeScheduler& clock) {
    // Layout requests and queued calls may start animations and the other way round.
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        clock.advanceBy(std::chrono::seconds(5));
    }
}

// Puts back the scheduler the application had while the gallery borrows virtual time.
class BorrowedClock {
public:
    // The previous scheduler is saved before the fresh clock is installed, and the destructor
    // restores it, so an early return from render still leaves the application's scheduler in
    // place.
    BorrowedClock()
        : previous_(animationScheduler()), clock_(std::make_shared<rx::VirtualTimeScheduler>()) {
        setAnimationScheduler(clock_);
    }
    ~BorrowedClock() { setAnimationScheduler(previous_); }
    rx::VirtualTimeScheduler& clock() { return *clock_; }

private:
    rx::SchedulerPtr previous_;
    std::shared_ptr<rx::VirtualTimeScheduler> clock_;
};

// The window as it shows, with any open popup (a menu) drawn where it sits over it.
QImage capture(QWidget& window) {
    QImage image = window.grab().toImage();
    QPainter painter(&image);
    const QPoint origin = window.mapToGlobal(QPoint());
    // Popups are separate top-level windows, so each visible one is grabbed and painted at its
    // global offset from the window's origin.
    for (QWidget* popup : QApplication::topLevelWidgets()) {
        if (popup == &window || !popup->isVisible() || popup->windowType() != Qt::Popup) continue;
        painter.drawPixmap(popup->mapToGlobal(QPoint()) - origin, popup->grab());
    }
    return image;
}

}  // namespace

void Gallery::addScreen(QString name, Builder builder) {
    screens_.push_back({std::move(name), std::move(builder)});
}

QStringList Gallery::screenNames() const {
    QStringList names;
    for (const auto& s : screens_) names << s.name;
    return names;
}

void Gallery::keepScreensStartingWith(const QString& prefix) {
    std::erase_if(screens_, [&](const Screen& screen) { return !screen.name.startsWith(prefix); });
}

bool Gallery::render(const QString& outputDirectory, QStringList* written, QString* error,
                     std::vector<QSize> sizes) const {
    if (!QDir().mkpath(outputDirectory)) {
        if (error) *error = QStringLiteral("cannot create %1").arg(outputDirectory);
        return false;
    }
    const QDir dir(outputDirectory);
    for (const Screen& screen : screens_) {
        for (const QSize size : sizes) {
            // A new clock per screen and size, so no time or pending animation carries into the
            // next capture.
            BorrowedClock borrowed;
            std::unique_ptr<Window> window = screen.builder(size);
            if (!window) continue;
            // Lets the window be shown and laid out without appearing on the desktop.
            window->setAttribute(Qt::WA_DontShowOnScreen);
            window->resize(size);
            if (!window->isVisible()) window->makeKeyAndVisible();
            settle(borrowed.clock());
            const QString path = dir.filePath(QStringLiteral("%1-%2x%3.png")
                                                  .arg(screen.name)
                                                  .arg(size.width())
                                                  .arg(size.height()));
            if (!capture(*window).save(path, "PNG")) {
                if (error) *error = QStringLiteral("cannot write %1").arg(path);
                return false;
            }
            if (written) *written << path;
            window.reset();
            // Flushes deleteLater calls so widgets released with this window are gone before the
            // next screen is built.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    return true;
}

}  // namespace kit::ui
