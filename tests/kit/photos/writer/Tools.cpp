/*
 * Runs exiftool, ffmpeg and libheif on behalf of the writer's tests. `run()` forks a tool and
 * captures its standard output and exit status. The other helpers build on it: some turn a tool's
 * output into JSON tag maps, decoded pixels or raw bytes for comparison, and others make small
 * test media or stamp camera-like tags onto a file. `TempFolder` gives each test a private folder
 * that is removed with its contents. Every helper blocks until its tool exits. The tag, pixel and
 * media helpers throw `std::runtime_error` when their tool prints nothing or fails.
 */
#include "Tools.h"

#include <fcntl.h>
#include <libheif/heif.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace writer_test {

namespace fs = std::filesystem;

// Forks and execs `argv`, collecting everything the tool writes to standard output. Standard error
// is inherited from the test process.
ToolRun run(const std::vector<std::string>& argv) {
    int pipeFds[2];
    // O_CLOEXEC keeps both pipe ends out of the executed tool. The copy that `dup2` makes as
    // standard output does not carry the flag, so the tool still writes into the pipe.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    // The child only rearranges descriptors and execs. If exec fails it leaves with 127 through
    // `_exit`, which skips the atexit handlers and stream flushing of the forked test process.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        // Standard input reads from /dev/null, so a tool that waits for input sees end of file at
        // once instead of blocking the test.
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, STDIN_FILENO);
        std::vector<char*> args;
        // execvp takes non-const char pointers. The strings in `argv` outlive the call, and the
        // pushed null pointer ends the list.
        for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    ToolRun result;
    char buffer[65536];
    ssize_t n;
    // `read` returns 0 only once every write end is closed, which is why the parent closed its own
    // copy first. The loop drains all output before `waitpid`, so a tool that fills the pipe never
    // stalls waiting for a reader.
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0) {
        if (n < 0) {
            // A read interrupted by a signal is retried; any other error ends the output where it
            // stands.
            if (errno == EINTR) continue;
            break;
        }
        result.out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A tool killed by a signal reports -1. An exec that failed reports the child's 127.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::vector<nlohmann::json> tagsOfAll(const std::vector<fs::path>& files) {
    // `-j` prints a JSON array with one object per file, `-G` prefixes each tag name with its
    // group as "Group:Tag", and `-n` prints numbers instead of formatted text.
    std::vector<std::string> argv = {"exiftool", "-q", "-j", "-G", "-n"};
    for (const auto& file : files) argv.push_back(file.string());
    const ToolRun result = run(argv);
    // Empty output becomes an explicit error before parsing is attempted.
    if (result.out.empty()) throw std::runtime_error("exiftool printed nothing");
    const auto all = nlohmann::json::parse(result.out);
    return {all.begin(), all.end()};
}

nlohmann::json tagsOf(const fs::path& file) {
    // `at(0)` throws if exiftool's array is empty.
    return tagsOfAll({file}).at(0);
}

nlohmann::json everyTagOf(const fs::path& file) {
    // `-a` keeps duplicate tags and `-u` adds unknown ones. `-G1` names the specific group, so the
    // same tag in two boxes appears under two different keys.
    const ToolRun result = run({"exiftool", "-q", "-j", "-a", "-G1", "-u", "-n", file.string()});
    if (result.out.empty()) throw std::runtime_error("exiftool printed nothing");
    return nlohmann::json::parse(result.out).at(0);
}

nlohmann::json withoutFileTags(nlohmann::json tags) {
    for (auto it = tags.begin(); it != tags.end();) {
        const std::string& key = it.key();
        // `rfind(prefix, 0) == 0` is a starts-with test: "File:FileSize" is dropped,
        // "QuickTime:Make" is kept.
        const bool describesFile = key == "SourceFile" || key.rfind("File:", 0) == 0 ||
                                   key.rfind("ExifTool:", 0) == 0 || key.rfind("System:", 0) == 0;
        // `erase` returns the iterator after the removed entry, so the loop only steps forward
        // itself when nothing was erased.
        it = describesFile ? tags.erase(it) : std::next(it);
    }
    return tags;
}

nlohmann::json without(nlohmann::json tags, const std::vector<std::string>& parts) {
    for (auto it = tags.begin(); it != tags.end();) {
        bool drop = false;
        // Matching is by substring and is case-sensitive: parts {"GPS"} drops both
        // "Keys:GPSCoordinates" and "UserData:GPSCoordinates".
        for (const auto& part : parts) drop = drop || it.key().find(part) != std::string::npos;
        it = drop ? tags.erase(it) : std::next(it);
    }
    return tags;
}

