#include "output_folder.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace tessary {

int FolderRefusesNewFiles(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return errno;
    if (!S_ISDIR(info.st_mode)) return ENOTDIR;
    return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

}  // namespace tessary
