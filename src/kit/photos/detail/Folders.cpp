/*
 * Vets folders straight through the file system: resolving and deduplicating them, judging from
 * the file system type whether change notifications can be relied on, and spotting trash paths.
 */
#include "kit/photos/detail/Folders.h"

#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace kit::photos::detail {

namespace fs = std::filesystem;

std::vector<fs::path> usableFolders(const std::vector<fs::path>& folders) {
    std::vector<fs::path> result;
    for (const fs::path& folder : folders) {
        std::error_code ec;
        // Canonical paths resolve links and dots, so two spellings of one folder collapse into one
        // entry; the first occurrence keeps its place.
        fs::path canonical = fs::canonical(folder, ec);
        if (ec || !fs::is_directory(canonical, ec)) continue;
        // Both read and search permission are needed to list the folder and open what is in it.
        if (::access(canonical.c_str(), R_OK | X_OK) != 0) continue;
        if (std::find(result.begin(), result.end(), canonical) == result.end()) {
            result.push_back(std::move(canonical));
        }
    }
    return result;
}

bool reportsChanges(const fs::path& folder) {
    struct statfs fs {};
    // A file system that cannot be queried is assumed to report changes.
    if (::statfs(folder.c_str(), &fs) != 0) return true;
    switch (static_cast<std::uint32_t>(fs.f_type)) {
        case 0x6969:      // NFS
        case 0x517B:      // SMB
        case 0xFF534D42:  // CIFS
        case 0xFE534D42:  // SMB2
        case 0x01021997:  // 9P
        case 0x65735546:  // FUSE (sshfs, rclone and the like)
        case 0x00C36400:  // Ceph
        case 0x5346414F:  // AFS
            return false;
        default:
            return true;
    }
}

// The desktop's trash: $XDG_DATA_HOME/Trash, or .Trash and .Trash-UID at a volume's top.
bool inTrash(const fs::path& path) {
    std::string parent;
    for (const fs::path& part : path) {
        const std::string name = part.string();
        // Any component starting with .Trash matches, as does files directly under a Trash
        // component: .local/share/Trash/files/a.jpg is in the trash.
        if (name.starts_with(".Trash") || (parent == "Trash" && name == "files")) return true;
        parent = name;
    }
    return false;
}

}  // namespace kit::photos::detail
