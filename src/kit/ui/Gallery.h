// Renders registered screens offscreen to PNG files, at a phone-like and a desktop size, for
// people to look at. Animations run to their end on virtual time before each capture.
// Main thread only; needs a QApplication.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace kit::ui {

class Window;

class Gallery {
public:
    // Builds the screen, in the state to show, in a window of the given size. The builder may
    // start animations and presentations; they are run to their end before the capture.
    using Builder = std::function<std::unique_ptr<Window>(QSize size)>;

    static constexpr QSize kPhoneSize{390, 844};
    static constexpr QSize kDesktopSize{1280, 800};

    void addScreen(QString name, Builder builder);
    QStringList screenNames() const;
    // Drops every screen whose name does not start with `prefix`.
    void keepScreensStartingWith(const QString& prefix);

    // Writes OUTDIR/<name>-<width>x<height>.png for every screen and size; returns the files
    // written. Fails (false, *error set) when the folder or a file cannot be written.
    bool render(const QString& outputDirectory, QStringList* written = nullptr,
                QString* error = nullptr,
                std::vector<QSize> sizes = {kPhoneSize, kDesktopSize}) const;

private:
    struct Screen {
        QString name;
        Builder builder;
    };
    std::vector<Screen> screens_;
};

}  // namespace kit::ui
