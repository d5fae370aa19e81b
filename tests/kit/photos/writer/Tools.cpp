#include "Tools.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace writer_test {

namespace fs = std::filesystem;

ToolRun run(const std::vector<std::string>& argv) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, STDIN_FILENO);
        std::vector<char*> args;
        for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    ToolRun result;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        result.out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::vector<nlohmann::json> tagsOfAll(const std::vector<fs::path>& files) {
    std::vector<std::string> argv = {"exiftool", "-q", "-j", "-G", "-n"};
    for (const auto& file : files) argv.push_back(file.string());
    const ToolRun result = run(argv);
    if (result.out.empty()) throw std::runtime_error("exiftool printed nothing");
    const auto all = nlohmann::json::parse(result.out);
    return {all.begin(), all.end()};
}

nlohmann::json tagsOf(const fs::path& file) {
    return tagsOfAll({file}).at(0);
}

nlohmann::json withoutFileTags(nlohmann::json tags) {
    for (auto it = tags.begin(); it != tags.end();) {
        const std::string& key = it.key();
        const bool describesFile =
            key == "SourceFile" || key.rfind("File:", 0) == 0 || key.rfind("ExifTool:", 0) == 0;
        it = describesFile ? tags.erase(it) : std::next(it);
    }
    return tags;
}

nlohmann::json without(nlohmann::json tags, const std::vector<std::string>& parts) {
    for (auto it = tags.begin(); it != tags.end();) {
        bool drop = false;
        for (const auto& part : parts) drop = drop || it.key().find(part) != std::string::npos;
        it = drop ? tags.erase(it) : std::next(it);
    }
    return tags;
}

std::string pixelsOf(const fs::path& file) {
    const std::string ext = file.extension().string();
    const bool video = ext == ".mp4" || ext == ".mov";
    std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-i", file.string()};
    if (video) {
        argv.insert(argv.end(), {"-map", "0", "-f", "framemd5", "-"});
    } else {
        argv.insert(argv.end(), {"-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    }
    const ToolRun result = run(argv);
    if (result.exitCode != 0 || result.out.empty()) {
        throw std::runtime_error("ffmpeg cannot decode " + file.string());
    }
    return result.out;
}

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void makeMedia(const fs::path& file) {
    const std::string ext = file.extension().string();
    std::vector<std::string> argv = {"ffmpeg", "-v",    "error", "-y",
                                     "-f",     "lavfi", "-i",    "testsrc=size=96x64:rate=10"};
    if (ext == ".mp4" || ext == ".mov") {
        argv.insert(argv.end(), {"-f", "lavfi", "-i", "sine=d=1", "-t", "1", "-c:v", "libx264",
                                 "-pix_fmt", "yuv420p", "-c:a", "aac"});
    } else {
        argv.insert(argv.end(), {"-frames:v", "1"});
    }
    argv.push_back(file.string());
    if (run(argv).exitCode != 0) throw std::runtime_error("ffmpeg cannot make " + file.string());
}

TempFolder::TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "lumora-writer-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

mode_t modeOf(const fs::path& file) {
    struct stat st {};
    ::stat(file.c_str(), &st);
    return st.st_mode & 07777;
}

void tagLikeACamera(const fs::path& file) {
    std::vector<std::string> argv = {"exiftool",
                                     "-q",
                                     "-overwrite_original",
                                     "-EXIF:Make=LumoraCam",
                                     "-EXIF:Model=Test One",
                                     "-EXIF:Artist=Ada",
                                     "-EXIF:DateTimeOriginal=2019:06:07 08:09:10",
                                     "-EXIF:CreateDate=2019:06:07 08:09:10",
                                     "-EXIF:OffsetTimeOriginal=+01:00",
                                     "-EXIF:SubSecTimeOriginal=42",
                                     "-EXIF:GPSLatitude=10.5",
                                     "-EXIF:GPSLatitudeRef=N",
                                     "-EXIF:GPSLongitude=20.25",
                                     "-EXIF:GPSLongitudeRef=E",
                                     "-EXIF:GPSAltitude=120",
                                     "-EXIF:GPSAltitudeRef=0",
                                     "-EXIF:GPSTimeStamp=08:09:10",
                                     "-EXIF:GPSDateStamp=2019:06:07",
                                     "-XMP-exif:GPSLatitude=10.5",
                                     "-XMP-exif:GPSLongitude=20.25",
                                     "-XMP-dc:Subject=holiday",
                                     "-XMP-photoshop:DateCreated=2019:06:07 08:09:10+01:00",
                                     "-XMP-xmp:CreateDate=2019:06:07 08:09:10+01:00"};
    const std::string ext = file.extension().string();
    if (ext == ".jpg" || ext == ".tif") argv.push_back("-IPTC:Keywords=holiday");
    argv.push_back(file.string());
    if (run(argv).exitCode != 0) throw std::runtime_error("exiftool cannot tag " + file.string());
}

bool mentionsLocation(const nlohmann::json& tags) {
    for (const auto& [key, value] : tags.items()) {
        if (key.find("GPS") != std::string::npos || key.find("Location") != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace writer_test
