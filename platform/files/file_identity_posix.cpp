#include "file_identity.h"

#include <filesystem>
#include <sys/stat.h>

namespace tessary {

namespace {
bool Identify(const std::string& path, struct stat& info) { return ::stat(path.c_str(), &info) == 0; }
}  // namespace

bool AreSameFile(const std::string& a, const std::string& b) {
    struct stat first {}, second {};
    return Identify(a, first) && Identify(b, second) && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string OutputKey(const std::string& path) {
    struct stat info {};
    if (Identify(path, info)) return "file " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    std::error_code error;
    const std::filesystem::path where = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    return "path " + (error ? path : where.string());
}

}  // namespace tessary
