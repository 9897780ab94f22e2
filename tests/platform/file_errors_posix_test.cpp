#include "file_errors.h"
#include "fixture_files.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tessary {
namespace {

TEST(InOutCodeFromSystemError, LinuxErrorsMapOntoTheTable) {
    testing::TempFolder folder;
    const std::string inFolder = folder.Path("missing.rla");
    const std::string inMissingFolder = folder.Path("gone/missing.rla");
    const struct {
        int err;
        const std::string& path;
        int code;
    } table[] = {
        {ENOENT, inFolder, 2}, {ENOENT, inMissingFolder, 3}, {ENOTDIR, inFolder, 3}, {EMFILE, inFolder, 4},
        {ENFILE, inFolder, 4}, {EACCES, inFolder, 5},        {EPERM, inFolder, 5},   {EROFS, inFolder, 5},
        {ENOSPC, inFolder, 101}, {EDQUOT, inFolder, 101},    {EIO, inFolder, EIO},
    };
    for (const auto& row : table) EXPECT_EQ(InOutCodeFromSystemError(row.err, row.path), row.code) << row.err << " " << row.path;
}

}  // namespace
}  // namespace tessary
