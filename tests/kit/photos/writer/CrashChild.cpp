// Writes one location into FOLDER/photo_000.jpg ... in order (photo_NNN.heic where there is no
// such JPEG), BATCH files at a time (one by one without it), and prints each finished index on
// its own line, so a test can kill it at a point its output chooses. With KILL_AT, it kills itself
// just before the batch's rename number KILL_AT (0 for the first), after the batch's new versions
// are flushed.
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/photos/writer/WriteBatch.h"
#include "kit/photos/writer/detail/PendingFile.h"

int main(int argc, char** argv) {
    if (argc < 5 || argc > 7) {
        std::fprintf(stderr, "usage: %s FOLDER COUNT LATITUDE LONGITUDE [BATCH [KILL_AT]]\n",
                     argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const int count = std::atoi(argv[2]);
    const kit::photos::GeoPoint point{std::atof(argv[3]), std::atof(argv[4])};
    const int batchSize = argc > 5 ? std::max(1, std::atoi(argv[5])) : 1;
    if (argc > 6) {
        const int killAt = std::atoi(argv[6]);
        kit::photos::detail::setBeforeReplaceHook(
            [killAt, renames = 0](const std::filesystem::path&) mutable {
                if (renames++ == killAt) ::raise(SIGKILL);
            });
    }
    for (int first = 0; first < count; first += batchSize) {
        const int end = std::min(count, first + batchSize);
        kit::photos::WriteBatch batch;
        for (int i = first; i < end; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/photo_%03d.jpg", i);
            std::string file = folder + name;
            if (!std::filesystem::exists(file)) file.replace(file.size() - 3, 3, "heic");
            batch.setLocation(file, point);
        }
        const auto results = batch.commit();
        for (int i = first; i < end; ++i) {
            if (const auto* error = std::get_if<kit::photos::WriteError>(&results[i - first])) {
                std::fprintf(stderr, "%s\n", error->localizedDescription.c_str());
                return 1;
            }
            std::printf("%d\n", i);
        }
        std::fflush(stdout);
    }
    return 0;
}
