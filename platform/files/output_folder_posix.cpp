#include "output_folder.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace tessary {

int PrepareOutputFolder(const std::string& folder) {
    struct stat info {};
    // Another run may make it meanwhile: what counts is that it is there.
    if (::stat(folder.c_str(), &info) != 0 && (errno != ENOENT || (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)))
        return errno;
    if (::stat(folder.c_str(), &info) != 0) return errno;
    if (!S_ISDIR(info.st_mode)) return ENOTDIR;
    return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

bool PathExists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace tessary
