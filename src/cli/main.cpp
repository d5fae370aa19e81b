// The `lumora` command: with no argument it opens the Lumora window; with a lumora:// link it hands
// the link to the running window (or handles it itself when none runs) and exits 0 when the link
// was accepted, 1 when it was refused; with a command name it runs that command.
#include <QApplication>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <exception>

#include "Command.h"
#include "GalleryCommand.h"
#include "InstanceChannel.h"
#include "ShareCommand.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Window.h"
#include "lumora/AppDelegate.h"
#include "maps/ReverseCommand.h"
#include "maps/SearchCommand.h"
#include "maps/SnapshotCommand.h"
#include "photos/PhotoCommands.h"
#include "rx/MainScheduler.h"
#include "rx/QtMainThreadScheduler.h"

namespace {

// One line per command; the help text lists them in this order.
const Command kCommands[] = {
    {"gallery", "gallery OUTDIR", "Render every screen of the app to PNG files", runGallery},
    cli::kShareCommand,
    cli::kInfoCommand,
    cli::kSetLocationCommand,
    cli::kSetDateCommand,
    cli::kCopyWithoutLocationCommand,
    cli::kIndexCommand,
    {"search", "search [--json] QUERY", "List places whose name starts with QUERY, best first",
     runSearchCommand},
    {"reverse", "reverse [--json] LAT LON", "Name the place nearest to a coordinate",
     runReverseCommand},
    {"snapshot",
     "snapshot --center LAT,LON --span DEG --size WxH [--type TYPE] OUT.png",
     "Render a map region to a PNG file", runSnapshotCommand},
};

int handOver(int argc, char** argv, const std::string& url) {
    if (auto answer = InstanceChannel::forward(url)) return *answer ? 0 : 1;
    QCoreApplication app(argc, argv);
    AppDelegate delegate;
    return delegate.open(url) ? 0 : 1;
}

int runWindow(int argc, char** argv) {
    if (InstanceChannel::forward(std::string()).has_value()) {
        std::fprintf(stderr, "lumora: Lumora is already running\n");
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumora"));
    QApplication::setDesktopFileName(QStringLiteral("lumora"));
    rx::setMainScheduler(rx::MainThreadScheduler::instance());
    kit::ui::setAnimationScheduler(rx::MainThreadScheduler::instance());

    AppDelegate delegate;
    delegate.didFinishLaunching();

    InstanceChannel channel;
    if (!channel.listen([&delegate](const std::string& url) { return delegate.open(url); })) {
        std::fprintf(stderr, "lumora: cannot receive lumora:// links at %s\n",
                     qPrintable(InstanceChannel::socketName()));
    }

    kit::ui::Window& window = delegate.makeWindow();

    // LUMORA_SNAPSHOT=file.png renders the first frame to a file and quits: a look at the window
    // without a display.
    const QString snapshot = qEnvironmentVariable("LUMORA_SNAPSHOT");
    if (!snapshot.isEmpty()) {
        QTimer::singleShot(0, &window, [&window, snapshot] {
            const bool saved = window.grab().save(snapshot);
            QApplication::exit(saved ? 0 : 1);
        });
    }
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    // Every command runs in the user's locale, as the window does once its application object
    // has taken it from the environment, so a command and the window treat numbers alike.
    std::setlocale(LC_ALL, "");
    if (argc >= 2) {
        const std::string argument = argv[1];
        if (argument == "--help" || argument == "-h") {
            std::fputs(commandsHelp(kCommands).c_str(), stdout);
            return kExitOk;
        }
        if (const Command* command = findCommand(kCommands, argument)) {
            // A command's standard output carries only its results.
            sendLogToStandardError();
            try {
                return command->run(argc - 1, argv + 1);
            } catch (const std::exception& error) {
                reportFailure(*command, "cannot run", error.what());
                return kExitFailed;
            }
        }
        return handOver(argc, argv, argument);
    }
    return runWindow(argc, argv);
}
