#include "ShareCommand.h"

#include <sys/stat.h>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QUrl>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "InstanceChannel.h"
#include "kit/photos/detail/MediaProbe.h"

namespace fs = std::filesystem;

namespace {

int runShare(int argc, char** argv);

// A window started for the link may take a while to load its library and maps.
constexpr std::chrono::seconds kWindowStartTimeout{30};
constexpr std::chrono::milliseconds kWindowPollInterval{100};

constexpr std::string_view kDetails =
    "Each FILE is named by its file name without the extension and its capture date (from its\n"
    "metadata, else its modification time), the way Lumora's library dates it. The link goes to\n"
    "the running Lumora window, which selects the matching photos of its library; when no window\n"
    "runs, one is started. The link is printed on standard output.\n"
    "Exit status: 0 when Lumora took the link, 1 when a file cannot be read or Lumora refused or\n"
    "did not answer (nothing is sent unless every file can be named), 2 for a wrong command "
    "line.\n";

std::int64_t modificationMs(const struct stat& info) {
    return (static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec) /
           1'000'000;
}

// Starts the window and hands it the link once it listens.
std::optional<bool> startWindowWith(const std::string& url) {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec || !QProcess::startDetached(QString::fromStdString(self.string()), {})) {
        return std::nullopt;
    }
    const auto deadline = std::chrono::steady_clock::now() + kWindowStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto answer = InstanceChannel::forward(url)) return answer;
        std::this_thread::sleep_for(kWindowPollInterval);
    }
    return std::nullopt;
}

}  // namespace

namespace cli {

const Command kShareCommand = {
    "share", "share FILE…", "Open photo files in Lumora to edit their location or date", runShare};

std::optional<SharedImageInfo> sharedImageInfo(const fs::path& file, std::string* error) {
    const auto fail = [error](std::string reason) -> std::optional<SharedImageInfo> {
        if (error) *error = std::move(reason);
        return std::nullopt;
    };
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return fail("no such file");
    if (!S_ISREG(info.st_mode)) return fail("not a regular file");
    if (!std::ifstream(file, std::ios::binary)) return fail("cannot be read");

    const std::string name = file.stem().string();
    // The link separates descriptors with "," and name from date with "*".
    if (name.empty() || name.find_first_of("*,") != std::string::npos) {
        return fail("its name cannot be carried in a lumora:// link (it holds ',' or '*')");
    }
    fs::path sidecar = file;
    sidecar += ".xmp";
    const auto probed = kit::photos::detail::probe(file, sidecar);
    const std::int64_t ms = probed.creationMs.value_or(modificationMs(info));
    return SharedImageInfo{name,
                           std::chrono::system_clock::time_point(std::chrono::milliseconds(ms))};
}

std::string shareUrl(const std::vector<SharedImageInfo>& images) {
    std::string list;
    for (const SharedImageInfo& image : images) {
        if (!list.empty()) list += ',';
        list += image.textForm();
    }
    const QByteArray encoded = QUrl::toPercentEncoding(QString::fromStdString(list), "*,");
    return "lumora://share?assetIds=" + encoded.toStdString();
}

}  // namespace cli

namespace {

int runShare(int argc, char** argv) {
    const Command& command = cli::kShareCommand;
    std::vector<fs::path> files;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (argument == "--help" || argument == "-h")) {
            return printHelp(command, kDetails);
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            return usageError(command, "unknown option " + argument);
        } else {
            files.emplace_back(argument);
        }
    }
    if (files.empty()) return usageError(command, "no FILE given");

    std::vector<SharedImageInfo> images;
    bool failed = false;
    for (const fs::path& file : files) {
        std::string reason;
        if (auto image = cli::sharedImageInfo(file, &reason)) {
            images.push_back(std::move(*image));
        } else {
            reportFailure(command, file.string(), reason);
            failed = true;
        }
    }
    if (failed) return kExitFailed;

    const std::string url = cli::shareUrl(images);
    std::printf("%s\n", url.c_str());
    std::fflush(stdout);
    std::optional<bool> answer = InstanceChannel::forward(url);
    if (!answer) answer = startWindowWith(url);
    if (!answer) {
        reportFailure(command, "Lumora", "did not answer; is a display available?");
        return kExitFailed;
    }
    if (!*answer) {
        reportFailure(command, "Lumora", "refused the link");
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace
