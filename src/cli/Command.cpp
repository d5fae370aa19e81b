/*
 * Helpers every subcommand shares: the overall help text with its usages padded into one column,
 * lookup of a command by name, the usage error, help and failure messages a command prints, and
 * the switch of the logger to standard error with a level read from the environment. Help goes to
 * standard output and every other message to standard error, and each function that returns an int
 * returns the exit code its header declares.
 */
#include "Command.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "lumora/Logger/SLogger.h"

namespace {

// Columns a UTF-8 text takes in a terminal, counting each character as one ("…" is three bytes).
std::size_t columns(std::string_view text) {
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "…", three bytes, adds
    // one column; a character drawn two columns wide still counts as one.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

}  // namespace

std::string commandsHelp(std::span<const Command> commands) {
    std::string text = "usage: lumora [URL]\n";
    // Width is the longest usage in columns, and each usage is padded to it plus two spaces so the
    // summaries line up: usages of 5 and 8 columns get 5 and 2 spaces.
    std::size_t width = 0;
    for (const Command& command : commands) width = std::max(width, columns(command.usage));
    for (const Command& command : commands) {
        text += "       lumora ";
        text += command.usage;
        text.append(width - columns(command.usage) + 2, ' ');
        text += command.summary;
        text += '\n';
    }
    text +=
        "\nWith no argument the Lumora window opens; a lumora:// URL is handed to it.\n"
        "lumora COMMAND --help describes a command.\n"
        "\noptions:\n"
        "  -h, --help  Show this help\n"
        "  --version   Show the version of Lumora\n";
    return text;
}

const Command* findCommand(std::span<const Command> commands, std::string_view name) {
    for (const Command& command : commands) {
        if (command.name == name) return &command;
    }
    return nullptr;
}

int usageError(const Command& command, std::string_view message) {
    // The %.*s form takes a length and a pointer, because a string_view need not end in a null
    // character.
    std::fprintf(stderr, "lumora %.*s: %.*s\nusage: lumora %.*s\n",
                 static_cast<int>(command.name.size()), command.name.data(),
                 static_cast<int>(message.size()), message.data(),
                 static_cast<int>(command.usage.size()), command.usage.data());
    return kExitUsage;
}

int printHelp(const Command& command, std::string_view details) {
    std::printf("usage: lumora %.*s\n\n%.*s.\n\n%.*s", static_cast<int>(command.usage.size()),
                command.usage.data(), static_cast<int>(command.summary.size()),
                command.summary.data(), static_cast<int>(details.size()), details.data());
    return kExitOk;
}

void reportFailure(const Command& command, std::string_view subject, std::string_view reason) {
    // One line per failure, whatever the reason's text holds.
    std::string line = "lumora " + std::string(command.name) + ": " + std::string(subject) + ": " +
                       std::string(reason);
    // Line breaks inside the subject or reason become spaces, so each failure stays one line of
    // standard error.
    for (char& c : line) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void sendLogToStandardError() {
    SLogger::setSink([](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    });
    // Unset or empty leaves the logger's minimum level as it was.
    const char* wanted = std::getenv("LUMORA_LOG_LEVEL");
    if (wanted == nullptr || *wanted == '\0') return;
    for (LogLevel level : {LogLevel::debug, LogLevel::info, LogLevel::warning, LogLevel::error,
                           LogLevel::fatal, LogLevel::off}) {
        // Off has no log word, so it is spelled out; the others are lowercased and compared
        // exactly, so "debug" matches while "DEBUG" does not.
        std::string word(level == LogLevel::off ? "off" : logLevelWord(level));
        for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (word == wanted) {
            SLogger::setMinimumLevel(level);
            return;
        }
    }
    // An unknown value is reported and the command still runs.
    std::fprintf(stderr, "lumora: LUMORA_LOG_LEVEL=%s is not a log level; ignored\n", wanted);
}
