// Writes the benchmark corpus.
//   photos_corpus DIR COUNT [THREADS [WxH]]
//                                       makes DIR/photo-0001.jpg ...; files already there are kept;
//                                       WxH makes smaller photos than the camera's 4000x3000
//   photos_corpus link FROM TO COUNT    hard-links FROM's photos as COUNT distinct files, in
//                                       folders of 500, so an index sees a large library
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Corpus.h"

namespace {

int link(const std::filesystem::path& from, const std::filesystem::path& to, int count) {
    std::vector<std::filesystem::path> originals;
    for (const auto& entry : std::filesystem::directory_iterator(from)) {
        if (entry.path().extension() == ".jpg") originals.push_back(entry.path());
    }
    if (originals.empty()) return 1;
    std::sort(originals.begin(), originals.end());
    std::filesystem::remove_all(to);
    for (int i = 0; i < count; ++i) {
        char folder[32];
        char name[32];
        std::snprintf(folder, sizeof folder, "album-%03d", i / 500);
        std::snprintf(name, sizeof name, "IMG_%05d.jpg", i);
        std::filesystem::create_directories(to / folder);
        std::filesystem::create_hard_link(originals[static_cast<std::size_t>(i) % originals.size()],
                                          to / folder / name);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "link")
        return link(argv[2], argv[3], std::atoi(argv[4]));
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: photos_corpus DIR COUNT [THREADS [WxH]] | link FROM TO COUNT\n");
        return 2;
    }
    lumora::bench::CorpusPhotoOptions shape;
    if (argc > 4 && std::sscanf(argv[4], "%dx%d", &shape.width, &shape.height) != 2) {
        std::fprintf(stderr, "photos_corpus: size %s is not WxH\n", argv[4]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    const int count = std::atoi(argv[2]);
    const int threads = argc > 3 ? std::max(1, std::atoi(argv[3])) : 2;
    return lumora::bench::writeCorpus(dir, count, threads, shape, "photos_corpus") ? 0 : 1;
}
