#include "ShareCommand.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "InstanceChannel.h"
#include "lumora/Library/OpeningLinkHandler.h"

namespace fs = std::filesystem;

namespace {

int runShare(int argc, char** argv);

constexpr std::string_view kDetails =
    "Each FILE is named by its file name without the extension and its capture date (from its\n"
    "metadata, else its modification time), the way Lumora's library dates it. The link goes to\n"
    "the running Lumora window, which selects the matching photos of its library; when no window\n"
    "runs, one is started. The link is printed on standard output.\n"
    "At most 10000 files go in one link.\n"
    "Exit status: 0 when Lumora took the link, 1 when a file cannot be read or Lumora refused or\n"
    "did not answer (nothing is sent unless every file can be named), 2 for a wrong command "
    "line.\n";
// The help text states the limit as a literal, so this fails the build if the handler's limit ever
// differs from that text.
static_assert(OpeningLinkHandler::maxSharedImages == 10'000, "the help text names the limit");

}  // namespace

namespace cli {

const Command kShareCommand = {
    "share", "share FILE…", "Open photo files in Lumora to edit their location or date", runShare};

std::string shareUrl(const std::vector<SharedImageInfo>& images) {
    std::string list;
    for (const SharedImageInfo& image : images) {
        if (!list.empty()) list += ',';
        list += image.textForm();
    }
    // Commas and '*' are left unencoded, so the descriptor separators stay readable in the link.
    // Other reserved characters are percent-encoded; a space in a file name, for example, becomes
    // %20.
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
        // After "--", every argument is a file, even one that starts with '-'. A lone "-" is
        // always taken as a file, because only arguments longer than one character are checked as
        // options.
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
    // The count is checked before any file is read, so an overlong command line fails fast with
    // status 2.
    if (files.size() > OpeningLinkHandler::maxSharedImages) {
        return usageError(command, std::to_string(files.size()) + " files given; at most " +
                                       std::to_string(OpeningLinkHandler::maxSharedImages) +
                                       " go in one link");
    }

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
    // Returns only after every file has been tried, so each unreadable file is reported, not just
    // the first one.
    if (failed) return kExitFailed;

    const std::string url = cli::shareUrl(images);
    // The link is printed and flushed before the hand-over, so it reaches standard output even
    // when handOver blocks or fails.
    std::printf("%s\n", url.c_str());
    std::fflush(stdout);
    const InstanceChannel::Answer answer = InstanceChannel::handOver(url);
    if (answer != InstanceChannel::Answer::accepted) {
        reportFailure(command, "Lumora", InstanceChannel::describe(answer));
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace
