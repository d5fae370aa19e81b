// Captures what the logger prints for the lifetime of the object.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "lumora/Logger/SLogger.h"

class LogCapture {
public:
    LogCapture() {
        SLogger::setSink([this](std::string_view line) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(line);
            changed_.notify_all();
        });
    }
    ~LogCapture() { SLogger::setSink(nullptr); }

    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

    // Printed messages whose text contains `fragment`.
    std::size_t count(const std::string& fragment) const {
        std::size_t n = 0;
        for (const auto& line : lines()) n += line.find(fragment) != std::string::npos;
        return n;
    }

    // Waits for a line printed from another thread (I/O completion, not a timing rule).
    bool waitFor(const std::string& fragment,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] {
            for (const auto& line : lines_) {
                if (line.find(fragment) != std::string::npos) return true;
            }
            return false;
        });
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> lines_;
};
