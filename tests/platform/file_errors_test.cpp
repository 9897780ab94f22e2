#include "file_errors.h"
#include "fixture_files.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tessary {
namespace {

TEST(InOutErrorMessage, TableOfMessages) {
    const std::pair<int, const char*> table[] = {
        {2, "File not found"},   {3, "Invalid filename"},       {4, "Too many open files"},
        {5, "File access denied"}, {100, "Read beyond end of file"}, {101, "Disk full"},
        {32, "I/O error 32"},    {71, "I/O error 71"},
    };
    for (const auto& [code, message] : table) {
        EXPECT_EQ(InOutErrorMessage(code), message);
        EXPECT_STREQ(EInOutError(code).what(), message);
    }
    EXPECT_STREQ(EOutOfMemory().what(), "Out of memory");
}

TEST(InOutCodeFromErrno, LinuxErrorsMapOntoTheTable) {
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
    for (const auto& row : table) EXPECT_EQ(InOutCodeFromErrno(row.err, row.path), row.code) << row.err << " " << row.path;
}

}  // namespace
}  // namespace tessary
