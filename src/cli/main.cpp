// The `lumora` command: with no argument it opens the Lumora window; with a lumora:// link it hands
// the link to the running window (or handles it itself when none runs) and exits 0 when the link
// was accepted, 1 when it was refused.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <cstdio>

#include "InstanceChannel.h"
#include "lumora/AppDelegate.h"

namespace {

int handOver(int argc, char** argv, const std::string& url) {
    if (auto answer = InstanceChannel::forward(url)) return *answer ? 0 : 1;
    QCoreApplication app(argc, argv);
    AppDelegate delegate;
    return delegate.open(url) ? 0 : 1;
}

int runWindow(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumora"));
    QApplication::setDesktopFileName(QStringLiteral("lumora"));

    AppDelegate delegate;
    delegate.didFinishLaunching();

    InstanceChannel channel;
    if (!channel.listen([&delegate](const std::string& url) { return delegate.open(url); })) {
        std::fprintf(stderr, "lumora: another Lumora window is already running\n");
    }

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Lumora"));
    auto* placeholder = new QLabel(QStringLiteral("Lumora"), &window);
    placeholder->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(placeholder);
    window.resize(900, 640);
    window.show();
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2) {
        const std::string argument = argv[1];
        if (argument == "--help" || argument == "-h") {
            std::printf("usage: lumora [URL]\n");
            return 0;
        }
        return handOver(argc, argv, argument);
    }
    return runWindow(argc, argv);
}
