// The subcommands of the `lumora` executable and what they share: a name, a usage line for the
// help text, and an entry point. Used on the main thread before and after Qt starts.
#pragma once

#include <span>
#include <string>
#include <string_view>

struct Command {
    std::string_view name;
    std::string_view usage;  // what follows "lumora " in the help text
    std::string_view summary;
    // argv[0] is the command's name, its arguments follow; returns the exit code.
    int (*run)(int argc, char** argv);
};

// Exit codes every subcommand uses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // something was tried and failed
inline constexpr int kExitUsage = 2;   // nothing was tried: the command line is wrong

// The help text that lists `commands`.
std::string commandsHelp(std::span<const Command> commands);
const Command* findCommand(std::span<const Command> commands, std::string_view name);

// "lumora NAME: message" and the usage line on standard error; returns kExitUsage.
int usageError(const Command& command, std::string_view message);
// The usage line, the summary and `details` on standard output; returns kExitOk.
int printHelp(const Command& command, std::string_view details);
// One line on standard error for one thing that failed: "lumora NAME: subject: reason".
void reportFailure(const Command& command, std::string_view subject, std::string_view reason);

// Diagnostics leave standard output to the command's results: the logger writes to standard
// error instead, and LUMORA_LOG_LEVEL (debug, info, warning, error, fatal, off) sets how much.
// main calls it before running any command; the window keeps the logger on standard output.
void sendLogToStandardError();