std::string pixelsOf(const fs::path& file) {
    const std::string ext = file.extension().string();
    // The extension is compared as written, so only lower-case ".mp4" and ".mov" are treated as
    // video.
    const bool video = ext == ".mp4" || ext == ".mov";
    std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-i", file.string()};
    if (video) {
        // `-map 0` takes every stream and framemd5 prints one checksum line per frame, so both
        // sound and picture take part in comparisons.
        argv.insert(argv.end(), {"-map", "0", "-f", "framemd5", "-"});
    } else {
        // Still images decode to packed 8-bit RGB, three bytes per pixel, written to standard
        // output.
        argv.insert(argv.end(), {"-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    }
    const ToolRun result = run(argv);
    // A zero exit with no output also counts as failure; otherwise any two undecodable files would
    // compare equal.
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

bool canMakeHeic() {
    // The count of HEVC encoders is nonzero only when libheif was built with one.
    heif_init(nullptr);
    return heif_have_encoder_for_format(heif_compression_HEVC) != 0;
}

namespace {

// ffmpeg writes no HEIF stills; libheif's own encoder does.
void makeHeic(const fs::path& file) {
    heif_init(nullptr);
    heif_context* context = heif_context_alloc();
    heif_image* image = nullptr;
    // A 96 by 64 image with one interleaved RGB plane at 8 bits per channel.
    bool ok =
        heif_image_create(96, 64, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code ==
        heif_error_Ok;
    if (ok) {
        heif_image_add_plane(image, heif_channel_interleaved, 96, 64, 8);
        int stride = 0;
        std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 96; ++x) {
                // The row stride comes from libheif and may exceed 96 * 3 bytes, so rows are
                // addressed through it rather than through the width.
                std::uint8_t* p = plane + y * stride + x * 3;
                // A gradient: red runs from 0 to 190 across, green from 0 to 189 down, and blue
                // stays at 128.
                p[0] = static_cast<std::uint8_t>(x * 2);
                p[1] = static_cast<std::uint8_t>(y * 3);
                p[2] = 128;
            }
        }
        heif_encoder* encoder = nullptr;
        ok = heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code ==
             heif_error_Ok;
        if (ok) {
            heif_encoder_set_lossy_quality(encoder, 90);
            // The file is written only after a successful encode, because `&&` stops at the first
            // failure.
            ok = heif_context_encode_image(context, image, encoder, nullptr, nullptr).code ==
                     heif_error_Ok &&
                 heif_context_write_to_file(context, file.c_str()).code == heif_error_Ok;
            heif_encoder_release(encoder);
        }
        heif_image_release(image);
    }
    // The context is freed on every path, and the exception is thrown only after that cleanup.
    heif_context_free(context);
    if (!ok) throw std::runtime_error("libheif cannot make " + file.string());
}

}  // namespace

void makeMedia(const fs::path& file) {
    const std::string ext = file.extension().string();
    // HEIC goes to libheif in either letter case. Every other extension goes to ffmpeg, which
    // picks the container from the extension.
    if (ext == ".heic" || ext == ".HEIC") return makeHeic(file);
    std::vector<std::string> argv = {"ffmpeg", "-v",    "error", "-y",
                                     "-f",     "lavfi", "-i",    "testsrc=size=96x64:rate=10"};
    if (ext == ".mp4" || ext == ".mov") {
        // Videos get a sine tone as a second input, H.264 picture in yuv420p and AAC sound. `-t 1`
        // stops both at one second.
        argv.insert(argv.end(), {"-f", "lavfi", "-i", "sine=d=1", "-t", "1", "-c:v", "libx264",
                                 "-pix_fmt", "yuv420p", "-c:a", "aac"});
    } else {
        // All other formats get a single frame.
        argv.insert(argv.end(), {"-frames:v", "1"});
    }
    argv.push_back(file.string());
    if (run(argv).exitCode != 0) throw std::runtime_error("ffmpeg cannot make " + file.string());
}

TempFolder::TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "lumora-writer-XXXXXX").string();
    // mkdtemp replaces the six X characters in place and creates the folder with owner-only
    // rights. It fails rather than reuse a name that already exists.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Owner rights are added back to the folder itself, so removal can list and delete its entries
    // even if a test took those rights away. The error_code overloads keep the destructor from
    // throwing.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // `directory_iterator` yields entries in no fixed order, so the names are sorted before being
    // compared with fixed lists.
    std::sort(names.begin(), names.end());
    return names;
}

mode_t modeOf(const fs::path& file) {
    struct stat st {};
    ::stat(file.c_str(), &st);
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type. If
    // `stat` fails, the zero-initialised struct yields 0.
    return st.st_mode & 07777;
}

void tagLikeACamera(const fs::path& file) {
    // `-overwrite_original` rewrites the file in place without leaving a backup copy beside it, so
    // folder listings stay unchanged. The GPS position is written in both EXIF and XMP with
    // matching values.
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
    // IPTC keywords are added only for ".jpg" and ".tif", compared in lower case as written.
    if (ext == ".jpg" || ext == ".tif") argv.push_back("-IPTC:Keywords=holiday");
    argv.push_back(file.string());
    if (run(argv).exitCode != 0) throw std::runtime_error("exiftool cannot tag " + file.string());
}

bool mentionsLocation(const nlohmann::json& tags) {
    for (const auto& [key, value] : tags.items()) {
        // Only key names are searched, case-sensitively; a value that mentions a place does not
        // count.
        if (key.find("GPS") != std::string::npos || key.find("Location") != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace writer_test
