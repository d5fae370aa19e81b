/*
 * Keeps the logger's process-wide state: a level threshold in an atomic and an optional sink
 * behind a mutex. log formats each message into the text handed to the sink, or written to
 * standard output when no sink is set. The text holds the message, then the source path relative
 * to the build root, then the line. It is dropped below the threshold; otherwise it gets the
 * level's prefix and is written while the lock is held, so lines from different threads do not
 * interleave.
 */
#include "lumora/Logger/SLogger.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

// Kept as the level's raw value so it fits a std::atomic; the relaxed loads and stores order
// nothing else, because the threshold guards no other data.
std::atomic<int> gMinimumLevel{rawValue(LogLevel::info)};

std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}

// A function-local static, built on first use; an empty std::function here means no sink is set.
SLogger::Sink& sink() {
    static SLogger::Sink current;
    return current;
}

}  // namespace

LogLevel SLogger::minimumLevel() {
    // A raw value that names no level reads as info.
    return logLevelFromRawValue(gMinimumLevel.load(std::memory_order_relaxed))
        .value_or(LogLevel::info);
}

void SLogger::setMinimumLevel(LogLevel level) {
    gMinimumLevel.store(rawValue(level), std::memory_order_relaxed);
}

void SLogger::setSink(Sink newSink) {
    std::lock_guard lock(sinkMutex());
    sink() = std::move(newSink);
}

namespace {

std::string_view relativeSourcePath(std::string_view file) {
#ifdef LUMORA_SOURCE_DIR
    // The build machine's folders say nothing to whoever reads a log, and differ between builds.
    constexpr std::string_view root = LUMORA_SOURCE_DIR "/";
    if (file.starts_with(root)) file.remove_prefix(root.size());
#endif
    return file;
}

}  // namespace

void SLogger::log(LogLevel level, const std::string& message, std::string_view file,
                  unsigned line) {
    std::string text = message;
    text += '\n';
    text += relativeSourcePath(file);
    text += ", ";
    text += std::to_string(line);
    text += '\n';

    if (rawValue(level) < gMinimumLevel.load(std::memory_order_relaxed)) {
        return;
    }

    // The finished text is prefix, message, newline, path, ", ", line, and two newlines; for
    // example "<prefix>Saved\nsrc/a.cpp, 12\n\n".
    std::string printed = logLevelPrefix(level) + text + '\n';
    std::lock_guard lock(sinkMutex());
    // The sink runs while the non-recursive mutex is held, so a sink must not log itself or call
    // setSink.
    if (sink()) {
        sink()(printed);
        return;
    }
    std::fwrite(printed.data(), 1, printed.size(), stdout);
    std::fflush(stdout);
}
