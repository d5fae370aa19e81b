// Writes one location into FOLDER/photo_000.jpg ... in order and prints each finished index on
// its own line, so a test can kill it at a point its output chooses.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kit/photos/writer/MetadataWriter.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s FOLDER COUNT LATITUDE LONGITUDE\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const int count = std::atoi(argv[2]);
    const kit::photos::GeoPoint point{std::atof(argv[3]), std::atof(argv[4])};
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/photo_%03d.jpg", i);
        const auto result = kit::photos::setLocation(folder + name, point);
        if (const auto* error = std::get_if<kit::photos::WriteError>(&result)) {
            std::fprintf(stderr, "%s\n", error->localizedDescription.c_str());
            return 1;
        }
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
    return 0;
}
