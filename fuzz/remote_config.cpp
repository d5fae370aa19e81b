// The remote configuration as the next launch reads it back from its cache file: the values it
// activates, read as texts, numbers and booleans, and the age of the last fetch, which decides
// whether a fetch is due.
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kit/services/RemoteConfigClient.h"

namespace {

std::filesystem::path cacheFile;

std::chrono::system_clock::time_point fixedNow() {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(1'780'000'000'000));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/lumora-fuzz-remote-config-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) std::abort();
    close(fd);
    cacheFile = pattern;
    std::atexit([] { std::remove(cacheFile.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(cacheFile, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    kit::services::RemoteConfigClient client("https://config.invalid/remote.json", cacheFile,
                                             nullptr, &fixedNow);
    for (const char* key : {"a", "b", "c", ""}) {
        (void)client.stringValue(key);
        (void)client.numberValue(key);
        (void)client.boolValue(key);
    }
    // No network client: a due fetch fails at once, a recent one keeps the cached values.
    client.fetchAndActivate(nullptr);
    return 0;
}
