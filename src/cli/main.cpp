// The `lumora` command: with no argument it opens the Lumora window; with a lumora:// link it hands
// the link to the running window (starting one when none runs) and exits 0 when the window
// accepted it, 1 otherwise; with a command name it runs that command; --help and --version
// answer and exit.
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <exception>
#include <fstream>
#include <sstream>

#include "AppIcon.h"
#include "Command.h"
#include "GalleryCommand.h"
#include "InstanceChannel.h"
#include "ShareCommand.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Window.h"
#include "lumora/AppDelegate.h"
#include "lumora/Library/OpeningLinkHandler.h"
#include "lumora/Library/URLComponents.h"
#include "lumora/Logger/SLogger.h"
#include "maps/ReverseCommand.h"
#include "maps/SearchCommand.h"
#include "maps/SnapshotCommand.h"
#include "photos/PhotoCommands.h"
#include "rx/MainScheduler.h"
#include "rx/QtMainThreadScheduler.h"

namespace {

int runGalleryCommand(int argc, char** argv);

// One line per command; the help text lists them in this order.
const Command kCommands[] = {
    {"gallery", "gallery [--dark] OUTDIR [NAME-PREFIX]",
     "Render every screen of the app to PNG files", runGalleryCommand},
    cli::kShareCommand,
    cli::kInfoCommand,
    cli::kSetLocationCommand,
    cli::kSetDateCommand,
    cli::kCopyWithoutLocationCommand,
    cli::kIndexCommand,
    {"search", "search [--json] QUERY",
     "List places matching QUERY (a name, \"Place, Region\" or \"Place Country\"), best first",
     runSearchCommand},
    {"reverse", "reverse [--json] LAT LON", "Name the place nearest to a coordinate",
     runReverseCommand},
    {"snapshot", "snapshot --center LAT,LON --span DEG --size WxH [--type TYPE] OUT.png",
     "Render a map region to a PNG file", runSnapshotCommand},
};

// Rendering into a folder named "--help" answers nobody.
int runGalleryCommand(int argc, char** argv) {
    if (argc >= 2 && std::string_view(argv[1]) == "--help") {
        return printHelp(kCommands[0],
                         "The screens are written to OUTDIR at a phone and a desktop size; with\n"
                         "NAME-PREFIX only the screens whose names start with it.\n");
    }
    return runGallery(argc, argv);
}

// Looked at here before a window is started for it: a link the window would refuse fails at
// once, with the window's own error line.
bool linkCanBeOpened(const std::string& url) {
    if (urlScheme(url) != std::optional<std::string>("lumora")) return false;
    const auto components = URLComponents::parse(url);
    if (!components) {
        SLogger::error("Invalid URL or album path missing");
        return false;
    }
    return OpeningLinkHandler::parse(*components).has_value();
}

int handOver(const std::string& url) {
    if (!linkCanBeOpened(url)) return 1;
    const InstanceChannel::Answer answer = InstanceChannel::handOver(url);
    if (answer == InstanceChannel::Answer::accepted) return 0;
    std::fprintf(stderr, "lumora: Lumora %s\n", InstanceChannel::describe(answer).c_str());
    return 1;
}

// Milliseconds since the kernel started this process (its start time has the clock tick's grain).
double millisecondsSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string line;
    std::getline(stat, line);
    // Field 22, counted after the command name, which may hold spaces.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 22; ++i) fields >> field;
    double ticks = 0;
    std::from_chars(field.data(), field.data() + field.size(), ticks);
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return (double(now.tv_sec) + double(now.tv_nsec) / 1e9 - ticks / double(sysconf(_SC_CLK_TCK))) *
           1e3;
}

// Hears the window's first paint and, once that frame is done, writes its time and quits.
class FirstFrameMark : public QObject {
public:
    FirstFrameMark(QWidget& window, std::string file) : QObject(&window), file_(std::move(file)) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !marked_) {
            marked_ = true;
            QTimer::singleShot(0, this, [this] {
                char text[32];
                const double ms = millisecondsSinceProcessStart();
                const auto end =
                    std::to_chars(text, text + sizeof text, ms, std::chars_format::fixed, 1).ptr;
                std::ofstream(file_) << "first_frame_ms=" << std::string_view(text, end) << '\n';
                QApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::string file_;
    bool marked_ = false;
};

int runWindow(int argc, char** argv) {
    InstanceChannel channel;
    std::string error;
    switch (channel.claim(&error)) {
        case InstanceChannel::Claim::owned:
            break;
        case InstanceChannel::Claim::heldByAnother:
            // Leaves once that window listens, so whoever started this one can reach it.
            InstanceChannel::awaitOwner();
            std::fprintf(stderr, "lumora: Lumora is already running\n");
            return 0;
        case InstanceChannel::Claim::failed:
            std::fprintf(stderr, "lumora: cannot receive lumora:// links: %s\n", error.c_str());
            break;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumora"));
    QApplication::setDesktopFileName(QStringLiteral("lumora"));
    QApplication::setWindowIcon(cli::applicationIcon());
    rx::setMainScheduler(rx::MainThreadScheduler::instance());
    kit::ui::setAnimationScheduler(rx::MainThreadScheduler::instance());

    AppDelegate delegate;
    delegate.didFinishLaunching();

    if (error.empty() &&
        !channel.listen([&delegate](const std::string& url) { return delegate.open(url); },
                        &error)) {
        std::fprintf(stderr, "lumora: cannot receive lumora:// links at %s: %s\n",
                     qPrintable(InstanceChannel::socketName()), error.c_str());
    }

    delegate.followAppearance();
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
    // LUMORA_FIRST_FRAME=file writes how long after the process started the window painted its
    // first frame, and quits: the start-up benchmark's mark.
    const QString firstFrame = qEnvironmentVariable("LUMORA_FIRST_FRAME");
    if (!firstFrame.isEmpty()) new FirstFrameMark(window, firstFrame.toStdString());
    const int status = QApplication::exec();
    // Before the delegate it calls and the application its socket runs on go.
    channel.close();
    return status;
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
        if (argument == "--version") {
            std::fputs("lumora " LUMORA_VERSION "\n", stdout);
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
        // Neither a command nor a link: a mistyped option gets an answer, not silence.
        if (argument.starts_with('-')) {
            std::fprintf(stderr, "lumora: unknown option %s\nTry lumora --help.\n",
                         argument.c_str());
            return kExitUsage;
        }
        return handOver(argument);
    }
    return runWindow(argc, argv);
}
